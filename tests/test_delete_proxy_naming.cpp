// The nodes the host's delete proxy command names as taken out by its run: the item first, then
// the rest in the order of the trees as they stood before the run, as a walk of those trees
// gives them, with or without a journal of the run and where reference entries list a node in
// several places.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "frond/command_base.h"
#include "standin/host_command_manager.h"
#include "standin/host_commands.h"
#include "standin/list_iteration.h"
#include "standin/model.h"
#include "standin/tree_walk.h"
#include "tests/fixture.h"

namespace {

using frond::commkit::CommandBase;
using frond::parallel::IParallelNode;
using host::HostNode;

// A command that runs the steps given to it, for runs that change the tree in a chosen order.
class StepsCmd : public frond::commkit::CommandBase {
public:
    explicit StepsCmd(std::function<void()> steps) : steps_(std::move(steps)) {}
    void ExecuteCommand() override { steps_(); }

private:
    std::function<void()> steps_;
};

// The old naming of the delete proxy command: every entry of the project's trees as they stood
// before the run, in tree order, that the run left detached from its parent.
std::vector<IParallelNode*> EntriesBefore(host::HostProject& project) {
    std::vector<IParallelNode*> out;
    for (HostNode* root : {project.itemRoot, project.schemeRoot, project.batchRoot})
        host::WalkPreOrder(root, [&](IParallelNode* n) {
            out.push_back(n);
            return true;
        });
    return out;
}

std::vector<IParallelNode*> DetachedOf(const std::vector<IParallelNode*>& entries,
                                       IParallelNode* item) {
    std::vector<IParallelNode*> out{item};
    for (IParallelNode* n : entries)
        if (n != item && dynamic_cast<HostNode*>(n)->IsDetached()) out.push_back(n);
    return out;
}

// items ─ bill(3) ─ w1(5) ─ w11(5)
//                ├ w2(5)
//       └ bill2(3) ─ w3(5) ─ w31(5)
// schemes ─ scheme(512) ─ schemeItem(514)
//         └ other(515)
class DeleteProxyNamingTest : public vxtest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        bill = Add(Project().itemRoot, 3, L"bill");
        w1 = Add(bill, 5, L"w1");
        w11 = Add(w1, 5, L"w11");
        w2 = Add(bill, 5, L"w2");
        bill2 = Add(Project().itemRoot, 3, L"bill2");
        w3 = Add(bill2, 5, L"w3");
        w31 = Add(w3, 5, L"w31");
        scheme = Add(Project().schemeRoot, 512, L"scheme");
        schemeItem = Add(scheme, 514, L"schemeItem");
        other = Add(Project().schemeRoot, 515, L"other");
        manager = std::make_unique<host::HostCommandManager>();
    }

    // Deletes w2 with a run that also takes out the others, last in tree order first, and a
    // node made and taken out within the run; the dealt list against the old naming.
    void ExpectNamedInTreeOrder(bool journaled, std::vector<IParallelNode*>* dealt = nullptr) {
        const std::vector<IParallelNode*> before = EntriesBefore(Project());
        auto* command = new host::CDeleteWstCmdProxy(w2, [this](IParallelNode* item) {
            return new StepsCmd([this, item] {
                for (IParallelNode* n : std::vector<IParallelNode*>{item, schemeItem, w31, w11})
                    host::RemoveChildEntry(n->GetParent(), n);
                HostNode* made = Add(bill, 5, L"made");
                host::RemoveChildEntry(bill, made);
            });
        });
        std::unique_ptr<CommandBase> owned;
        if (journaled) {
            ASSERT_TRUE(manager->Execute(command));
        } else {
            owned.reset(command);
            command->ExecuteCommand();
        }
        const std::vector<IParallelNode*> expected = DetachedOf(before, w2);
        EXPECT_EQ(host::ToVector(*command->GetDealNodeList()), expected);
        EXPECT_GE(expected.size(), 4u);
        if (dealt) *dealt = host::ToVector(*command->GetDealNodeList());
    }

    std::unique_ptr<host::HostCommandManager> manager;
    HostNode *bill, *w1, *w11, *w2, *bill2, *w3, *w31, *scheme, *schemeItem, *other;
};

TEST_F(DeleteProxyNamingTest, TakenOutNodesComeInTreeOrderWithOrWithoutAJournal) {
    for (bool journaled : {true, false}) {
        SCOPED_TRACE(journaled ? "journaled" : "no journal");
        SetUp();
        ExpectNamedInTreeOrder(journaled);
        TearDown();
    }
}

TEST_F(DeleteProxyNamingTest, ANodeListedInSeveralPlacesIsNamedForEachEntry) {
    // The other-schemes node lists w31 and w11 as references: each taken out of its own
    // parent stands twice in the trees as they were.
    other->InsertChild(0, w31);
    other->InsertChild(1, w11);
    std::vector<IParallelNode*> dealt;
    ExpectNamedInTreeOrder(true, &dealt);
    EXPECT_EQ(std::count(dealt.begin(), dealt.end(), w31), 2);
}

TEST_F(DeleteProxyNamingTest, ANodeTakenOutBeforeTheRunIsNotNamed) {
    // w11 left its parent in an earlier command; a reference entry still lists it.
    other->InsertChild(0, w11);
    ASSERT_TRUE(manager->Execute(new StepsCmd([this] { host::RemoveChildEntry(w1, w11); })));
    auto* command = new host::CDeleteWstCmdProxy(w2, [](IParallelNode* item) {
        return new StepsCmd([item] { host::RemoveChildEntry(item->GetParent(), item); });
    });
    ASSERT_TRUE(manager->Execute(command));
    EXPECT_EQ(host::ToVector(*command->GetDealNodeList()), std::vector<IParallelNode*>{w2});
}

}  // namespace
