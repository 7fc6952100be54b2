// The host's own add, delete and clear commands that the library's observers recognise by id.
// Each undoes exactly what it did; removed nodes stay alive (the host model owns them).
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "frond/command_manager.h"
#include "frond/command_proxy.h"
#include "frond/list.h"
#include "frond/object.h"
#include "frond/revise_event.h"

namespace host {

using frond::parallel::IParallelNode;

// Fields of a node that a command creates: key text and value.
using NewFields = std::vector<std::pair<CStringW, ZjFrondEx::data::CObject>>;

// "solvane.cmd.addselfdefinewastagecmd": appends a self-defined node of type 3, 4 or 5 with the
// fields under the parent. Focus and dealt nodes: the new node. The new node takes newId when one
// is given. A missing parent or another type abandons the command (frond::Exception).
class HOST_API CAddSelfDefineWastageCmd : public ZjFrondEx::cmd::CommandBaseEx,
                                          public ZjFrondEx::cmd::ReviseEventBase {
public:
    CAddSelfDefineWastageCmd(IParallelNode* parent, int type, NewFields fields,
                             std::wstring newId = L"");
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    IParallelNode* GetFocusNode() override { return m_pNode; }
    // The new node; null before the first run.
    IParallelNode* NewNode() const { return m_pNode; }

private:
    IParallelNode* m_pParent;
    int m_nType;
    NewFields m_fields;
    std::wstring m_newId;
    IParallelNode* m_pNode = nullptr;
};

// "solvane.cmd.addwastcmdproxy": appends a consumption item (type 5 or 10) under the parent, or,
// via a proxy, the item under realParent and a 516 standing for it under the parent.
// Focus: the item, or the proxy. Dealt nodes: [item] or [proxy, item]. The new nodes take itemId
// and proxyId when given. A missing parent or another type abandons the command (frond::Exception).
class HOST_API CAddWastCmdProxy : public ZjFrondEx::cmd::CommandBaseEx,
                                  public ZjFrondEx::cmd::ReviseEventBase {
public:
    CAddWastCmdProxy(IParallelNode* parent, int type, NewFields fields, bool viaProxy = false,
                     IParallelNode* realParent = nullptr, std::wstring itemId = L"",
                     std::wstring proxyId = L"");
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    IParallelNode* GetFocusNode() override { return m_pProxy ? m_pProxy : m_pItem; }
    IParallelNode* Item() const { return m_pItem; }
    IParallelNode* Proxy() const { return m_pProxy; }
    CVxList<IParallelNode*>* GetDealNodeList() override { return m_pDealt.get(); }

private:
    IParallelNode* m_pParent;
    int m_nType;
    NewFields m_fields;
    bool m_bViaProxy;
    IParallelNode* m_pRealParent;
    std::wstring m_itemId;
    std::wstring m_proxyId;
    IParallelNode* m_pItem = nullptr;
    IParallelNode* m_pProxy = nullptr;
    std::unique_ptr<CVxList<IParallelNode*>> m_pDealt;
};

// Makes the command that deletes a consumption item: the host asks the loaded plug-in for its
// delete command ("solvane.commoncmd.deletewstcmd_pw") and configures it; null makes nothing.
using DeleteWstCmdMaker = std::function<frond::commkit::CommandBase*(IParallelNode*)>;

// Makes one delete command for several consumption items; null makes nothing.
using DeleteWstsCmdMaker =
    std::function<frond::commkit::CommandBase*(const std::vector<IParallelNode*>&)>;

// "qty.cmd.deletewstcmdproxy": runs the delete command made for the item on its sub-command
// manager. Focus: the delete command's focus. Dealt nodes: every node whose entry the run took
// out of the tree: the item and its proxies first (item first), then any other node in tree
// order (the item a deleted proxy stands for included).
class HOST_API CDeleteWstCmdProxy : public CommandBaseProxyEx {
public:
    CDeleteWstCmdProxy(IParallelNode* item, DeleteWstCmdMaker maker);
    // Several items deleted by one delete command (a multiple selection). Dealt nodes: per item in
    // order, the item and its proxies that the run took out of the tree.
    CDeleteWstCmdProxy(std::vector<IParallelNode*> items, DeleteWstsCmdMaker maker);
    void ExecuteCommand() override;
    IParallelNode* GetFocusNode() override;
    CVxList<IParallelNode*>* GetDealNodeList() override { return m_pDealt.get(); }
    // Asks the views to reload when the delete command it ran does.
    bool DataReLoad() override;

private:
    std::vector<IParallelNode*> m_items;
    DeleteWstsCmdMaker m_maker;
    std::unique_ptr<CVxList<IParallelNode*>> m_pDealt;
};

// "qty.cmd.compositedeletecmd": takes each node out of the tree. Focus: the first node's parent.
// Dealt nodes: the nodes.
class HOST_API CCompositeDeleteCmd : public ZjFrondEx::cmd::CommandBaseEx,
                                     public ZjFrondEx::cmd::ReviseEventBase {
public:
    explicit CCompositeDeleteCmd(const CVxList<IParallelNode*>& nodes);
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    IParallelNode* GetFocusNode() override;
    CVxList<IParallelNode*>* GetDealNodeList() override { return m_bRun ? &m_nodes : nullptr; }

private:
    CVxList<IParallelNode*> m_nodes;
    frond::commkit::CommandManager m_deletes;
    bool m_bRun = false;
};

// What a clear command removes below its node.
enum class ClearKind {
    Quantity,   // "qty.cmd.clearquantity": types 4 to 10 and 13
    Ration,     // "qty.cmd.clearration": type 4
    Material,   // "qty.cmd.clearmaterial": 8, 6, and 5 of "类别" "材料"
    Equipment,  // "qty.cmd.clearequipment": 13, and 5 of "类别" "设备"
};

// The clear commands: one nested CDeleteCmd per matching descendant of the node (pre-order, none
// below a removed node) on the sub-command manager. Focus: the node. Their own dealt list is null;
// each nested command answers [its node].
class HOST_API CClearCmd : public CommandBaseProxyEx {
public:
    CClearCmd(IParallelNode* node, ClearKind kind);
    void ExecuteCommand() override;
    IParallelNode* GetFocusNode() override { return m_pNode; }

private:
    bool Matches(IParallelNode* node) const;
    IParallelNode* m_pNode;
    ClearKind m_kind;
};

}  // namespace host
