// The host program's session runner, in process: words, verbs, printed changes, answers.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "os/message_box.h"
#include "solvane/display.h"
#include "standin/dialog_service.h"
#include "tests/session_test.h"
#include "vxhost/complete.h"
#include "vxhost/estimate.h"
#include "vxhost/printable.h"
#include "vxhost/session.h"
#include "standin/model.h"
#include "standin/utf8.h"
#include "vxhost/terminal.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using vxhost::Session;
using vxhost::SessionError;

// The tests lean on the shape of this data. 含量 is JSON text, 数量 a real number and 标记 an integer,
// which load as the kinds Text, Double and Int. W2 has no 数量, so it serves as the absent value.
// Ids such as W9, W7 and A1 are left out because the tests use them as unknown nodes.
const char* const kEstimate = R"({"id": "P1", "items": [
  {"id": "B1", "type": 3, "fields": {"数量": 4.0, "标记": 0}, "children": [
    {"id": "W1", "type": 5, "fields": {"含量": "2", "数量": 8.0}},
    {"id": "W2", "type": 5, "fields": {"含量": "3"}}
  ]}]})";

// Asks a question, then writes the answer into the node; throws when told to.
class AskCmd : public ZjFrondEx::cmd::CommandBaseEx {
public:
    AskCmd(IParallelNode* node, bool fail) : node_(node), fail_(fail) {}
    // Asks first, writes second and throws last. With fail_ set, the field has already been
    // written when the exception leaves, so the abandoned-command test has a real change that must
    // be taken back.
    void ExecuteCommand() override {
        // MB_DEFBUTTON2 makes No the default button. With no answer prepared the call yields IDNO,
        // which is 7; after "answer yes" it yields IDYES, which is 6. Those numbers are what the
        // tests see in 回答.
        int answer = MessageBoxW(rcp::swt::widgets::Display::getDefault()->getModalShellHandle(),
                                 L"重算吗？", L"提示", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        node_->SetFieldValue(L"回答", ZjFrondEx::data::CObject(answer));
        if (fail_) throw frond::Exception(L"不能继续", nullptr);
    }
    // Does nothing, so the restored tree in the abandoned-command test cannot be the work of this
    // method.
    void ExecuteUndo() override {}

private:
    // Borrowed from the tree: the command never deletes it, so the node must outlive the command.
    IParallelNode* node_;
    bool fail_;
};

class VxhostSessionTest : public vxtest::SessionTest {
protected:
    // The base class must be set up before Load, since the tests then use the project, session and
    // output streams that the base provides.
    void SetUp() override {
        SessionTest::SetUp();
        Load(kEstimate, nullptr);
    }
};

TEST(VxhostWords, SplitQuotesAndComments) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    // The rows fix three rules that are easy to break. A # starts a comment at the beginning of a
    // word but is plain text inside one, as in A#1. A pair of quotes with nothing between gives an
    // empty word rather than no word. Inside quotes a backslash keeps the quote or backslash after
    // it.
    for (const Case& c : std::vector<Case>{
             {"set W1 含量 2", {"set", "W1", "含量", "2"}},
             {"  prop 工程阶段 \"招标 控制价\"  # a comment", {"prop", "工程阶段", "招标 控制价"}},
             {"set W1 名称 \"\"", {"set", "W1", "名称", ""}},
             {"set W1 名称 \"a\\\"b\\\\\"", {"set", "W1", "名称", "a\"b\\"}},
             {"# only a comment", {}},
             {"set W1 编码 A#1", {"set", "W1", "编码", "A#1"}},
             {"", {}}}) {
        EXPECT_EQ(vxhost::SplitWords(c.line), c.words) << c.line;
    }
    EXPECT_THROW(vxhost::SplitWords("set W1 名称 \"open"), SessionError);
    // A closing quote must end the word: text stuck to it is refused rather than joined on.
    EXPECT_THROW(vxhost::SplitWords("set W1 名称 \"a\"b"), SessionError);
}

// Each printed change line "  <id>  <key>: <old> → <new>" names the value the tree now holds.
void ExpectChangesAgreeWithTree(const std::string& printed, int& checked) {
    std::istringstream lines(printed);
    std::string line;
    while (std::getline(lines, line)) {
        size_t arrow = line.find(" → ");
        // Passes over lines that are no change of a node. Box lines also start with two spaces and
        // hold an arrow, so they need the test for "box " at offset 2.
        if (line.rfind("  ", 0) != 0 || arrow == std::string::npos || line.find("box ") == 2)
            continue;
        // For "  W1  含量: 2 → 6" the gap is at 4, so the id is the two bytes from 2. The colon is
        // at 12, since 含量 takes six bytes, so the key is the six bytes from 6.
        size_t gap = line.find("  ", 2);
        size_t colon = line.find(": ", gap);
        // ASSERT_ macros return from the function they stand in, so a malformed line ends this
        // helper but not the calling test. The caller's count then comes out short.
        ASSERT_NE(gap, std::string::npos) << line;
        ASSERT_NE(colon, std::string::npos) << line;
        std::string id = line.substr(2, gap - 2);
        std::string key = line.substr(gap + 2, colon - gap - 2);
        // The arrow with its two blanks is five bytes in UTF-8, not three, so its length is
        // measured rather than written as a number.
        std::string now = line.substr(arrow + std::string(" → ").size());
        host::HostNode* node = host::HostModel::Get().FindNode(FromUtf8(id));
        ASSERT_NE(node, nullptr) << line;
        ZjFrondEx::data::CObject* value = node->GetFieldValue(FromUtf8(key));
        // A field that is absent reads as (none) and one that holds empty text as a pair of
        // quotes, matching the printed marks. Without the line below, setting 含量 to "" would
        // compare an empty string with two quote characters.
        std::string actual = value ? ToUtf8(value->ToString().str()) : "(none)";
        if (actual.empty()) actual = "\"\"";
        EXPECT_EQ(actual, now) << line;
        ++checked;
    }
}

TEST_F(VxhostSessionTest, PrintedChangesAgreeWithTheTreeAfterEachStep) {
    int checked = 0;
    // The first step changes two present fields and adds one, so its undo must print (none) for
    // 新字段 and the lookup must find no value there.
    for (const char* step :
         {"set W1 含量 5 数量 20 新字段 x", "undo", "redo", "set W2 含量 \"\"", "undo"}) {
        // Emptied before each step because older lines name values that later steps have replaced;
        // checked against the present tree, they would fail.
        out_.str("");
        session_->RunLine(step, 1);
        ExpectChangesAgreeWithTree(out_.str(), checked);
    }
    // The set, undo and redo on W1 print three changes each, and the set and undo on W2 one each,
    // eleven in all. The sum guards against a parser that skips every line and so passes without
    // comparing anything.
    EXPECT_EQ(checked, 3 + 3 + 3 + 1 + 1);
    // The last undo belongs to the W2 step, so W1 keeps its redone value while W2 is back at its
    // loaded one.
    EXPECT_EQ(Text(Node(L"W1"), L"含量"), "5");
    EXPECT_EQ(Text(Node(L"W2"), L"含量"), "3");
}

TEST_F(VxhostSessionTest, ScriptPrintsStepsChangesAndTheMarksOfAbsentValues) {
    // The comment and the blank line run nothing but still count as lines, so the first step is
    // printed as [3]. An undo or redo with nothing left to do is reported in the output and leaves
    // the status at 0.
    EXPECT_EQ(Script("# comment\n\nset W1 含量 6 新字段 x\nundo\nundo\nredo\nredo\n"), 0);
    // An undo prints its changes in reverse, taking 新字段 away before 含量 goes back, while a redo
    // repeats the first order.
    EXPECT_EQ(out_.str(),
              "[3] set W1 含量 6 新字段 x\n"
              "  W1  含量: 2 → 6\n"
              "  W1  新字段: (none) → x\n"
              "[4] undo\n"
              "  W1  新字段: x → (none)\n"
              "  W1  含量: 6 → 2\n"
              "[5] undo\n"
              "  nothing to undo\n"
              "[6] redo\n"
              "  W1  含量: 2 → 6\n"
              "  W1  新字段: (none) → x\n"
              "[7] redo\n"
              "  nothing to redo\n");
    EXPECT_EQ(err_.str(), "");
}

TEST_F(VxhostSessionTest, ColouredChangeLinesTellOldFromNew) {
    session_->SetColour(true);
    session_->RunLine("set W1 含量 5", 1);
    std::string out = out_.str();
    // The colour code must stand directly before the value, so this search fails if old and new
    // swap colours or if the whole line is coloured at once.
    EXPECT_NE(out.find(std::string(vxhost::sgr::kOld) + "2"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string(vxhost::sgr::kNew) + "5"), std::string::npos) << out;
    EXPECT_EQ(vxhost::StripSgr(out), "  W1  含量: 2 → 5\n");
}

TEST_F(VxhostSessionTest, TabCompletesVerbsNodeIdsFieldKeysAndWords) {
    struct Case {
        const char* before;
        std::vector<std::string> candidates;
    };
    using V = std::vector<std::string>;
    // What is offered depends on the verb and the word's position: node ids first, then the keys
    // that this very node holds, then nothing where a value is due. After a full pair a key is due
    // again, so "set B1 数量 5 标" gives 标记. The lists are compared in order, so the sorting counts
    // too.
    for (const Case& c : std::vector<Case>{
             {"mo", V{"modify", "modifyitem"}},
             {"s", V{"save", "scheme", "select", "set", "show"}},
             {"  sh", V{"show"}},
             {"show ", V{"B1", "P1.items", "P1.schemes", "W1", "W2"}},
             {"show W", V{"W1", "W2"}},
             {"modify W1 ", V{"含量", "数量"}},
             {"modify W1 含", V{"含量"}},
             {"set B1 数量 ", V{}},  // a value
             {"set B1 数量 5 标", V{"标记"}},
             {"expect W2 ", V{"attached", "detached", "含量"}},
             {"relation W1 ", V{"0", "1"}},
             {"answer ", V{"cancel", "no", "ok", "yes"}},
             {"help ex", V{"expect"}},
             {"delete W1 --k", V{"--keep-proxies"}},
             {"modify W9 ", V{}},        // no such node
             {"set W1 名称 \"a ", V{}},  // inside a quoted word
             {"show W1 # see W", V{}},   // inside a comment
             {"frobnicate W", V{}},      // an unknown verb
         }) {
        vxhost::Completion got = vxhost::Complete(*project_, c.before);
        EXPECT_EQ(got.candidates, c.candidates) << c.before;
        std::string before = c.before;
        size_t blank = before.find_last_of(' ');
        // The start is the byte offset of the word being completed: 5 for "show W", whose blank is
        // at 4, and 0 for "mo", which has none. It must be right even where there are no
        // candidates.
        EXPECT_EQ(got.start, blank == std::string::npos ? 0 : blank + 1) << c.before;
    }
    using vxhost::CommonPrefix;
    // The common prefix is made of whole characters. 含 is E5 90 AB and 吨 is E5 90 A8, so a prefix
    // taken by bytes would put two thirds of a character on the line.
    EXPECT_EQ(CommonPrefix({"W1", "W2"}), "W");
    EXPECT_EQ(CommonPrefix({"含量", "含税"}), "含");
    EXPECT_EQ(CommonPrefix({"含", "吨"}), "") << "they share two bytes of their first character";
    EXPECT_EQ(CommonPrefix({"modify"}), "modify");
}

TEST_F(VxhostSessionTest, RecordKindsFollowThePresentValueUnlessGiven) {
    // Four ways to a kind: 数量 is already a Double, so 5 becomes one; 标记 stays an Int; 新 is absent
    // and falls back to Text; 编码 is absent too, but its :number suffix makes 12 a Double.
    session_->RunLine("set B1 数量 5 标记 1 新 7 编码:number 12", 1);
    HostNode* b1 = Node(L"B1");
    using Kind = ZjFrondEx::data::CObject::Kind;
    EXPECT_EQ(b1->GetFieldValue(L"数量")->GetKind(), Kind::Double);
    EXPECT_EQ(b1->GetFieldValue(L"标记")->GetKind(), Kind::Int);
    EXPECT_EQ(b1->GetFieldValue(L"新")->GetKind(), Kind::Text);
    EXPECT_EQ(b1->GetFieldValue(L"编码")->GetKind(), Kind::Double);
}

TEST_F(VxhostSessionTest, FailedExpectationStopsWithLineExpectedAndActual) {
    EXPECT_EQ(Script("set W1 含量 6\nexpect W1 含量 6\nexpect W1 数量 9\nset W1 含量 7\n"), 1);
    EXPECT_EQ(err_.str(), "s.txt:3: expect W1 数量: expected \"9\", actual \"8\"\n");
    EXPECT_EQ(Text(Node(L"W1"), L"含量"), "6");  // the step after it did not run
    err_.str("");
    EXPECT_EQ(Script("expect W2 数量 0\n"), 1);
    // An absent value is shown as (none) without quotes, which keeps it apart from a field that
    // holds that text.
    EXPECT_EQ(err_.str(), "s.txt:1: expect W2 数量: expected \"0\", actual (none)\n");
}

TEST_F(VxhostSessionTest, MalformedStepsStopWithStatusTwo) {
    struct Case {
        const char* script;
        const char* message;
    };
    // A script that cannot be understood ends with status 2, where a failed expectation gives 1.
    // Callers can thus tell a faulty script from a wrong result.
    for (const Case& c : std::vector<Case>{
             {"show W1\nfrobnicate W1\n",
              "s.txt:2: unknown verb \"frobnicate\" (help lists the verbs)\n"},
             {"show W9\n", "s.txt:1: no node \"W9\"\n"},
             {"set W1 含量\n", "s.txt:1: usage: set <id> <key> <value> [<key> <value>...]\n"},
             {"set W1 含量 1 数量\n",
              "s.txt:1: each field key needs a value: <key> <value> [<key> <value>...]\n"},
             {"answer maybe\n", "s.txt:1: usage: answer yes|no|ok|cancel\n"},
             {"expect W1 here\n",
              "s.txt:1: usage: expect <id> <key> <value>, or expect <id> attached|detached\n"},
             {"prop \"a\n", "s.txt:1: unterminated quote\n"}}) {
        err_.str("");
        EXPECT_EQ(Script(c.script), 2) << c.script;
        EXPECT_EQ(err_.str(), c.message);
    }
}

TEST_F(VxhostSessionTest, GivenAnswerIsTakenAndPrintedWithTheBox) {
    session_->RunLine("answer yes", 1);
    // A prepared answer serves one box. The first command uses it up and stores 6; the second
    // finds none and gets the default button, No, and stores 7.
    session_->RunCommand(new AskCmd(Node(L"W1"), false));
    session_->RunCommand(new AskCmd(Node(L"W2"), false));
    // The box is asked before the field is written, yet its line comes after the change lines.
    EXPECT_EQ(out_.str(),
              "  W1  回答: (none) → 6\n"
              "  box 提示: 重算吗？ [yes/no] → yes (given)\n"
              "  W2  回答: (none) → 7\n"
              "  box 提示: 重算吗？ [yes/no] → no (default)\n");
}

TEST_F(VxhostSessionTest, AbandonedCommandPrintsItsErrorAndChangesNothing) {
    std::string before = vxtest::SnapshotAll();
    session_->RunCommand(new AskCmd(Node(L"W1"), true));
    // The box stays in the report although the command failed, but there is no change line for 回答,
    // as the write did not last.
    EXPECT_EQ(out_.str(),
              "  failed: 不能继续\n"
              "  box 提示: 重算吗？ [yes/no] → no (default)\n");
    EXPECT_EQ(vxtest::SnapshotAll(), before);
}

TEST_F(VxhostSessionTest, ShowTreeAndStructureExpectations) {
    session_->RunLine("show W1", 1);
    session_->RunLine("tree B1", 2);
    session_->RunLine("prop 工程阶段 竣工结算", 3);
    EXPECT_EQ(out_.str(),
              "  W1  消耗量 (5), under B1\n"
              "    含量 = 2 (text)\n"
              "    数量 = 8 (double)\n"
              "  B1 清单 数量=4 标记=0\n"
              "    W1 消耗量 含量=2 数量=8\n"
              "    W2 消耗量 含量=3\n"
              "  property 工程阶段: (none) → 竣工结算\n");
    EXPECT_EQ(project_->page.Get(L"工程阶段"), L"竣工结算");
    session_->RunLine("expect W1 attached", 4);
    // Takes W1 out directly in the tree, behind the session's back, so the next expectation passes
    // only if it looks at the tree as it is now.
    Node(L"B1")->RemoveChild(0);
    session_->RunLine("expect W1 detached", 5);
    EXPECT_THROW(session_->RunLine("expect W1 attached", 6), vxhost::ExpectationFailed);
}

TEST_F(VxhostSessionTest, InteractiveSessionGoesOnAfterErrorsUntilQuit) {
    std::istringstream in("help expect\nshow W9\nexpect W1 含量 3\nquit\nshow W1\n");
    // The 1 comes from the failed expectation. The unknown node alone would not cause it: a
    // session whose only faults are refused lines ends with 0, as a later test shows.
    EXPECT_EQ(session_->RunInteractive(in), 1);
    std::string out = out_.str();
    EXPECT_NE(out.find("expect <id> <key> <value>"), std::string::npos) << out;
    EXPECT_NE(out.find("error: no node \"W9\""), std::string::npos) << out;
    // A failed expectation goes where a script's goes, in the same form.
    EXPECT_EQ(err_.str(), "(interactive):3: expect W1 含量: expected \"3\", actual \"2\"\n");
    // The failure must be on the error stream alone. The search uses the full "expect W1 含量"
    // because the help text asked for above also contains the word expect.
    EXPECT_EQ(out.find("expect W1 含量"), std::string::npos) << out;
    EXPECT_EQ(out.find("含量 = 2"), std::string::npos) << "ran past quit";
    EXPECT_EQ(out.find("vxhost> "), std::string::npos) << "no prompts for lines that are no typing";
}

// An observer made by key that asks a question after each command and keeps its project id.
class AskingObserver : public ZjFrondEx::cmd::ICommandCompleteNotifyEx,
                       public ZjFrondEx::cmd::ICommandNotifyParam {
public:
    // Static because the session gets the observer through CreateAsking and the tests hold no
    // pointer to it. The list outlives a test, so a test that reads it must clear it first.
    static inline std::vector<int> answers;
    static inline std::wstring projectId;
    void CommandExecuteComplate(frond::commkit::CommandBase*) override {
        // With no MB_DEFBUTTON2 here the default is the first button, Yes, the opposite of AskCmd.
        // The prompt therefore says "empty for yes".
        answers.push_back(MessageBoxW(host::kMainWindow, L"继续吗？", L"提示", MB_YESNO));
    }
    void SetNotifyParam(const ZjFrondEx::cmd::NotifyParam& p) override {
        // Other parameters are ignored, so projectId changes only when the project id is passed.
        if (p.name == L"工程ID") projectId = p.value.str();
    }
    void GetNotifyParam(ZjFrondEx::cmd::NotifyParam&) override {}
};

sof::framework::IObject* CreateAsking(const wchar_t* key) {
    // Answering null for other keys leaves this one observer in the session, which is why
    // Observers() is expected to list a single name.
    if (std::wstring(key) != L"solvane.ui.PwReCalcJsBillCostCmdNotify") return nullptr;
    return new AskingObserver();
}

TEST_F(VxhostSessionTest, ObserversGetTheProjectIdAndBoxesAreAskedAtTheTerminal) {
    // The fixture's session goes first, so that the one built below with CreateAsking is the only
    // session on the project.
    session_.reset();
    AskingObserver::answers.clear();
    Session session(*project_, CreateAsking, out_, err_);
    EXPECT_EQ(session.Observers(),
              std::vector<std::string>{"solvane.ui.PwReCalcJsBillCostCmdNotify"});
    EXPECT_EQ(AskingObserver::projectId, L"P1");
    // Steps and box answers come from the same input. The first set raises the box, which refuses
    // "maybe" and takes "no". The line "answer yes" is a step again and prepares the reply to the
    // second set's box, which then reads no line.
    std::istringstream in("set W1 含量 5\nmaybe\nno\nanswer yes\nset W1 含量 6\n");
    EXPECT_EQ(session.RunInteractive(in), 0);
    EXPECT_EQ(AskingObserver::answers, (std::vector<int>{IDNO, IDYES}));
    std::string out = out_.str();
    EXPECT_NE(out.find("  box 提示: 继续吗？ [yes/no] → no (answered)"), std::string::npos) << out;
    EXPECT_NE(out.find("  box 提示: 继续吗？ [yes/no] → yes (given)"), std::string::npos) << out;
}

}  // namespace

// A change of the kind alone prints both kinds: the same text on both sides says nothing.
TEST_F(VxhostSessionTest, AChangeOfTheKindAlonePrintsTheKinds) {
    // The second step also changes the kind, from text back to double, but 8 and 8.5 already
    // differ as text, so the kinds are left out there.
    EXPECT_EQ(Script("set W1 数量:text 8\nset W1 数量:number 8.5\n"), 0);
    EXPECT_EQ(out_.str(),
              "[1] set W1 数量:text 8\n"
              "  W1  数量: 8 (double) → 8 (text)\n"
              "[2] set W1 数量:number 8.5\n"
              "  W1  数量: 8 → 8.5\n");
}

// A session is checked whole before its first step runs: a fault on any line is reported with
// that line, status 2, and nothing ran (no step printed, the tree as it was).
TEST_F(VxhostSessionTest, AFaultAnywhereIsRefusedBeforeTheFirstStepRuns) {
    struct Case {
        const char* script;
        const char* message;
    };
    // Most scripts open with a valid set, whose effect would show in the output and the snapshot
    // if steps ran before the whole script was checked. The A1 rows show that the check follows
    // the order of lines: A1 is unknown before addwast creates it and a duplicate when it is
    // created again.
    for (const Case& c : std::vector<Case>{
             {"set W1 含量 5\nshow W1\nfrobnicate W1\n",
              "s.txt:3: unknown verb \"frobnicate\" (help lists the verbs)\n"},
             {"set W1 含量 5\nshow W7\n", "s.txt:2: no node \"W7\"\n"},
             {"set W1 含量 5\nshow A1\naddwast B1 A1 5\n", "s.txt:2: no node \"A1\"\n"},
             {"addwast B1 A1 5\naddself B1 A1 5\n", "s.txt:2: a node \"A1\" exists already\n"},
             {"set W1 含量 5\nset W2 数量:number 1e999\n",
              "s.txt:2: 数量:number: \"1e999\" is no finite number\n"},
             {"set W1 含量 5\n\n# a comment\nanswer maybe\n",
              "s.txt:4: usage: answer yes|no|ok|cancel\n"},
             {"set W1 含量 5\nprecision 消耗量 kg 16\n",
              "s.txt:2: decimal places go from 0 to 15, not \"16\"\n"},
             {"set W1 含量 5\nprecision 木材 kg 2\n", "s.txt:2: unknown quantity type \"木材\"\n"},
             {"set W1 含量 5\nrelation W1 1.5\n",
              "s.txt:2: relation: the code \"1.5\" is no integer (a code is written as one: 1 per "
              "unit of the parent's amount, another such as 0 a total)\n"},
             {"set W1 含量 5\nadditem P1.items I2 --at x\n",
              "s.txt:2: --at needs a whole number, not \"x\"\n"},
             {"set W1 含量 5\npaste B1\n",
              "s.txt:2: the clipboard is empty (copy <id>... first)\n"},
             {"set W1 含量 5\nbill B1 S1 数量 2\n",
              "s.txt:2: no sub-project \"S1\" (the project is no batch project)\n"},
             {"set W1 含量 5\nexpect W1 here\n",
              "s.txt:2: usage: expect <id> <key> <value>, or expect <id> attached|detached\n"},
             {"set W1 含量 5\ntransport W1 W2\n", "s.txt:2: usage: transport <id> [--direct]\n"},
             {"set W1 含量 5\ndelete --keep-proxies\n",
              "s.txt:2: usage: delete <id> [<id>...] [--keep-proxies]\n"},
             {"set W1 含量 5\nset W1 名称 \"open\n", "s.txt:2: unterminated quote\n"}}) {
        SCOPED_TRACE(c.script);
        out_.str("");
        err_.str("");
        // Taken anew for each row, just before its script, so a change is blamed on the row that
        // made it.
        const std::string before = vxtest::SnapshotAll();
        EXPECT_EQ(Script(c.script), 2);
        EXPECT_EQ(err_.str(), c.message);
        EXPECT_EQ(out_.str(), "");
        EXPECT_EQ(vxtest::SnapshotAll(), before);
        // Zero even after all the earlier rows, since a refused script adds nothing to the count.
        EXPECT_EQ(session_->StepsRun(), 0);
    }
    // Ids that a step creates, and those of pasted copies, may be named by later steps.
    Run("addwast B1 A1 5\nshow A1\ncopy W1\npaste B1\nshow W1~1\n");
}

// Values that are no valid value of the kind the key names are refused, never written; those
// that are stay accepted.
TEST_F(VxhostSessionTest, ValuesThatAreNoValidValueAreRefused) {
    struct Case {
        const char* pair;
        const char* message;  // "" for a value that is written
    };
    // 1e999 overflows a double to infinity and is refused, while 1e300 still fits. A flag takes
    // 2147483647, the largest signed 32-bit number, but not 99999999999. The word inf is refused
    // as a number and accepted as text.
    for (const Case& c : std::vector<Case>{
             {"数量:number inf", "数量:number: \"inf\" is no finite number"},
             {"数量:number -inf", "数量:number: \"-inf\" is no finite number"},
             {"数量:number nan", "数量:number: \"nan\" is no finite number"},
             {"数量:number 1e999", "数量:number: \"1e999\" is no finite number"},
             {"数量:number abc", "数量:number: \"abc\" is no number"},
             {"数量:number \"\"", "数量:number: \"\" is no number"},
             {"数量:number \" 2\"", "数量:number: \" 2\" is no number"},
             {"标记:flag 1.5", "标记:flag: \"1.5\" is no whole number"},
             {"标记:flag 1e999", "标记:flag: \"1e999\" is no whole number"},
             {"标记:flag 99999999999",
              "标记:flag: \"99999999999\" is out of range (a flag has 32 bits)"},
             {"标记:flag x", "标记:flag: \"x\" is no whole number"},
             {"数量:bogus 1",
              "unknown kind \"bogus\" in \"数量:bogus\" (a key takes :flag, :number or :text)"},
             {"数量: 1", "unknown kind \"\" in \"数量:\" (a key takes :flag, :number or :text)"},
             {"数量:number 1e300", ""},
             {"数量:number -0.5", ""},
             {"标记:flag -3", ""},
             {"标记:flag 2147483647", ""},
             {"名称:text inf", ""},
             {"数量 7", ""}}) {
        SCOPED_TRACE(c.pair);
        out_.str("");
        err_.str("");
        const std::string before = vxtest::SnapshotAll();
        const int status = Script(std::string("set B1 ") + c.pair + "\n");
        // Tests the first character: an empty message marks a row whose value must be accepted.
        if (*c.message) {
            EXPECT_EQ(status, 2);
            EXPECT_EQ(err_.str(), std::string("s.txt:1: ") + c.message + "\n");
            EXPECT_EQ(vxtest::SnapshotAll(), before);
            // The same value refused by the step itself, when it runs without the session's check.
            EXPECT_THROW(session_->RunLine(std::string("set B1 ") + c.pair, 1), SessionError);
            EXPECT_EQ(vxtest::SnapshotAll(), before);
        } else {
            EXPECT_EQ(status, 0) << err_.str();
            // Proves that something was written, so an accepted row must differ from what B1
            // holds: 7 against the loaded 4, for example. A row that repeated the present value
            // and kind would fail here.
            EXPECT_NE(vxtest::SnapshotAll(), before);
            // Puts B1 back, so that the next row starts from the loaded values and not from those
            // of this one.
            session_->RunLine("undo", 1);
        }
    }
}

// At the prompt each line is checked as it is typed: a refused line changes nothing, the session
// goes on; no prompts are written for lines that come from no terminal.
TEST_F(VxhostSessionTest, InteractiveLinesAreCheckedAsTheyCome) {
    const std::string before = vxtest::SnapshotAll();
    // The stray byte is reported at column 15 because columns count bytes from 1: "set W1 " takes
    // seven, 含量 six and the blank one, fourteen before it.
    std::istringstream in(
        "set W1 数量:number inf\nset W1 含量 \xe9\nset W1 含量 4\nexpect W1 含量 4\n");
    // Two refused lines still end in 0, since the one expectation passed.
    EXPECT_EQ(session_->RunInteractive(in), 0);
    EXPECT_EQ(out_.str(),
              "error: 数量:number: \"inf\" is no finite number\n"
              "error: the byte \\xe9 at column 15 is no UTF-8 (a session is written in UTF-8)\n"
              "  W1  含量: 2 → 4\n"
              "  ✓\n");
    EXPECT_EQ(Text(Node(L"W1"), L"数量"), "8");
    EXPECT_NE(vxtest::SnapshotAll(), before);
}

// Text that is no UTF-8 is printed with its bad bytes as \xNN; valid text passes unchanged, also
// when it reaches the output in pieces.
TEST(VxhostPrintable, BadBytesAreShownAsEscapes) {
    struct Case {
        std::string text;
        std::string shown;
    };
    for (const Case& c : std::vector<Case>{
             {"含量 2", "含量 2"},
             {"a\xe9 b", "a\\xe9 b"},
             {"\xff\xfe", "\\xff\\xfe"},
             {"\xe5\x90", "\\xe5\\x90"},                    // cut inside a character
             {"\xc0\xaf", "\\xc0\\xaf"},                    // an overlong form
             {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
             {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
             {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
         }) {
        EXPECT_EQ(vxhost::Printable(c.text), c.shown) << c.shown;
        // The two functions must agree: no bad byte is found exactly when the text is shown
        // unchanged.
        EXPECT_EQ(vxhost::InvalidUtf8At(c.text) == std::string::npos, c.text == c.shown);
        std::ostringstream sink;
        {
            // The filter lives in its own block because it must hold back an unfinished character:
            // after E5 it cannot know whether the rest will come. For a text that ends in E5 90
            // those bytes are settled when the filter is destroyed, so the sink is read after the
            // block.
            vxhost::Utf8OutBuffer filter(sink.rdbuf());
            std::ostream out(&filter);
            // Flushing after each byte is the hardest split: a flush must not turn the first byte
            // of a valid character into an escape.
            for (char ch : c.text) out << ch << std::flush;  // byte by byte
        }
        EXPECT_EQ(sink.str(), c.shown);
    }
}

// The prompt for a message box offers the box's own buttons and refuses other answers, saying
// which it takes.
TEST_F(VxhostSessionTest, TheBoxPromptTakesOnlyTheBoxsButtons) {
    session_.reset();
    AskingObserver::answers.clear();
    Session session(*project_, CreateAsking, out_, err_);
    std::istringstream in("set W1 含量 5\nok\nmaybe\nyes\n");
    // The second argument brings out the prompts although the input is no terminal; the other
    // interactive tests leave it out and see none.
    EXPECT_EQ(session.RunInteractive(in, true), 0);
    // One entry for three typed replies: the refused ones do not reach the observer, whose
    // MessageBoxW call returns once, with the accepted button.
    EXPECT_EQ(AskingObserver::answers, std::vector<int>{IDYES});
    const std::string out = out_.str();
    const std::string prompt = "  answer (yes/no, empty for yes)? ";
    // The box's text appears twice: when it is asked, and again with its answer after the change
    // line. The prompt is repeated after each refusal, three times in all.
    EXPECT_NE(
        out.find("  box 提示: 继续吗？\n" + prompt +
                 "  \"ok\" is no answer to this box: it "
                 "takes yes/no (empty for yes)\n" +
                 prompt +
                 "  \"maybe\" is no answer to this box: it takes yes/no (empty "
                 "for yes)\n" +
                 prompt + "  W1  含量: 2 → 5\n  box 提示: 继续吗？ [yes/no] → yes (answered)\n"),
        std::string::npos)
        << out;
}
