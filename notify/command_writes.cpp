/*
 * Works out which nodes a modify command wrote, or could write before it runs. The first answer
 * follows the command's nested commands and the nodes they dealt with; the second walks the tree
 * from the focus node. Both clear the result list first and accept only two exact command classes.
 * A false return means that the answer is unknown, not that nothing was written.
 */
#include "command_writes.h"

#include <typeinfo>
#include <unordered_set>

#include "../commands/CModifyWstCmd_HYPC.h"
#include "../commands/CModifyWstCmd_PW.h"
#include "domain/modify_wst_cmd.h"
#include "frond/command_manager.h"
#include "frond/modify_cmd.h"
#include "frond/node_views.h"
#include "../frame/node_cast.h"
#include "../frame/node_types.h"

namespace vxpw {

namespace {

using frond::commkit::CommandBase;
using frond::parallel::IParallelNode;

// Compares the dynamic type, so a derived class, which might write more, does not match. The
// command must not be null, as typeid would then throw.
template <typename T>
bool IsExactly(CommandBase* cmd) {
    return typeid(*cmd) == typeid(T);
}

// A modify command writes the fields of the node it deals with.
void AppendDealt(ZjFrondEx::cmd::CModifyCmd* cmd, std::vector<IParallelNode*>& out) {
    if (CVxList<IParallelNode*>* dealt = cmd->GetDealNodeList())
        for (int i = 0; i < dealt->GetCount(); ++i)
            if (dealt->GetAt(i)) out.push_back(dealt->GetAt(i));
}

// Declared ahead because the two functions call each other, once per nesting level.
bool AppendNested(common::cmd::CModifyWstCmd* cmd, std::vector<IParallelNode*>& out);

// The host's plain modify command, or its consumption-item modify command with what its own
// nested commands wrote.
bool AppendKnown(CommandBase* cmd, std::vector<IParallelNode*>& out) {
    // An empty entry wrote nothing, so it does not make the answer unknown.
    if (!cmd) return true;
    if (IsExactly<ZjFrondEx::cmd::CModifyCmd>(cmd)) {
        AppendDealt(dynamic_cast<ZjFrondEx::cmd::CModifyCmd*>(cmd), out);
        return true;
    }
    if (IsExactly<common::cmd::CModifyWstCmd>(cmd))
        return AppendNested(dynamic_cast<common::cmd::CModifyWstCmd*>(cmd), out);
    return false;
}

// On false the list may already hold some nodes, so callers must not use it. A node dealt with by
// several commands is listed several times.
bool AppendNested(common::cmd::CModifyWstCmd* cmd, std::vector<IParallelNode*>& out) {
    if (!cmd) return false;
    AppendDealt(cmd, out);
    frond::commkit::CommandManager* nested = cmd->GetSubCommandManager();
    for (int i = 0; i < nested->GetCount(); ++i)
        if (!AppendKnown(nested->GetAt(i), out)) return false;
    return true;
}

bool IsKnownModify(CommandBase* cmd) {
    return cmd && (IsExactly<CModifyWstCmd_PW>(cmd) || IsExactly<CModifyWstCmd_HYPC>(cmd));
}

}  // namespace

bool WrittenNodes(CommandBase* cmd, std::vector<IParallelNode*>& out) {
    out.clear();
    if (!IsKnownModify(cmd)) return false;
    return AppendNested(dynamic_cast<common::cmd::CModifyWstCmd*>(cmd), out);
}

bool ReachableNodes(CommandBase* cmd, std::vector<IParallelNode*>& out) {
    out.clear();
    if (!IsKnownModify(cmd)) return false;
    IParallelNode* node = dynamic_cast<ZjFrondEx::cmd::CModifyCmd*>(cmd)->GetFocusNode();
    // The parent is popped first. With parent P, children A and B and focus node B, the list
    // becomes P, A, B, and the B left at the bottom of the stack is then dropped as already
    // reached.
    std::vector<IParallelNode*> stack{node};
    if (IParallelNode* parent = node ? node->GetParent() : nullptr;
        parent && parent->GetType() == NodeType::Wastage)
        stack.push_back(parent);
    std::unordered_set<IParallelNode*> reached;
    while (!stack.empty()) {
        IParallelNode* n = stack.back();
        stack.pop_back();
        // Skips null entries and also ends the walk where proxies lead back to a node already
        // seen.
        if (!n || !reached.insert(n).second) continue;
        out.push_back(n);
        if (auto* proxy = NodeCast<model::quantity::IWastageProxy>(n))
            stack.push_back(proxy->GetRealWastage());
        for (int i = n->GetChildCount() - 1; i >= 0; --i) stack.push_back(n->GetChild(i));
    }
    return true;
}

}  // namespace vxpw
