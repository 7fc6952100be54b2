// The host program's estimate loader and generator, in process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "frond/enums.h"
#include "standin/node_types.h"
#include "frond/object.h"
#include "frond/convert.h"
#include "standin/field_reads.h"
#include "frond/tree.h"
#include "domain/tree_tools.h"
#include "tests/fixture.h"
#include "vxhost/estimate.h"
#include "vxhost/cli.h"
#include "vxhost/generate.h"
#include "vxhost/json_path.h"
#include "standin/model.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using vxhost::EstimateError;
using vxhost::LoadEstimate;
using ZjFrondEx::data::CObject;

// Checks the path from JSON text to host model: what a loaded estimate looks like, how faulty text
// is refused, and whether generated estimates load with the node count foretold for them. The
// tests call LoadEstimate and then read the shared model behind Model() and Node(). That model
// refuses project and node ids it already holds, so loops that load more than once reset it each
// round. The error tests compare the message in full, with its line, column and path, and then
// check that no project or node was left behind.
class VxhostLoadTest : public vxtest::HostTest {};

// One small estimate with each kind of link: W1 has proxies in two trees, is listed by R1 and is
// entered under O1 by reference. Types are given both as numbers and as names. The damage test
// reuses this text.
const char* const kEstimate = R"({
  "version": 1,
  "id": "P1",
  "properties": {"工程阶段": "竣工结算", "启用修订": "1"},
  "edition": {"plugin": "Velmar插件", "area": "Velmar版"},
  "items": [
    {"id": "I1", "type": "项目划分", "fields": {"专业类型": "架空线路工程"}, "children": [
      {"id": "B1", "type": 3, "fields": {"数量": 4.0, "固定综合单价": 1}, "children": [
        {"id": "W1", "type": 5, "kind": 0, "fields": {"含量": "2", "数量": 8.0}},
        {"id": "R1", "type": 4, "list": ["W1"]}
      ]},
      {"id": "B2", "type": 3, "children": [{"id": "X1", "type": 516, "proxyOf": "W1"}]}
    ]}
  ],
  "schemes": [
    {"id": "S1", "type": 512, "children": [{"id": "SX1", "type": 513, "proxyOf": "W1"}]},
    {"id": "O1", "type": 515, "children": [{"id": "O1a", "type": 5}, {"ref": "W1"}, {"id": "O1b", "type": 5}]}
  ],
  "batch": {"subProjects": [
    {"id": "SP1", "type": 770, "subId": "S1", "children": [{"id": "BP1", "proxyOf": "I1"}]}
  ]}
})";

TEST_F(VxhostLoadTest, BuildsTreesFieldsProxiesReferencesAndBatchModel) {
    vxhost::LoadSummary loaded = LoadEstimate(kEstimate, "e.json");
    ASSERT_NE(loaded.project, nullptr);
    // Six nodes below items, five below schemes and two below batch. The {"ref": "W1"} entry
    // creates no node, and the tree roots are not counted.
    EXPECT_EQ(loaded.nodes, 13u);
    host::HostProject& p = *loaded.project;
    EXPECT_EQ(p.id, L"P1");
    EXPECT_EQ(p.page.Get(L"工程阶段"), L"竣工结算");
    EXPECT_EQ(p.page.Get(L"地区插件"), L"Velmar版");  // starts as the area label
    EXPECT_EQ(Model().PluginLabel(), L"Velmar插件");
    // The number after # is the kind of the stored value: 0 for a text, 1 for an integer, 2 for a
    // double. So 4.0 shows as 4#2 but 1 as 1#1. The type name of I1 has become t2.
    EXPECT_EQ(vxtest::Snapshot(p.itemRoot),
              "P1.items t1\n"
              "  I1 t2 专业类型=架空线路工程#0\n"
              "    B1 t3 固定综合单价=1#1 数量=4#2\n"
              "      W1 t5 含量=2#0 数量=8#2\n"
              "      R1 t4\n"
              "    B2 t3\n"
              "      X1 t516\n");
    HostNode* w1 = Node(L"W1");
    EXPECT_EQ(w1->GetKind(), 0);
    EXPECT_EQ(w1->GetProjectId(), std::wstring(L"P1"));
    // The interface is reached with dynamic_cast, so this also checks that type 516 created a
    // proxy object.
    auto* proxy = dynamic_cast<model::quantity::IWastageProxy*>(Node(L"X1"));
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->GetRealWastage(), w1);
    // SX1 in the schemes stands for W1 too; the lookup answers with the proxy in the item tree.
    EXPECT_EQ(common::tool::GetProxy(L"P1", w1), Node(L"X1"));
    ASSERT_NE(Node(L"R1")->GetChildList(false), nullptr);
    // The list holds the node itself, not a copy.
    EXPECT_EQ(Node(L"R1")->GetChildList(false)->GetAt(0), w1);

    // The other-schemes node lists W1 in file order, as a reference entry: W1 keeps its parent.
    HostNode* o1 = Node(L"O1");
    ASSERT_EQ(o1->GetChildCount(), 3);
    EXPECT_EQ(o1->GetChild(0), Node(L"O1a"));
    EXPECT_EQ(o1->GetChild(1), w1);
    EXPECT_EQ(o1->GetChild(2), Node(L"O1b"));
    EXPECT_EQ(w1->GetParent(), Node(L"B1"));

    ASSERT_NE(p.batchRoot, nullptr);
    // Nodes below the batch root count as attached, just as those of the other trees do.
    EXPECT_TRUE(Node(L"SP1")->IsAttached());
    auto* sub = dynamic_cast<model::pc::ISubProject*>(Node(L"SP1"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(std::wstring(sub->GetSubProjectId()), L"S1");
    auto* batchProxy = dynamic_cast<model::pc::IParallelProxy*>(Node(L"BP1"));
    ASSERT_NE(batchProxy, nullptr);
    EXPECT_EQ(batchProxy->GetSourceNode(), Node(L"I1"));
    // BP1 has no type in the file and takes that of its source, the project item I1.
    EXPECT_EQ(Node(L"BP1")->GetType(), eQuantityType::ProjectItem);
}

struct BadCase {
    // Used as the last part of the test name, so it must be unique and free of spaces and
    // punctuation.
    const char* name;
    const char* text;
    const char* message;  // the whole message after "bad.json:"
};

// Has to stay in the namespace of BadCase for GoogleTest to find it; failures then print the name
// in place of raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class VxhostLoadErrors : public VxhostLoadTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(VxhostLoadErrors, NameThePlaceAndLeaveTheModelAsItWas) {
    const BadCase& c = GetParam();
    try {
        LoadEstimate(c.text, "bad.json");
        // Reached when the text loads after all. FAIL leaves the test here without throwing, so
        // the catch block does not see it.
        FAIL() << "no error";
    } catch (const EstimateError& e) {
        EXPECT_EQ(std::string(e.what()), std::string("bad.json:") + c.message);
    }
    // Some cases fail on a later node or in a link after good nodes were read, such as DuplicateId
    // and UnknownProxyTarget, so these checks show that nothing read before the fault stays
    // behind.
    EXPECT_TRUE(Model().Projects().empty());
    EXPECT_TRUE(Model().Nodes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VxhostLoadErrors,
    ::testing::Values(
        BadCase{"SyntaxInFields",
                "{\"id\": \"P1\",\n \"items\": [{\"id\": \"A\", \"type\": 5,\n  \"fields\": "
                "{\"含量\": \"2\",}}]}",
                "3:24: items[0].fields: JSON syntax error: syntax error while parsing object key - "
                "unexpected '}'; expected string literal"},
        BadCase{"Truncated", "{\"id\": \"P1\", \"items\": [",
                "1:24: items: JSON syntax error: syntax error while parsing value - unexpected end "
                "of input; expected '[', '{', or a literal"},
        BadCase{"DuplicateId",
                "{\"id\": \"P1\", \"items\": [\n {\"id\": \"A\", \"type\": 5},\n {\"id\": \"A\", "
                "\"type\": 5}]}",
                "3:9: items[1].id: duplicate node id \"A\", first at items[0]"},
        BadCase{"UnknownTypeName",
                "{\"id\": \"P1\", \"items\": [{\"id\": \"A\", \"type\": \"消耗\"}]}",
                "1:44: items[0].type: unknown node type name \"消耗\""},
        BadCase{"BoolField",
                "{\"id\": \"P1\", \"items\": [{\"id\": \"A\", \"type\": 5, \"fields\": {\"x\": "
                "true}}]}",
                "1:63: items[0].fields.x: expected a text or a number"},
        BadCase{"MissingId",
                "{\"id\": \"P1\", \"items\": [{\"id\": \"A\", \"type\": 5, \"children\": "
                "[{\"type\": 5}]}]}",
                "1:60: items[0].children[0]: a node needs an \"id\""},
        BadCase{"UnknownProxyTarget",
                "{\"id\": \"P1\", \"items\": [{\"id\": \"A\", \"type\": 516, \"proxyOf\": \"Z\"}]}",
                "1:60: items[0].proxyOf: \"Z\" names no node of the file"},
        BadCase{
            "ProxyOfNonProxy",
            "{\"id\": \"P1\", \"items\": [{\"id\": \"A\", \"type\": 5, \"proxyOf\": \"A\"}]}",
            "1:58: items[0].proxyOf: only proxies (types 513, 516, 517) and batch proxies stand "
            "for another node"},
        BadCase{"NoProjectId", "{\"items\": []}",
                "1:1: (top): an estimate needs the project's \"id\""},
        BadCase{"UnknownKey", "{\"id\": \"P1\", \"itms\": []}",
                "1:22: itms: unknown key; an estimate has the keys version, id, properties, "
                "edition, items, schemes, batch, lineParams, precision, rootFields"},
        BadCase{"ListingCycle",
                "{\"id\": \"P1\", \"items\": [{\"id\": \"A\", \"type\": 5, \"children\": "
                "[{\"ref\": \"A\"}]}]}",
                "1:68: items[0].children[0].ref: the entry lists \"A\" below itself"},
        BadCase{"ProxyCircle",
                "{\"id\": \"P1\", \"items\": [{\"id\": \"A\", \"type\": 516, \"proxyOf\": \"B\"}, "
                "{\"id\": \"B\", \"type\": 516, \"proxyOf\": \"A\"}]}",
                "1:60: items[0].proxyOf: proxies stand for each other in a circle"},
        BadCase{"RefWithOtherKeys",
                "{\"id\": \"P1\", \"items\": [{\"ref\": \"A\", \"id\": \"x\"}]}",
                "1:24: items[0]: a reference entry has only the key \"ref\""},
        BadCase{"RootId", "{\"id\": \"P1\", \"items\": [{\"id\": \"P1.items\", \"type\": 2}]}",
                "1:31: items[0].id: id \"P1.items\" is a tree root's"},
        BadCase{"SubProjectWithoutSubId",
                "{\"id\": \"P1\", \"batch\": {\"subProjects\": [{\"id\": \"S\", \"type\": 770}]}}",
                "1:40: batch.subProjects[0]: a sub-project (type 770) needs a \"subId\""},
        BadCase{"IntegerOutOfRange",
                "{\"id\": \"P1\", \"items\": [{\"id\": \"A\", \"type\": 5, \"fields\": {\"数量\": "
                "99999999999}}]}",
                "1:64: items[0].fields.数量: integer out of range; write it with a fraction or as "
                "a text"},
        BadCase{"NodeNotObject", "{\"id\": \"P1\", \"items\": [5]}",
                "1:24: items[0]: expected a node (an object)"},
        BadCase{"PropertyNotText", "{\"id\": \"P1\", \"properties\": {\"a\": 1}}",
                "1:34: properties.a: expected a text"},
        BadCase{"UnknownListEntry",
                "{\"id\": \"P1\", \"items\": [{\"id\": \"A\", \"type\": 5, \"list\": [\"B\"]}]}",
                "1:56: items[0].list[0]: \"B\" names no node of the file"},
        BadCase{"NotAnObject", "[1]", "1:1: (top): expected an estimate (an object)"},
        BadCase{"RepeatedKey", "{\"id\": \"P1\", \"id\": \"P2\"}", "1:20: id: repeated key"},
        BadCase{"WrongVersion", "{\"version\": 2, \"id\": \"P1\"}",
                "1:13: version: this program reads version 1"},
        BadCase{"RootType", "{\"id\": \"P1\", \"items\": [{\"id\": \"A\", \"type\": 1}]}",
                "1:44: items[0].type: type 1 is the tree roots' own; the file holds what is below "
                "them"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST_F(VxhostLoadTest, RefusesIdsTheModelAlreadyHas) {
    LoadEstimate(R"({"id": "P1", "items": [{"id": "A", "type": 5}]})", "a.json");
    // Taken before the two refused loads, to compare with at the end.
    size_t nodes = Model().Nodes().size();
    // The project id alone is enough for a refusal, even with no node in the file.
    EXPECT_THROW(LoadEstimate(R"({"id": "P1"})", "b.json"), EstimateError);
    try {
        // The project id P2 is new here and the node id is not. The place in the message is that
        // of the second file, since the first use of A came from another load.
        LoadEstimate(R"({"id": "P2", "items": [{"id": "A", "type": 5}]})", "c.json");
        FAIL() << "no error";
    } catch (const EstimateError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "c.json:1:31: items[0].id: node id \"A\" is already in use");
    }
    // P2 must not stay registered after its node was refused.
    EXPECT_EQ(Model().Projects().size(), 1u);
    EXPECT_EQ(Model().Nodes().size(), nodes);
}

TEST_F(VxhostLoadTest, PlacesAndPathsOfJsonText) {
    std::string text = "{\"a\": [1, {\"b c\": \"x\", \"d\": 2}],\n \"含\": {\"e\": 3}}";
    vxhost::JsonPath d = vxhost::JsonPath().Key("a").Index(1).Key("d");
    // LocatePath gives the offset where the value starts, not the key.
    EXPECT_EQ(text.substr(vxhost::LocatePath(text, d), 1), "2");
    // A key with a space is written in brackets and quotes, so the path text stays unambiguous.
    EXPECT_EQ(vxhost::JsonPath().Key("a").Index(1).Key("b c").Text(), "a[1][\"b c\"]");
    vxhost::JsonPath e = vxhost::JsonPath().Key("含").Key("e");
    size_t at = vxhost::LocatePath(text, e);
    vxhost::TextPlace place = vxhost::PlaceOfOffset(text, at);
    EXPECT_EQ(place.line, 2);
    EXPECT_EQ(place.column, 13);  // in characters: 含 counts once
    // The list has two entries, so index 5 leads nowhere and npos comes back instead of an
    // exception.
    EXPECT_EQ(vxhost::LocatePath(text, vxhost::JsonPath().Key("a").Index(5)), std::string::npos);
    // The way back: from an offset inside the text to the path of the value there.
    EXPECT_EQ(vxhost::PathAtOffset(text, text.find("\"x\"")).Text(), "a[1][\"b c\"]");
}

// Sizes small enough to count by hand, but with each part of the generator switched on. The tests
// vary the seed alone.
vxhost::GenerateOptions Small(std::uint64_t seed) {
    vxhost::GenerateOptions o;
    o.seed = seed;
    o.items = 2;
    o.bills = 3;
    o.wastes = 2;
    o.depth = 3;
    o.proxies = 4;
    o.schemes = 2;
    o.subProjects = 2;
    return o;
}

TEST_F(VxhostLoadTest, GeneratedEstimatesAreDeterministicAndLoad) {
    std::string a = vxhost::GenerateEstimate(Small(7));
    // Equal options must give the same text byte for byte; the next check shows that the seed does
    // have an effect.
    EXPECT_EQ(a, vxhost::GenerateEstimate(Small(7)));
    EXPECT_NE(a, vxhost::GenerateEstimate(Small(8)));
    vxhost::LoadSummary loaded = LoadEstimate(a, "gen.json");
    EXPECT_EQ(loaded.nodes, vxhost::GeneratedNodeCount(Small(7)));
    // Counted by hand: a bill has 2*3 = 6 consumption items, so an item has 1 + 3*(1 + 6) = 22
    // nodes and two items have 44. With 4 proxies and 14 + 1 + 6 for the schemes and the batch
    // part the total is 69.
    EXPECT_EQ(loaded.nodes, 2u * (1 + 3 * (1 + 2 * 3)) + 4 + 2 * 7 + 1 + 2 * 3);

    // Every consumption item's amount is its content times its parent's amount.
    CVxList<IParallelNode*> wastages;
    ZjFrondEx::commkit::CDataTree::GetEnumerator(
        wastages, loaded.project->itemRoot, common::filter::CFilterFun::WastageFilter, nullptr);
    // Two items, three bills, two chains per bill, three levels each: 36. It is an ASSERT because
    // the loop below would pass on an empty list.
    ASSERT_EQ(wastages.GetCount(), 2 * 3 * 2 * 3);
    for (IParallelNode* w : wastages) {
        // The stored amounts are rounded, so the product must go through the same rounding before
        // it is compared. For the top of a chain the parent is the bill, further down it is the
        // consumption item above, and its stored amount is the factor.
        double expected = frond::commkit::DataConvert::FloatRound2(
            host::FieldDouble(w, vxtest::Key(8)) *
                host::FieldDouble(w->GetParent(), vxtest::Key(6)),
            3);
        EXPECT_DOUBLE_EQ(host::FieldDouble(w, vxtest::Key(6)), expected)
            << vxtest::U8(host::NodeName(w));
    }
    HostNode* other = Node(L"O1");
    // The next line dereferences this pointer, so a missing node has to end the test here.
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetChildCount(), 2);
    // Small sets no batch mode, so this is the default of GenerateOptions.
    EXPECT_EQ(loaded.project->page.Get(L"批次工程模式"), L"行业批次清单");
}

TEST_F(VxhostLoadTest, GeneratedNodeCountsAgreeWithWhatLoads) {
    struct Sizes {
        int items, bills, wastes, depth, proxies, schemes, subProjects;
    };
    // The zeros are the point of these rows: no depth, no items, no proxies, no schemes and no
    // sub-projects each occur at least once, where a count made by formula could differ from what
    // is written.
    for (const Sizes& z : std::vector<Sizes>{{1, 1, 2, 2, 3, 1, 0},
                                             {2, 2, 3, 0, 4, 2, 1},
                                             {0, 5, 5, 5, 5, 0, 2},
                                             {3, 1, 1, 4, 0, 3, 0}}) {
        // Generated estimates reuse the same ids, so without a reset the second round would be
        // refused.
        host::HostModel::Reset();
        vxhost::GenerateOptions o;
        o.items = z.items;
        o.bills = z.bills;
        o.wastes = z.wastes;
        o.depth = z.depth;
        o.proxies = z.proxies;
        o.schemes = z.schemes;
        o.subProjects = z.subProjects;
        vxhost::LoadSummary loaded = LoadEstimate(vxhost::GenerateEstimate(o), "gen.json");
        EXPECT_EQ(loaded.nodes, vxhost::GeneratedNodeCount(o)) << z.items << " " << z.depth;
        // The model also holds the tree roots, which the loader leaves out of its count: two in
        // any case, and a third for the batch tree when there are sub-projects.
        EXPECT_EQ(loaded.nodes, Model().Nodes().size() - 2 - (z.subProjects > 0 ? 1 : 0));
    }
}

TEST(VxhostGenerateOptions, ParseAndRefuse) {
    vxhost::GenerateOptions o = vxhost::ParseGenerateOptions(
        {"--seed", "9", "--items", "4", "--sub-projects", "2", "--compact", "-o", "f.json"});
    EXPECT_EQ(o.seed, 9u);
    EXPECT_EQ(o.items, 4);
    EXPECT_EQ(o.subProjects, 2);
    EXPECT_TRUE(o.compact);
    EXPECT_EQ(o.output, "f.json");
    struct Bad {
        std::vector<std::string> args;
        const char* message;
    };
    // The messages come without the "vxhost generate: " that the command line puts in front.
    // 1000001 is one over the limit for a single size, while in the last row both sizes are at the
    // limit and their product is too large.
    for (const Bad& b :
         std::vector<Bad>{{{"--items"}, "--items: 1 required N missing"},
                          {{"--items", "-3"}, "--items: expected a whole number, not \"-3\""},
                          {{"--items", "1000001"}, "--items: at most 1,000,000, not 1000001"},
                          {{"--size"}, "The following argument was not expected: --size"},
                          {{"--items", "1000000", "--bills", "1000000"},
                           "more than 20,000,000 nodes; choose smaller sizes"}}) {
        try {
            vxhost::ParseGenerateOptions(b.args);
            // ADD_FAILURE lets the loop go on to the remaining rows, where FAIL would end the
            // test.
            ADD_FAILURE() << b.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), b.message);
        }
    }
}

}  // namespace

// A fault deep in a nested estimate names the first and last segments of its path, not all of
// them.
TEST_F(VxhostLoadTest, AFaultDeepDownGivesAShortenedPath) {
    // The text is put together as 500 nodes, each inside the children of the one before, with the
    // fault in the innermost node Z.
    std::string text = R"({"id": "P1", "items": [)";
    constexpr int kDepth = 500;
    for (int i = 0; i < kDepth; ++i)
        text += R"({"id": "N)" + std::to_string(i) + R"(", "type": 5, "children": [)";
    text += R"({"id": "Z", "type": 5, "fields": {"数量": null}})";
    // Each round closes one children list and its node; the line after the loop closes items and
    // the estimate itself.
    for (int i = 0; i < kDepth; ++i) text += "]}";
    text += "]}";
    try {
        LoadEstimate(text, "deep.json");
        FAIL() << "no error";
    } catch (const EstimateError& e) {
        const std::string message = e.what();
        // The full path would repeat ".children[0]" 500 times, about 6,000 characters.
        EXPECT_LT(message.size(), 300u) << message.substr(0, 300);
        EXPECT_NE(message.find(": items[0].children[0].children[0]…children[0].children[0]."
                               "fields.数量: expected a text or a number"),
                  std::string::npos)
            << message;
    }
    // A short path is given whole, without the ellipsis.
    EXPECT_EQ(vxhost::JsonPath().Key("a").Index(1).Text(), "a[1]");
}

// Deep nesting is generated without recursion, and every amount stays a finite number however
// deep the items go.
TEST_F(VxhostLoadTest, DeepEstimatesAreGeneratedWithFiniteAmounts) {
    vxhost::GenerateOptions o;
    o.items = 1;
    o.bills = 1;
    o.wastes = 2;
    // Two chains of 10,000 levels each, about 20,000 nodes.
    o.depth = 10000;
    o.proxies = 1;
    o.schemes = 0;
    o.compact = true;
    const std::string text = vxhost::GenerateEstimate(o);
    // JSON has no notation for infinity or NaN, so a null in the text would be the trace of an
    // amount that overflowed.
    EXPECT_EQ(text.find("null"), std::string::npos);
    vxhost::LoadSummary loaded = LoadEstimate(text, "deep.json");
    EXPECT_EQ(loaded.nodes, vxhost::GeneratedNodeCount(o));
    double largest = 0;
    for (const auto& node : Model().Nodes())
        largest = std::max(largest, host::FieldDouble(node.get(), vxtest::Key(6)));
    EXPECT_TRUE(std::isfinite(largest));
    // Being finite is not enough: amounts that grew from level to level could be huge and still
    // pass the check above.
    EXPECT_LT(largest, 1e8);
}

// Damaged copies of an estimate (cut at every byte, bytes replaced) are loaded or refused with
// an EstimateError, never anything else, and a refusal leaves the model as it was.
TEST_F(VxhostLoadTest, DamagedEstimatesAreRefusedCleanly) {
    const std::string text = kEstimate;
    std::vector<std::string> damaged;
    // Cuts off at each length from 0 to one byte short of the whole. The closing brace is the last
    // byte, so none of these pieces is a complete estimate.
    for (size_t n = 0; n < text.size(); ++n) damaged.push_back(text.substr(0, n));
    // The first two are bytes of multi-byte UTF-8 characters and break the encoding when they land
    // elsewhere; the others upset the JSON structure, the strings and the escapes. Each element is
    // one byte, so sizeof gives the number of entries.
    const char replacements[] = {'\xE7', '\xA8', '"', '{', ']', ':', '\\', '\0'};
    // A fixed start value, so each run damages the text in the same places and a failure can be
    // repeated.
    std::uint64_t state = 7;
    for (int i = 0; i < 2000; ++i) {
        // Unsigned arithmetic wraps around at 2^64, which the generator depends on. Position and
        // replacement are taken from higher bits, because the lowest bits of such a sequence
        // repeat after a few steps.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        std::string copy = text;
        copy[(state >> 33) % copy.size()] = replacements[(state >> 13) % sizeof replacements];
        damaged.push_back(copy);
    }
    size_t refused = 0;
    for (const std::string& t : damaged) {
        // A damaged copy may still load, for instance when the changed byte is inside a text. Its
        // ids would then get the next copy refused for the wrong reason.
        host::HostModel::Reset();
        try {
            // No other exception type is caught, so one of those would end the test as a failure.
            LoadEstimate(t, "damaged.json");
        } catch (const EstimateError& e) {
            ++refused;
            EXPECT_TRUE(Model().Nodes().empty()) << e.what();
        }
    }
    // The cut pieces alone account for text.size() refusals, so going beyond that shows that
    // replaced bytes were refused as well.
    EXPECT_GT(refused, text.size());
}
