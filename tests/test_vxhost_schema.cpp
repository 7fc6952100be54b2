// The JSON Schema of estimate files (docs/estimate.schema.json), checked with a real validator
// (python3-jsonschema, Draft 2020-12): the bundled sample, saved files and the generator's output
// are valid, and a file the schema refuses is refused by the reader too, for a table of faults.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "standin/model.h"
#include "tests/property_estimate.h"
#include "vxhost/estimate.h"
#include "vxhost/estimate_save.h"
#include "vxhost/generate.h"

namespace {

// Estimate texts pass through Verdicts, which writes them to files, runs a Python validator on
// them as a child process and reads back one verdict line per text. One test gathers texts from
// several sources and expects "ok" for each; the other expects a refusal for each faulty text and
// then an EstimateError from both load functions. Verdicts are matched to texts by position alone,
// so order and count must survive the round trip. Loading works on the one global HostModel, which
// is why the code resets it around each load.
const std::string kSchema = VXHOST_SAMPLES_DIR "/../../docs/estimate.schema.json";

// A file that cannot be opened gives an empty string, not an error, so a wrong path shows up
// later, as a text that is no JSON or as missing verdicts.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The validator's verdict on each text: "ok" or "refused: <what>".
std::vector<std::string> Verdicts(const std::vector<std::string>& texts) {
    // One set of files per test: the tests run side by side.
    const std::string dir = ::testing::TempDir() + "vxhost_schema_" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_";
    // check_schema raises if the schema itself is invalid, which ends the script with a failing
    // status. Sorting the errors makes the reported one stable, and replacing line breaks keeps
    // each verdict on one line, which the line-by-line reading below depends on.
    std::ofstream(dir + "check.py") << R"(import json, sys, jsonschema
schema = json.load(open(sys.argv[1], encoding="utf-8"))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
for path in sys.argv[2:]:
    errors = sorted(validator.iter_errors(json.load(open(path, encoding="utf-8"))), key=str)
    print("ok" if not errors else "refused: " + errors[0].message.replace("\n", " ")[:200])
)";
    std::string command = "/usr/bin/python3 '" + dir + "check.py' '" + kSchema + "'";
    for (size_t i = 0; i < texts.size(); ++i) {
        // The index names the file and the arguments are appended in the same order, so verdict i
        // belongs to texts[i]. The unnamed stream is closed at the end of its statement, so the
        // content is on disk before the validator starts.
        const std::string path = dir + std::to_string(i) + ".json";
        std::ofstream(path, std::ios::binary) << texts[i];
        command += " '" + path + "'";
    }
    // Error output goes into the same file, so a Python traceback appears in the failure message.
    // Its lines are then also returned as verdicts, which is why callers compare the count before
    // they index.
    command += " > '" + dir + "verdicts' 2>&1";
    const int status = std::system(command.c_str());
    std::vector<std::string> verdicts;
    std::istringstream lines(Slurp(dir + "verdicts"));
    for (std::string line; std::getline(lines, line);) verdicts.push_back(line);
    // A refused text still exits with 0, since the script only prints it; another status means
    // that the script itself failed. ASSERT_TRUE cannot be used here because the function returns
    // a value.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the validator did not run (python3-jsonschema, scripts/setup.sh):\n"
        << Slurp(dir + "verdicts");
    return verdicts;
}

// The text the program writes after loading a text.
std::string Saved(const std::string& text, bool compact) {
    host::HostModel::Reset();
    // The text is a string of its own, taken while the project is still loaded; the reset must not
    // move ahead of it.
    const std::string saved =
        vxhost::EstimateText(*vxhost::LoadEstimate(text, "e.json").project, {compact});
    host::HostModel::Reset();
    return saved;
}

TEST(EstimateSchema, TheSampleSavedFilesAndGeneratedEstimatesAreValid) {
    // texts[0] stays the sample as shipped, and is loaded again further down for the edited
    // project.
    std::vector<std::string> texts{Slurp(VXHOST_SAMPLES_DIR "/sample.json")};
    texts.push_back(Saved(texts[0], false));
    texts.push_back(Saved(texts[0], true));
    vxhost::GenerateOptions batch;
    batch.subProjects = 3;
    batch.schemes = 2;
    // Each option set adds two texts: the generator's output, then the same estimate loaded and
    // saved, with texts.back() being the output just pushed.
    for (const vxhost::GenerateOptions& o : {vxhost::GenerateOptions{}, batch}) {
        texts.push_back(vxhost::GenerateEstimate(o));
        texts.push_back(Saved(texts.back(), false));
    }
    vxtest::PropertyEstimate decorated;
    decorated.generate = batch;
    texts.push_back(vxtest::PropertyEstimateText(decorated));
    texts.push_back(Saved(texts.back(), true));
    // What only saving writes: detached entries, the roots' own fields, an empty list.
    host::HostModel::Reset();
    // Saved() cannot be used here, since the project is changed between loading and writing. The
    // reference and the node pointers are used up to EstimateText, so the next reset comes only
    // after it.
    host::HostProject& project = *vxhost::LoadEstimate(texts[0], "e.json").project;
    host::HostModel& model = host::HostModel::Get();
    // W4, which the other-schemes node lists, taken out of its project item.
    host::HostNode* w4 = model.FindNode(L"W4");
    auto* item = dynamic_cast<host::HostNode*>(w4->GetParent());
    // RemoveChild takes an index, so W4 is searched for by pointer. Its entry in the other list
    // remains, and the save marks it as detached.
    for (int i = 0; i < item->GetChildCount(); ++i)
        if (item->GetChild(i) == w4) item->RemoveChild(i);
    project.itemRoot->SetFieldValue(L"名称", ZjFrondEx::data::CObject(L"工程"));
    // The returned list is ignored; the call is made for its effect on W1, the empty list named
    // above.
    model.FindNode(L"W1")->GetChildList(true);
    texts.push_back(vxhost::EstimateText(project));
    EXPECT_NE(texts.back().find("\"detached\": true"), std::string::npos);
    EXPECT_NE(texts.back().find("\"rootFields\""), std::string::npos);
    host::HostModel::Reset();
    const std::vector<std::string> verdicts = Verdicts(texts);
    ASSERT_EQ(verdicts.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(verdicts[i], "ok") << "text " << i << ":\n" << texts[i].substr(0, 1500);
}

// Faults the schema can say: each refused by the schema and by the reader alike.
TEST(EstimateSchema, WhatTheSchemaRefusesTheReaderRefuses) {
    // A valid node, so that in the case using it the reference to W1 has a target and the extra
    // "id" is what is left to refuse.
    const std::string node = R"({"id": "W1", "type": 5})";
    // Surroundings matter, because the reader is checked only for the exception type and not for
    // its message. "A batch value of no kind", for example, declares both B1 and S1, so that the
    // refusal comes from the value false and not from an unknown id.
    const std::vector<std::pair<const char*, std::string>> faults = {
        {"unknown key", R"({"id": "P1", "itms": []})"},
        {"no project id", R"({"items": []})"},
        {"another version", R"({"version": 2, "id": "P1"})"},
        {"an empty project id", R"({"id": ""})"},
        {"a node without id", R"({"id": "P1", "items": [{"type": 5}]})"},
        {"a node without type", R"({"id": "P1", "items": [{"id": "W1"}]})"},
        {"an unknown type name", R"({"id": "P1", "items": [{"id": "W1", "type": "消耗"}]})"},
        {"a root's type", R"({"id": "P1", "items": [{"id": "W1", "type": 1}]})"},
        {"a negative type", R"({"id": "P1", "items": [{"id": "W1", "type": -5}]})"},
        {"an unknown node key", R"({"id": "P1", "items": [{"id": "W1", "type": 5, "x": 1}]})"},
        {"proxyOf on no proxy",
         R"({"id": "P1", "items": [{"id": "W1", "type": 5}, {"id": "W2", "type": 5, "proxyOf": "W1"}]})"},
        {"a reference with more keys",
         R"({"id": "P1", "items": [)" + node + R"(, {"ref": "W1", "id": "W2"}]})"},
        {"a field of no kind",
         R"({"id": "P1", "items": [{"id": "W1", "type": 5, "fields": {"a": true}}]})"},
        {"a null field",
         R"({"id": "P1", "items": [{"id": "W1", "type": 5, "fields": {"a": null}}]})"},
        {"a list entry that is empty",
         R"({"id": "P1", "items": [{"id": "W1", "type": 5, "list": [""]}]})"},
        {"detached that is no flag",
         R"({"id": "P1", "items": [{"id": "W1", "type": 5, "detached": 1}]})"},
        {"a property that is no text", R"({"id": "P1", "properties": {"a": 1}})"},
        {"an unknown edition key", R"({"id": "P1", "edition": {"region": "x"}})"},
        {"a sub-project without subId",
         R"({"id": "P1", "batch": {"subProjects": [{"id": "SP1", "type": 770}]}})"},
        {"a subId with an underscore",
         R"({"id": "P1", "batch": {"subProjects": [{"id": "SP1", "type": 770, "subId": "S_1"}]}})"},
        {"a subId on no sub-project",
         R"({"id": "P1", "items": [{"id": "W1", "type": 5, "subId": "S1"}]})"},
        {"a batch proxy with a type",
         R"({"id": "P1", "items": [{"id": "I1", "type": 2}], "batch": {"subProjects": [{"id": "BP1", "type": 2, "proxyOf": "I1"}]}})"},
        {"an unknown batch key", R"({"id": "P1", "batch": {"sub": []}})"},
        {"a batch value of no kind",
         R"({"id": "P1", "items": [{"id": "B1", "type": 3}], "batch": {"subProjects": [{"id": "SP1", "type": 770, "subId": "S1"}], "values": {"B1": {"S1": {"数量": false}}}}})"},
        {"an unknown line type", R"({"id": "P1", "lineParams": {"架空": []}})"},
        {"an unknown line column",
         R"({"id": "P1", "lineParams": {"架空线路": [{"运输": "钢材"}]}})"},
        {"a line cell of no kind",
         R"({"id": "P1", "lineParams": {"架空线路": [{"损耗率": null}]}})"},
        {"too many decimal places", R"({"id": "P1", "precision": {"default": 16}})"},
        {"an update request that is no flag", R"({"id": "P1", "precision": {"updateAll": 1}})"},
        {"places of an unknown type",
         R"({"id": "P1", "precision": {"places": {"数": {"kg": 2}}}})"},
        {"an unknown precision key", R"({"id": "P1", "precision": {"decimals": 2}})"},
        {"root fields of an unknown tree", R"({"id": "P1", "rootFields": {"trees": {}}})"},
        {"batch root fields without a batch", R"({"id": "P1", "rootFields": {"batch": {"a": 1}}})"},
        {"a list of nodes that is none", R"({"id": "P1", "items": {}})"},
    };
    std::vector<std::string> texts;
    for (const auto& [name, text] : faults) texts.push_back(text);
    const std::vector<std::string> verdicts = Verdicts(texts);
    ASSERT_EQ(verdicts.size(), faults.size());
    for (size_t i = 0; i < faults.size(); ++i) {
        // rfind with position 0 tests the prefix only: "refused: ..." gives 0, while "ok" or a
        // traceback line gives npos and fails.
        EXPECT_EQ(verdicts[i].rfind("refused: ", 0), 0u) << faults[i].first << ": " << verdicts[i];
        // A load that throws may have filled part of the model, so each attempt starts from an
        // empty one.
        host::HostModel::Reset();
        EXPECT_THROW(vxhost::LoadEstimatePrecise(faults[i].second, "e.json"), vxhost::EstimateError)
            << faults[i].first;
        host::HostModel::Reset();
        EXPECT_THROW(vxhost::LoadEstimate(faults[i].second, "e.json"), vxhost::EstimateError)
            << faults[i].first;
    }
    host::HostModel::Reset();
}

}  // namespace
