#include "command_writes.h"

#include <typeinfo>
#include <unordered_set>

#include "../commands/CBillAmountModifyCmd.h"
#include "../commands/CModifyWstCmd_HYPC.h"
#include "../commands/CModifyWstCmd_PW.h"
#include "../commands/CSchemeItemModifyCmd.h"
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

// The library's commands that write their node and what follows from it below, through proxies
// and the nodes a norm item lists, with nested commands of their own.
bool IsSubtreeWriter(CommandBase* cmd) {
    return cmd && (IsExactly<CSchemeItemModifyCmd>(cmd) || IsExactly<CBillAmountModifyCmd>(cmd));
}

// The host's modify command that writes its records into its node and nothing else.
bool IsFieldWriter(CommandBase* cmd) {
    return cmd && IsExactly<ZjFrondEx::cmd::CModifyCmd>(cmd);
}

// Whether the records of a field writer change what the nodes below its node read: a project
// item's speciality decides which consumption items below it are cost items.
bool WritesBelow(CommandBase* cmd) {
    static const CStringW speciality = L"专业类型";
    CSimpleArray<ZjFrondEx::cmd::ModifyDataValue>* records =
        dynamic_cast<ZjFrondEx::cmd::CModifyCmd*>(cmd)->GetModify();
    if (!records) return true;
    for (int i = 0; i < records->GetSize(); ++i)
        if ((*records)[i].key == speciality) return true;
    return false;
}

// Every node reached from the start nodes: the nodes below them, the item of each proxy met and
// what is below it, and, with lists, the nodes each node lists as its dependents.
void Expand(std::vector<IParallelNode*> stack, bool lists, std::vector<IParallelNode*>& out) {
    std::unordered_set<IParallelNode*> reached;
    while (!stack.empty()) {
        IParallelNode* n = stack.back();
        stack.pop_back();
        if (!n || !reached.insert(n).second) continue;
        out.push_back(n);
        if (auto* proxy = NodeCast<model::quantity::IWastageProxy>(n))
            stack.push_back(proxy->GetRealWastage());
        if (lists) {
            const bool create = false;
            if (CVxList<IParallelNode*>* listed = n->GetChildList(create))
                for (int i = 0; i < listed->GetCount(); ++i) stack.push_back(listed->GetAt(i));
        }
        for (int i = n->GetChildCount() - 1; i >= 0; --i) stack.push_back(n->GetChild(i));
    }
}

// The command's node, and for a part of a split item its parent.
std::vector<IParallelNode*> StartNodes(CommandBase* cmd) {
    IParallelNode* node = cmd->GetFocusNode();
    std::vector<IParallelNode*> start{node};
    if (IParallelNode* parent = node ? node->GetParent() : nullptr;
        parent && parent->GetType() == NodeType::Wastage)
        start.push_back(parent);
    return start;
}

bool IsFieldWriterById(CommandBase* cmd) {
    return cmd && dynamic_cast<ZjFrondEx::cmd::CModifyCmd*>(cmd) &&
           cmd->GetCommandId() == L"comp.cmd.modifyprojectitem";
}

}  // namespace

bool WrittenNodes(CommandBase* cmd, std::vector<IParallelNode*>& out, bool& below) {
    out.clear();
    below = true;
    if (IsSubtreeWriter(cmd)) return ReachableNodes(cmd, out, below);
    if (IsFieldWriter(cmd) || IsFieldWriterById(cmd)) {
        below = WritesBelow(cmd);
        AppendDealt(dynamic_cast<ZjFrondEx::cmd::CModifyCmd*>(cmd), out);
        return true;
    }
    if (!IsKnownModify(cmd)) return false;
    return AppendNested(dynamic_cast<common::cmd::CModifyWstCmd*>(cmd), out);
}

bool ReachableNodes(CommandBase* cmd, std::vector<IParallelNode*>& out, bool& below) {
    out.clear();
    below = true;
    if (IsFieldWriter(cmd) || IsFieldWriterById(cmd)) {
        below = WritesBelow(cmd);
        if (IParallelNode* node = cmd->GetFocusNode()) out.push_back(node);
        return true;
    }
    if (IsSubtreeWriter(cmd)) {
        Expand(StartNodes(cmd), true, out);
        return true;
    }
    if (!IsKnownModify(cmd)) return false;
    Expand(StartNodes(cmd), false, out);
    return true;
}

}  // namespace vxpw
