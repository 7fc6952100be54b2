// The estimate editor behind `vxhost serve`, in process: the session lines its requests become,
// the requests it refuses (and that they change nothing), a message box answered through it,
// the session file it writes, and the token check.
#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "frame/object_creator.h"
#include "tests/browser_support.h"
#include "tests/fixture.h"
#include "tests/property_session.h"
#include "vxhost/editor.h"
#include "vxhost/estimate.h"
#include "vxhost/serve.h"
#include "vxhost/session.h"

namespace {

using nlohmann::ordered_json;
using vxhost::Editor;
using vxhost::RequestError;
using vxhost::StepLine;

class VxhostServe : public vxtest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        auto loaded =
            vxhost::LoadEstimate(vxtest::Slurp(VXHOST_SAMPLES_DIR "/sample.json"), "sample.json");
        project_ = loaded.project;
        nodes_ = loaded.nodes;
    }
    void TearDown() override {
        editor_.reset();
        HostTest::TearDown();
    }
    // The estimate's file is where a save writes.
    Editor& Open(const std::string& file = ::testing::TempDir() + "vxhost_serve_sample.json") {
        editor_ = std::make_unique<Editor>(*project_, &createObject,
                                           vxhost::EditorInfo{file, nodes_}, nullptr);
        return *editor_;
    }
    std::string Line(const char* request) {
        return StepLine(ordered_json::parse(request), *project_);
    }

    host::HostProject* project_ = nullptr;
    size_t nodes_ = 0;
    std::unique_ptr<Editor> editor_;
};

TEST_F(VxhostServe, EachRequestRunsTheVerbForItsNodeAndField) {
    struct Case {
        const char* request;
        const char* line;
    };
    const Case cases[] = {
        // A consumption item of the item tree: modify, its relation code through relation.
        {R"({"op": "edit", "node": "W2", "key": "含量", "value": "6"})", "modify W2 含量 6"},
        {R"({"op": "edit", "node": "W1", "key": "关联父级量", "value": "0"})", "relation W1 0"},
        {R"({"op": "edit", "node": "W2", "key": "名称", "value": "复合 绝缘子 \"A\""})",
         R"(modify W2 名称 "复合 绝缘子 \"A\"")"},
        {R"({"op": "edit", "node": "W2", "key": "供货方", "value": ""})", R"(modify W2 供货方 "")"},
        // A consumption-item proxy of a scheme: the scheme item command.
        {R"({"op": "edit", "node": "SX1", "key": "数量", "value": "3"})", "scheme SX1 数量 3"},
        // Bills, project items and scheme items: the project-item modify command; in a batch
        // project a bill's unit through the bill amount command, for every sub-project.
        {R"({"op": "edit", "node": "B1", "key": "名称", "value": "架设"})",
         "modifyitem B1 名称 架设"},
        {R"({"op": "edit", "node": "B1", "key": "单位", "value": "m"})", R"(bill B1 "" 单位 m)"},
        {R"({"op": "edit", "node": "SI1", "key": "编码", "value": "FX9"})",
         "modifyitem SI1 编码 FX9"},
        {R"({"op": "delete", "nodes": ["W4", "W6"]})", "delete W4 W6"},
        {R"({"op": "delete", "nodes": ["W4"], "keepProxies": true})", "delete W4 --keep-proxies"},
        {R"({"op": "copy", "nodes": ["B3"]})", "copy B3"},
        {R"({"op": "paste", "target": "I1"})", "paste I1"},
        {R"({"op": "coverpaste", "targets": ["B2", "B3"]})", "coverpaste B2 B3"},
        // A new node takes the first free id of its kind.
        {R"({"op": "add", "parent": "B1", "type": 5})", "addwast B1 W8 消耗量"},
        {R"({"op": "add", "parent": "I1", "type": "清单"})", "addself I1 B4 清单"},
        {R"({"op": "add", "parent": "P1.items", "type": 2})", "additem P1.items I2"},
        {R"({"op": "add", "parent": "S1", "type": 514})", "addscheme S1 SI2 方案项"},
        {R"({"op": "undo"})", "undo"},
        {R"({"op": "redo"})", "redo"},
        {R"({"op": "save"})", "save"},
    };
    for (const Case& c : cases) EXPECT_EQ(Line(c.request), c.line) << c.request;
}

TEST_F(VxhostServe, RefusedRequestsNameTheFaultAndChangeNothing) {
    struct Case {
        const char* request;
        const char* error;
    };
    const Case cases[] = {
        {R"([1, 2])", "a request is a JSON object"},
        {R"({"node": "W2"})", "the request has no \"op\""},
        {R"({"op": 5})", "\"op\" must be a text"},
        {R"({"op": "format"})", "unknown operation \"format\""},
        {R"({"op": "edit", "node": "W99", "key": "含量", "value": "1"})", "no node \"W99\""},
        {R"({"op": "edit", "node": "W2", "key": "含量"})", "the request has no \"value\""},
        {R"({"op": "edit", "node": "W2", "key": "含量", "value": 6})", "\"value\" must be a text"},
        {R"({"op": "edit", "node": "W2", "key": "含量", "value": "1", "nod": "W1"})",
         "\"nod\" is no member of this request"},
        {R"({"op": "edit", "node": "B1", "key": "含量", "value": "1"})",
         "the field 含量 of B1 (清单) is not edited here"},
        {R"({"op": "edit", "node": "W2", "key": "多算式", "value": "1"})",
         "the field 多算式 of W2 (消耗量) is not edited here"},
        {R"({"op": "edit", "node": "X1", "key": "数量", "value": "1"})",
         "X1 (消耗量代理) is not edited here"},
        {R"({"op": "edit", "node": "S1", "key": "名称", "value": "1"})",
         "S1 (方案) is not edited here"},
        {R"({"op": "edit", "node": "W2", "key": "名称", "value": "a\nexpect W2 含量 1"})",
         "a value is one line of text: it holds no line break or tab"},
        {R"({"op": "delete", "nodes": []})", "\"nodes\" must be a list of node ids, not empty"},
        {R"({"op": "delete", "nodes": ["W4", "W4"]})", "W4 is named twice"},
        {R"({"op": "delete", "nodes": ["B1"]})",
         "B1 (清单): only consumption items of the item tree and their proxies are deleted here"},
        {R"({"op": "delete", "nodes": ["W4"], "keepProxies": "yes"})",
         "\"keepProxies\" must be true or false"},
        {R"({"op": "copy", "nodes": ["P1.items"]})", "a tree's root is not copied"},
        {R"({"op": "paste", "target": "SP1"})", "nothing is pasted into the batch tree"},
        {R"({"op": "add", "parent": "B1", "type": 514})",
         "a 方案项 is not added under B1 (清单) here"},
        {R"({"op": "add", "parent": "B1", "type": 9999})", "unknown node type 9999"},
        {R"({"op": "undo", "steps": 2})", "\"steps\" is no member of this request"},
        {R"({"op": "save", "file": "/etc/passwd"})", "\"file\" is no member of this request"},
    };
    Editor& editor = Open();
    ordered_json before = editor.State();
    for (const Case& c : cases) {
        try {
            editor.Do(ordered_json::parse(c.request));
            ADD_FAILURE() << c.request << " was not refused";
        } catch (const RequestError& e) {
            EXPECT_STREQ(e.what(), c.error) << c.request;
        }
    }
    EXPECT_EQ(editor.State(), before);
    EXPECT_EQ(Text(Node(L"W2"), L"含量"), "12");
    // Refused requests are no steps of the session file.
    std::string text = editor.SessionText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

TEST_F(VxhostServe, AMessageBoxWaitsForItsAnswerAndTheSessionFileReplaysIt) {
    Editor& editor = Open();
    ordered_json asked = editor.Do(
        ordered_json::parse(R"({"op": "edit", "node": "W2", "key": "含量", "value": "6"})"));
    ASSERT_TRUE(asked.contains("box")) << asked.dump();
    EXPECT_EQ(asked["box"]["buttons"], "yes/no");
    EXPECT_EQ(asked["box"]["default"], "no");
    // While it waits, no other step runs, and only its own buttons answer it.
    EXPECT_THROW(editor.Do(ordered_json::parse(R"({"op": "undo"})")), vxhost::BusyError);
    EXPECT_THROW(editor.Answer(ordered_json::parse(R"({"answer": "cancel"})")), RequestError);
    EXPECT_EQ(editor.State()["box"], asked["box"]);
    ordered_json done = editor.Answer(ordered_json::parse(R"({"answer": "yes"})"));
    ASSERT_TRUE(done.contains("step")) << done.dump();
    EXPECT_EQ(done["step"]["changes"].size(), 5u);
    EXPECT_EQ(done["step"]["boxes"][0]["answer"], "yes");
    EXPECT_EQ(done["step"]["boxes"][0]["how"], "answered");
    EXPECT_EQ(done["rows"]["W21"]["f"]["数量"], ordered_json::array({"1.5", "double"}));
    EXPECT_EQ(done["rows"]["W21"]["up"], ordered_json::array({"P1.items", "I1", "B1", "W2"}));
    EXPECT_EQ(done["history"]["done"], ordered_json::array({"modify W2 含量 6"}));
    EXPECT_THROW(editor.Answer(ordered_json::parse(R"({"answer": "yes"})")), RequestError);

    // A step that cannot run as written answers its error, and stays out of the session file.
    ordered_json wrong = editor.Do(
        ordered_json::parse(R"({"op": "edit", "node": "W1", "key": "关联父级量", "value": "x"})"));
    EXPECT_EQ(wrong["step"]["outcome"], "error");
    EXPECT_NE(wrong["error"].get<std::string>().find("no integer"), std::string::npos);

    // A delete takes the item and its proxy out; the lists they stood in come fresh.
    ordered_json deleted = editor.Do(ordered_json::parse(R"({"op": "delete", "nodes": ["W4"]})"));
    EXPECT_TRUE(deleted["rows"]["W4"].value("gone", false)) << deleted["rows"].dump();
    for (const auto& entry : deleted["kids"]["I1"]) EXPECT_NE(entry["id"], "W4");
    editor.Do(ordered_json::parse(R"({"op": "undo"})"));

    std::string text = editor.SessionText();
    EXPECT_NE(text.find("\nanswer yes\nmodify W2 含量 6\ndelete W4\nundo\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("relation W1 x"), std::string::npos) << text;
    EXPECT_NE(text.find("\nexpect W4 attached\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nexpect W21 数量 1.5\n"), std::string::npos) << text;
    // Saved, the estimate is written to its file and counts as saved until the next change.
    EXPECT_TRUE(editor.Unsaved());
    ordered_json saved = editor.Do(ordered_json::parse(R"({"op": "save"})"));
    EXPECT_EQ(saved["step"]["outcome"], "done") << saved.dump();
    EXPECT_FALSE(saved["dirty"]);
    EXPECT_FALSE(editor.Unsaved());
    EXPECT_EQ(editor.SessionText(), text) << "saving is no step to replay";
    std::string file = vxtest::Slurp(::testing::TempDir() + "vxhost_serve_sample.json");

    // Replayed by a session of its own on the estimate as loaded, its expectations hold.
    editor_.reset();
    HostTest::TearDown();
    HostTest::SetUp();
    project_ = vxhost::LoadEstimate(vxtest::Slurp(VXHOST_SAMPLES_DIR "/sample.json"), "sample.json")
                   .project;
    {
        // The replaying session ends before the host it runs on is torn down.
        std::ostringstream out, err;
        vxhost::Session replay(*project_, &createObject, out, err);
        std::istringstream in(text);
        EXPECT_EQ(replay.RunScript(in, "edits.session"), 0) << err.str() << out.str();
    }

    // The saved file loads with the edit in it.
    HostTest::TearDown();
    HostTest::SetUp();
    vxhost::LoadEstimate(file, "saved.json");
    EXPECT_EQ(Text(Node(L"W2"), L"含量"), "6");
    EXPECT_EQ(Text(Node(L"W21"), L"数量"), "1.5");
}

TEST_F(VxhostServe, ASmallEstimateOpensWhole) {
    ordered_json state = Open().State();
    EXPECT_EQ(state["project"], "P1");
    EXPECT_EQ(state["roots"].size(), 3u);
    // Every node with children is open, its list given.
    for (const char* id : {"P1.items", "I1", "B1", "W2", "O1", "SP1"}) {
        EXPECT_TRUE(state["kids"].contains(id)) << id;
        EXPECT_NE(std::find(state["open"].begin(), state["open"].end(), id), state["open"].end())
            << id;
    }
    // A reference entry is listed as one, without fields of its own.
    EXPECT_EQ(state["kids"]["O1"][0],
              ordered_json({{"id", "W4"}, {"t", 5}, {"tn", "消耗量"}, {"ref", true}}));
    EXPECT_EQ(state["kids"]["B1"][1]["e"].size(),
              vxhost::EditableKeys(Node(L"W2"), *project_).size());
}

TEST(VxhostServeToken, OnlyTheSameTokenPasses) {
    std::string token = vxhost::NewToken();
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(vxhost::NewToken(), token);
    EXPECT_TRUE(vxhost::SameToken(token, token));
    std::string other = token;
    other.back() = other.back() == '0' ? '1' : '0';
    for (const std::string& given : {other, token.substr(0, 31), token + "0", std::string()})
        EXPECT_FALSE(vxhost::SameToken(given, token)) << given;
    EXPECT_FALSE(vxhost::SameToken("", "")) << "no token is no token";
    EXPECT_TRUE(vxhost::IsLoopback("127.0.0.1"));
    EXPECT_TRUE(vxhost::IsLoopback("::1"));
    EXPECT_FALSE(vxhost::IsLoopback("0.0.0.0"));
    EXPECT_FALSE(vxhost::IsLoopback("192.168.1.5"));
}

// Any one-line word written by SessionWord reads back as that one word.
void SessionWordsReadBack() {
    std::string word = *rc::gen::container<std::string>(rc::gen::suchThat<char>(
        [](char c) { return static_cast<unsigned char>(c) >= 0x20 || c == '\t'; }));
    RC_ASSERT(vxhost::SplitWords(vxhost::SessionWord(word)) == std::vector<std::string>{word});
}

TEST(VxhostServeWords, AWrittenWordReadsBack) {
    vxtest::CheckFixedProperty("VxhostServeWords/AWrittenWordReadsBack", &SessionWordsReadBack, 300,
                               31);
}

}  // namespace
