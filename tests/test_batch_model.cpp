// The host's batch model: its service, value tables, journal entries and toolkit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "domain/quantity_amount_toolkit.h"
#include "services/names.h"
#include "services/pc_model.h"
#include "standin/batch_model.h"
#include "standin/service_registry.h"
#include "tests/fixture.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::U8;
using ZjFrondEx::data::CObject;

// P1: item root ─ pi ─ bill B1 (unit 100m) ─ item W1; bill B2. Batch tree: sub-projects S1, S2
// (S2 inside a group node).
class BatchModelTest : public vxtest::HostTest {
protected:
    // S1 and S2 are created here but hang nowhere until Batch() puts them under the batch root, so
    // a test can first look at P1 while it still has no batch model.
    void SetUp() override {
        HostTest::SetUp();
        auto& p = Project();
        HostNode* pi = Add(p.itemRoot, 2, L"pi");
        b1 = Add(pi, 3, L"B1", {{L"单位", CObject(L"100m")}});
        w1 = Add(b1, 5, L"W1");
        b2 = Add(pi, 3, L"B2");
        s1 = Model().NewSubProject(L"S1", L"sp1");
        s2 = Model().NewSubProject(L"S2", L"sp2");
    }
    // Makes P1 a batch project with its two sub-projects.
    host::PcModel& Batch() {
        // Asking again gives back the same model, so a test may call Batch() more than once.
        host::PcModel& model = host::MakeBatchModel(Project());
        HostNode* root = Project().batchRoot;
        // The child count guards the tree: on a second call the root already has children, and S1
        // and S2 are not inserted twice.
        if (root->GetChildCount() == 0) {
            root->InsertChild(0, s1);
            // S2 sits one level deeper than S1. A listing that looked just at the direct children
            // of the batch root would miss it.
            HostNode* group = Add(root, 770 + 1, L"group");
            group->InsertChild(0, s2);
        }
        return model;
    }
    IPcModelService* Service() {
        return dynamic_cast<IPcModelService*>(
            host::ServiceRegistry::Get().Find(kPcModelServiceName));
    }
    // Needs Batch() first: the service answers null for P1 until the model exists, and that answer
    // is dereferenced here. A null result of this helper therefore means that the node has no
    // table.
    model::pc::IValueTable* Table(IParallelNode* bill) {
        return Service()->GetPcModel(L"P1")->GetValueTable(bill);
    }
    // Copies the texts into strings, so that two lists compare by content. Comparing the raw
    // pointers would compare addresses.
    static std::vector<std::wstring> Ids(const CVxList<const wchar_t*>& list) {
        std::vector<std::wstring> out;
        for (int i = 0; i < list.GetCount(); ++i) out.emplace_back(list[i]);
        return out;
    }

    HostNode* b1 = nullptr;
    HostNode* w1 = nullptr;
    HostNode* b2 = nullptr;
    HostNode* s1 = nullptr;
    HostNode* s2 = nullptr;
};

// Runs a step as a top-level command, throwing at the end when told to.
class StepCmd : public ZjFrondEx::cmd::CommandBaseEx {
public:
    StepCmd(std::function<void()> step, bool fail) : step_(std::move(step)), fail_(fail) {}
    // The step runs to its end before the throw, so a failing command has made all its writes by
    // the time the manager has to roll them back.
    void ExecuteCommand() override {
        step_();
        if (fail_) throw frond::Exception(L"放弃", nullptr);
    }

private:
    std::function<void()> step_;
    bool fail_;
};

}  // namespace

TEST_F(BatchModelTest, ServiceAnswersTheModelAndRootOfBatchProjectsOnly) {
    ASSERT_NE(Service(), nullptr);
    // The project itself exists at this point. What makes the service answer null is that no batch
    // model has been made for it yet.
    EXPECT_EQ(Service()->GetPcModel(L"P1"), nullptr);
    EXPECT_EQ(Service()->GetPcRoot(L"P1"), nullptr);
    host::PcModel& model = Batch();
    EXPECT_EQ(&host::MakeBatchModel(Project()), &model);  // made once
    EXPECT_EQ(Service()->GetPcModel(L"P1"), &model);
    EXPECT_EQ(Service()->GetPcRoot(L"P1"), Project().batchRoot);
    EXPECT_EQ(Project().batchRoot->GetType(), 769);
    // An empty id and the id of an unknown project both give null, even though P1 has a model by
    // now.
    for (const wchar_t* id : {L"", L"P9"}) {
        EXPECT_EQ(Service()->GetPcModel(id), nullptr);
        EXPECT_EQ(Service()->GetPcRoot(id), nullptr);
    }
}

TEST_F(BatchModelTest, OnlyEnrolledBillsOfTheProjectHaveATable) {
    host::PcModel& model = Batch();
    // Has to come after Batch(). B1 and B2 were in the tree when the model was made and have
    // tables, while a bill added later gets one through Enrol.
    HostNode* later = Add(b1->GetParent(), 3, L"B3");
    HostNode* other = Add(Project(L"P2").itemRoot, 3, L"X1");
    EXPECT_NE(Table(b1), nullptr);
    EXPECT_NE(Table(b2), nullptr);
    EXPECT_NE(Table(b1), Table(b2));
    // One node for each reason to have no table: not a bill, a bill not yet enrolled, a bill of
    // another project, a sub-project of the batch tree, and null.
    const std::vector<IParallelNode*> without = {w1, later, other, s1, nullptr};
    for (IParallelNode* node : without) EXPECT_EQ(Table(node), nullptr);
    EXPECT_NE(model.Enrol(later), nullptr);  // a paste enrols its bills
    EXPECT_EQ(Table(later), model.TableOf(later));
    // Enrol checks the node type itself: W1 has type 5, not 3, so it is refused with null.
    EXPECT_EQ(model.Enrol(w1), nullptr);
    model.Withdraw(b2);
    EXPECT_EQ(Table(b2), nullptr);
}

// The values go in as an integer, a double and a text, and must come out as the same kinds, not
// all turned into text or double.
TEST_F(BatchModelTest, ValuesKeepTheirKindAndCanBeRemoved) {
    Batch();
    model::pc::IValueTable* table = Table(b1);
    table->SetValue(L"S1", L"数量", CObject(3));
    table->SetValue(L"S2", L"数量", CObject(2.5));
    table->SetValue(L"S9", L"备注", CObject(L"x"));  // an id the batch tree does not list
    EXPECT_EQ(table->GetValue(L"S1", L"数量")->GetKind(), CObject::Kind::Int);
    EXPECT_EQ(table->GetValue(L"S2", L"数量")->ToDouble(), 2.5);
    EXPECT_EQ(U8(table->GetValue(L"S9", L"备注")->ToString()), "x");
    EXPECT_EQ(table->GetValue(L"S1", L"备注"), nullptr);
    EXPECT_EQ(table->GetValue(L"S3", L"数量"), nullptr);

    // A marker text, to show that GetOnlySubPrjId writes its output just when there is a single
    // holder.
    CStringW only = L"unchanged";
    // Counts the holders of this one key. S1 and S2 hold an amount, while S9 holds a remark under
    // another key, so the answer is 2 and the marker stays.
    EXPECT_EQ(table->GetOnlySubPrjId(L"数量", only), 2);
    EXPECT_EQ(U8(only), "unchanged");
    table->RemoveValue(L"S1", L"数量");
    table->RemoveValue(L"S1", L"数量");  // nothing left to remove
    EXPECT_EQ(table->GetValue(L"S1", L"数量"), nullptr);
    // With the amount of S1 removed, S2 is the one holder left, so the count is 1 and its id is
    // written.
    EXPECT_EQ(table->GetOnlySubPrjId(L"数量", only), 1);
    EXPECT_EQ(U8(only), "S2");
    EXPECT_EQ(table->GetOnlySubPrjId(L"单价", only), 0);
    EXPECT_EQ(Model().CallCount(L"SetValue"), 3);
    // Two removals were asked for but one is recorded: removing a value that is not there leaves
    // no call behind.
    EXPECT_EQ(Model().CallCount(L"RemoveValue"), 1);
    // One line per enrolled bill, so B2 appears although its table is empty. The number after #
    // tells the kind of the value: 2 behind the double 2.5 and 0 behind the text x.
    EXPECT_EQ(U8(host::DescribeBatchValues(Project())), "B1 S2 数量=2.5#2 S9 备注=x#0\nB2\n");
}

TEST_F(BatchModelTest, WritesAreJournaledListedAndRolledBack) {
    Batch();
    model::pc::IValueTable* table = Table(b1);
    table->SetValue(L"S1", L"数量", CObject(3));
    table->SetValue(L"S2", L"数量", CObject(4.0));
    const std::string before = vxtest::SnapshotAll();
    // Mixes an overwrite done twice, a removal, a new value, and a value added and removed again,
    // so that the journal has to fold several writes to one place into their net effect.
    auto step = [&] {
        table->SetValue(L"S1", L"数量", CObject(5.0));
        table->SetValue(L"S1", L"数量", CObject(6.0));
        table->RemoveValue(L"S2", L"数量");
        table->SetValue(L"S3", L"数量", CObject(1.0));
        table->SetValue(L"S3", L"备注", CObject(L"y"));
        table->RemoveValue(L"S3", L"备注");  // back to nothing: no change to list
    };
    host::HostCommandManager mgr;
    EXPECT_FALSE(mgr.Execute(new StepCmd(step, true)));
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    // The integer 3 is back as an integer although doubles were written over it, so the rollback
    // restores the stored object and not a converted number.
    EXPECT_EQ(table->GetValue(L"S1", L"数量")->GetKind(), CObject::Kind::Int);

    // The same step can run again because the rollback has put the table back to where it started.
    ASSERT_TRUE(mgr.Execute(new StepCmd(step, false)));
    std::vector<std::string> lines;
    for (const host::ValueChange& c : mgr.LastJournal().ValueChanges()) {
        EXPECT_EQ(c.values->Owner(), b1);
        lines.push_back(U8(c.row) + " " + U8(c.key) + ": " +
                        (c.hadOld ? U8(c.oldValue.ToString()) : "-") + " > " +
                        (c.hasNew ? U8(c.newValue.ToString()) : "-"));
    }
    // S1 went 3, 5, 6 and is listed once with its first and last value. A dash marks a side with
    // no value, and the remark of S3 is absent because it ended as it began.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"S1 数量: 3 > 6", "S2 数量: 4 > -", "S3 数量: - > 1"}));
}

TEST_F(BatchModelTest, SubProjectIdsComeFromTheBatchTree) {
    CVxList<const wchar_t*> ids;
    CQuantityAmountToolkit::GetAllPcSubPrjIdList(ids, L"P1");
    EXPECT_EQ(ids.GetCount(), 0);  // no batch model
    Batch();
    CQuantityAmountToolkit::GetAllPcSubPrjIdList(ids, L"P1");
    EXPECT_EQ(Ids(ids), (std::vector<std::wstring>{L"S1", L"S2"}));
    // Compares pointers, not texts: the list holds the very text owned by the sub-project node, so
    // an entry must not be used after its node is gone.
    EXPECT_EQ(ids[0], dynamic_cast<model::pc::ISubProject*>(s1)->GetSubProjectId());

    // A sub-project gives its own id, an inner node of the batch tree gives those below it, and a
    // bill or null gives an empty list.
    const struct {
        IParallelNode* node;
        std::vector<std::wstring> ids;
    } cases[] = {{s2, {L"S2"}}, {Project().batchRoot, {L"S1", L"S2"}}, {b1, {}}, {nullptr, {}}};
    for (const auto& c : cases) {
        CVxList<const wchar_t*> out;
        CQuantityAmountToolkit::GetSubPrjIdList(out, c.node);
        EXPECT_EQ(Ids(out), c.ids) << U8(host::NodeName(c.node));
    }
}

TEST_F(BatchModelTest, SubProjectIdOfANodeIsTheOnlyHolderOfItsBillsAmount) {
    EXPECT_EQ(U8(CQuantityAmountToolkit::GetSubProjectId(w1)), "");  // no batch model
    Batch();
    Table(b1)->SetValue(L"S2", L"数量", CObject(1.0));
    // S1 gets a remark but no amount, so it does not count as a holder and S2 is still the only
    // one.
    Table(b1)->SetValue(L"S1", L"备注", CObject(L"x"));
    EXPECT_EQ(U8(CQuantityAmountToolkit::GetSubProjectId(w1)), "S2");
    EXPECT_EQ(U8(CQuantityAmountToolkit::GetSubProjectId(b1)), "S2");
    // From here both sub-projects hold an amount, so the bill no longer points to a single one and
    // the answer turns empty.
    Table(b1)->SetValue(L"S1", L"数量", CObject(1.0));
    EXPECT_EQ(U8(CQuantityAmountToolkit::GetSubProjectId(w1)), "");  // two holders
    EXPECT_EQ(U8(CQuantityAmountToolkit::GetSubProjectId(b2)), "");  // none
    EXPECT_EQ(U8(CQuantityAmountToolkit::GetSubProjectId(Project().itemRoot)), "");
}

TEST_F(BatchModelTest, UpdateFormulaRebuildsTheBillFromATotal) {
    // A unit of 100m makes the content 2.5 * 100 = 250 and the formula divides it again: 250 / 100
    // = 2.5. Units without a leading number, the empty one included, use a factor of 1.
    const struct {
        const wchar_t* unit;
        const char* content;
        const char* formula;
    } cases[] = {{L"100m", "250", "含量/100"}, {L"m", "2.5", "含量"}, {L"", "2.5", "含量"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(std::wstring(c.unit)));
        b1->SetFieldValue(L"单位", CObject(c.unit));
        double total = 2.5;
        CQuantityAmountToolkit::UpdateFormula(b1, total);
        EXPECT_EQ(b1->GetFieldValue(L"数量")->GetKind(), CObject::Kind::Double);
        EXPECT_EQ(Text(b1, 6), "2.5");
        EXPECT_EQ(Text(b1, 8), c.content);
        EXPECT_EQ(Text(b1, 7), c.formula);
    }
    EXPECT_EQ(Model().LastCall(L"UpdateFormula")->args, std::vector<std::wstring>{L"2.5"});
}

TEST_F(BatchModelTest, UpdateFormulaOnAManagerIsUndoneExactly) {
    b2->SetFieldValue(L"数量", CObject(4));
    const std::string before = vxtest::SnapshotAll();
    frond::commkit::CommandManager mgr;
    double total = 7.25;
    // Both calls use the same total, but just the one given the manager is kept there. That is why
    // the count is 1 and undoing it alone leads back to the start.
    CQuantityAmountToolkit::UpdateFormula(b2, total, &mgr);
    CQuantityAmountToolkit::UpdateFormula(b2, total, nullptr);
    ASSERT_EQ(mgr.GetCount(), 1);
    EXPECT_EQ(Text(b2, 6), "7.25");
    EXPECT_EQ(Text(b2, 8), "7.25");
    EXPECT_EQ(Text(b2, 7), "含量");
    mgr.UndoLast(false);
    EXPECT_EQ(vxtest::SnapshotAll(), before);
}

TEST_F(BatchModelTest, SetBillAmountZeroWritesAmountAndFormula) {
    CQuantityAmountToolkit::SetBillAmountZero(b2, 0);
    EXPECT_EQ(b2->GetFieldValue(L"数量")->GetKind(), CObject::Kind::Double);
    EXPECT_EQ(Text(b2, 6), "0");
    // The formula becomes the text 0 as well, unlike after UpdateFormula, where it refers to the
    // content field.
    EXPECT_EQ(Text(b2, 7), "0");
    EXPECT_EQ(Model().CallCount(L"SetBillAmountZero"), 1);
}
