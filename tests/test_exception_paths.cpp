// Every way a command can fail or be refused, run through the host's command manager with every
// observer attached: the formula errors, "消耗量含量丢失", the refusals of the host commands the
// library runs inside, a nested command that throws at each of a command's nested steps, and
// the answers to the settlement question. A failed command leaves the project exactly as it was
// before it, is reported as failed with the system's own message and leaves nothing to undo.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/IDeleteWstCmd.h"
#include "frame/object_creator.h"
#include "frond/formula.h"
#include "standin/batch_model.h"
#include "standin/model.h"
#include "standin/nested_command_seam.h"
#include "tests/fixture.h"
#include "tests/observer_fixture.h"
#include "tests/project_state.h"
#include "tests/property_steps.h"
#include "tests/session_case_test.h"
#include "vxhost/estimate.h"
#include "vxhost/session.h"

namespace {

using vxtest::U8;

constexpr const wchar_t* kNestedFailure = L"嵌套命令执行失败";

// A small project: B1 (amount 4) holds W1 (per unit, 2) with W11 and W12 below it, and W2; B2
// holds a proxy of W2. The placeholders stand for W1's content, W11's formula and W12's content
// field, so that each case breaks one of them.
std::string SmallEstimate(const std::string& w1Content = "2",
                          const std::string& w11Formula = "含量*父级量",
                          bool w12HasContent = true) {
    const std::string w12Content = w12HasContent ? R"("含量": "0.5", )" : "";
    return R"({"id": "P1", "items": [{"id": "I1", "type": 2, "fields": {"专业类型": "架空线路工程"},
      "children": [
        {"id": "B1", "type": 3, "fields": {"数量": 4.0, "单位": "m", "含量": "4", "计算式": "含量"},
         "children": [
          {"id": "W1", "type": 5, "fields": {"含量": ")" +
           w1Content + R"(", "关联父级量": "1", "计算式": "含量*父级量", "数量": 8.0,
                                            "单位": "t"},
           "children": [
            {"id": "W11", "type": 5, "fields": {"含量": "1", "关联父级量": "1", "计算式": ")" +
           w11Formula + R"(", "数量": 8.0}},
            {"id": "W12", "type": 5, "fields": {)" +
           w12Content + R"("关联父级量": "1", "计算式": "含量*父级量", "数量": 4.0}}]},
          {"id": "W2", "type": 5, "fields": {"含量": "3", "关联父级量": "1", "计算式": "含量*父级量",
                                            "数量": 12.0}}]},
        {"id": "B2", "type": 3, "fields": {"数量": 2.0}, "children": [
          {"id": "X1", "type": 516, "proxyOf": "W2", "fields": {"计算式": "含量*父级量"}}]}]}],
      "schemes": [{"id": "O1", "type": 515, "children": [{"ref": "W2"}]}]})";
}

// The same project as an industry-batch bill project with two sub-projects sharing B1.
std::string BatchEstimate(const std::string& b1Content = "4") {
    return R"({"id": "P1", "properties": {"插件类型": "批次造价", "批次工程模式": "行业批次清单"},
      "items": [{"id": "I1", "type": 2, "fields": {"专业类型": "架空线路工程"}, "children": [
        {"id": "B1", "type": 3, "fields": {"数量": 4.0, "单位": "m", "含量": ")" +
           b1Content + R"(", "计算式": "含量"},
         "children": [
          {"id": "W1", "type": 5, "fields": {"含量": "abc", "关联父级量": "1",
                                            "计算式": "含量*父级量", "数量": 8.0}}]}]}],
      "batch": {"subProjects": [
          {"id": "SP1", "type": 770, "subId": "S1", "children": [{"id": "BP1", "proxyOf": "B1"}]},
          {"id": "SP2", "type": 770, "subId": "S2"}],
        "values": {"B1": {"S1": {"数量": 2.5}, "S2": {"数量": 1.5}}}}})";
}

// A batch-cost project whose bill B1 has an amount in one sub-project only: the precision
// command and the precision observer's batch recalculation both store it again.
std::string OneSubProjectEstimate() {
    return R"({"id": "P1", "properties": {"插件类型": "批次造价"},
      "items": [{"id": "I1", "type": 2, "children": [
        {"id": "B1", "type": 3, "fields": {"数量": 2.5, "单位": "m", "含量": "2.5", "计算式": "含量"},
         "children": [{"id": "W1", "type": 5, "fields": {"含量": "1", "关联父级量": "1",
                                                      "计算式": "含量*父级量", "数量": 2.5}}]}]}],
      "batch": {"subProjects": [
          {"id": "SP1", "type": 770, "subId": "S1", "children": [{"id": "BP1", "proxyOf": "B1"}]},
          {"id": "SP2", "type": 770, "subId": "S2"}],
        "values": {"B1": {"S1": {"数量": 2.5}}}}})";
}

// A consumption item W0 with 90 items below it in three levels, each per unit of its parent.
std::string NinetyBelowEstimate() {
    std::ostringstream items;
    for (int i = 0; i < 30; ++i) {
        items << (i ? "," : "") << R"({"id": "W0_)" << i
              << R"(", "type": 5, "fields": {"含量": "1", "关联父级量": "1",
                "计算式": "含量*父级量", "数量": 2.0}, "children": [)";
        for (int j = 0; j < 2; ++j)
            items << (j ? "," : "") << R"({"id": "W0_)" << i << "_" << j
                  << R"(", "type": 5, "fields": {"含量": "0.5", "关联父级量": "1",
                    "计算式": "含量*父级量", "数量": 1.0}})";
        items << "]}";
    }
    return R"({"id": "P1",
      "items": [{"id": "I1", "type": 2, "fields": {"专业类型": "架空线路工程"}, "children": [
        {"id": "B1", "type": 3, "fields": {"数量": 2.0}, "children": [
          {"id": "W0", "type": 5, "fields": {"含量": "1", "关联父级量": "1",
                                            "计算式": "含量*父级量", "数量": 2.0},
           "children": [)" +
           items.str() + R"(]}]}]}],
      "schemes": [{"id": "O1", "type": 515, "children": [{"ref": "W0_3"}]}]})";
}

std::string SampleEstimate() {
    std::ifstream in(VXHOST_SAMPLES_DIR "/sample.json");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The message the formula calculator gives for a text it cannot parse.
std::string ParseError(const wchar_t* formula) {
    frond::parallel::CFormulaCalculator2 calc;
    calc.AnalyseFormula(formula);
    return U8(calc.GetLastError());
}

// A message box as "caption: text".
std::string BoxText(const host::ShownBox& box) {
    return U8(box.caption) + ": " + U8(box.text);
}

// The state with the copy numbers of pasted ids ("B3~2") counted again from 1 per source id in
// the order of the numbers, so that a run after a failed paste, whose copies took the first
// numbers, compares with a first run.
vxtest::ProjectState WithCopiesRenumbered(const vxtest::ProjectState& state) {
    static const std::regex copyId("([A-Za-z0-9_]+)~([0-9]+)");
    std::map<std::string, std::set<int>> numbers;
    auto collect = [&](const std::string& text) {
        for (std::sregex_iterator it(text.begin(), text.end(), copyId), end; it != end; ++it)
            numbers[(*it)[1]].insert(std::stoi((*it)[2]));
    };
    for (const auto& [place, content] : state) {
        collect(place);
        collect(content);
    }
    auto renumber = [&](const std::string& text) {
        std::string out;
        auto last = text.cbegin();
        for (std::sregex_iterator it(text.begin(), text.end(), copyId), end; it != end; ++it) {
            const std::set<int>& used = numbers[(*it)[1]];
            const auto rank = std::distance(used.begin(), used.find(std::stoi((*it)[2]))) + 1;
            out.append(last, (*it)[0].first).append((*it)[1].str() + "~" + std::to_string(rank));
            last = (*it)[0].second;
        }
        return out.append(last, text.cend());
    };
    vxtest::ProjectState out;
    for (const auto& [place, content] : state) out[renumber(place)] = renumber(content);
    return out;
}

// The differences of the state now from one taken before, copy numbers aside.
std::string ChangedBeyondCopyNumbers(const vxtest::ProjectState& expected) {
    return vxtest::Describe(vxtest::Differences(WithCopiesRenumbered(expected),
                                                WithCopiesRenumbered(vxtest::StateOfAll(true))));
}

class ExceptionPathTest : public vxtest::SessionCaseTest {
protected:
    void Open(const std::string& estimate) {
        Close();
        host::HostModel::Reset();
        Dialogs().Clear();
        host::NestedCommandSeam::Reset();
        Load(estimate);
    }
    void Close() {
        observers_.reset();
        session_.reset();
    }
    void TearDown() override {
        Close();
        host::NestedCommandSeam::Reset();
        SessionCaseTest::TearDown();
    }
    // Runs session lines, one step each.
    void Run(const std::string& lines) {
        std::istringstream in(lines);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) session_->RunLine(line, ++number);
    }
    host::HostCommandManager& Manager() { return session_->Manager(); }
    // What a case starts from: the project after its preparing steps, and what is to undo.
    struct Start {
        vxtest::ProjectState state;
        int undoCount;
        int redoCount;
    };
    Start OpenAndPrepare(const std::string& estimate, const std::string& prepare) {
        Open(estimate);
        Run(prepare);
        return {vxtest::StateOfAll(true), Manager().GetCount(), Manager().RedoCount()};
    }
    static std::string Changed(const vxtest::ProjectState& before) {
        return vxtest::Describe(vxtest::Differences(before, vxtest::StateOfAll(true)));
    }
    // What a failed step must leave: the state before it, nothing more to undo or redo, and the
    // manager's report of the failure with the message.
    void ExpectFailedAsNothing(const vxtest::ProjectState& before, int undoCount, int redoCount,
                               const std::string& message) {
        EXPECT_EQ(U8(Manager().LastError()), message) << out_.str();
        EXPECT_EQ(Manager().GetCount(), undoCount);
        EXPECT_EQ(Manager().RedoCount(), redoCount);
        EXPECT_EQ(Changed(before), "");
    }
};

// The plug-in's delete command with no node in its list, run on its own.
void DeleteNothing(vxhost::Session& session) {
    sof::framework::IObject* object = createObject(L"solvane.commoncmd.deletewstcmd_pw");
    auto* command = dynamic_cast<frond::commkit::CommandBase*>(object);
    ASSERT_NE(command, nullptr);
    session.Manager().Execute(command);
}

// A command that fails or is refused, and what it says.
struct RefusalCase {
    const char* name;
    std::string estimate;
    const char* prepare;  // steps before, not part of the case ("" for none)
    const char* step;     // the command that fails (null: run)
    std::function<void(vxhost::Session&)> run;
    std::string error;               // the manager's report
    std::vector<std::string> boxes;  // the message boxes shown, "caption: text"
};

std::vector<RefusalCase> RefusalCases() {
    const std::string unknown = "变量“abc”无法识别";
    return {
        // Consumption-item modify command.
        {"relation change whose amount cannot be computed",
         SmallEstimate("abc"),
         "",
         "relation W1 0",
         {},
         unknown,
         {"公式编辑错误: " + unknown}},
        {"relation change over an item without content",
         SmallEstimate("2", "含量*父级量", false),
         "",
         "relation W1 0",
         {},
         "消耗量含量丢失",
         {}},
        {"content whose amount cannot be computed",
         SmallEstimate(),
         "",
         "modify W1 含量 abc",
         {},
         unknown,
         {"公式编辑错误: " + unknown}},
        {"new content over an item without content",
         SmallEstimate("2", "含量*父级量", false),
         "",
         "modify W1 含量 3",
         {},
         "消耗量含量丢失",
         {}},
        {"relation change of an industry-batch item",
         BatchEstimate(),
         "",
         "relation W1 0",
         {},
         unknown,
         {"公式编辑错误: " + unknown}},
        // Scheme item modify command.
        {"scheme amount over a formula with an unknown variable",
         SmallEstimate("2", "含量*系数"),
         "",
         "scheme W1 数量 10",
         {},
         "变量“系数”无法识别，请重新编辑！",
         {"公式编辑错误: 变量“系数”无法识别，请重新编辑！"}},
        {"scheme amount over a division by zero",
         SmallEstimate("2", "含量/(父级量-10)"),
         "",
         "scheme W1 数量 10",
         {},
         "除数为零，请重新编辑！",
         {"公式编辑错误: 除数为零，请重新编辑！"}},
        {"scheme amount over a formula that does not parse",
         SmallEstimate("2", "含量*"),
         "",
         "scheme W1 数量 10",
         {},
         ParseError(L"1*(1)*") + "，请重新编辑！",
         {"公式编辑错误: " + ParseError(L"1*(1)*") + "，请重新编辑！"}},
        {"scheme amount over an item without content",
         SmallEstimate("2", "含量*父级量", false),
         "",
         "scheme W1 数量 10",
         {},
         "消耗量含量丢失",
         {}},
        {"scheme content whose amount cannot be computed",
         SmallEstimate(),
         "",
         "scheme W1 含量 abc",
         {},
         unknown,
         {"计算式错误: " + unknown}},
        {"scheme unit whose amount cannot be computed",
         SmallEstimate("abc"),
         "",
         "scheme W1 单位 kg",
         {},
         unknown,
         {"公式编辑错误: " + unknown}},
        // Bill amount modify command.
        {"bill amount that names a variable",
         BatchEstimate(),
         "",
         "bill B1 S1 计算式 abc",
         {},
         unknown + "，请重新编辑！",
         {"公式编辑错误: " + unknown + "，请重新编辑！"}},
        {"bill amount that does not parse",
         BatchEstimate(),
         "",
         "bill B1 S1 计算式 2*",
         {},
         ParseError(L"2*") + "，请重新编辑！",
         {"公式编辑错误: " + ParseError(L"2*") + "，请重新编辑！"}},
        {"bill unit whose amount cannot be computed",
         BatchEstimate("5*"),
         "",
         "bill B1 \"\" 单位 100m",
         {},
         ParseError(L"(5*)/100"),
         {"公式编辑错误: " + ParseError(L"(5*)/100")}},
        {"bill unit over an item whose amount cannot be computed",
         BatchEstimate(),
         "",
         "bill B1 \"\" 单位 100m",
         {},
         unknown + "，请重新编辑！",
         {"公式编辑错误: " + unknown + "，请重新编辑！"}},
        // Delete command.
        {"delete with no node", SmallEstimate(), "", nullptr, DeleteNothing, "没有选择节点", {}},
        // The host commands the library runs inside.
        {"paste that would list a node below itself",
         SmallEstimate(),
         "copy O1",
         "paste W2",
         {},
         "粘贴会使节点列在它自己的下级",
         {}},
        {"consumption item of a type that is none",
         SmallEstimate(),
         "",
         "addwast B1 Z1 3",
         {},
         "新增的消耗量只能是消耗量或其他费用",
         {}},
        {"self-defined item of a type that is none",
         SmallEstimate(),
         "",
         "addself B1 Z1 2",
         {},
         "自定义项只能是清单、定额或消耗量",
         {}},
        {"cover paste that would list a node below itself",
         SmallEstimate(),
         "copy O1",
         "coverpaste W2",
         {},
         "粘贴会使节点列在它自己的下级",
         {}},
        {"scheme item in the item tree",
         SmallEstimate(),
         "",
         "addscheme B1 Z1 方案项",
         {},
         "方案下只能新增方案项、消耗量或其他费用，方案项下只能新增消耗量或其他费用",
         {}},
        {"project item under a bill",
         SmallEstimate(),
         "",
         "additem B1 Z1",
         {},
         "项目划分只能新增在工程或项目划分下",
         {}},
    };
}

TEST_F(ExceptionPathTest, EveryRefusalLeavesTheProjectAsItWasWithTheSystemsMessage) {
    for (const RefusalCase& c : RefusalCases()) {
        SCOPED_TRACE(c.name);
        const Start start = OpenAndPrepare(c.estimate, c.prepare);
        Dialogs().Clear();
        if (c.step)
            Run(c.step);
        else
            c.run(*session_);
        ExpectFailedAsNothing(start.state, start.undoCount, start.redoCount, c.error);
        std::vector<std::string> boxes;
        for (const host::ShownBox& box : Dialogs().Shown()) boxes.push_back(BoxText(box));
        EXPECT_EQ(boxes, c.boxes);
    }
}

// A command run with a nested command failing at each of its nested steps in turn.
struct NestedCase {
    const char* name;
    std::string estimate;
    const char* prepare;  // steps before, not part of the case
    const char* step;     // answers and the command, one line each
    // Whether the step can run again after it failed (an add step names a new id, which the
    // node the failed command made keeps): if not, each failing run starts from a fresh load.
    bool runsAgain = true;
};

std::vector<NestedCase> SampleCases() {
    const std::string sample = SampleEstimate();
    return {
        {"relation change", sample, "", "relation W1 0"},
        {"relation change in an industry batch project", sample,
         "prop 插件类型 批次造价\nprop 批次工程模式 行业批次清单", "relation W7 0"},
        {"content change under a locked settlement bill", sample, "",
         "answer yes\nmodify W2 含量 20"},
        {"delete with its repairs", sample, "", "delete W4"},
        {"delete of a proxy and what it stands for", sample, "", "delete X1"},
        {"delete of a bill", sample, "", "delete B2 --keep-proxies"},
        {"scheme item amount", sample, "", "scheme W2 数量 24"},
        {"scheme item unit", sample, "", "scheme W1 单位 kg"},
        {"bill amount", sample, "", "bill B7 S1 计算式 120"},
        {"bill unit", sample, "", "bill B7 \"\" 单位 100m"},
        {"site transport", sample, "", "transport W3"},
        {"precision", sample, "prop 插件类型 批次造价", "precision 消耗量 kg 1"},
        {"precision with batch amounts to round", sample,
         "prop 插件类型 批次造价\nbill B7 S1 计算式 100.126\nbill B7 S2 计算式 49.994",
         "precision 清单 m 1"},
        {"cover paste", sample, "copy B1", "coverpaste B3"},
        {"cover paste into a framework batch project", sample,
         "prop 插件类型 批次造价\nprop 批次工程模式 框招批次清单\ncopy B1", "coverpaste B7"},
        {"cover paste into an industry batch project", sample,
         "prop 插件类型 批次造价\nprop 批次工程模式 行业批次清单\nselect SP2\ncopy B1",
         "coverpaste B7"},
        {"sub-project amounts of a bill", sample, "prop 批次工程模式 行业批次清单",
         "modifyitem B7 子工程数量 S1_80,S2_70"},
        {"bill code of an industry batch bill", sample, "prop 批次工程模式 行业批次清单",
         "modifyitem B2 编码 010101001002 子工程数量 S2_3"},
        {"scheme item", sample, "", "addscheme S1 SI2 方案项 编码 FX002 名称 补充方案项", false},
    };
}

std::vector<NestedCase> NinetyBelowCases() {
    const std::string ninety = NinetyBelowEstimate();
    return {
        {"relation change with 90 items below", ninety, "", "relation W0 0"},
        {"content change with 90 items below", ninety, "", "modify W0 含量 3"},
        {"scheme amount with 90 items below", ninety, "", "scheme W0 数量 5"},
        {"delete with 90 items below", ninety, "", "delete W0"},
    };
}

// Throws when told that a command was undone or redone: the undo or redo fails after the
// command's own part and after the observers attached before this one.
class FailingAtTheEnd : public frond::commkit::CommandCompleteNotify {
public:
    void CommandUndoComplate(frond::commkit::CommandBase*) override {
        throw frond::Exception(kNestedFailure, nullptr);
    }
    void CommandRedoComplate(frond::commkit::CommandBase*) override {
        throw frond::Exception(kNestedFailure, nullptr);
    }
};

class NestedFailureTest : public ExceptionPathTest {
protected:
    // Each case's command failing at each of its nested steps in turn, one run after the other:
    // every failed run leaves the project as it was, nothing to undo; a run after all of them
    // does what a clean run does, and its undo what a clean run's undo does (the amounts the
    // precision observer rounds stay).
    void SweepExecution(const std::vector<NestedCase>& cases) {
        for (const NestedCase& c : cases) {
            SCOPED_TRACE(c.name);
            const Start start = OpenAndPrepare(c.estimate, c.prepare);
            host::NestedCommandSeam::Reset();
            Run(c.step);
            ASSERT_EQ(U8(Manager().LastError()), "") << out_.str();
            const int steps = host::NestedCommandSeam::Steps();
            ASSERT_GT(steps, 0) << "the step runs no nested command";
            const vxtest::ProjectState after = vxtest::StateOfAll(true);
            ASSERT_NE(Changed(start.state), "");
            Run("undo");
            const vxtest::ProjectState undone = vxtest::StateOfAll(true);
            OpenAndPrepare(c.estimate, c.prepare);
            for (int failing = 1; failing <= steps; ++failing) {
                SCOPED_TRACE("failing nested step " + std::to_string(failing) + " of " +
                             std::to_string(steps));
                if (!c.runsAgain) OpenAndPrepare(c.estimate, c.prepare);
                Dialogs().Clear();
                host::NestedCommandSeam::FailAt(failing, kNestedFailure);
                Run(c.step);
                ExpectFailedAsNothing(start.state, start.undoCount, start.redoCount,
                                      U8(std::wstring(kNestedFailure)));
                if (HasFailure()) return;
            }
            host::NestedCommandSeam::Reset();
            if (!c.runsAgain) continue;
            Dialogs().Clear();
            Run(c.step);
            ASSERT_EQ(U8(Manager().LastError()), "");
            EXPECT_EQ(ChangedBeyondCopyNumbers(after), "");
            Run("undo");
            EXPECT_EQ(ChangedBeyondCopyNumbers(undone), "");
        }
    }

    // The undo (or the redo after an undo) of each case's command failing at each of its nested
    // steps in turn (a nested command undone or redone, or one that the command or an observer
    // runs), then once the command's part and the observers' are done: each failed run leaves
    // the project as it was and the command still to undo (redo); run after all of them, it
    // gives back what a clean run gives, and its reverse the state before. Answers how many
    // cases nest in that run.
    int SweepReverse(const std::vector<NestedCase>& cases, bool redo) {
        const char* const forward = redo ? "redo" : "undo";
        const char* const back = redo ? "undo" : "redo";
        int nesting = 0;
        for (const NestedCase& c : cases) {
            SCOPED_TRACE(c.name);
            auto prepare = [&] {
                OpenAndPrepare(c.estimate, c.prepare);
                Run(c.step);
                if (redo) Run("undo");
            };
            prepare();
            EXPECT_EQ(U8(Manager().LastError()), "") << out_.str();
            const vxtest::ProjectState start = vxtest::StateOfAll(true);
            const int undoCount = Manager().GetCount();
            const int redoCount = Manager().RedoCount();
            host::NestedCommandSeam::Reset();
            Run(forward);
            const int steps = host::NestedCommandSeam::Steps();
            const vxtest::ProjectState end = vxtest::StateOfAll(true);
            nesting += steps > 0;
            prepare();
            for (int failing = 1; failing <= steps + 1; ++failing) {
                SCOPED_TRACE(std::string("failing ") + forward + " step " +
                             std::to_string(failing) + " of " + std::to_string(steps + 1));
                FailingAtTheEnd last;
                if (failing <= steps)
                    host::NestedCommandSeam::FailAt(failing, kNestedFailure);
                else
                    Manager().AttachNotify(&last, L"");
                Run(forward);
                Manager().DetachNotify(&last);
                host::NestedCommandSeam::Reset();
                ExpectFailedAsNothing(start, undoCount, redoCount,
                                      U8(std::wstring(kNestedFailure)));
                if (HasFailure()) return nesting;
            }
            Run(forward);
            EXPECT_EQ(vxtest::Describe(vxtest::Differences(end, vxtest::StateOfAll(true))), "");
            Run(back);
            EXPECT_EQ(vxtest::Describe(vxtest::Differences(start, vxtest::StateOfAll(true))), "");
            if (HasFailure()) return nesting;
        }
        return nesting;
    }
};

TEST_F(NestedFailureTest, EveryCommandFailingAtAnyNestedStepLeavesTheProjectAsItWas) {
    SweepExecution(SampleCases());
}

TEST_F(NestedFailureTest, ACommandOverNinetyItemsFailingAtAnyNestedStepLeavesTheProjectAsItWas) {
    SweepExecution(NinetyBelowCases());
}

TEST_F(NestedFailureTest, AnUndoFailingAtAnyNestedStepLeavesTheCommandDoneAndUndoable) {
    EXPECT_GT(SweepReverse(SampleCases(), false), 0);
}

TEST_F(NestedFailureTest, AnUndoOverNinetyItemsFailingAtAnyNestedStepLeavesTheCommandUndoable) {
    EXPECT_GT(SweepReverse(NinetyBelowCases(), false), 0);
}

TEST_F(NestedFailureTest, ARedoFailingAtAnyNestedStepLeavesTheCommandUndoneAndRedoable) {
    EXPECT_GT(SweepReverse(SampleCases(), true), 0);
}

// The precision observer stores the amount of a bill that one sub-project holds again, through
// a nested command of its own batch recalculation (the third nested step, after its writes of
// B1's and W1's amounts); when that command fails, the command the observer heard is abandoned
// as a whole, nothing of the recalculation kept.
TEST_F(ExceptionPathTest, AFailedBatchRecalculationOfThePrecisionObserverAbandonsTheCommand) {
    Open(OneSubProjectEstimate());
    std::unique_ptr<sof::framework::IObject> object;
    auto* notify = vxtest::AttachObserver(object, L"solvane.ui.PwPrecisionCmdNotify", Manager());
    ASSERT_NE(notify, nullptr);
    const vxtest::ProjectState before = vxtest::StateOfAll(true);
    host::NestedCommandSeam::FailAt(3, kNestedFailure);
    Run("set B1 含量 3");
    const int steps = host::NestedCommandSeam::Steps();
    ExpectFailedAsNothing(before, 0, 0, U8(std::wstring(kNestedFailure)));
    // Run cleanly, the recalculation stores the amount through that nested command, which the
    // step of the recalculation itself follows.
    host::NestedCommandSeam::Reset();
    Run("set B1 含量 3");
    EXPECT_EQ(steps + 1, host::NestedCommandSeam::Steps());
    EXPECT_EQ(U8(host::FindBatchModel(L"P1")
                     ->GetValueTable(Node(L"B1"))
                     ->GetValue(L"S1", L"数量")
                     ->ToString()),
              "3");
    Manager().Clear();
    Manager().DetachNotify(notify);
}

// The settlement question about owner-supplied materials: with "是" the bill is unlocked, with
// "否" or a cancelled box it stays locked; the edit itself is done either way and undo gives
// back the project as it was.
TEST_F(ExceptionPathTest, TheSettlementQuestionAnsweredNoOrCancelledUnlocksNothing) {
    const struct {
        const char* answer;
        const char* unlock;
    } cases[] = {{"yes", "1"}, {"no", "0"}, {"cancel", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Open(SampleEstimate());
        const vxtest::ProjectState before = vxtest::StateOfAll(true);
        Run(std::string("answer ") + c.answer + "\nmodify W2 含量 20");
        ASSERT_EQ(U8(Manager().LastError()), "");
        ASSERT_EQ(Dialogs().Shown().size(), 1u);
        EXPECT_EQ(U8(Dialogs().Shown()[0].caption), "提示");
        EXPECT_EQ(U8(Dialogs().Shown()[0].text),
                  "甲供材料发生变化，是否重算结算综合单价。若甲供材未计入取费，请选择“否”；"
                  "若甲供材计入了取费，请选择“是”");
        EXPECT_EQ(Text(Node(L"B1"), L"解锁重算"), c.unlock);
        EXPECT_EQ(Text(Node(L"W2"), L"含量"), "20");
        Run("undo");
        EXPECT_EQ(Changed(before), "");
    }
}

}  // namespace
