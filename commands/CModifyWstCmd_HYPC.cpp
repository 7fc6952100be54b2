/*
 * Chooses the content text an item keeps when the code of its relation to its parent changes, once
 * for execution and once for undo. Both overrides resolve the item and parent through OwnScope,
 * then leave deriving and writing the fields to the inherited WriteConvertedRelation and
 * WriteRestoredRelation.
 */
#include "CModifyWstCmd_HYPC.h"

#include "wst_relation.h"
#include "frond/command_base.h"
#include "frond/modify_record.h"

using frond::parallel::IParallelNode;
using ZjFrondEx::cmd::IShowDialogEvent;
using ZjFrondEx::cmd::ModifyDataValue;
using namespace vxpw::wst;

namespace {

// Execution, per-unit form wanted: only a trailing parent-amount factor is dropped.
CStringW PerUnitContent(const CStringW& content, double t) {
    if (content.IsEmpty()) return L"0";
    CStringW single;
    // With t = 4, "3*4" becomes "3", while "12" has no such factor and stays "12" rather than
    // becoming "12/4".
    if (StripParentFactor(content, t, single)) return single;
    return content;
}

// Undo to the per-unit form: the restored content already is per unit.
CStringW RestoredPerUnitContent(const CStringW& content) {
    return content.IsEmpty() ? CStringW(L"0") : content;
}

}  // namespace

CModifyWstCmd_HYPC::CModifyWstCmd_HYPC(IParallelNode* node,
                                       const CSimpleArray<ModifyDataValue>& records,
                                       const wchar_t* speType, IShowDialogEvent* event)
    : CModifyWstCmd_PW(node, records, speType, event) {}

CModifyWstCmd_HYPC::~CModifyWstCmd_HYPC() = default;

void CModifyWstCmd_HYPC::UpdateParentRelation(IParallelNode* node, CStringW code) {
    const CStringW projectId = m_pNode ? m_pNode->GetProjectId() : L"";
    const RelationScope scope = OwnScope(node);
    const CStringW content = ContentOf(scope.item);
    if (!scope.parent) return;
    const double t = ParentAmount(projectId, scope.parent, scope.item);

    // For a total code the content passes through unchanged, even when empty; the inherited call
    // then also updates the amounts below the item.
    WriteConvertedRelation(scope.item, code,
                           IsPerUnitCode(code) ? PerUnitContent(content, t) : content);
}

void CModifyWstCmd_HYPC::UnDoUpdateParentRelation(IParallelNode* node, CStringW code) {
    const CStringW projectId = m_pNode ? m_pNode->GetProjectId() : L"";
    const RelationScope scope = OwnScope(node);
    const CStringW content = ContentOf(scope.item);
    if (!scope.parent) return;
    ParentAmount(projectId, scope.parent, scope.item);

    const bool perUnit = IsPerUnitCode(code);
    const CStringW restored = perUnit ? RestoredPerUnitContent(content) : content;
    // Writes nothing when undoing the nested commands has already restored the item.
    WriteRestoredRelation(scope.item, code, restored, perUnit ? L"(含量)*父级量" : L"含量");
}
