#include "frond/exception.h"
#include "standin/list_iteration.h"
#include "frond/command_base.h"
#include "frond/command_manager.h"
#include "frond/command_notify.h"
#include "frond/command_proxy.h"
#include "frond/modify_record.h"
#include "frond/revise_event.h"
#include "frond/modify_cmd.h"
#include "frond/delete_cmd.h"
#include "frond/union_cmd.h"
#include "standin/host_command_manager.h"
#include "standin/nested_command_seam.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include "standin/journal.h"
#include "standin/keys.h"
#include "standin/model.h"
#include "standin/utf8.h"
#include "standin/tree_walk.h"

using frond::commkit::CommandBase;
using frond::commkit::CommandCompleteNotify;
using frond::commkit::CommandManager;
using frond::parallel::IParallelNode;
using ZjFrondEx::cmd::CommandBaseEx;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::IParallelNodeEx;

namespace frond {

// The converted text is kept in the exception, so the returned pointer holds until the next call
// or the end of the exception.
const char* Exception::what() const noexcept {
    utf8_ = ToUtf8(message_);
    return utf8_.c_str();
}

}  // namespace frond

namespace frond::commkit {

CommandBase::CommandBase() = default;
CommandBase::~CommandBase() = default;

// Takes over the parameter and lets go of the previous one.
void CommandBase::SetParameter(CommandParameter* parameter) {
    m_pParameter.reset(parameter);
}

CommandManager::CommandManager(IStorageStream* stream, int depth)
    : stream_(stream), depth_(depth), alive_(std::make_shared<int>(0)) {}

namespace {

using Owned = std::unique_ptr<CommandBase>;

// Commands a list gave up while a journal was open, kept for its rollback; like a list, they go
// newest first.
struct Released {
    std::vector<Owned> commands;
    Released() = default;
    explicit Released(std::vector<Owned>&& list) : commands(std::move(list)) {}
    ~Released() {
        while (!commands.empty()) commands.pop_back();
    }
    Released(const Released&) = delete;
    Released& operator=(const Released&) = delete;
};

// Takes the command out of the list, searching from the newest; empty when it is not there.
Owned TakeOut(std::vector<Owned>& list, CommandBase* command) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->get() != command) continue;
        Owned taken = std::move(*it);
        list.erase(std::next(it).base());
        return taken;
    }
    return nullptr;
}

// Runs the undo or redo of a command taken from the list; should it throw, the command goes
// back to the list, to be undone or redone again.
template <typename F>
void RunTaken(std::vector<Owned>& list, Owned& owned, F&& run) {
    try {
        run();
        host::NestedCommandSeam::AfterStep();
    } catch (...) {
        list.push_back(std::move(owned));
        throw;
    }
}

}  // namespace

template <typename F>
void CommandManager::OnRollback(F&& restore) {
    host::Journal* journal = host::HostModel::Get().ActiveJournal();
    if (!journal) return;
    std::weak_ptr<int> alive = alive_;
    journal->OnUnlisted([alive, this, restore = std::forward<F>(restore)]() mutable {
        if (alive.lock()) restore(*this);
    });
}

std::shared_ptr<Owned> CommandManager::KeepForUndo(Owned command) {
    undo_.push_back(std::move(command));
    auto dropped = std::make_shared<Owned>();
    if (depth_ >= 0 && undo_.size() > static_cast<size_t>(depth_)) {
        *dropped = std::move(undo_.front());
        undo_.erase(undo_.begin());
    }
    return dropped;
}

CommandManager::~CommandManager() {
    Clear();
}

// While a top-level command runs, every change of the lists is journaled with what it took out
// of them, so that a rolled-back run leaves each nested manager holding the commands it held:
// a command whose undo failed part way can still be undone as a whole.
bool CommandManager::Execute(CommandBase* command, bool keep, bool notify) {
    if (!command) return false;
    Owned owned(command);
    if (notify) Notify(Event::Pre, command);
    SetUndone(command, false);
    command->ExecuteCommand();
    host::NestedCommandSeam::AfterStep();
    if (notify) Notify(Event::Execute, command);
    if (keep) {
        auto undone = std::make_shared<Released>(std::move(redo_));
        redo_.clear();
        std::shared_ptr<Owned> dropped = KeepForUndo(std::move(owned));
        OnRollback([command, undone, dropped](CommandManager& m) {
            TakeOut(m.undo_, command);
            if (*dropped) m.undo_.insert(m.undo_.begin(), std::move(*dropped));
            for (Owned& c : undone->commands) m.redo_.push_back(std::move(c));
            undone->commands.clear();
        });
    }
    return true;
}

bool CommandManager::UndoLast(bool keepForRedo) {
    if (undo_.empty()) return false;
    Owned owned = std::move(undo_.back());
    undo_.pop_back();
    CommandBase* command = owned.get();
    RunTaken(undo_, owned, [command] { command->ExecuteUndo(); });
    SetUndone(command, true);
    auto held = std::make_shared<Owned>();
    if (keepForRedo)
        redo_.push_back(std::move(owned));
    else
        *held = std::move(owned);
    OnRollback([command, held](CommandManager& m) {
        Owned back = *held ? std::move(*held) : TakeOut(m.redo_, command);
        if (!back) return;
        SetUndone(command, false);
        m.undo_.push_back(std::move(back));
    });
    return true;
}

bool CommandManager::RedoLast(bool keep) {
    if (redo_.empty()) return false;
    Owned owned = std::move(redo_.back());
    redo_.pop_back();
    CommandBase* command = owned.get();
    RunTaken(redo_, owned, [command] { command->ExecuteRedo(); });
    SetUndone(command, false);
    auto held = std::make_shared<Owned>();
    std::shared_ptr<Owned> dropped = std::make_shared<Owned>();
    if (keep)
        dropped = KeepForUndo(std::move(owned));
    else
        *held = std::move(owned);
    OnRollback([command, held, dropped](CommandManager& m) {
        Owned back = *held ? std::move(*held) : TakeOut(m.undo_, command);
        if (*dropped) m.undo_.insert(m.undo_.begin(), std::move(*dropped));
        if (!back) return;
        SetUndone(command, true);
        m.redo_.push_back(std::move(back));
    });
    return true;
}

// Index 0 is the oldest command on the undo stack. The manager keeps ownership of what it returns.
CommandBase* CommandManager::GetAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= undo_.size()) return nullptr;
    return undo_[static_cast<size_t>(index)].get();
}

void CommandManager::Clear() {
    if (host::HostModel::Get().ActiveJournal() && (!undo_.empty() || !redo_.empty())) {
        auto undone = std::make_shared<Released>(std::move(redo_));
        auto kept = std::make_shared<Released>(std::move(undo_));
        redo_.clear();
        undo_.clear();
        OnRollback([undone, kept](CommandManager& m) {
            m.undo_ = std::move(kept->commands);
            m.redo_ = std::move(undone->commands);
            kept->commands.clear();
            undone->commands.clear();
        });
        return;
    }
    // Newest first, so that a command never outlives what it built on.
    while (!redo_.empty()) redo_.pop_back();
    while (!undo_.empty()) undo_.pop_back();
}

// A null or empty filter lets every command id through. Attaching an observer twice makes two
// entries, so it is told twice; DetachNotify removes both.
void CommandManager::AttachNotify(CommandCompleteNotify* observer, const wchar_t* idFilter) {
    if (!observer) return;
    observers_.push_back({observer, idFilter ? idFilter : L""});
}

void CommandManager::DetachNotify(CommandCompleteNotify* observer) {
    std::erase_if(observers_, [&](const Observer& o) { return o.notify == observer; });
}

void CommandManager::Notify(Event event, CommandBase* command) {
    // A copy: an observer may detach itself while being told.
    std::vector<Observer> observers = observers_;
    CStringW id = command->GetCommandId();
    for (const Observer& o : observers) {
        if (!o.filter.empty() && o.filter != id.str()) continue;
        switch (event) {
            case Event::Pre:
                o.notify->CommandPreComplate(command);
                break;
            case Event::Execute:
                o.notify->CommandExecuteComplate(command);
                break;
            case Event::Undo:
                o.notify->CommandUndoComplate(command);
                break;
            case Event::Redo:
                o.notify->CommandRedoComplate(command);
                break;
        }
    }
}

}  // namespace frond::commkit

namespace ZjFrondEx::cmd {

using ZjFrondEx::data::CObject;

// The two states cancel out: an event built as an undo whose command was then itself undone is no
// undo any more (true != true gives false).
bool ReviseEventBase::isUndo() {
    return m_bBuiltAsUndo != (m_pSelf && m_pSelf->WasUndone());
}

const wchar_t* ReviseEventBase::GetProjectID() {
    return m_pEventNode ? m_pEventNode->GetProjectId() : L"";
}

void ReviseEventBase::SetDealNodes(std::initializer_list<IParallelNode*> nodes) {
    m_pDealList = std::make_unique<CVxList<IParallelNode*>>();
    for (IParallelNode* n : nodes) m_pDealList->Add(n);
}

namespace {

bool WholeInteger(const std::wstring& s, int& out) {
    if (s.empty()) return false;
    wchar_t* end = nullptr;
    long v = std::wcstol(s.c_str(), &end, 10);
    // The whole text must be the number, and it must fit an int: 12 passes, 12a does not and stays
    // text. The range test matters where long is wider than int.
    if (*end != 0 || v > 2147483647L || v < -2147483647L - 1) return false;
    out = static_cast<int>(v);
    return true;
}

bool WholeNumber(const std::wstring& s, double& out) {
    // wcstod would skip leading blanks, so a text starting with one is refused here and keeps its
    // blanks as text.
    if (s.empty() || std::iswspace(static_cast<wint_t>(s[0]))) return false;
    wchar_t* end = nullptr;
    double v = std::wcstod(s.c_str(), &end);
    if (*end != 0) return false;
    out = v;
    return true;
}

// Decision of the stored kind: flags as integers and numbers as doubles when the whole text
// is one, anything else as text ("100m" survives).
CObject StoredValue(const ModifyDataValue& record) {
    const std::wstring& s = record.newValue.str();
    if (record.kind == 1) {
        int i = 0;
        if (WholeInteger(s, i)) return CObject(i);
    } else if (record.kind == 2) {
        double d = 0;
        if (WholeNumber(s, d)) return CObject(d);
    }
    return CObject(record.newValue);
}

}  // namespace

CModifyCmd::CModifyCmd(IParallelNode* node, const ModifyDataValue& record)
    : ReviseEventBase(2, this), m_pNode(node), m_pNodeEx(dynamic_cast<IParallelNodeEx*>(node)) {
    m_arrModify.Add(record);
    m_strCommandId = L"ZjFrondEx.cmd.ModifyCmd";
    m_strTitle = L"修改";
    SetEventNode(node);
    m_keys.Add(record.key);
}

CModifyCmd::CModifyCmd(IParallelNode* node, const CSimpleArray<ModifyDataValue>& records)
    : ReviseEventBase(2, this),
      m_pNode(node),
      m_pNodeEx(dynamic_cast<IParallelNodeEx*>(node)),
      m_arrModify(records) {
    m_strCommandId = L"ZjFrondEx.cmd.ModifyCmd";
    m_strTitle = L"修改";
    SetEventNode(node);
    for (const auto& r : records) m_keys.Add(r.key);
}

void CModifyCmd::ExecuteCommand() {
    SetDealNodes({m_pNode});
    // A repeated run starts with empty records, so that undo goes back to the state before the
    // latest run.
    m_arrOldValue.RemoveAll();
    m_saved.clear();
    // A node without the extended interface is left as it is, and undo then finds nothing saved.
    if (!m_pNodeEx) return;
    for (int i = 0; i < m_arrModify.GetSize(); ++i) SetFieldValue(m_pNodeEx, m_arrModify[i]);
}

void CModifyCmd::SetFieldValue(IParallelNodeEx* node, ModifyDataValue& record) {
    if (!node) return;
    CObject* current = node->GetFieldValue(record.key);
    record.oldValue = current ? current->ToString() : CStringW();
    // The old value is saved as an object and not just as text, so undo brings back its kind. The
    // flag tells a field that was absent from one that was empty. This must come before the write
    // below, which replaces the value.
    m_saved.push_back(
        {host::InternKey(record.key.str()), current != nullptr, current ? *current : CObject()});
    m_arrOldValue.Add(ModifyDataValue(record.kind, record.oldValue, record.key, record.oldValue));
    node->SetFieldValue(record.key, StoredValue(record));
}

void CModifyCmd::GetFieldValue(IParallelNodeEx* node, ModifyDataValue& record) {
    CObject* current = node ? node->GetFieldValue(record.key) : nullptr;
    record.oldValue = current ? current->ToString() : CStringW();
}

void CModifyCmd::ExecuteUndo() {
    auto* node = dynamic_cast<host::HostNode*>(m_pNode);
    // Backwards, so that two records for one key undo correctly: after 1 to 2 and 2 to 3, the
    // restores write 2 and then 1.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->had) {
            m_pNode->SetFieldValue(host::KeyText(it->keyId).c_str(), it->value);
        } else if (node) {
            // The field did not exist before the command, so it is erased rather than set to an
            // empty value.
            node->EraseFieldById(it->keyId);
        }
    }
}

CDeleteCmd::CDeleteCmd(IParallelNode* node) : ReviseEventBase(3, this), m_pNode(node) {
    m_strCommandId = L"ZjFrondEx.cmd.DeleteCmd";
    m_strTitle = L"删除";
    SetEventNode(node);
}

// Picks the next sibling, else the previous one, else the parent. Among children A, B, C, deleting
// B gives C and deleting C gives B; a sole child gives the parent.
IParallelNode* CDeleteCmd::ComputeFocus() const {
    IParallelNode* parent = m_pNode ? m_pNode->GetParent() : nullptr;
    if (!parent) return nullptr;
    int count = parent->GetChildCount();
    for (int i = 0; i < count; ++i) {
        if (parent->GetChild(i) != m_pNode) continue;
        if (i + 1 < count) return parent->GetChild(i + 1);
        if (i > 0) return parent->GetChild(i - 1);
        break;
    }
    return parent;
}

// Once the node is removed it can no longer be found among its siblings, so the focus worked out
// before the removal is returned.
IParallelNode* CDeleteCmd::GetFocusNode() {
    return m_bExecuted ? m_pFocus : ComputeFocus();
}

void CDeleteCmd::ExecuteCommand() {
    SetDealNodes({m_pNode});
    // Focus and parent must be read while the node is still in the tree; the removal then yields
    // the index that undo inserts at.
    m_pFocus = ComputeFocus();
    m_bExecuted = true;
    m_pParent = m_pNode ? m_pNode->GetParent() : nullptr;
    m_nIndex = host::RemoveChildEntry(m_pParent, m_pNode);
}

void CDeleteCmd::ExecuteUndo() {
    if (m_pParent && m_nIndex >= 0) m_pParent->InsertChild(m_nIndex, m_pNode);
}

// Unlike CDeleteCmd, the parent is handed in rather than read from the child, and no focus is
// worked out.
CRemoveChildCmd::CRemoveChildCmd(IParallelNode* child, IParallelNode* parent)
    : ReviseEventBase(3, this), m_pChild(child), m_pParent(parent) {
    m_strCommandId = L"ZjFrondEx.cmd.RemoveChildCmd";
    m_strTitle = L"移除";
    SetEventNode(child);
}

void CRemoveChildCmd::ExecuteCommand() {
    SetDealNodes({m_pChild});
    m_nIndex = host::RemoveChildEntry(m_pParent, m_pChild);
}

void CRemoveChildCmd::ExecuteUndo() {
    if (m_pParent && m_nIndex >= 0) m_pParent->InsertChild(m_nIndex, m_pChild);
}

// Takes over the commands, skipping nulls, and the destructor deletes them. A command must
// therefore not appear twice in the list or have another owner.
CUnionCmd::CUnionCmd(CVxList<CommandBaseEx*>& commands, CommandCompleteNotify* observer)
    : ReviseEventBase(0, this), m_pObserver(observer) {
    for (CommandBaseEx* c : commands)
        if (c) m_commands.push_back(c);
    m_strCommandId = L"ZjFrondEx.cmd.UnionCmd";
    m_strTitle = L"组合";
}

CUnionCmd::~CUnionCmd() {
    for (auto it = m_commands.rbegin(); it != m_commands.rend(); ++it) delete *it;
}

// The observer hears about the single commands only while child notification is on; the union as a
// whole is announced by the manager that runs it.
void CUnionCmd::ExecuteCommand() {
    for (CommandBaseEx* c : m_commands) {
        if (m_pObserver && m_bChildNotify) m_pObserver->CommandPreComplate(c);
        c->ExecuteCommand();
        if (m_pObserver && m_bChildNotify) m_pObserver->CommandExecuteComplate(c);
    }
}

void CUnionCmd::ExecuteUndo() {
    for (auto it = m_commands.rbegin(); it != m_commands.rend(); ++it) {
        (*it)->ExecuteUndo();
        if (m_pObserver && m_bChildNotify) m_pObserver->CommandUndoComplate(*it);
    }
}

void CUnionCmd::ExecuteRedo() {
    for (CommandBaseEx* c : m_commands) {
        c->ExecuteRedo();
        if (m_pObserver && m_bChildNotify) m_pObserver->CommandRedoComplate(c);
    }
}

IParallelNode* CUnionCmd::GetFocusNode() {
    return m_commands.empty() ? nullptr : m_commands.front()->GetFocusNode();
}

void CUnionCmd::SetChildCmdNotify(bool notify) {
    m_bChildNotify = notify;
    host::HostModel::Get().Record(L"SetChildCmdNotify", {notify ? L"true" : L"false"});
}

// The first command speaks for the whole union; 0 is the answer when there is none or it is no
// revise event.
int CUnionCmd::GetReviseType() {
    if (m_commands.empty()) return 0;
    auto* e = dynamic_cast<bll::reviseAnalyse::IReviseEvent*>(m_commands.front());
    return e ? e->GetReviseType() : 0;
}

void CUnionCmd::GetChildEvent(CVxList<bll::reviseAnalyse::IReviseEvent*>& out) {
    for (CommandBaseEx* c : m_commands)
        if (auto* e = dynamic_cast<bll::reviseAnalyse::IReviseEvent*>(c)) out.Add(e);
}

}  // namespace ZjFrondEx::cmd

CommandBaseProxyEx::CommandBaseProxyEx(int reviseType) : ReviseEventBase(reviseType, this) {}

// Each undone command moves to the sub-manager's redo stack, which is what ExecuteRedo later
// replays.
void CommandBaseProxyEx::ExecuteUndo() {
    while (m_subManager.GetCount() > 0) m_subManager.UndoLast(true);
}

void CommandBaseProxyEx::ExecuteRedo() {
    // RedoLast answers false once the redo stack is empty, which ends the loop; passing true puts
    // each command back for the next undo.
    while (m_subManager.RedoLast(true)) {
    }
}

// Lists the commands on the sub-manager's undo stack, so after a complete undo nothing is added
// until the redo.
void CommandBaseProxyEx::GetChildEvent(CVxList<bll::reviseAnalyse::IReviseEvent*>& out) {
    for (int i = 0; i < m_subManager.GetCount(); ++i)
        if (auto* e = dynamic_cast<bll::reviseAnalyse::IReviseEvent*>(m_subManager.GetAt(i)))
            out.Add(e);
}
