// The host's bill-code routines at the end of the suffix: 999 bills of one code still get
// full codes of the rule's length; a 1000th gets none that breaks the rule or clashes, and the
// user is told with the caption of the running command.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "domain/bill_sign.h"
#include "domain/pw_toolkits.h"
#include "tests/fixture.h"

namespace {

using host::HostNode;
using vxtest::Key;
using ZjFrondEx::data::CObject;

// A top-level command of a title that runs a routine.
class TitledCmd : public ZjFrondEx::cmd::CommandBaseEx {
public:
    TitledCmd(const wchar_t* title, std::function<void()> run) : run_(std::move(run)) {
        m_strTitle = title;
    }
    void ExecuteCommand() override { run_(); }

private:
    std::function<void()> run_;
};

std::wstring Numbered(int n) {
    std::wstring digits = std::to_wstring(n);
    return L"010101001" + std::wstring(3 - digits.size(), L'0') + digits;
}

// Rule "0": full codes of 12, the code's 9 characters and 3 digits.
class BillCodeLimitTest : public vxtest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        Project().page.Set(L"清单编码规则", L"0");
        item = Add(Project().itemRoot, 2, L"PI", {{L"编码", CObject(L"05")}});
    }
    // Bills of code 010101001 holding the full codes 001 to n.
    void Fill(int n) {
        for (int i = 1; i <= n; ++i)
            others.push_back(Add(
                item, 3, L"",
                {{L"编码", CObject(L"010101001")}, {L"完整编码", CObject(CStringW(Numbered(i)))}}));
    }
    HostNode* NewBill(const wchar_t* full) {
        return Add(item, 3, L"B", {{L"编码", CObject(L"010101001")}, {L"完整编码", CObject(full)}});
    }
    // The routines, each on the bill (the signing on every bill, the bill last).
    struct Routine {
        const char* name;
        std::function<void(HostNode*)> run;
    };
    std::vector<Routine> Routines() {
        return {
            {"UpdateBillFullCode",
             [](HostNode* b) {
                 CVxPwModelToolkit::UpdateBillFullCode(
                     dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(b));
             }},
            {"SetFullCode",
             [](HostNode* b) {
                 CVxPwModelToolkit::SetFullCode(dynamic_cast<model::quantity::IBillNode*>(b),
                                                L"P1");
             }},
            {"SignBillNode",
             [this](HostNode* b) {
                 CVxList<frond::parallel::IParallelNode*> list;
                 for (HostNode* o : others) list.Add(o);
                 list.Add(b);
                 pw::quantity::SignBillNode(list);
             }},
        };
    }
    // Runs the routine inside a top-level command titled "粘贴".
    void RunTitled(const Routine& routine, HostNode* bill) {
        host::HostCommandManager manager;
        ASSERT_TRUE(manager.Execute(new TitledCmd(L"粘贴", [&] { routine.run(bill); })));
    }
    // Every full code of the item's bills has at most 12 characters and no two share one.
    void ExpectRuleKept(const char* name) {
        std::set<std::string> seen;
        for (int i = 0; i < item->GetChildCount(); ++i) {
            std::string full = Text(item->GetChild(i), 63);
            EXPECT_LE(full.size(), 12u) << name << ": " << full;
            if (!full.empty()) {
                EXPECT_TRUE(seen.insert(full).second) << name << ": " << full;
            }
        }
    }
    HostNode* item = nullptr;
    std::vector<HostNode*> others;
};

TEST_F(BillCodeLimitTest, TheNineHundredNinetyNinthBillOfACodeGetsTheLastNumber) {
    Fill(998);
    for (const Routine& routine : Routines()) {
        HostNode* bill = NewBill(L"010101001001");
        Dialogs().Clear();
        RunTitled(routine, bill);
        EXPECT_EQ(Text(bill, 63), "010101001999") << routine.name;
        EXPECT_TRUE(Dialogs().Shown().empty()) << routine.name;
        ExpectRuleKept(routine.name);
        item->RemoveChild(item->GetChildCount() - 1);
    }
}

TEST_F(BillCodeLimitTest, TheThousandthBillGetsNoClashingCodeAndTheUserIsTold) {
    Fill(999);
    for (const Routine& routine : Routines()) {
        HostNode* bill = NewBill(L"010101001001");
        Dialogs().Clear();
        RunTitled(routine, bill);
        EXPECT_EQ(Text(bill, 63), "") << routine.name;
        EXPECT_EQ(Text(others[0], 63), "010101001001") << routine.name;
        ExpectRuleKept(routine.name);
        ASSERT_EQ(Dialogs().Shown().size(), 1u) << routine.name;
        EXPECT_EQ(Dialogs().Shown()[0].caption, L"粘贴") << routine.name;
        EXPECT_NE(Dialogs().Shown()[0].text.find(L"010101001"), std::wstring::npos);
        EXPECT_NE(Dialogs().Shown()[0].text.find(L"999"), std::wstring::npos);
        item->RemoveChild(item->GetChildCount() - 1);
    }
}

TEST_F(BillCodeLimitTest, PastTheLastNumberABillKeepsAFullCodeNoOtherBillHas) {
    Fill(999);
    for (const Routine& routine : Routines()) {
        HostNode* bill = NewBill(L"020202020001");
        RunTitled(routine, bill);
        EXPECT_EQ(Text(bill, 63), "020202020001") << routine.name;
        ExpectRuleKept(routine.name);
        item->RemoveChild(item->GetChildCount() - 1);
    }
    // Outside any command the box has the plain caption; the signing tells once per code,
    // however many bills it leaves without one.
    HostNode* a = NewBill(L"010101001002");
    HostNode* b = NewBill(L"010101001003");
    others.push_back(a);
    Dialogs().Clear();
    Routines()[2].run(b);
    EXPECT_EQ(Text(a, 63), "");
    EXPECT_EQ(Text(b, 63), "");
    ASSERT_EQ(Dialogs().Shown().size(), 1u);
    EXPECT_EQ(Dialogs().Shown()[0].caption, L"提示");
    // A bill already without a full code loses nothing: nobody is told again.
    Dialogs().Clear();
    Routines()[2].run(b);
    EXPECT_TRUE(Dialogs().Shown().empty());
}

}  // namespace
