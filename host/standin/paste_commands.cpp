#include "standin/paste_commands.h"

#include <algorithm>

#include "standin/batch_enrolment.h"
#include "frond/exception.h"
#include "standin/clipboard.h"
#include "standin/listing_cycles.h"
#include "standin/model.h"

using frond::parallel::IParallelNode;

namespace host {

CCopyCmd::CCopyCmd(std::vector<IParallelNode*> nodes)
    : m_nodes(std::move(nodes)), m_item(std::make_unique<ClipboardItem>(m_nodes)) {
    m_strCommandId = L"qty.cmd.copy";
    m_strTitle = L"复制";
    SetAllowUndo(false);
}

CCopyCmd::~CCopyCmd() = default;

void CCopyCmd::ExecuteCommand() {
    // The item moves to the clipboard, so running the command again pushes nothing.
    if (m_item) Clipboard::Get().Push(std::move(m_item));
}

IParallelNode* CCopyCmd::GetFocusNode() {
    return m_nodes.empty() ? nullptr : m_nodes.front();
}

namespace {

using State = CCoverPasteCmd::State;

State Capture(IParallelNode* node) {
    State state;
    if (auto* h = dynamic_cast<HostNode*>(node)) state.fields = h->Fields().ToVector();
    for (int i = 0; i < node->GetChildCount(); ++i) state.children.push_back(node->GetChild(i));
    return state;
}

void SetChildren(IParallelNode* node, const std::vector<IParallelNode*>& children) {
    while (node->GetChildCount() > 0) node->RemoveChild(node->GetChildCount() - 1);
    for (IParallelNode* child : children) node->InsertChild(node->GetChildCount(), child);
}

// Gives the node exactly these fields and children.
void Restore(IParallelNode* node, const State& state) {
    if (auto* h = dynamic_cast<HostNode*>(node)) {
        // Keys are gathered first so that the fields aren't erased while they are being walked.
        std::vector<int> stale;
        for (const auto& field : h->Fields()) {
            const int keyId = field.first;
            bool kept = std::any_of(state.fields.begin(), state.fields.end(),
                                    [&](const auto& f) { return f.first == keyId; });
            if (!kept) stale.push_back(keyId);
        }
        for (int keyId : stale) h->EraseFieldById(keyId);
        for (const auto& [keyId, value] : state.fields) h->SetFieldById(keyId, value);
    }
    SetChildren(node, state.children);
}

}  // namespace

CCoverPasteCmd::CCoverPasteCmd(const CVxList<IParallelNode*>& targets) : ReviseEventBase(2, this) {
    m_strCommandId = L"solvane.pw.itemLayercmd.coverpaste";
    m_strTitle = L"覆盖粘贴";
    ClipboardItem* item = Clipboard::Get().LastItem();
    if (!item) return;
    const std::vector<HostNode*>& sources = item->Nodes();
    for (int i = 0; i < targets.GetCount() && static_cast<size_t>(i) < sources.size(); ++i) {
        IParallelNode* target = targets[i];
        if (!target) continue;
        HostNode* source = sources[static_cast<size_t>(i)];
        Cover cover{target, source->Fields().ToVector(), {}, {}, {}};
        m_dealt.Add(target);
        for (int c = 0; c < source->GetChildCount(); ++c) {
            auto* child = dynamic_cast<HostNode*>(source->GetChild(c));
            if (!child) continue;
            if (child->GetParent() != source) {
                cover.children.push_back(child);
                continue;
            }
            SubtreeCopy copy = item->CopyForPaste(child);
            cover.children.push_back(copy.root);
            for (HostNode* made : copy.made) {
                m_dealt.Add(made);
                m_made.push_back(made);
            }
        }
        m_covers.push_back(std::move(cover));
    }
    if (!m_covers.empty()) SetEventNode(m_covers.front().target);
}

void CCoverPasteCmd::ExecuteCommand() {
    m_bRun = true;
    // The cycle check is made just before each cover, against the tree as the earlier covers left
    // it.
    for (Cover& cover : m_covers) {
        // A reference entry among the new children may stand for the target or a node above it.
        for (IParallelNode* child : cover.children)
            if (ListedBelow(child, cover.target)) throw frond::Exception(kListingCycleMessage);
        cover.before = Capture(cover.target);
        State covered;
        covered.fields = cover.before.fields;
        // Fields merge by key: a target with 1=a, 2=b covered with 2=c, 3=d ends with 1=a, 2=c,
        // 3=d.
        for (const auto& field : cover.fields) {
            const int keyId = field.first;
            auto it = std::find_if(covered.fields.begin(), covered.fields.end(),
                                   [&](const auto& f) { return f.first == keyId; });
            if (it == covered.fields.end())
                covered.fields.push_back(field);
            else
                it->second = field.second;
        }
        covered.children = cover.children;
        Restore(cover.target, covered);
    }
    for (IParallelNode* bill : EnrolNewBills(m_made)) m_enrolled.push_back(bill);
}

void CCoverPasteCmd::ExecuteUndo() {
    // Last cover first: if a target occurs twice, its second cover's before state holds the first
    // cover's result, so only this order ends at the original. The after state is captured here
    // rather than in ExecuteCommand, so redo brings back the target as undo found it.
    for (auto it = m_covers.rbegin(); it != m_covers.rend(); ++it) {
        it->after = Capture(it->target);
        Restore(it->target, it->before);
    }
    WithdrawBills(m_enrolled);
}

void CCoverPasteCmd::ExecuteRedo() {
    for (Cover& cover : m_covers) Restore(cover.target, cover.after);
    EnrolBillsAgain(m_enrolled);
}

IParallelNode* CCoverPasteCmd::GetFocusNode() {
    return m_covers.empty() ? nullptr : m_covers.front().target;
}

CVxList<IParallelNode*>* CCoverPasteCmd::GetDealNodeList() {
    // Null until the command has run, although the constructor has already filled the list.
    return m_bRun ? &m_dealt : nullptr;
}

}  // namespace host
