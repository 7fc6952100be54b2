// The host's clipboard, copy, paste and cover paste, and the bill-code, hash and coefficient
// toolkits the paste repairs call.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "domain/pw_toolkits.h"
#include "domain/ration_xs_config.h"
#include "services/command_service.h"
#include "standin/field_reads.h"
#include "standin/ration_xs_table.h"
#include "standin/service_registry.h"
#include "standin/utf8.h"
#include "frond/tree.h"
#include "tests/paste_fixture.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::Key;
using vxtest::U8;
using ZjFrondEx::data::CObject;

// Host pieces alone: no observer attached.
class ClipboardTest : public vxtest::PasteTest {
protected:
    // The base set-up runs first because manager, notify and the project are used right after it.
    // The tree built here is I1 > B1 > W1 > M1, with the proxy X1 as B1's second child standing
    // for M1. The tests count on this shape: in pre-order B1, W1, M1, X1 are four nodes, and W1 is
    // child 0 of B1.
    void SetUp() override {
        PasteTest::SetUp();
        manager->DetachNotify(notify);
        host::HostProject& p = Project();
        item = Add(p.itemRoot, 2, L"I1", {{L"编码", CObject(L"01")}});
        bill = Add(item, 3, L"B1", {{L"编码", CObject(L"01010101001")}, {L"数量", CObject(4.0)}});
        wastage = Add(bill, 5, L"W1", {{L"含量", CObject(L"2")}, {L"市场价", CObject(12.5)}});
        part = Add(wastage, 8, L"M1", {{L"数量", CObject(1)}});
        proxy = AddProxy(bill, 516, part, L"X1");
    }
    HostNode* item = nullptr;
    HostNode* bill = nullptr;
    HostNode* wastage = nullptr;
    HostNode* part = nullptr;
    HostNode* proxy = nullptr;
};

TEST_F(ClipboardTest, DocumentHasOneNodeElementPerCopiedNodeInPreOrderWithTypeLevelAndFields) {
    Copy({bill});
    auto* service = dynamic_cast<ICommandService*>(
        host::ServiceRegistry::Get().Find(L"service_commandservicename"));
    ASSERT_NE(service, nullptr);
    // This local item is the clipboard's and hides the fixture's tree node of the same name until
    // the test ends.
    frond::commkit::CClipboardItem* item = service->GetClipboardManager()->GetLastItem();
    ASSERT_NE(item, nullptr);
    frond::access::CXmlElement* root = item->GetDocument()->GetElementRoot();
    ASSERT_NE(root, nullptr);
    frond::access::CXmlContainer* nodes = root->GetChildElements(1);
    ASSERT_NE(nodes, nullptr);
    ASSERT_EQ(nodes->GetCount(), 4);
    struct Row {
        const wchar_t* type;
        const wchar_t* level;
    };
    const Row rows[] = {{L"清单", L"0"}, {L"消耗量", L"1"}, {L"材料", L"2"}, {L"消耗量代理", L"1"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(nodes->GetAt(i)->GetAttrValue(L"type", L"?"), rows[i].type) << i;
        EXPECT_EQ(nodes->GetAt(i)->GetAttrValue(L"level", L"?"), rows[i].level) << i;
    }
    EXPECT_EQ(nodes->GetAt(0)->GetAttrValue(L"编码", L""), L"01010101001");
    EXPECT_EQ(nodes->GetAt(1)->GetAttrValue(L"市场价", L""), L"12.5");
    // W1 has no such field, so the caller's default comes back: an unset field is left out of the
    // document, not written as an empty attribute.
    EXPECT_EQ(nodes->GetAt(1)->GetAttrValue(L"结算市场价", L"none"), L"none");
    EXPECT_EQ(nodes->GetAt(4), nullptr);
    EXPECT_EQ(root->GetChildElements(3)->GetCount(), 4);
    // Elements are not nested: B1 has children in the tree, yet its element holds none. Depth is
    // read from level alone, as in 0, 1, 2, 1 above, where X1 comes back up to stand beside W1.
    EXPECT_EQ(nodes->GetAt(0)->GetChildElements(1), nullptr);
    std::string xml = host::Clipboard::Get().LastItem()->XmlText();
    // rfind from position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(xml.rfind("<Clipboard>", 0), 0u) << xml;
}

TEST_F(ClipboardTest, ClipboardKeepsTheNodesAsTheyWereWhenCopied) {
    Copy({bill});
    // The price changes between copy and paste, so a pasted 12.5 can only come from what the
    // clipboard took at copy time, not from a fresh reading of W1.
    wastage->SetFieldValue(L"市场价", CObject(99.0));
    HostNode* pasted = First(Paste(item));
    ASSERT_NE(pasted, nullptr);
    auto* pastedWastage = dynamic_cast<HostNode*>(pasted->GetChild(0));
    EXPECT_EQ(Text(pastedWastage, L"市场价"), "12.5");
    EXPECT_EQ(host::Clipboard::Get()
                  .LastItem()
                  ->GetDocument()
                  ->GetElementRoot()
                  ->GetChildElements(1)
                  ->GetAt(1)
                  ->GetAttrValue(L"市场价", L""),
              L"12.5");
}

TEST_F(ClipboardTest, CopyCommandPutsTheItemOnTheClipboardAndIsNotKeptForUndo) {
    EXPECT_EQ(host::Clipboard::Get().GetLastItem(), nullptr);
    ASSERT_TRUE(manager->Execute(new host::CCopyCmd({wastage})));
    ASSERT_NE(host::Clipboard::Get().LastItem(), nullptr);
    // Only the copied root is listed: W1 has the child M1, yet the size is 1.
    EXPECT_EQ(host::Clipboard::Get().LastItem()->Nodes().size(), 1u);
    EXPECT_EQ(manager->GetCount(), 0);
}

TEST_F(ClipboardTest, PasteInsertsCopiesOfKindOneInTheTargetProjectAndListsThemInPreOrder) {
    // W1 is given another kind so that the check for kind 1 on its copy shows a value set by the
    // paste, not one carried over from the source.
    wastage->SetKind(0);
    Copy({bill});
    // Taken before the paste, because the copy goes in at index 0 and pushes this bill to index 1.
    IParallelNode* first = item->GetChild(0);
    auto* paste = new ZjFrondEx::cmd::CPasteCmd(item, 0);
    EXPECT_EQ(paste->GetDealNodeList(), nullptr);
    ASSERT_TRUE(manager->Execute(paste));
    HostNode* pasted = First(paste);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(item->GetChild(0), pasted);
    EXPECT_EQ(item->GetChild(1), first);
    EXPECT_EQ(U8(pasted->Id()), "B1~1");
    EXPECT_EQ(paste->GetFocusNode(), pasted);
    EXPECT_STREQ(pasted->GetProjectId(), L"P1");
    CVxList<IParallelNode*>* dealt = paste->GetDealNodeList();
    ASSERT_NE(dealt, nullptr);
    std::vector<std::string> ids;
    for (int i = 0; i < dealt->GetCount(); ++i) {
        ids.push_back(U8(host::NodeName(dealt->GetAt(i))));
        EXPECT_EQ(dealt->GetAt(i)->GetKind(), 1);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"B1~1", "W1~1", "M1~1", "X1~1"}));
    auto* pastedProxy = dynamic_cast<model::quantity::IWastageProxy*>(dealt->GetAt(3));
    ASSERT_NE(pastedProxy, nullptr);
    // The pasted proxy still stands for the original M1, not for the copy M1~1 pasted beside it.
    EXPECT_EQ(pastedProxy->GetRealWastage(), part);
    EXPECT_EQ(Text(dealt->GetAt(1), 8), "2");
    EXPECT_FALSE(paste->isUndo());
}

TEST_F(ClipboardTest, PasteUndoAndRedoGiveBackTheTreeExactly) {
    // The copied roots overlap, since W1 lies inside B1, and the target is B1 itself. A paste that
    // read the live tree while inserting would meet its own copies.
    Copy({bill, wastage});
    std::string before = vxtest::SnapshotAll();
    ASSERT_NE(Paste(bill), nullptr);
    std::string after = vxtest::SnapshotAll();
    // Guards the undo check below: had the paste changed nothing, undo would match the first
    // snapshot without doing any work.
    EXPECT_NE(after, before);
    ASSERT_TRUE(manager->UndoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    ASSERT_TRUE(manager->RedoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), after);
}

TEST_F(ClipboardTest, PasteUndoLeavesOutAPastedNodeThatWasTakenOutAfterThePaste) {
    Copy({wastage, part});
    auto* paste = Paste(bill);
    ASSERT_NE(paste, nullptr);
    IParallelNode* taken = paste->PastedNodes()[0];
    // The two pasted roots are the last children of B1, after W1 and X1. With four children, count
    // minus two is index 2, the first pasted root, which is the node held in taken.
    bill->RemoveChild(bill->GetChildCount() - 2);
    std::string after = vxtest::Snapshot(bill);
    manager->UndoLast();
    // Undo meets three children and takes out only the paste still there, leaving W1 and X1.
    // Removing by stored position or by count would hit one of the originals.
    EXPECT_EQ(bill->GetChildCount(), 2);
    manager->RedoLast();
    EXPECT_EQ(vxtest::Snapshot(bill), after);
    // Redo puts back what the undo took out, not all that was once pasted, so the node removed by
    // hand stays out of the tree.
    EXPECT_EQ(ZjFrondEx::commkit::CDataTree::IndexOf(taken), -1);
}

TEST_F(ClipboardTest, CoverPasteGivesTheTargetTheSourcesFieldsAndChildrenAndUndoesExactly) {
    HostNode* other = Add(item, 3, L"B2", {{L"编码", CObject(L"B2code")}, {L"单价", CObject(3)}});
    HostNode* oldChild = Add(other, 5, L"W9");
    Copy({bill});
    std::string before = vxtest::SnapshotAll();
    CVxList<IParallelNode*> targets{other};
    auto* cover = new host::CCoverPasteCmd(targets);
    ASSERT_TRUE(manager->Execute(cover));
    EXPECT_EQ(Text(other, L"编码"), "01010101001");
    // B1 has no 单价, so the target's own 3 stays: cover paste overwrites the fields the source has
    // and does not clear the rest. Children are treated differently, as W9 is replaced, not kept
    // beside the new ones.
    EXPECT_EQ(Text(other, L"单价"), "3");
    ASSERT_EQ(other->GetChildCount(), 2);
    EXPECT_EQ(U8(host::NodeName(other->GetChild(0))), "W1~1");
    EXPECT_TRUE(oldChild->IsDetached());
    CVxList<IParallelNode*>* dealt = cover->GetDealNodeList();
    ASSERT_NE(dealt, nullptr);
    // The target itself comes first, then the copies of W1, M1 and X1. No new bill is made, so B2
    // stands where a plain paste would list B1~1.
    ASSERT_EQ(dealt->GetCount(), 4);
    EXPECT_EQ(dealt->GetAt(0), other);
    EXPECT_EQ(cover->GetFocusNode(), other);
    // Written straight to the node, outside the command. Undo must still take it away, since the
    // tree has to equal the first snapshot, and redo must bring it back.
    other->SetFieldValue(L"后来", CObject(1));
    std::string after = vxtest::SnapshotAll();
    manager->UndoLast();
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    manager->RedoLast();
    EXPECT_EQ(vxtest::SnapshotAll(), after);
}

TEST_F(ClipboardTest, BillCodeRuleGivesTheCountsAndTheFullLength) {
    struct Case {
        const wchar_t* rule;  // null: no rule
        int a, b, length;
    };
    // The first number of the rule goes to b and the second to a, and the length is 9 plus the
    // counts: "2" gives 9+3+2 = 14, "2,4" gives 9+4+2 = 15. A rule that does not parse whole
    // counts as none, so "2," does not yield its 2 and the length is 9+3 = 12.
    for (const Case& c : std::vector<Case>{{nullptr, 3, -1, 12},
                                           {L"2", 3, 2, 14},
                                           {L"2,4", 4, 2, 15},
                                           {L"x", 3, -1, 12},
                                           {L"2,", 3, -1, 12}}) {
        if (c.rule)
            Prop(L"清单编码规则", c.rule);
        else
            Project().page.Unset(L"清单编码规则");
        // Reset for each row, because the call writes through both; a count left from the row
        // before could pass for one just written.
        int a = 3, b = -1;
        EXPECT_EQ(CVxPwModelToolkit::GetBillCodeMaxCount(L"P1", a, b), c.length);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }
    int a = 3, b = -1;
    EXPECT_EQ(CVxPwModelToolkit::GetBillCodeMaxCount(L"nope", a, b), 12);
}

TEST_F(ClipboardTest, FullCodeKeepsItsSuffixUnlessAnotherBillHasItThenTakesTheNextFree) {
    Prop(L"清单编码规则", L"2");
    HostNode* other = Add(item, 3, L"B2", {{L"完整编码", CObject(L"01010101001002")}});
    auto* ex = dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(bill);
    // Only the last three digits matter here: the wrong prefix is replaced by the bill's own code
    // and 005 is kept, as no other bill has 01010101001005.
    bill->SetFieldValue(Key(63), CObject(L"99999999999005"));
    CVxPwModelToolkit::UpdateBillFullCode(ex);
    EXPECT_EQ(Text(bill, 63), "01010101001005");
    // Suffix 002 would give the code B2 already holds, so the search starts from the lowest number
    // and finds 001, not 003.
    bill->SetFieldValue(Key(63), CObject(L"x002"));
    CVxPwModelToolkit::UpdateBillFullCode(ex);
    EXPECT_EQ(Text(bill, 63), "01010101001001");
    other->SetFieldValue(Key(63), CObject(L"01010101001001"));
    bill->SetFieldValue(Key(63), CObject(L""));
    CVxPwModelToolkit::UpdateBillFullCode(ex);
    EXPECT_EQ(Text(bill, 63), "01010101001002");
    CVxPwModelToolkit::UpdateBillFullCode(dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(wastage));
    EXPECT_FALSE(host::HasField(wastage, Key(63)));
}

TEST_F(ClipboardTest, SchemeHashIgnoresMarksHashesAndEditTagsAndStatisticsOnlyQuantities) {
    HostNode* scheme = Add(Project().schemeRoot, 514, L"SI", {{L"编码", CObject(L"FX")}});
    HostNode* child = Add(scheme, 5, L"C", {{L"数量", CObject(2.0)}, {L"名称", CObject(L"a")}});
    int hash = CVxPwModelToolkit::GetSchemeHashVal(scheme, false);
    int stat = CVxPwModelToolkit::GetSchemeHashVal(scheme, true);
    EXPECT_NE(hash, 0);
    EXPECT_NE(stat, 0);
    for (const wchar_t* key : {L"hashvalue", L"stathashvalue", L"标记", L"LastEditTag"})
        scheme->SetFieldValue(key, CObject(7));
    EXPECT_EQ(CVxPwModelToolkit::GetSchemeHashVal(scheme, false), hash);
    // The name counts in the full hash but not in the statistics one, while the quantity written
    // below moves the latter. Each check compares with the value taken before either change.
    child->SetFieldValue(L"名称", CObject(L"b"));
    EXPECT_NE(CVxPwModelToolkit::GetSchemeHashVal(scheme, false), hash);
    EXPECT_EQ(CVxPwModelToolkit::GetSchemeHashVal(scheme, true), stat);
    child->SetFieldValue(L"数量", CObject(3.0));
    EXPECT_NE(CVxPwModelToolkit::GetSchemeHashVal(scheme, true), stat);
}

// The scheme hash as first written: the node's type, then its fields copied, sorted by key and
// converted to UTF-8 text (key, 0x1f, value, 0x1e), FNV-1a over the bytes.
int SchemeHashAsFirstWritten(IParallelNode* scheme, bool stat) {
    std::uint32_t h = 2166136261u;
    // h is shared by all calls, so the pieces form one byte stream and their order matters.
    auto add = [&h](const std::string& bytes) {
        // Read as unsigned: the UTF-8 bytes of Chinese text are above 0x7f, and where char is
        // signed a byte such as 0xE7 would widen to 0xFFFFFFE7 and change the upper bits of h as
        // well.
        for (unsigned char c : bytes) {
            h ^= c;
            h *= 16777619u;
        }
    };
    auto leftOut = [](const std::wstring& key) {
        return key == L"hashvalue" || key == L"aftstarhashvalue" || key == L"stathashvalue" ||
               key == L"LastEditTag" || key == Key(2).str();
    };
    auto quantity = [](const std::wstring& key) {
        return key == Key(3).str() || key == Key(5).str() || key == Key(6).str() ||
               key == Key(8).str();
    };
    std::vector<IParallelNode*> stack{scheme};
    while (!stack.empty()) {
        IParallelNode* node = stack.back();
        stack.pop_back();
        // Pushed last to first so that the first child is popped next, which makes the walk
        // pre-order without recursion.
        for (int i = node->GetChildCount() - 1; i >= 0; --i) stack.push_back(node->GetChild(i));
        add(std::to_string(node->GetType()) + "\x1d");
        // For statistics the root gives its type but none of its fields. Its children are already
        // on the stack, so skipping here does not lose them.
        if (stat && node == scheme) continue;
        auto* owner = dynamic_cast<HostNode*>(node);
        // A proxy gives its own type but the fields of the item it stands for. If it stands for
        // nothing, owner becomes null and the type is all it adds.
        if (auto* proxy = dynamic_cast<model::quantity::IWastageProxy*>(node))
            owner = dynamic_cast<HostNode*>(proxy->GetRealWastage());
        if (!owner) continue;
        for (auto& [key, value] : owner->SortedFields()) {
            if (leftOut(key) || (stat && !quantity(key))) continue;
            // The value goes in as text, so an integer 3 and the text "3" hash alike. The
            // separators keep key "ab" with value "c" apart from key "a" with value "bc".
            add(ToUtf8(key) + "\x1f" + ToUtf8(value.ToString().str()) + "\x1e");
        }
    }
    auto value = static_cast<int>(h);
    // A result of 0 is turned into 1, so 0 is never returned for a scheme.
    return value == 0 ? 1 : value;
}

// Hashes that estimates and their sessions keep must read as they always did: Chinese keys and
// texts, characters beyond the basic plane, integers, doubles, empty texts, left-out keys, a
// proxy of an item elsewhere and one of nothing.
TEST_F(ClipboardTest, SchemeHashReadsAsItWasFirstWritten) {
    HostNode* real = Add(bill, 5, L"W9",
                         {{L"名称", CObject(L"电缆𠀋")},
                          {L"数量", CObject(2.5)},
                          {L"含量", CObject(3)},
                          {L"单价", CObject(L"")},
                          {L"hashvalue", CObject(4)}});
    HostNode* scheme = Add(Project().schemeRoot, 512, L"S9",
                           {{L"名称", CObject(L"方案")},
                            {L"标记", CObject(L"修")},
                            {L"hashvalue", CObject(17)},
                            {L"LastEditTag", CObject(L"改")}});
    HostNode* item = Add(scheme, 514, L"SI9",
                         {{L"编码", CObject(L"FX0001")},
                          {L"数量", CObject(1.0 / 3.0)},
                          {L"zeta", CObject(-7)},
                          {L"Alpha", CObject(L"x\u00e9\u4e2d")}});
    AddProxy(item, 513, real, L"SX9", {{L"计算式", CObject(L"含量")}});
    AddProxy(item, 513, nullptr, L"SX8");
    // Held in a variable because the field list below takes a plain pointer, which must stay valid
    // through the call.
    const std::wstring content = Key(8).str();
    Add(item, 5, L"W8", {{L"名称", CObject(L"螺栓")}, {content.c_str(), CObject(1e-9)}});
    for (bool stat : {false, true}) {
        SCOPED_TRACE(stat);
        EXPECT_EQ(CVxPwModelToolkit::GetSchemeHashVal(scheme, stat),
                  SchemeHashAsFirstWritten(scheme, stat));
        // With the item as root its own 数量 is skipped in statistics mode, though the same field
        // counted when the walk began at the scheme.
        EXPECT_EQ(CVxPwModelToolkit::GetSchemeHashVal(item, stat),
                  SchemeHashAsFirstWritten(item, stat));
    }
}

TEST_F(ClipboardTest, ProjectTestsReadTheirProperties) {
    struct Case {
        const wchar_t* rules;
        const wchar_t* stage;
        const wchar_t* edition;
        bool gz, hyjs;
    };
    // The two answers are independent. gz follows 新清单规则 being 是; hyjs needs the stage 竣工结算 and an
    // edition with 行业 in it, and each of the last two rows misses one of these.
    for (const Case& c : std::vector<Case>{{L"是", L"竣工结算", L"行业版", true, true},
                                           {L"否", L"竣工结算", L"Keshar行业清单版", false, true},
                                           {L"", L"竣工结算", L"Ulvaro版", false, false},
                                           {L"是", L"招标控制价", L"行业版", true, false}}) {
        Prop(L"新清单规则", c.rules);
        Prop(L"工程阶段", c.stage);
        Prop(L"地区插件", c.edition);
        EXPECT_EQ(CVxPwModelToolkit::IsGzNewQuanBill(L"P1"), c.gz) << U8(std::wstring(c.edition));
        EXPECT_EQ(CVxPwModelToolkit::IsHyJsPrj(L"P1"), c.hyjs) << U8(std::wstring(c.edition));
    }
}

TEST_F(ClipboardTest, NormCoefficientsComeFromTheTableAndAreLeftWithoutAnEntry) {
    host::SetRationXs(L"D1", 0.9, 1.03);
    double x133 = 1, x132 = 1;
    // D2 is asked for first, while both values are still 1, so an untouched output can be told
    // from one filled from D1's entry.
    EXPECT_FALSE(CRationXsConfig::GetInstance()->GetRationXsByCode(L"D2", x133, x132));
    EXPECT_EQ(x133, 1);
    EXPECT_TRUE(CRationXsConfig::GetInstance()->GetRationXsByCode(L"D1", x133, x132));
    EXPECT_EQ(x133, 0.9);
    EXPECT_EQ(x132, 1.03);
}

}  // namespace
