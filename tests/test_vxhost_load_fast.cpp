// The fast estimate reader against the precise one: the same model from every file both read, and
// nothing touched by the fast reader where it gives up.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frond/node_views.h"
#include "standin/batch_model.h"
#include "standin/line_params.h"
#include "standin/precision.h"
#include "standin/model.h"
#include "standin/utf8.h"
#include "tests/fixture.h"
#include "vxhost/estimate.h"
#include "standin/batch_model.h"
#include "vxhost/estimate_fast.h"
#include "vxhost/generate.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;

// A null node becomes "-", so a proxy that stands for nothing still leaves a mark in the dump,
// such as "of=-", and differs from a node that is no proxy at all.
std::string Id(IParallelNode* n) {
    return n ? ToUtf8(host::NodeName(n)) : "-";
}

// One line per entry: id, type, kind, fields with their kinds, what a proxy stands for, the
// sub-project id, the dependent list, the proxies of the node in their order and the project;
// a reference entry (a node whose parent is another) is marked and not descended into.
void DumpTree(HostNode* node, int depth, std::ostringstream& out) {
    // Two spaces per level put the nesting into the text, so two trees with the same nodes under
    // different parents give different dumps.
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << Id(node) << " t" << node->GetType()
        << " k" << node->GetKind() << " p" << ToUtf8(node->GetProjectId());
    // The kind after "#" tells apart values that print alike: the text "2" and the number 2 would
    // otherwise give the same field.
    for (auto& [key, value] : node->SortedFields())
        out << " " << ToUtf8(key) << "=" << ToUtf8(value.ToChar()) << "#"
            << static_cast<int>(value.GetKind());
    // The casts are independent tests, not a chain, so a node that answers to several of these
    // interfaces gets a part on its line for each of them.
    if (auto* p = dynamic_cast<model::quantity::IWastageProxy*>(node))
        out << " of=" << Id(p->GetRealWastage());
    if (auto* p = dynamic_cast<model::pc::IParallelProxy*>(node))
        out << " source=" << Id(p->GetSourceNode());
    if (auto* s = dynamic_cast<model::pc::ISubProject*>(node))
        out << " sub=" << ToUtf8(s->GetSubProjectId());
    // A node without a list writes nothing here, while one with an empty list writes " list=", so
    // the two cases stay distinct. The entries are written in list order, which makes that order
    // part of the comparison.
    if (auto* list = node->GetChildList(false)) {
        out << " list=";
        for (int i = 0; i < list->GetCount(); ++i) out << Id(list->GetAt(i)) << ",";
    }
    const auto& proxies = host::HostModel::Get().ProxiesOf(node);
    if (!proxies.empty()) {
        out << " proxies=";
        for (HostNode* p : proxies) out << Id(p) << ",";
    }
    out << "\n";
    for (int i = 0; i < node->GetChildCount(); ++i) {
        auto* child = dynamic_cast<HostNode*>(node->GetChild(i));
        // The parent pointer decides which place owns the node. In kUnusual, W3 is a child of B2
        // and is also listed under B1, so B1 shows only "ref W3" and the full line with the
        // subtree stands under B2.
        if (child->GetParent() != node)
            out << std::string(static_cast<size_t>(depth + 1) * 2, ' ') << "ref " << Id(child)
                << "\n";
        else
            DumpTree(child, depth + 1, out);
    }
}

// The whole model as text: equal texts mean equal models.
std::string Dump() {
    host::HostModel& model = host::HostModel::Get();
    std::ostringstream out;
    out << "labels " << ToUtf8(model.PluginLabel()) << "|" << ToUtf8(model.AreaLabel()) << "\n"
        << "nodes " << model.Nodes().size() << "\n";
    for (const auto& p : model.Projects()) {
        out << "project " << ToUtf8(p->id) << "\n";
        out << "batch model " << (host::FindBatchModel(p->id.c_str()) ? "yes" : "no") << "\n";
        out << ToUtf8(host::DescribePrecision(*p)) << "\n";
        out << ToUtf8(host::DescribeBatchValues(*p)) << "\n";
        for (const auto& [type, table] : host::LineParams(*p).Tables()) {
            out << "line " << type << "\n";
            for (int r = 0; r < table->GetRowCount(); ++r) {
                out << "  row";
                for (const auto& [column, value] : table->Row(r).Cells())
                    out << " " << ToUtf8(column) << "=" << ToUtf8(value.ToChar()) << "#"
                        << static_cast<int>(value.GetKind());
                out << "\n";
            }
        }
        for (const auto& [key, value] : p->page.Values())
            out << "  " << ToUtf8(key) << "=" << ToUtf8(value) << "\n";
        for (HostNode* root : {p->itemRoot, p->schemeRoot, p->batchRoot})
            if (root) DumpTree(root, 1, out);
    }
    // The next node the model makes gets the id after the last serial.
    out << "next " << Id(model.NewNode(5)) << "\n";
    return out.str();
}

// The reset comes first because the fast reader gives up on a model that already has nodes. A
// successful result starts with the count from the load summary, so the summary is compared along
// with the model and no dump can be mistaken for "(gave up)".
std::string FastDump(const std::string& text) {
    host::HostModel::Reset();
    vxhost::LoadSummary loaded;
    if (!vxhost::TryLoadEstimateFast(text, loaded)) return "(gave up)";
    return std::to_string(loaded.nodes) + "\n" + Dump();
}

// The layout is the same as in FastDump, so the two strings can be compared directly. The precise
// reader is called by its own name rather than through LoadEstimate, which keeps the fast one out
// of the reference result. A file it refuses ends in an EstimateError, not in a returned string.
std::string PreciseDump(const std::string& text) {
    host::HostModel::Reset();
    const size_t nodes = vxhost::LoadEstimatePrecise(text, "e.json").nodes;
    return std::to_string(nodes) + "\n" + Dump();
}

// The shape is small and fixed; only the seed, the number of sub-projects and the compact layout
// vary between callers. Options not set here keep their defaults.
vxhost::GenerateOptions Generated(std::uint64_t seed, int subProjects, bool compact) {
    vxhost::GenerateOptions o;
    o.seed = seed;
    o.items = 3;
    o.bills = 4;
    o.wastes = 3;
    o.depth = 3;
    o.proxies = 12;
    o.schemes = 3;
    o.subProjects = subProjects;
    o.compact = compact;
    return o;
}

// If the sample cannot be opened the result is an empty string. The fast reader gives up on that,
// so the comparing test fails instead of passing over the file.
std::string SampleEstimate() {
    std::ifstream in(VXHOST_SAMPLES_DIR "/sample.json");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Files that use what the format allows: keys in any order, proxies of proxies, a proxy with
// children and one standing for nothing, references, lists, kinds, escapes, numbers of every
// kind, repeated fields and properties.
const char* const kUnusual = R"({
  "items": [
    {"children": [
      {"fields": {"a": "x\"y\\z\/\n\t", "b": -0, "c": -0.0, "d": 1e2, "e": 2.5E-3, "f": "",
                  "b": 7, "中文": "中文值"},
       "type": "消耗量", "id": "W1", "kind": 0,
       "children": [{"id": "X2", "type": 516, "proxyOf": "X1", "fields": {"数量": 1.5}}]},
      {"id": "X1", "proxyOf": "W3", "type": 516, "children": [{"id": "W4", "type": 5}]},
      {"id": "X0", "type": 517},
      {"id": "L1", "type": 4, "list": ["W4", "X2", "W1"]},
      {"ref": "W3"}
    ], "type": 3, "id": "B1"},
    {"id": "B2", "type": 3, "children": [{"id": "W3", "type": 5}, {"ref": "W4"}]}
  ],
  "properties": {"工程阶段": "竣工结算", "工程阶段": "概算", "地区插件": "自定"},
  "id": "P9",
  "edition": {"area": "Velmar版"},
  "schemes": [{"id": "S1", "type": 512, "children": [
    {"id": "SI1", "type": 514, "children": [{"id": "SX1", "type": 513, "proxyOf": "X2"}]}]}],
  "batch": {"subProjects": [
    {"id": "SP1", "type": 770, "subId": "子1", "children": [
      {"id": "BP2", "proxyOf": "BP1"}, {"id": "BP1", "proxyOf": "B2", "kind": 3}]}]},
  "version": 1
}
)";

// Every section at once, with \u escapes in keys and texts (a surrogate pair among them).
const char* const kEverySection = R"({
  "id": "P\u0037",
  "items": [{"id": "B1", "type": 3, "children": [{"id": "W1", "type": "\u6d88\u8017\u91cf",
             "fields": {"\u540d\u79f0": "\u542b\ud83d\ude00\u00e9", "含量": "0.5"}}]},
            {"id": "B2", "type": 3}],
  "batch": {"values": {"B1": {"子1": {"数量": 2.5, "单价": 3, "说明": "a\u0041"}},
                       "B2": {"子2": {"数量": -1}}},
            "subProjects": [{"id": "SP1", "type": 770, "subId": "子1"},
                            {"id": "SP2", "type": 770, "subId": "子2"}]},
  "lineParams": {"架空线路": [{"运输类型": "钢材", "材料类型": "角钢", "损耗率": "架空线路*0.5",
                              "包装系数": 1.05},
                             {"运输类型": "线材", "包装系数": 2}],
                 "电缆线路": []},
  "precision": {"updateAll": true, "default": 3,
                "places": {"消耗量": {"kg": 4, "": 1}, "清单": {"m": 0}}}
})";

TEST(FastEstimateReader, BuildsWhatThePreciseReaderBuilds) {
    std::vector<std::string> texts = {SampleEstimate(),
                                      kUnusual,
                                      kEverySection,
                                      R"({"id": "P1"})",
                                      R"({"id":"P1","items":[],"schemes":[],"batch":{}})",
                                      R"({"id":"P1","precision":{"updateAll":false}})"};
    for (std::uint64_t seed : {1, 2, 3})
        texts.push_back(vxhost::GenerateEstimate(Generated(seed, seed == 2 ? 2 : 0, seed == 3)));
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 80));
        const std::string fast = FastDump(text);
        EXPECT_NE(fast, "(gave up)");
        EXPECT_EQ(fast, PreciseDump(text));
    }
    host::HostModel::Reset();
}

// Read in pieces of any size, a file gives what its text gives.
TEST(FastEstimateReader, ReadsFilesInPiecesOfAnySize) {
    // Both texts are written to this one path in turn, and the file is removed after the loop.
    const std::string path = ::testing::TempDir() + "fast_reader_pieces.json";
    for (const std::string& text :
         {std::string(kUnusual), vxhost::GenerateEstimate(Generated(4, 0, false))}) {
        {
            // The inner block closes the stream, so that the whole text is on disk before a reader
            // opens the file. Binary mode keeps line ends as they are, so the file holds the same
            // bytes as the text.
            std::ofstream out(path, std::ios::binary);
            out << text;
        }
        // The reference comes from the text in memory, read by the same fast reader, so a
        // difference below can only come from reading in pieces.
        const std::string expected = FastDump(text);
        ASSERT_NE(expected, "(gave up)");
        // With a piece of 1 a boundary falls between every two bytes, so also inside escapes,
        // numbers and the multi-byte UTF-8 characters. At 4096 the whole of kUnusual fits into one
        // piece.
        for (size_t piece : {1, 2, 3, 7, 64, 4096}) {
            SCOPED_TRACE(piece);
            // The dump of the previous round left nodes behind, and the fast reader would give up
            // on them.
            host::HostModel::Reset();
            vxhost::LoadSummary loaded;
            ASSERT_TRUE(vxhost::TryLoadEstimateFileFast(path, loaded, piece));
            EXPECT_EQ(std::to_string(loaded.nodes) + "\n" + Dump(), expected);
        }
        host::HostModel::Reset();
        // The ordinary way to load a file must come to the same model as the direct calls above.
        const size_t nodes = vxhost::LoadEstimateFile(path).nodes;
        EXPECT_EQ(std::to_string(nodes) + "\n" + Dump(), expected);
    }
    std::remove(path.c_str());
    host::HostModel::Reset();
}

// What the fast reader leaves to the precise one loads all the same.
TEST(FastEstimateReader, LeavesTheUnusualToThePreciseReader) {
    std::string deep = R"({"id": "P1", "items": [)";
    for (int i = 0; i < 300; ++i)
        deep += R"({"id": "D)" + std::to_string(i) + R"(", "type": 5, "children": [)";
    for (int i = 0; i < 300; ++i) deep += "]}";
    deep += "]}";
    const std::string cases[] = {
        R"({"id": "P1", "items": [{"id": "A", "type": 5, "fields": {"名称": "a\u0000"}}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 5, "fields": {"x": 123456789012345678901}}]})",
        deep,
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 80));
        host::HostModel::Reset();
        vxhost::LoadSummary loaded;
        EXPECT_FALSE(vxhost::TryLoadEstimateFast(text, loaded));
        EXPECT_TRUE(host::HostModel::Get().Nodes().empty());
        const std::string precise = PreciseDump(text);
        host::HostModel::Reset();
        const size_t nodes = vxhost::LoadEstimate(text, "e.json").nodes;
        EXPECT_EQ(std::to_string(nodes) + "\n" + Dump(), precise);
    }
    host::HostModel::Reset();
}

// Faults the fast reader must not take, in the syntax and in the schema: it gives up with the
// model untouched, and the precise reader refuses the file.
TEST(FastEstimateReader, GivesUpOnEveryFault) {
    const std::string node = R"({"id": "A", "type": 5})";
    const std::string cases[] = {
        "",
        "{",
        "[]",
        R"({"id": "P1"} x)",
        R"({"id": "P1",})",
        R"({"id": "P1", "items": [)" + node + ",]}",
        R"({"id": "P1", "items": [{"id": "A", "type": 05}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 5, "fields": {"x": 1.}}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 5, "fields": {"x": -}}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 5, "fields": {"x": +1}}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 5, "fields": {"x": 1e999}}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 5, "fields": {"x": null}}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 5, "fields": {"x": 3000000000}}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 5, "fields": {"x": "a)"
        "\x01"
        R"("}}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 5, "fields": {"x": ")"
        "\xC0\xAF"
        R"("}}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 5, "fields": {"x": ")"
        "\xED\xA0\x80"
        R"("}}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 5, "fields": {"x": "\q"}}]})",
        R"({"version": 2, "id": "P1"})",
        R"({"version": 1.0, "id": "P1"})",
        R"({"id": ""})",
        R"({"id": "P1", "id": "P1"})",
        R"({"id": "P1", "itms": []})",
        R"({"id": "P1", "edition": {"plugin": "a", "plugin": "b"}})",
        R"({"id": "P1", "properties": {"a": 1}})",
        R"({"id": "P1", "batch": {"subProjects": [], "x": 1}})",
        R"({"id": "P1", "items": [)" + node + "," + node + "]}",
        R"({"id": "P1", "items": [{"id": "B", "type": 5}, {"id": "A", "type": 516, "proxyOf": "B"},
                                  {"id": "A", "type": 516, "proxyOf": "B"}]})",
        R"({"id": "P1", "items": [{"id": "X", "type": 516, "proxyOf": "B"}, {"id": "B", "type": 5},
                                  {"id": "X", "type": 5}]})",
        R"({"id": "P1", "schemes": [{"id": "X", "type": 5}],
            "batch": {"subProjects": [{"id": "X", "proxyOf": "X"}]}})",
        R"({"id": "P1", "items": [{"id": "A", "type": "消耗"}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 1}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 769}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": -5}]})",
        R"({"id": "P1", "items": [{"id": "A"}]})",
        R"({"id": "P1", "items": [{"type": 5}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 5, "proxyOf": "A"}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 516, "proxyOf": "A"}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 516, "proxyOf": "Z"}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 516, "proxyOf": "B"},
                                  {"id": "B", "type": 516, "proxyOf": "C"},
                                  {"id": "C", "type": 516, "proxyOf": "A"}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 5, "list": ["Z"]}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 5, "children": [{"ref": "A"}]}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 5, "children": [{"ref": "B"}]},
                                  {"id": "B", "type": 5, "children": [{"ref": "A"}]}]})",
        R"({"id": "P1", "items": [{"ref": "Z"}]})",
        R"({"id": "P1", "items": [{"ref": "A", "id": "x"}]})",
        R"({"id": "P1", "items": [{"id": "P1.items", "type": 2}]})",
        R"({"id": "P1", "items": [{"id": "P1.batch", "type": 516}]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 5, "subId": "s"}]})",
        R"({"id": "P1", "batch": {"subProjects": [{"id": "S", "type": 770}]}})",
        R"({"id": "P1", "batch": {"subProjects": [{"id": "S", "type": 5, "proxyOf": "S"}]}})",
        R"({"id": "P1", "items": [5]})",
        R"({"id": "P1", "items": [{"id": "A", "type": 5, "kind": "1"}]})",
        R"({"id": "P\u12"})",
        R"({"id": "P\uzzzz"})",
        R"({"id": "P\ud800"})",
        R"({"id": "P\udc00\ud800"})",
        R"({"id": "P\ud800\u0041"})",
        R"({"id": "P1", "precision": {"default": 16}})",
        R"({"id": "P1", "precision": {"default": 2.0}})",
        R"({"id": "P1", "precision": {"updateAll": 1}})",
        R"({"id": "P1", "precision": {"updateAll": tru}})",
        R"({"id": "P1", "precision": {"default": 2, "default": 2}})",
        R"({"id": "P1", "precision": {"places": {"消耗": {"kg": 2}}}})",
        R"({"id": "P1", "precision": {"places": {"消耗量": {"kg": 2}, "5": {"kg": 3}}}})",
        R"({"id": "P1", "precision": {"places": {"消耗量": {"kg": -1}}}})",
        R"({"id": "P1", "precision": {"digits": 2}})",
        R"({"id": "P1", "items": [{"id": "B", "type": 3}],
            "batch": {"values": {"B": {"s": {"数量": 1}}}}})",
        R"({"id": "P1", "items": [{"id": "W", "type": 5}],
            "batch": {"subProjects": [{"id": "S", "type": 770, "subId": "s"}],
                      "values": {"W": {"s": {"数量": 1}}}}})",
        R"({"id": "P1", "schemes": [{"id": "B", "type": 3}],
            "batch": {"subProjects": [{"id": "S", "type": 770, "subId": "s"}],
                      "values": {"B": {"s": {"数量": 1}}}}})",
        R"({"id": "P1", "items": [{"id": "B", "type": 3}],
            "batch": {"subProjects": [{"id": "S", "type": 770, "subId": "s"}],
                      "values": {"B": {"s": {"数量": 1, "数量": 2}}}}})",
        R"({"id": "P1", "items": [{"id": "B", "type": 3}],
            "batch": {"subProjects": [{"id": "S", "type": 770, "subId": "s"}],
                      "values": {"B": {"s": {"数量": 3000000000}}}}})",
        R"({"id": "P1", "items": [{"id": "B", "type": 3}],
            "batch": {"subProjects": [{"id": "S", "type": 770, "subId": "s"}],
                      "values": {"B": {"s": {"数量": null}}}}})",
        R"({"id": "P1", "batch": {"values": [], "values": {}}})",
        R"({"id": "P1", "lineParams": {"铁路": []}})",
        R"({"id": "P1", "lineParams": {"架空线路": [5]}})",
        R"({"id": "P1", "lineParams": {"架空线路": [{"运输类型": null}]}})",
        R"({"id": "P1", "lineParams": {"架空线路": [{"颜色": "红"}]}})",
        R"({"id": "P1", "lineParams": []})",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        host::HostModel::Reset();
        vxhost::LoadSummary loaded;
        EXPECT_FALSE(vxhost::TryLoadEstimateFast(text, loaded));
        EXPECT_TRUE(host::HostModel::Get().Nodes().empty());
        EXPECT_TRUE(host::HostModel::Get().Projects().empty());
        EXPECT_THROW(vxhost::LoadEstimatePrecise(text, "bad.json"), vxhost::EstimateError);
    }
    host::HostModel::Reset();
}

// Loading into a model that already holds a project is the precise reader's.
TEST(FastEstimateReader, GivesUpOnAModelWithNodes) {
    host::HostModel::Reset();
    // A single node without any project is enough to make the fast reader give up.
    host::HostModel::Get().NewNode(5, L"Z");
    vxhost::LoadSummary loaded;
    EXPECT_FALSE(vxhost::TryLoadEstimateFast(R"({"id": "P1"})", loaded));
    // The count of one shows that the reader neither added to the model nor cleared what was
    // there.
    EXPECT_EQ(host::HostModel::Get().Nodes().size(), 1u);
    // The general entry still loads the project next to the existing node, whose id Z does not
    // clash with anything in the file.
    EXPECT_NE(vxhost::LoadEstimate(R"({"id": "P1"})", "e.json").project, nullptr);
    host::HostModel::Reset();
}

}  // namespace
