// Saving an estimate: what is saved loads back into the same project place by place, with every
// double's bits, every kind and every setting the file holds, and saving what was loaded gives
// the same text byte for byte; for the bundled sample, a table of values, generated estimates of
// every shape and after random editing sessions.
#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "frame/object_creator.h"
#include "standin/dialog_service.h"
#include "standin/model.h"
#include "standin/utf8.h"
#include "tests/property_estimate.h"
#include "tests/property_session.h"
#include "tests/property_steps.h"
#include "tests/save_roundtrip.h"
#include "vxhost/estimate.h"
#include "vxhost/estimate_save.h"
#include "vxhost/session.h"

namespace {

using ZjFrondEx::data::CObject;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class StringSink : public vxhost::TextSink {
public:
    void Write(const char* data, size_t size) override { text.append(data, size); }
    std::string text;
};

// The round trip holds: the same state after loading, the same text after saving again.
::testing::AssertionResult Lossless(const vxtest::RoundTrip& trip) {
    const auto differences = vxtest::Differences(trip.before, trip.after);
    if (!differences.empty()) {
        std::string notes;
        for (const std::string& note : trip.notes) notes += "\n  " + note;
        return ::testing::AssertionFailure()
               << "the project loaded from the saved text differs:" << vxtest::Describe(differences)
               << "\nnotes:" << notes << "\nsaved text:\n"
               << trip.text.substr(0, 4000);
    }
    if (trip.again != trip.text)
        return ::testing::AssertionFailure() << "saved again, the text differs:\n"
                                             << trip.text.substr(0, 2000) << "\nagain:\n"
                                             << trip.again.substr(0, 2000);
    return ::testing::AssertionSuccess();
}

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::HostModel::Reset();
        host::DialogService::Get().Clear();
    }
    void TearDown() override { host::HostModel::Reset(); }

    host::HostProject& Load(const std::string& text) {
        return *vxhost::LoadEstimate(text, "e.json").project;
    }
};

// The fast reader leaves what it is not sure of to the precise one: nodes taken out that others
// still name, fields on the roots, an empty dependent list.
bool HoldsWhatTheFastReaderLeaves(const std::string& text) {
    for (const char* key : {"\"detached\"", "\"rootFields\"", "\"list\": []", "\"list\":[]"})
        if (text.find(key) != std::string::npos) return true;
    return false;
}

TEST_F(SaveTest, TheSampleRoundTrips) {
    for (bool compact : {false, true}) {
        host::HostModel::Reset();
        host::HostProject& project = Load(ReadFile(VXHOST_SAMPLES_DIR "/sample.json"));
        const vxtest::RoundTrip trip = vxtest::SaveAndLoad(project, {compact});
        EXPECT_TRUE(Lossless(trip)) << (compact ? "compact" : "indented");
        EXPECT_TRUE(trip.fast) << "the fast reader takes the saved sample whole";
        EXPECT_TRUE(trip.notes.empty());
        EXPECT_EQ(trip.text.find('\n'), compact ? trip.text.size() - 1 : 1u);
    }
}

TEST_F(SaveTest, TheSampleIsIndentedLikeItself) {
    host::HostProject& project = Load(ReadFile(VXHOST_SAMPLES_DIR "/sample.json"));
    const std::string text = vxhost::EstimateText(project);
    // Lines as the sample writes them: a node's head, its fields below it, wrapped before 100
    // characters at the column where they began, its children below that.
    for (const char* line :
         {"\n  \"version\": 1,\n",
          "\n  \"edition\": {\"plugin\": \"Velmar插件\", \"area\": \"Velmar版\"},\n",
          "\n    {\"id\": \"I1\", \"type\": \"项目划分\",\n",
          "\n     \"children\": [\n      {\"id\": \"B1\", \"type\": \"清单\",\n",
          "\n       \"fields\": {\"编码\": \"010101001001\", \"名称\": \"导线架设\""})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text.substr(0, 3000);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Columns at a terminal: CJK characters (three bytes in UTF-8) take two.
        size_t columns = 0;
        for (char c : line) {
            const auto b = static_cast<unsigned char>(c);
            columns += b >= 0xE0 ? 2 : (b & 0xC0) != 0x80;
        }
        EXPECT_LE(columns, 100u) << line;
    }
}

// Values of every kind, and doubles that only their shortest exact form gives back.
TEST_F(SaveTest, EveryValueKeepsItsKindAndEveryDoubleItsBits) {
    host::HostProject& project = Load(R"({"id": "P1", "items": [{"id": "W1", "type": 5}]})");
    host::HostNode* node = host::HostModel::Get().FindNode(L"W1");
    const std::vector<CObject> values = {
        CObject(0.1),
        CObject(1.0 / 3.0),
        CObject(4.0),
        CObject(-0.0),
        CObject(1e21),
        CObject(1e300),
        CObject(5e-324),
        CObject(std::numeric_limits<double>::max()),
        CObject(123456789.123456789),
        CObject(9007199254740993.0),
        CObject(0),
        CObject(-7),
        CObject(std::numeric_limits<int>::min()),
        CObject(L""),
        CObject(L"12"),
        CObject(L"4.0"),
        CObject(L"引号\"反斜杠\\换行\n制表\t控制\x01 末"),
        CObject(L"\U0001F600 emoji"),
    };
    for (size_t i = 0; i < values.size(); ++i)
        node->SetFieldValue(CStringW(L"f" + std::to_wstring(i)), values[i]);
    EXPECT_TRUE(Lossless(vxtest::SaveAndLoad(project)));
}

TEST_F(SaveTest, ANumberThatIsNotFiniteIsRefusedNamingItsPlace) {
    host::HostProject& project = Load(R"({"id": "P1", "items": [{"id": "W1", "type": 5}]})");
    host::HostModel::Get().FindNode(L"W1")->SetFieldValue(
        L"数量", CObject(std::numeric_limits<double>::infinity()));
    try {
        vxhost::EstimateText(project);
        ADD_FAILURE() << "saved";
    } catch (const vxhost::SaveError& e) {
        EXPECT_NE(std::string(e.what()).find("W1 数量: the number "), std::string::npos)
            << e.what();
    }
}

// Nodes taken out of the tree that the trees still name (a proxy kept while its item was
// deleted, a dependent-list entry, an entry of the other-schemes node) are saved as detached
// entries of their parents' lists: loading gives them back out of the tree, under the same parent.
TEST_F(SaveTest, NodesOutOfTheTreeThatTheTreesNameComeBackDetached) {
    host::HostProject& project = Load(R"({"id": "P1", "items": [
        {"id": "B1", "type": 3, "children": [
          {"id": "W1", "type": 5, "fields": {"数量": 2.0}, "children": [{"id": "W11", "type": 5}]},
          {"id": "W2", "type": 5},
          {"id": "N1", "type": 4, "list": ["W2", "W1"]}]},
        {"id": "B2", "type": 3, "children": [{"id": "X1", "type": 516, "proxyOf": "W2"}]}],
      "schemes": [{"id": "O1", "type": 515, "children": [{"ref": "W1"}]}]})");
    host::HostNode* bill = host::HostModel::Get().FindNode(L"B1");
    bill->RemoveChild(1);  // W2
    bill->RemoveChild(0);  // W1
    const vxtest::RoundTrip trip = vxtest::SaveAndLoad(project);
    EXPECT_TRUE(trip.notes.empty());
    EXPECT_TRUE(Lossless(trip));
    EXPECT_NE(trip.text.find("{\"id\": \"W1\", \"type\": \"消耗量\", \"detached\": true,"),
              std::string::npos)
        << trip.text;
    host::HostModel& model = host::HostModel::Get();
    for (const wchar_t* id : {L"W1", L"W2"}) {
        host::HostNode* node = model.FindNode(id);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetParent(), model.FindNode(L"B1"));
        EXPECT_TRUE(node->IsDetached());
    }
    EXPECT_EQ(model.FindNode(L"B1")->GetChildCount(), 1);
    EXPECT_EQ(model.FindNode(L"O1")->GetChild(0), model.FindNode(L"W1"));
}

// A dependent list naming a node of no project (a paste's copy listing the clipboard's node):
// the file cannot hold it, the entry is left out and said.
TEST_F(SaveTest, AListEntryNamingANodeOfNoProjectIsLeftOutAndSaid) {
    host::HostProject& project = Load(R"({"id": "P1", "items": [
        {"id": "B1", "type": 3, "children": [{"id": "N1", "type": 4, "list": ["B1"]}]}]})");
    host::HostNode* elsewhere = host::HostModel::Get().NewNode(5, L"clip1/W1");
    host::HostModel::Get().FindNode(L"N1")->GetChildList(true)->Add(elsewhere);
    const std::string text = vxhost::EstimateText(project);
    EXPECT_NE(text.find("\"list\": [\"B1\"]"), std::string::npos) << text;
    StringSink sink;
    EXPECT_EQ(vxhost::WriteEstimate(project, sink, {}),
              std::vector<std::string>{
                  "N1 lists clip1/W1, which is in none of the trees: left out of its list"});
}

// ---- properties ----

void GeneratedEstimatesRoundTrip() {
    host::HostModel::Reset();
    const vxtest::PropertyEstimate estimate = vxtest::SomePropertyEstimate();
    host::HostProject& project =
        *vxhost::LoadEstimate(vxtest::PropertyEstimateText(estimate), "gen.json").project;
    vxtest::ConfirmSchemes(project, estimate.seed);
    const bool compact = *rc::gen::arbitrary<bool>();
    const vxtest::RoundTrip trip = vxtest::SaveAndLoad(project, {compact});
    RC_ASSERT(trip.notes.empty());
    const auto result = Lossless(trip);
    if (!result) RC_FAIL(result.message());
    RC_ASSERT(trip.fast || HoldsWhatTheFastReaderLeaves(trip.text));
    host::HostModel::Reset();
}

TEST(SaveProperty, GeneratedEstimatesRoundTrip) {
    vxtest::CheckFixedProperty("SaveProperty/GeneratedEstimatesRoundTrip",
                               &GeneratedEstimatesRoundTrip, 100, 20250301);
}

// What the notes say was left out, taken out of the state before saving too: a dependent-list
// entry or what a proxy stands for, naming a node of no tree of the project (a paste's copy
// listing a node of the clipboard), and the batch values of a bill pasted out of the item tree.
void AccountForNotes(vxtest::RoundTrip& trip) {
    for (const std::string& note : trip.notes) {
        const std::string values = "the batch values of ";
        if (note.rfind(values, 0) == 0) {
            const std::string bill = note.substr(values.size(), note.find(',') - values.size());
            for (auto it = trip.before.begin(); it != trip.before.end();)
                it = it->first.rfind(bill + "\tbatch ", 0) == 0 ? trip.before.erase(it)
                                                                : std::next(it);
            continue;
        }
        const size_t lists = note.find(" lists "), standsFor = note.find(" stands for ");
        const size_t which = note.find(", which is in none of the trees");
        if (which == std::string::npos) continue;
        if (lists != std::string::npos) {
            const std::string place = note.substr(0, lists) + "\tlist";
            const std::string id = note.substr(lists + 7, which - lists - 7);
            std::string& entries = trip.before[place];
            std::string kept;
            size_t from = 0;
            while (from <= entries.size()) {
                size_t comma = entries.find(',', from);
                if (comma == std::string::npos) comma = entries.size();
                const std::string entry = entries.substr(from, comma - from);
                if (entry != id) kept += (kept.empty() ? "" : ",") + entry;
                from = comma + 1;
            }
            entries = kept;
        } else if (standsFor != std::string::npos) {
            trip.before.erase(note.substr(0, standsFor) + "\tstands for");
        }
    }
}

// A random editing session first: the project as the session left it round-trips too.
void EditedEstimatesRoundTrip() {
    host::HostModel::Reset();
    host::DialogService::Get().Clear();
    const vxtest::PropertyEstimate estimate = vxtest::SomePropertyEstimate();
    host::HostProject& project =
        *vxhost::LoadEstimate(vxtest::PropertyEstimateText(estimate), "gen.json").project;
    vxtest::ConfirmSchemes(project, estimate.seed);
    {
        std::ostringstream out, err;
        vxhost::Session session(project, &createObject, out, err);
        vxtest::EveryObserver observers(session);
        vxtest::NewIds ids;
        const vxtest::StepKind* kind = nullptr;
        const int steps = vxtest::Uniform(10, 80);
        for (int i = 0; i < steps; ++i) {
            const auto& kinds = i % 8 == 0 ? vxtest::DirectSteps() : vxtest::SessionSteps();
            const std::string line =
                vxtest::DrawStep(kinds, vxtest::TargetsOf(project), ids, &kind);
            if (!kind) continue;
            RC_LOG() << line << "\n";
            try {
                kind->run(session, line);
            } catch (const vxhost::SessionError&) {
            }
        }
    }
    vxtest::RoundTrip trip = vxtest::SaveAndLoad(project);
    for (const std::string& note : trip.notes) RC_TAG(note.substr(note.find(',') + 2));
    AccountForNotes(trip);
    const auto result = Lossless(trip);
    if (!result) RC_FAIL(result.message());
    host::HostModel::Reset();
}

TEST(SaveProperty, EditedEstimatesRoundTrip) {
    vxtest::CheckFixedProperty("SaveProperty/EditedEstimatesRoundTrip", &EditedEstimatesRoundTrip,
                               100, 20250302);
}

}  // namespace
