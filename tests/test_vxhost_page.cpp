// The session record and its report page, in process: what each step keeps, the page's data and
// that the page needs nothing from outside. The page's script is tried in a real browser in
// test_vxhost_browser.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "frame/object_creator.h"
#include "tests/fixture.h"
#include "vxhost/estimate.h"
#include "vxhost/generate.h"
#include "vxhost/page.h"
#include "vxhost/record.h"
#include "vxhost/session.h"
#include "standin/model.h"

namespace {

using nlohmann::json;
using vxhost::StepOutcome;

const char* const kEstimate = R"({"id": "P1", "items": [
  {"id": "B1", "type": 3, "fields": {"数量": 4.0}, "children": [
    {"id": "W1", "type": 5, "fields": {"含量": "2", "数量": 8.0}},
    {"id": "W2", "type": 5, "fields": {"含量": "3"}}
  ]}],
  "schemes": [{"id": "O1", "type": 515, "children": [{"ref": "W2"}]}]})";

// A command the host's manager abandons.
class FailingCmd : public ZjFrondEx::cmd::CommandBaseEx {
public:
    explicit FailingCmd(frond::parallel::IParallelNode* node) : node_(node) {}
    void ExecuteCommand() override {
        node_->SetFieldValue(L"含量", ZjFrondEx::data::CObject(CStringW(L"9")));
        throw frond::Exception(L"不能继续", nullptr);
    }
    void ExecuteUndo() override {}

private:
    frond::parallel::IParallelNode* node_;
};

class VxhostPageTest : public vxtest::HostTest {
protected:
    // Runs the script on the estimate with the plug-in's observers and a record, then a command
    // that fails when asked, and writes the page.
    int Run(const std::string& estimate, const std::string& script, bool failing = false) {
        host::HostProject* project = vxhost::LoadEstimate(estimate, "e.json").project;
        record_ = std::make_unique<vxhost::SessionRecord>(*project);
        vxhost::Session session(*project, createObject, out_, err_);
        session.SetRecord(record_.get());
        std::istringstream in(script);
        int status = session.RunScript(in, "s.txt");
        if (failing) {
            record_->BeginStep(99, "a failing command");
            session.RunCommand(new FailingCmd(Node(L"W1")));
            record_->EndStep(StepOutcome::Done, "");
        }
        std::ostringstream page;
        vxhost::WriteReportPage(page, *record_, {"e.json", "s.txt", 4, status});
        page_ = page.str();
        return status;
    }
    // The page's data, as its script reads it.
    json Raw() const {
        const std::string open = "<script id=\"vx-data\" type=\"application/json\">";
        size_t from = page_.find(open);
        EXPECT_NE(from, std::string::npos);
        from += open.size();
        return json::parse(page_.substr(from, page_.find("</script>", from) - from));
    }
    // The same with its rows and changes spelt out as the script reads them: a row's id, type,
    // type name, parent row, depth, fields by key ([text, kind]), reference mark and target; a
    // change's node, key and values before and after.
    json Data() const {
        json data = Raw();
        const json& keys = data["keys"];
        const json& kinds = data["kinds"];
        json rows = json::array();
        for (const json& r : data["rows"]) {
            json row = {{"id", r[0]},
                        {"t", r[1]},
                        {"tn", data["types"][std::to_string(r[1].get<int>())]},
                        {"p", r[2]},
                        {"d", r[3]}};
            if (r[4] == 0) {
                row["ref"] = true;
            } else {
                json f = json::object();
                for (size_t i = 0; i < r[4].size(); i += 2) {
                    int code = r[4][i];
                    f[keys[code / 3].get<std::string>()] =
                        json::array({r[4][i + 1], kinds[code % 3]});
                }
                row["f"] = f;
            }
            if (r.size() > 5) row["of"] = r[5];
            rows.push_back(row);
        }
        data["rows"] = rows;
        for (json& step : data["steps"]) {
            json changes = json::array();
            const json& c = step["c"];
            auto value = [&](const json& text, int kind) {
                return text.is_null() ? json(nullptr) : json::array({text, kinds[kind]});
            };
            for (size_t i = 0; i < c.size(); i += 4) {
                int code = c[i + 1];
                changes.push_back({{"node", c[i]},
                                   {"key", keys[code / 9]},
                                   {"before", value(c[i + 2], code / 3 % 3)},
                                   {"after", value(c[i + 3], code % 3)}});
            }
            step["changes"] = changes;
        }
        return data;
    }
    static json Row(const json& data, const std::string& id) {
        for (const json& row : data["rows"])
            if (row["id"] == id && !row.contains("ref")) return row;
        return json();
    }

    std::unique_ptr<vxhost::SessionRecord> record_;
    std::ostringstream out_, err_;
    std::string page_;
};

TEST_F(VxhostPageTest, EachStepKeepsItsChangesExpectationsAndOutput) {
    EXPECT_EQ(Run(kEstimate,
                  "# a comment\nset W1 含量 5 新 x\nexpect W1 含量 5\nprop 工程阶段 结算\nundo\n"
                  "redo\nexpect W2 含量 9\nset W1 含量 7\n"),
              1);
    const auto& steps = record_->Steps();
    ASSERT_EQ(steps.size(), 6u) << "the comment is no step, and the run stops at the failure";
    EXPECT_EQ(steps[0].line, 2);
    EXPECT_EQ(steps[0].text, "set W1 含量 5 新 x");
    ASSERT_EQ(steps[0].changes.size(), 2u);
    EXPECT_EQ(steps[0].changes[0].node, "W1");
    EXPECT_EQ(steps[0].changes[0].key, "含量");
    EXPECT_EQ(steps[0].changes[0].before.text, "2");
    EXPECT_EQ(steps[0].changes[0].after.text, "5");
    EXPECT_FALSE(steps[0].changes[1].before.present);
    // What the view heard is printed under --verbose only; the record keeps it all the same.
    EXPECT_EQ(steps[0].output, "  W1  含量: 2 → 5\n  W1  新: (none) → x\n");
    EXPECT_EQ(steps[0].view, "execute forwarded, display refreshed");
    ASSERT_EQ(steps[1].expectations.size(), 1u);
    EXPECT_TRUE(steps[1].expectations[0].passed);
    ASSERT_EQ(steps[2].properties.size(), 1u);
    EXPECT_EQ(steps[2].properties[0].after.text, "结算");
    EXPECT_EQ(steps[3].changes.size(), 2u);
    EXPECT_EQ(steps[5].outcome, StepOutcome::ExpectationFailed);
    EXPECT_EQ(steps[5].message, "expect W2 含量: expected \"9\", actual \"3\"");
    ASSERT_EQ(steps[5].expectations.size(), 1u);
    EXPECT_FALSE(steps[5].expectations[0].passed);
    EXPECT_EQ(steps[5].expectations[0].actual, "\"3\"");
}

// The grid starts from the tree as loaded although the session changed it, in the tree's order,
// the reference entry listed where it stands.
TEST_F(VxhostPageTest, PageStartsFromTheLoadedTreeAndNeedsNothingFromOutside) {
    ASSERT_EQ(Run(kEstimate, "set W1 含量 5 新 x\nset W2 名称 \"</script><b>\"\ndelete W2\n", true),
              0)
        << err_.str();
    json data = Data();
    std::vector<std::string> ids;
    for (const json& row : data["rows"]) ids.push_back(row["id"]);
    EXPECT_EQ(ids,
              (std::vector<std::string>{"P1.items", "B1", "W1", "W2", "P1.schemes", "O1", "W2"}));
    EXPECT_EQ(Row(data, "W1")["f"],
              json::parse(R"({"含量": ["2", "text"], "数量": ["8", "double"]})"));
    EXPECT_FALSE(Row(data, "W2")["f"].contains("名称"));
    EXPECT_EQ(data["rows"][6]["p"], 5) << "the reference entry under O1";
    EXPECT_EQ(data["rows"][6]["ref"], true);
    ASSERT_EQ(data["steps"].size(), 4u);
    EXPECT_EQ(data["steps"][1]["changes"][0]["after"], json::parse(R"(["</script><b>", "text"])"));
    EXPECT_EQ(data["steps"][2]["moves"],
              json::parse(R"([{"node": "W2", "parent": "B1", "added": false}])"));
    EXPECT_EQ(data["steps"][3]["outcome"], "command-failed");
    EXPECT_EQ(data["steps"][3]["message"], "不能继续");
    EXPECT_EQ(data["steps"][3]["changes"], json::array()) << "rolled back";
    EXPECT_EQ(data["status"], 0);
    // One page: no address to fetch, and the text from the session cannot end a script.
    for (const char* outside : {"http:", "https:", "src=", "<link", "@import", "url("})
        EXPECT_EQ(page_.find(outside), std::string::npos) << outside;
    EXPECT_EQ(page_.find("</script><b>"), std::string::npos);
}

// A tree too large for the page is cut down to what the session touched, the rows above it and
// the first level below each root; the fields stay those the session started from.
TEST_F(VxhostPageTest, LargeTreeIsCutDownToThePlacesTheSessionTouched) {
    vxhost::GenerateOptions o;
    o.items = 2;
    o.bills = 400;
    o.wastes = 9;
    o.depth = 3;
    ASSERT_GT(vxhost::GeneratedNodeCount(o), vxhost::kPageRowLimit);
    ASSERT_EQ(Run(vxhost::GenerateEstimate(o), "set W9000 含量 7\nexpect B300 数量 0\n"), 1);
    json data = Data();
    std::set<std::string> ids;
    for (const json& row : data["rows"]) ids.insert(row["id"]);
    EXPECT_LT(data["shown"].get<size_t>(), 100u);
    EXPECT_GT(data["places"].get<size_t>(), vxhost::kPageRowLimit);
    for (const char* id : {"P1.items", "I1", "I2", "P1.schemes", "W9000", "B300"})
        EXPECT_EQ(ids.count(id), 1u) << id;
    // Every row's parent is in the page, above it.
    int index = 0;
    for (const json& row : data["rows"]) {
        int parent = row["p"];
        EXPECT_LT(parent, index) << row["id"];
        ++index;
    }
    json w = Row(data, "W9000");
    ASSERT_TRUE(w.is_object());
    EXPECT_NE(w["f"]["含量"][0], "7") << "the field as the session found it";
}

// Expectations on batch values count as the others: kept with the step, passed or failed.
TEST_F(VxhostPageTest, BatchValueExpectationsAreKeptAndMarked) {
    const char* const batch = R"({"id": "P1", "items": [
      {"id": "B1", "type": 3, "fields": {"数量": 4.0}}],
      "batch": {"subProjects": [{"id": "SP1", "type": 770, "subId": "S1"}],
                "values": {"B1": {"S1": {"数量": 2.5}}}}})";
    EXPECT_EQ(Run(batch, "expect B1 @S1 数量 2.5\nexpect B1 @S1 数量 3\n"), 1);
    json steps = Data()["steps"];
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0]["expectations"],
              json::parse(R"([{"node": "B1", "what": "@S1 数量", "expected": "\"2.5\"",
                               "actual": "\"2.5\"", "passed": true}])"));
    ASSERT_EQ(steps[1]["expectations"].size(), 1u);
    EXPECT_EQ(steps[1]["expectations"][0]["passed"], false);
    EXPECT_EQ(steps[1]["outcome"], "expectation-failed");
}

// A step that prints a great deal keeps the start of it in the page, cut at a line's end, and
// says how many lines were left out.
TEST_F(VxhostPageTest, LongOutputIsCutAndCounted) {
    vxhost::GenerateOptions o;
    o.items = 2;
    o.bills = 100;
    o.wastes = 9;
    o.depth = 2;
    ASSERT_EQ(Run(vxhost::GenerateEstimate(o), "tree\nshow B1\n"), 0);
    json steps = Data()["steps"];
    const std::string tree = steps[0]["output"];
    EXPECT_LE(tree.size(), vxhost::kPageOutputLimit);
    EXPECT_GT(tree.size(), vxhost::kPageOutputLimit / 2);
    EXPECT_EQ(tree.back(), '\n');
    const std::string& whole = record_->Steps()[0].output;
    ASSERT_GT(whole.size(), vxhost::kPageOutputLimit);
    EXPECT_EQ(whole.compare(0, tree.size(), tree), 0) << "the start, as printed";
    EXPECT_EQ(steps[0]["outputLeft"].get<size_t>(),
              static_cast<size_t>(
                  std::count(whole.begin() + static_cast<long>(tree.size()), whole.end(), '\n')));
    EXPECT_EQ(steps[1]["outputLeft"], 0) << "a short output is whole";
    EXPECT_EQ(steps[1]["output"], record_->Steps()[1].output);
}

}  // namespace
