// Tree walks, filters, proxies and detached nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "frond/tree.h"
#include "domain/tree_tools.h"
#include "standin/node_types.h"
#include "standin/tree_walk.h"
#include "tests/fixture.h"
#include "standin/model.h"

namespace {

using common::filter::CFilterFun;
using common::filter::FilterFunc;
using frond::parallel::IParallelNode;
using host::HostNode;
using ZjFrondEx::commkit::CDataTree;
using ZjFrondEx::data::CObject;

// Joins the node names with commas in list order, so one string comparison checks content and
// order together; an empty list gives an empty string.
std::string Ids(const CVxList<IParallelNode*>& nodes) {
    std::string out;
    for (IParallelNode* n : nodes) out += (out.empty() ? "" : ",") + vxtest::U8(host::NodeName(n));
    return out;
}

IParallelNode* TopOf(IParallelNode* n) {
    while (n->GetParent()) n = n->GetParent();
    return n;
}

// The whole-tree pre-order from the top, the start's subtree skipped wherever it is listed:
// the first accepted entry after the start's first entry.
IParallelNode* NextByWholeWalk(IParallelNode* start, FilterFunc filter) {
    std::vector<IParallelNode*> entries;
    host::WalkPreOrder(TopOf(start), [&](IParallelNode* n) {
        entries.push_back(n);
        return n != start;
    });
    bool passed = false;
    for (IParallelNode* n : entries) {
        if (n == start) {
            passed = true;
        } else if (passed && filter(n, nullptr)) {
            return n;
        }
    }
    return nullptr;
}

// The last accepted entry before the start's first entry that is none of its ancestors.
IParallelNode* PrevByWholeWalk(IParallelNode* start, FilterFunc filter) {
    std::vector<IParallelNode*> entries;
    host::WalkPreOrder(TopOf(start), [&](IParallelNode* n) {
        entries.push_back(n);
        return true;
    });
    std::vector<IParallelNode*> ancestors;
    for (IParallelNode* a = start->GetParent(); a; a = a->GetParent()) ancestors.push_back(a);
    IParallelNode* last = nullptr;
    for (IParallelNode* n : entries) {
        if (n == start) break;
        if (std::find(ancestors.begin(), ancestors.end(), n) == ancestors.end() &&
            filter(n, nullptr))
            last = n;
    }
    return last;
}

// root ─ pi(2) ─ bill(3) ─ w1(5) ─ w11(5)
//                        ├ px(516 → w3)
//                        └ w2(10)
//        └ bill2(3) ─ w3(13) (─ w31(5), made by the tests that walk below w3)
class TreeTest : public vxtest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        auto& p = Project();
        pi = Add(p.itemRoot, 2, L"pi");
        bill = Add(pi, 3, L"bill");
        w1 = Add(bill, 5, L"w1");
        w11 = Add(w1, 5, L"w11");
        bill2 = Add(p.itemRoot, 3, L"bill2");
        w3 = Add(bill2, 13, L"w3");
        px = AddProxy(bill, 516, w3, L"px");
        w2 = Add(bill, 10, L"w2");
    }

    // For every node and a few filters, next and previous as the whole walk from the top has
    // them.
    void ExpectSearchesAsWholeWalk() {
        const FilterFunc filters[] = {&CFilterFun::WastageOrProxyFilter, &CFilterFun::AllFilter,
                                      &CFilterFun::BillNodeFilter, &CFilterFun::WastageFilter};
        for (HostNode* start : {Project().itemRoot, pi, bill, w1, w11, px, w2, bill2, w3, w31}) {
            for (FilterFunc filter : filters) {
                SCOPED_TRACE(vxtest::U8(start->Id()));
                EXPECT_EQ(CDataTree::GetNextNode(start, filter, nullptr),
                          NextByWholeWalk(start, filter));
                EXPECT_EQ(CDataTree::GetPrevNode(start, filter, nullptr),
                          PrevByWholeWalk(start, filter));
            }
        }
    }

    HostNode *pi, *bill, *w1, *w11, *px, *w2, *bill2, *w3, *w31 = nullptr;
};

}  // namespace

TEST_F(TreeTest, EnumeratorWalksInPreOrder) {
    CVxList<IParallelNode*> all;
    // The root, pi and the bills fail the filter but are still walked through: a rejected node
    // does not hide its subtree.
    CDataTree::GetEnumerator(all, Project().itemRoot, &CFilterFun::WastageOrProxyFilter, nullptr);
    EXPECT_EQ(Ids(all), "w1,w11,px,w2,w3");
    CVxList<IParallelNode*> shallow;
    // With false the walk does not go below an accepted node: w11 drops out because w1 was taken,
    // and px because this filter rejects proxies.
    CDataTree::GetEnumerator(shallow, Project().itemRoot, &CFilterFun::WastageFilter, nullptr,
                             false);
    EXPECT_EQ(Ids(shallow), "w1,w2,w3");
    // w1 is listed as a root and also lies inside bill; the result must hold it and w11 a single
    // time.
    CVxList<IParallelNode*> roots{bill, w1, bill2};
    CVxList<IParallelNode*> once;
    CDataTree::GetEnumerator(once, roots, &CFilterFun::WastageFilter, nullptr);
    EXPECT_EQ(Ids(once), "w1,w11,w2,w3");
    CVxList<IParallelNode*> none;
    CDataTree::GetEnumerator(none, nullptr, &CFilterFun::WastageFilter, nullptr);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(TreeTest, NextAndPreviousNodes) {
    auto* f = &CFilterFun::WastageOrProxyFilter;
    EXPECT_EQ(CDataTree::GetNextNode(w1, f, nullptr), px);  // w1's own subtree is skipped
    // w2 is the last child of bill, so the search climbs out and goes on in bill2.
    EXPECT_EQ(CDataTree::GetNextNode(w2, f, nullptr), w3);
    EXPECT_EQ(CDataTree::GetNextNode(w3, f, nullptr), nullptr);
    // Going back means the node just before in pre-order, which is the last one inside w1's
    // subtree and not the sibling w1 itself.
    EXPECT_EQ(CDataTree::GetPrevNode(px, f, nullptr), w11);
    EXPECT_EQ(CDataTree::GetPrevNode(w11, f, nullptr), nullptr);  // w1 is an ancestor
    // Siblings count from zero: w1 is 0, px 1, w2 2. The root has no position and gives -1.
    EXPECT_EQ(CDataTree::IndexOf(w2), 2);
    EXPECT_EQ(CDataTree::IndexOf(Project().itemRoot), -1);
}

TEST_F(TreeTest, NextAndPreviousFromEachPlaceAreThoseOfTheWholeWalk) {
    w31 = Add(w3, 5, L"w31");
    ExpectSearchesAsWholeWalk();
    // The answers themselves, for the record of what the walk gives.
    EXPECT_EQ(CDataTree::GetNextNode(w11, &CFilterFun::WastageFilter, nullptr), w2);
    EXPECT_EQ(CDataTree::GetPrevNode(w3, &CFilterFun::WastageFilter, nullptr), w2);
}

TEST_F(TreeTest, ReferenceEntriesAndDetachedNodesAnswerAsTheWholeWalk) {
    // w3 listed once more before its own place, w1 twice more after it; w2 taken out.
    w31 = Add(w3, 5, L"w31");
    pi->InsertChild(0, w3);
    bill2->InsertChild(1, w1);
    bill2->InsertChild(2, w1);
    host::RemoveChildEntry(bill, w2);
    ExpectSearchesAsWholeWalk();
    // w3 is met first below pi: what follows it there comes next.
    EXPECT_EQ(CDataTree::GetNextNode(w3, &CFilterFun::WastageFilter, nullptr), w1);
    // A node that no walk meets has no next, and the whole tree before it.
    EXPECT_EQ(CDataTree::GetNextNode(w2, &CFilterFun::AllFilter, nullptr), nullptr);
    EXPECT_NE(CDataTree::GetPrevNode(w2, &CFilterFun::AllFilter, nullptr), nullptr);
}

TEST_F(TreeTest, FiltersTestTheNodeKind) {
    struct Case {
        common::filter::FilterFunc filter;
        IParallelNode* node;
        bool accepted;
    } cases[] = {{&CFilterFun::WastageFilter, w2, true},
                 {&CFilterFun::WastageFilter, px, false},
                 {&CFilterFun::WastageOrBillFilter, bill, true},
                 {&CFilterFun::WastageOrBillFilter, pi, false},
                 {&CFilterFun::WastageProxyFilter, px, true},
                 {&CFilterFun::BillNodeFilter, bill2, true},
                 {&CFilterFun::WastageFilter, nullptr, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.filter(c.node, nullptr), c.accepted) << vxtest::U8(host::NodeName(c.node));
}

TEST_F(TreeTest, ProxiesAndDetachedNodes) {
    EXPECT_EQ(common::tool::GetProxy(L"P1", w3), px);
    // An empty project id finds the proxy as well, while the id of another project finds nothing.
    EXPECT_EQ(common::tool::GetProxy(L"", w3), px);
    EXPECT_EQ(common::tool::GetProxy(L"P2", w3), nullptr);
    EXPECT_EQ(pw::quantity::GetRealNode(px), w3);
    EXPECT_EQ(pw::quantity::GetRealNode(w1), w1);
    EXPECT_EQ(pw::CDataTreeEx::GetParentWst(L"P1", w11), w1);
    EXPECT_EQ(pw::CDataTreeEx::GetParentWst(L"P1", w1), nullptr);  // stops at the bill
    CVxList<IParallelNode*> children;
    // Takes direct children: w11 sits one level deeper and is left out, while the proxy counts
    // like an item.
    pw::CDataTreeEx::GetChiWstLst(L"P1", bill, children);
    EXPECT_EQ(Ids(children), "w1,px,w2");

    bill->RemoveChild(1);  // the proxy leaves the tree
    EXPECT_TRUE(px->IsDetached());
    // Removal leaves the parent pointer in place, so IsDetached is what tells that the node has
    // left. The lookups in both directions, item to proxy and proxy to item, must then come back
    // null.
    EXPECT_EQ(px->GetParent(), bill);
    EXPECT_EQ(common::tool::GetProxy(L"P1", w3), nullptr);
    EXPECT_EQ(pw::quantity::GetRealNode(px), nullptr);
    bill->InsertChild(1, px);
    EXPECT_FALSE(px->IsDetached());
    EXPECT_STREQ(px->GetProjectId(), L"P1");
}

// An item with proxies of every kind answers its item-tree 516 first, then a scheme-side proxy,
// then a batch proxy, whatever order they were made in.
TEST_F(TreeTest, ProxyOfAnItemPrefersTheItemTreeThenTheSchemeSide) {
    auto& p = Project();
    // The batch tree is built by hand: a root tied to the project through the address of its id,
    // then a sub-project to hold the batch proxy.
    p.batchRoot = Model().NewNode(eQuantityType::BatchRoot, L"P1.batch");
    p.batchRoot->SetRoot(&p.id);
    HostNode* sub = Model().NewSubProject(L"S1", L"sub");
    p.batchRoot->InsertChild(0, sub);
    HostNode* scheme = Add(p.schemeRoot, 512, L"scheme");
    // The batch proxy is made first and the item-tree one last, so a lookup that took the first
    // one made would fail at the first step.
    HostNode* batch = Model().NewBatchProxy(w1, L"batchProxy");
    sub->InsertChild(0, batch);
    HostNode* schemeSide = AddProxy(scheme, 513, w1, L"schemeSide");
    HostNode* inSchemeTree = AddProxy(scheme, 516, w1, L"inSchemeTree");
    HostNode* inItemTree = AddProxy(bill2, 516, w1, L"inItemTree");
    const struct {
        HostNode* leaving;  // taken out before the question
        HostNode* answer;
    } steps[] = {{nullptr, inItemTree},
                 {inItemTree, schemeSide},
                 {schemeSide, inSchemeTree},
                 {inSchemeTree, batch},
                 {batch, nullptr}};
    // Removals add up: a step takes out the node that answered the step before, which uncovers the
    // next in rank. With the batch proxy gone no attached proxy is left and the answer is null.
    for (const auto& step : steps) {
        if (step.leaving) host::RemoveChildEntry(step.leaving->GetParent(), step.leaving);
        EXPECT_EQ(common::tool::GetProxy(L"P1", w1), step.answer)
            << vxtest::U8(host::NodeName(step.answer));
    }
}

TEST_F(TreeTest, FieldsAreStoredUnderTheirExactKey) {
    w1->SetFieldValue(L"含量", CObject(L"2"));
    EXPECT_EQ(Text(w1, 8), "2");  // "含量" is eQuantityFieldType 8
    EXPECT_EQ(w1->GetFieldValue(L"含量 "), nullptr);
    EXPECT_EQ(w1->GetFieldValue(L"never.used.key"), nullptr);
    // The order of these calls matters. Asking with false creates nothing, so a leaf gives null;
    // asking with true creates an empty list, which the last call then finds.
    EXPECT_EQ(w1->GetChildList(false), nullptr);
    ASSERT_NE(w1->GetChildList(true), nullptr);
    EXPECT_EQ(w1->GetChildList(false)->GetCount(), 0);
}

namespace {

// A load that gives up takes back the nodes it made: ids, proxies and serials as before.
TEST(HostModelDiscard, TakesBackTheNewestNodes) {
    host::HostModel::Reset();
    host::HostModel& m = host::HostModel::Get();
    host::HostNode* w = m.NewNode(5, L"W");
    host::HostNode* x = m.NewProxy(516, w, L"X");
    const size_t keep = m.Nodes().size();
    host::HostNode* late = m.NewNode(5, L"late");
    // Y points at the kept w, so discarding it must also take it off w's list of proxies; Z points
    // at a node that is discarded along with it.
    m.NewProxy(516, w, L"Y");
    m.NewProxy(516, late, L"Z");
    m.NewNode(5);  // a generated id
    m.DiscardNodesAfter(keep);
    EXPECT_EQ(m.Nodes().size(), keep);
    EXPECT_EQ(m.FindNode(L"W"), w);
    EXPECT_EQ(m.FindNode(L"X"), x);
    for (const wchar_t* id : {L"late", L"Y", L"Z"}) EXPECT_EQ(m.FindNode(id), nullptr);
    ASSERT_EQ(m.ProxiesOf(w).size(), 1u);
    EXPECT_EQ(m.ProxiesOf(w)[0], x);
    // W and X count as serials 1 and 2 although their ids were given, and the four discarded nodes
    // gave theirs back, so the next generated id is n3 and not n7.
    EXPECT_EQ(host::NodeName(m.NewNode(5)), L"n3");  // the serial after W and X
    host::HostModel::Reset();
}

// The model's id index holds many ids through growth and removal.
TEST(HostModelDiscard, IndexKeepsEveryIdThroughGrowthAndRemoval) {
    host::HostModel::Reset();
    host::HostModel& m = host::HostModel::Get();
    for (int i = 0; i < 5000; ++i) m.NewNode(5, L"a" + std::to_wstring(i));
    // Keeps a0 to a2499 and drops a2500 to a4999, so half of the lookups below must hit and half
    // must miss.
    m.DiscardNodesAfter(2500);
    for (int i = 0; i < 5000; ++i) {
        host::HostNode* n = m.FindNode(L"a" + std::to_wstring(i));
        if (i < 2500) {
            ASSERT_NE(n, nullptr) << i;
            EXPECT_EQ(n->Id(), L"a" + std::to_wstring(i));
        } else {
            EXPECT_EQ(n, nullptr) << i;
        }
    }
    host::HostModel::Reset();
}

}  // namespace
