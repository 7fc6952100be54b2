#include "domain/modify_wst_cmd.h"

#include "frond/enums.h"
#include "standin/node_types.h"
#include "standin/model.h"
#include "standin/list_iteration.h"
#include "standin/host_command_manager.h"
#include "standin/wst_follow_up.h"

using frond::parallel::IParallelNode;
using ZjFrondEx::cmd::IShowDialogEvent;
using ZjFrondEx::cmd::ModifyDataValue;

namespace common::cmd {

namespace {

// Looked up by number 131, so records are matched against the same text that the enum table gives
// for that field.
CStringW RelationKey() {
    return ZjFrondEx::Enum::eQuantityFieldType2Text(131);
}

// "1": a content per unit of the parent's amount; any other code (none included): a total.
bool IsPerUnit(const CStringW& code) {
    return code == L"1";
}

std::vector<std::wstring> KeysOf(const CSimpleArray<ModifyDataValue>& records) {
    std::vector<std::wstring> keys;
    for (const ModifyDataValue& r : records) keys.push_back(r.key.str());
    return keys;
}

}  // namespace

CModifyWstCmd::CModifyWstCmd(IParallelNode* node, const ModifyDataValue& record,
                             const wchar_t* speType, IShowDialogEvent* event, bool bFollow)
    : CModifyCmd(node, record),
      m_strSpeType(speType),
      m_pShowDialogEvent(event),
      m_bFollow(bFollow),
      m_subCmdMgr(nullptr, -1) {
    RecordConstruction();
}

CModifyWstCmd::CModifyWstCmd(IParallelNode* node, const CSimpleArray<ModifyDataValue>& records,
                             const wchar_t* speType, IShowDialogEvent* event, bool bFollow)
    : CModifyCmd(node, records),
      m_strSpeType(speType),
      m_pShowDialogEvent(event),
      m_bFollow(bFollow),
      m_subCmdMgr(nullptr, -1) {
    RecordConstruction();
}

CModifyWstCmd::~CModifyWstCmd() = default;

// Both constructors call this after the base has been built, because the keys are read from
// m_arrModify.
void CModifyWstCmd::RecordConstruction() {
    m_strCommandId = L"common.cmd.ModifyWstCmd";
    std::vector<std::wstring> args{m_strSpeType.str(), m_bFollow ? L"true" : L"false"};
    for (std::wstring& key : KeysOf(m_arrModify)) args.push_back(std::move(key));
    host::HostModel::Get().Record(L"CModifyWstCmd", std::move(args), {m_pNode});
}

void CModifyWstCmd::ExecuteCommand() {
    CModifyCmd::ExecuteCommand();
    m_relationChanges.clear();
    if (m_pNodeEx) {
        const CStringW relationKey = RelationKey();
        for (const ModifyDataValue& r : m_arrModify)
            if (r.key == relationKey && IsPerUnit(r.newValue) != IsPerUnit(r.oldValue))
                m_relationChanges.push_back({r.newValue, r.oldValue});
    }
    // Walks a copy, so that nothing done while following can disturb the walk.
    const std::vector<RelationChange> changes = m_relationChanges;
    for (const RelationChange& change : changes) UpdateParentRelation(m_pNode, change.code);
    if (m_bFollow) ExecuteComplate();
}

// Takes back the newest nested command until none is left; the loop relies on UndoLast lowering
// the count.
void CModifyWstCmd::UndoNested() {
    while (m_subCmdMgr.GetCount() > 0) m_subCmdMgr.UndoLast(false);
}

void CModifyWstCmd::ExecuteUndo() {
    // The nested commands were built on the modified fields, so they go before those fields are
    // restored.
    UndoNested();
    CModifyCmd::ExecuteUndo();
    const std::vector<RelationChange> changes = m_relationChanges;
    // Newest first: after 1 to 2 and 2 to 3, the previous values are reported as 2, then 1.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        UnDoUpdateParentRelation(m_pNode, it->previous);
}

void CModifyWstCmd::ExecuteRedo() {
    // ExecuteCommand may fill the manager again, so it has to start empty or old and new
    // follow-ups would mix.
    UndoNested();
    ExecuteCommand();
}

void CModifyWstCmd::ExecuteComplate() {
    host::HostModel::Get().Record(L"CModifyWstCmd::ExecuteComplate", KeysOf(m_arrModify),
                                  {m_pNode});
    // A relation change has followed its own path already, and a modify run inside another
    // command leaves the repairs to that command: nothing is computed twice.
    if (m_relationChanges.empty() && host::HostCommandManager::RunningTopLevel() == this)
        host::FollowUpModifiedItem(m_pNode, m_arrModify, m_subCmdMgr);
}

void CModifyWstCmd::UpdateParentRelation(IParallelNode* node, CStringW code) {
    host::HostModel::Get().Record(L"CModifyWstCmd::UpdateParentRelation", {code.str()}, {node});
}

void CModifyWstCmd::UnDoUpdateParentRelation(IParallelNode* node, CStringW code) {
    host::HostModel::Get().Record(L"CModifyWstCmd::UnDoUpdateParentRelation", {code.str()}, {node});
}

}  // namespace common::cmd
