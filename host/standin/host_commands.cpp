/*
 * Adds, deletes and clears tree nodes as undoable commands. The add commands create their nodes on
 * the first run and afterwards only attach them and take them out, so their members keep pointing
 * at the same nodes. The delete and clear commands hand the removal to other commands, run on a
 * command manager of their own. CDeleteWstCmdProxy also works out which nodes its run took out,
 * from the active journal or from a walk made beforehand.
 */
#include "domain/delete_detail_cmd.h"
#include "frond/delete_cmd.h"
#include "frond/exception.h"
#include "standin/host_commands.h"
#include "standin/node_cast.h"

#include <algorithm>

#include "standin/model.h"
#include "standin/list_iteration.h"
#include "standin/field_reads.h"
#include "standin/node_types.h"
#include "standin/taken_out.h"
#include "standin/tree_walk.h"

using frond::parallel::IParallelNode;

namespace host {

namespace {

// Appends the node under the parent, or puts a node that the parent held back in place.
void Append(IParallelNode* parent, IParallelNode* node) {
    if (parent && node) parent->InsertChild(parent->GetChildCount(), node);
}

// Takes the node out of its parent's list; answers the index it had, or -1.
int TakeOut(IParallelNode* node) {
    return node ? RemoveChildEntry(node->GetParent(), node) : -1;
}

HostNode* MakeNode(int type, const NewFields& fields, std::wstring id = L"") {
    HostNode* node = HostModel::Get().NewNode(type, std::move(id));
    for (const auto& [key, value] : fields) node->SetFieldValue(key, value);
    return node;
}

bool Attached(IParallelNode* node) {
    auto* h = NodeCast<HostNode>(node);
    return h && h->IsAttached();
}

// The roots of the items' projects, in the order the items name the projects: per project its
// item tree, scheme tree and batch tree.
std::vector<HostNode*> RootsOf(const std::vector<IParallelNode*>& items) {
    // Items without a known project add nothing, and a repeated project counts once: items from
    // projects A, B, A give the roots of A, then those of B.
    std::vector<HostNode*> roots;
    std::vector<HostProject*> projects;
    for (IParallelNode* item : items) {
        HostProject* project = item ? HostModel::Get().FindProject(item->GetProjectId()) : nullptr;
        if (!project || std::find(projects.begin(), projects.end(), project) != projects.end())
            continue;
        projects.push_back(project);
        for (HostNode* root : {project->itemRoot, project->schemeRoot, project->batchRoot})
            if (root) roots.push_back(root);
    }
    return roots;
}

// Every entry of the trees below the roots, in tree order.
std::vector<IParallelNode*> EntriesBelow(const std::vector<HostNode*>& roots) {
    std::vector<IParallelNode*> out;
    for (HostNode* root : roots)
        WalkPreOrder(root, [&out](IParallelNode* node) {
            out.push_back(node);
            return true;
        });
    return out;
}

// Not simply the negation of Attached: a node that is no HostNode answers false to both.
bool TakenOut(IParallelNode* node) {
    auto* h = NodeCast<HostNode>(node);
    return h && h->IsDetached();
}

}  // namespace

// ---- add commands ----

CAddSelfDefineWastageCmd::CAddSelfDefineWastageCmd(IParallelNode* parent, int type,
                                                   NewFields fields, std::wstring newId)
    : ReviseEventBase(1, this),
      m_pParent(parent),
      m_nType(type),
      m_fields(std::move(fields)),
      m_newId(std::move(newId)) {
    m_strCommandId = L"solvane.cmd.addselfdefinewastagecmd";
    m_strTitle = L"新增";
}

void CAddSelfDefineWastageCmd::ExecuteCommand() {
    // The checks come before a node is made or attached, so an abandoned run leaves m_pNode and
    // the parent's list as they were.
    if (!m_pParent) throw frond::Exception(L"没有选择新增位置");
    if (m_nType != eQuantityType::Bill && m_nType != eQuantityType::Ration &&
        m_nType != eQuantityType::Wastage)
        throw frond::Exception(L"自定义项只能是清单、定额或消耗量");
    // Made once only: a later run appends the same node again, so m_newId is used up by the first
    // run and pointers from NewNode stay meaningful across undo.
    if (!m_pNode) m_pNode = MakeNode(m_nType, m_fields, m_newId);
    Append(m_pParent, m_pNode);
    SetEventNode(m_pNode);
    SetDealNodes({m_pNode});
}

void CAddSelfDefineWastageCmd::ExecuteUndo() {
    TakeOut(m_pNode);
}

// Asking for a proxy without a realParent falls back to the direct form: the item goes under
// parent and no proxy is made.
CAddWastCmdProxy::CAddWastCmdProxy(IParallelNode* parent, int type, NewFields fields, bool viaProxy,
                                   IParallelNode* realParent, std::wstring itemId,
                                   std::wstring proxyId)
    : ReviseEventBase(1, this),
      m_pParent(parent),
      m_nType(type),
      m_fields(std::move(fields)),
      m_bViaProxy(viaProxy && realParent),
      m_pRealParent(realParent),
      m_itemId(std::move(itemId)),
      m_proxyId(std::move(proxyId)) {
    m_strCommandId = L"solvane.cmd.addwastcmdproxy";
    m_strTitle = L"新增";
}

void CAddWastCmdProxy::ExecuteCommand() {
    if (!m_pParent) throw frond::Exception(L"没有选择新增位置");
    if (m_nType != eQuantityType::Wastage && m_nType != eQuantityType::OtherCost)
        throw frond::Exception(L"新增的消耗量只能是消耗量或其他费用");
    if (!m_pItem) {
        m_pItem = MakeNode(m_nType, m_fields, m_itemId);
        if (m_bViaProxy)
            m_pProxy = HostModel::Get().NewProxy(eQuantityType::WastageProxy, m_pItem, m_proxyId);
    }
    // Each run replaces the list, so a pointer got from GetDealNodeList before this run must not
    // be used after it.
    m_pDealt = std::make_unique<CVxList<IParallelNode*>>();
    if (m_bViaProxy) {
        Append(m_pRealParent, m_pItem);
        Append(m_pParent, m_pProxy);
        m_pDealt->Add(m_pProxy);
    } else {
        Append(m_pParent, m_pItem);
    }
    m_pDealt->Add(m_pItem);
    // Must follow the creation above, since GetFocusNode reads m_pProxy and m_pItem, which are
    // null before the first run.
    SetEventNode(GetFocusNode());
}

void CAddWastCmdProxy::ExecuteUndo() {
    // Reverse order of ExecuteCommand: the proxy goes before the item it stands for. In the direct
    // form m_pProxy is null and TakeOut does nothing.
    TakeOut(m_pProxy);
    TakeOut(m_pItem);
}

// ---- delete and clear commands ----

CDeleteWstCmdProxy::CDeleteWstCmdProxy(IParallelNode* item, DeleteWstCmdMaker maker)
    : CDeleteWstCmdProxy(
          std::vector<IParallelNode*>{item},
          maker ? DeleteWstsCmdMaker([maker](const std::vector<IParallelNode*>& items) {
              // front() needs a non-empty list, which holds because this constructor passes
              // exactly one entry. A null maker is not wrapped, as the wrapper would count as a
              // usable maker in ExecuteCommand and throw when called.
              return maker(items.front());
          })
                : DeleteWstsCmdMaker()) {}

CDeleteWstCmdProxy::CDeleteWstCmdProxy(std::vector<IParallelNode*> items, DeleteWstsCmdMaker maker)
    : CommandBaseProxyEx(3), m_items(std::move(items)), m_maker(std::move(maker)) {
    m_strCommandId = L"qty.cmd.deletewstcmdproxy";
    m_strTitle = L"删除";
    SetEventNode(m_items.empty() ? nullptr : m_items.front());
}

void CDeleteWstCmdProxy::ExecuteCommand() {
    // What is in the tree now, so that afterwards the dealt list names every node whose entry
    // the run took out: the items and their proxies first, then the rest (the item a deleted
    // proxy stands for, the children of a composite, ...) in tree order.
    std::vector<IParallelNode*> watched;
    // Only nodes attached before the run are watched, each once, so a node that was already out is
    // not reported as deleted, and a proxy that is itself among the items is not listed twice.
    auto watch = [&watched](IParallelNode* node) {
        if (Attached(node) && std::find(watched.begin(), watched.end(), node) == watched.end())
            watched.push_back(node);
    };
    for (IParallelNode* item : m_items) {
        watch(item);
        for (HostNode* proxy : HostModel::Get().ProxiesOf(item)) watch(proxy);
    }
    const size_t named = watched.size();
    const std::vector<HostNode*> roots = RootsOf(m_items);
    // The rest is named from the journal of the run; without one, from the trees walked first.
    const Journal* journal = HostModel::Get().ActiveJournal();
    // Taken before the nested command runs, so that changes an enclosing command recorded earlier
    // in the same journal are not counted as this run's.
    const Journal::Mark mark = journal ? journal->Here() : Journal::Mark{};
    std::vector<IParallelNode*> inTree;
    // Without a journal the walk has to happen before the run, because afterwards the removed
    // nodes can no longer be reached from the roots.
    if (!journal) inTree = EntriesBelow(roots);
    if (m_maker && !m_items.empty())
        if (frond::commkit::CommandBase* command = m_maker(m_items)) RunNested(command);
    m_pDealt = std::make_unique<CVxList<IParallelNode*>>();
    // These were all attached before the run, so not being attached now means the run took them
    // out. If it removes item A, its proxy P and another node C, this loop adds A and P, and the
    // last loop adds C.
    for (size_t i = 0; i < named; ++i)
        if (!Attached(watched[i])) m_pDealt->Add(watched[i]);
    if (journal) {
        std::vector<HostNode*> takenOut;
        // On a false answer inTree stays empty, and the dealt list holds just the items and
        // proxies added above.
        if (TakenOutSince(*journal, mark, roots, takenOut))
            inTree.assign(takenOut.begin(), takenOut.end());
    }
    const auto namedEnd = watched.begin() + static_cast<long>(named);
    for (IParallelNode* node : inTree)
        if (TakenOut(node) && std::find(watched.begin(), namedEnd, node) == namedEnd)
            m_pDealt->Add(node);
}

// The made command is the first on the sub-command manager. When there is none, for instance
// because the maker returned null, no reload is asked for.
bool CDeleteWstCmdProxy::DataReLoad() {
    frond::commkit::CommandBase* command = m_subManager.GetAt(0);
    return command && command->DataReLoad();
}

IParallelNode* CDeleteWstCmdProxy::GetFocusNode() {
    frond::commkit::CommandBase* command = m_subManager.GetAt(0);
    return command ? command->GetFocusNode() : nullptr;
}

CCompositeDeleteCmd::CCompositeDeleteCmd(const CVxList<IParallelNode*>& nodes)
    : ReviseEventBase(3, this), m_nodes(nodes) {
    m_strCommandId = L"qty.cmd.compositedeletecmd";
    m_strTitle = L"删除";
    if (m_nodes.GetCount() > 0) SetEventNode(m_nodes[0]);
}

void CCompositeDeleteCmd::ExecuteCommand() {
    // Drops the deletes of an earlier run, so that ExecuteUndo takes back this run's deletes only.
    m_deletes.Clear();
    for (IParallelNode* node : m_nodes)
        if (node) m_deletes.Execute(new ZjFrondEx::cmd::CDeleteCmd(node), true, false);
    m_bRun = true;
}

// Takes the deletes back newest first, so each one is undone in the state it left behind. The loop
// relies on UndoLast lowering GetCount. m_bRun stays set, so the dealt list remains available
// after an undo.
void CCompositeDeleteCmd::ExecuteUndo() {
    while (m_deletes.GetCount() > 0) m_deletes.UndoLast(false);
}

// The parent is looked up on each call rather than stored. An empty list or a null first node
// gives null.
IParallelNode* CCompositeDeleteCmd::GetFocusNode() {
    IParallelNode* first = m_nodes.GetCount() > 0 ? m_nodes[0] : nullptr;
    return first ? first->GetParent() : nullptr;
}

CClearCmd::CClearCmd(IParallelNode* node, ClearKind kind)
    : CommandBaseProxyEx(3), m_pNode(node), m_kind(kind) {
    switch (kind) {
        case ClearKind::Quantity:
            m_strCommandId = L"qty.cmd.clearquantity";
            break;
        case ClearKind::Ration:
            m_strCommandId = L"qty.cmd.clearration";
            break;
        case ClearKind::Material:
            m_strCommandId = L"qty.cmd.clearmaterial";
            break;
        case ClearKind::Equipment:
            m_strCommandId = L"qty.cmd.clearequipment";
            break;
    }
    m_strTitle = L"删除";
    SetEventNode(node);
}

// The node must not be null. The Quantity case relies on the type numbers from Ration to OtherCost
// being contiguous. A Wastage node whose 类别 is 材料 matches Quantity and Material but not Equipment;
// with any other 类别 except 设备 it matches Quantity alone.
bool CClearCmd::Matches(IParallelNode* node) const {
    int t = node->GetType();
    CStringW kind = host::FieldText(node, L"类别");
    switch (m_kind) {
        case ClearKind::Quantity:
            return (t >= eQuantityType::Ration && t <= eQuantityType::OtherCost) ||
                   t == eQuantityType::Equipment;
        case ClearKind::Ration:
            return t == eQuantityType::Ration;
        case ClearKind::Material:
            return t == eQuantityType::Material || t == eQuantityType::MainMaterial ||
                   (t == eQuantityType::Wastage && kind == L"材料");
        case ClearKind::Equipment:
            return t == eQuantityType::Equipment ||
                   (t == eQuantityType::Wastage && kind == L"设备");
    }
    return false;
}

void CClearCmd::ExecuteCommand() {
    if (!m_pNode) return;
    // Matches are collected first and deleted afterwards, since deleting during the walk would
    // change the child lists being walked.
    std::vector<IParallelNode*> matches;
    WalkBelow(m_pNode, [&](IParallelNode* n) {
        // True lets the walk go on into the children; false, after a match, keeps it out of them,
        // as they leave the tree with their parent. For Quantity, a Ration holding two Wastage
        // children therefore gives one nested delete, not three.
        if (!Matches(n)) return true;
        matches.push_back(n);
        return false;
    });
    for (IParallelNode* n : matches) RunNested(new ZjFrondEx::cmd::CDeleteCmd(n));
}

}  // namespace host
