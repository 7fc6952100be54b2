/*
 * Runs a given routine on one node as a host command, setting the event and dealt nodes before the
 * routine starts.
 */
#include "standin/routine_cmd.h"

#include <utility>

namespace host {

CRoutineCmdProxy::CRoutineCmdProxy(std::wstring commandId, frond::parallel::IParallelNode* node,
                                   Routine routine, bool direct)
    : CommandBaseProxyEx(2), m_pNode(node), m_routine(std::move(routine)), m_bDirect(direct) {
    m_strCommandId = commandId;
    m_strTitle = L"修改";
    SetAllowUndo(!direct);
}

void CRoutineCmdProxy::ExecuteCommand() {
    SetEventNode(m_pNode);
    SetDealNodes({m_pNode});
    // An empty routine is skipped, as calling an empty std::function would throw.
    if (m_routine) m_routine(m_pNode, m_bDirect ? nullptr : &m_subManager);
}

}  // namespace host
