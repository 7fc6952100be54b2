// Deletes consumption items, proxies and composites as one undoable command, and repairs what
// depended on them: split flags, cooperation scale, proxies, the other-schemes node, costs and
// project-content amounts.
#pragma once

#include <unordered_set>

#include <vector>

#include "IDeleteWstCmd.h"
#include "../frame/export.h"
#include "domain/action.h"
#include "frond/exception.h"
#include "frond/command_base.h"
#include "frond/command_manager.h"
#include "frond/enums.h"
#include "frond/node.h"
#include "frond/node_views.h"
#include "services/property.h"

class VXPW_API CDeleteWstCmd_PW : public IDeleteWstCmd {
public:
    // An empty command, filled through AddNode, SetPropertyPage, SetPrjSpeType and SetDelProxy.
    CDeleteWstCmd_PW();
    // The node (when not null), the project's page (its "工程类型" gives the project type), the
    // speciality type and whether the proxies of the deleted items are deleted too.
    CDeleteWstCmd_PW(frond::parallel::IParallelNode* node, model::property::IPropertyPageBase* page,
                     ePrjSpeType speType, bool deleteProxies);
    // The given nodes, or the action's selection in tree order when none are given; the
    // speciality from the action's "专业类型", the project type from the project's properties.
    CDeleteWstCmd_PW(ICommonActionExecute* action, CVxList<frond::parallel::IParallelNode*>& nodes);
    ~CDeleteWstCmd_PW() override;
    CDeleteWstCmd_PW(const CDeleteWstCmd_PW&) = delete;
    CDeleteWstCmd_PW& operator=(const CDeleteWstCmd_PW&) = delete;

    // Throws frond::Exception "没有选择节点" for an empty node list, before any change.
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    bool DataReLoad() override { return true; }
    // The node to select after execution or undo.
    frond::parallel::IParallelNode* GetFocusNode() override { return m_pFocusNode; }

    void AddNode(frond::parallel::IParallelNode* node) override;
    void SetPropertyPage(model::property::IPropertyPageBase* page) override;
    void SetPrjSpeType(ePrjSpeType type) override { m_eSpeType = type; }
    void SetDelProxy(bool deleteProxies) override { m_bDelProxy = deleteProxies; }
    // Whether ration and split costs are recalculated after each deletion.
    void SetNeedReCal(bool recalculate) { m_bNeedReCal = recalculate; }

protected:
    // Keeps the former parent's split flag at 1 exactly when it has children that are not its
    // child consumption items. A direct write; the flag it replaces is kept, and undo gives it
    // back as it was (value and kind).
    void SetWastageSplitField(frond::parallel::IParallelNode* node);
    // After an uncalculated material was deleted: the cooperation scale of the enclosing norm.
    void UpdateJdfs(frond::parallel::IParallelNode* node);
    // Deletes the proxies that stood for the deleted items.
    void UpdateProxy(const CStringW& projectId, frond::parallel::IParallelNode* node);
    // Takes the deleted node out of the other-schemes node's children (directly).
    void UpdateOtherQuanNode(frond::parallel::IParallelNode* node);
    // Ration cost above a deleted resource, split cost of the former parent.
    void UpdateWastageCost(frond::parallel::IParallelNode* node);
    // Re-sums the bill's project-content amounts that the deleted item fed.
    void UpdatePrjContent(frond::parallel::IParallelNode* node);
    // The project's other-schemes node, or null.
    ZjFrondEx::data::IParallelNodeEx* GetOtherQuanNode(const CStringW& projectId);
    // Puts back the other-schemes node's children as they were when the execution began.
    void ResumeOtherQuanNode();

private:
    using Node = frond::parallel::IParallelNode;

    void ReadProjectType(model::property::IPropertyPageBase* page);
    void TakeProjectOfFirstNode(CStringW& projectId, bool& bidding);
    void SaveOtherQuanChildren();
    void CollectNodesBeingDeleted();
    bool IsStillToDelete(int index, std::unordered_set<Node*>& earlier);
    int LastEntryToDelete();
    void DeleteEntry(const CStringW& projectId, bool bidding, int index);
    void DeleteRealItemOfProxy(Node* proxy);
    void DeleteCompositeChildren(Node* composite);
    void DeleteNodeItself(const CStringW& projectId, Node* node, bool isLast);
    void RepairAfterDeletion(const CStringW& projectId, bool bidding, Node* node);
    void ChooseFocus(const CStringW& projectId, Node* node, Node* deleteFocus);
    void KeepFocusInTree(const CStringW& projectId);
    void UndoNestedCommands();
    void UpdatePrjContentOf(Node* bill, Node* item);
    CDeleteWstCmd_PW* NewNestedCommand(Node* node, bool deleteProxies);
    void RunNested(frond::commkit::CommandBase* command);
    void RunNestedDelete(CDeleteWstCmd_PW* command);
    // Keeps the parent's split flag as it was before this execution, unless it is kept already.
    void SaveSplitFlag(Node* parent, const ZjFrondEx::data::CObject& flag);
    // Gives every split flag this execution or its nested deletes wrote back as it was.
    void RestoreSplitFlags();

    frond::commkit::CommandManager m_subCmdMgr;
    CVxList<Node*> m_nodeList;
    Node* m_pFocusNode = nullptr;
    Node* m_pFirstNode = nullptr;
    ePrjSpeType m_eSpeType = 0;
    eProjectType m_eProjectType;
    bool m_bDelProxy = true;
    model::property::IPropertyPageBase* m_pPropertyPage = nullptr;
    bool m_bNeedReCal = true;
    ZjFrondEx::data::IParallelNodeEx* m_pOtherQuanNode = nullptr;
    CVxList<Node*> m_savedChildren;
    // The saved children as a set: a deleted node that is not among them needs no search.
    std::unordered_set<Node*> m_savedChildSet;

    // Of the last execution: the entries actually deleted, every node this command takes out of
    // the tree (entries, real items of proxies, composite children), and the deleted node whose
    // deletion chose the focus.
    std::vector<Node*> m_deletedEntries;
    std::unordered_set<Node*> m_nodesBeingDeleted;
    Node* m_pFocusSource = nullptr;
    // The entry that makes the focus choice at the current execution.
    int m_nLastDeleted = -1;
    // Of the last execution: each split flag it or its nested deletes wrote, as it was before
    // the first of those writes, in the order they came.
    struct SavedFlag {
        Node* parent;
        ZjFrondEx::data::CObject flag;
    };
    std::vector<SavedFlag> m_savedFlags;
    std::unordered_set<Node*> m_flagSaved;
};

namespace pw {

// Deletes the node at once, without undo, without deleting proxies and without recalculating
// costs. Throws frond::Exception "没有选择节点" for a null node.
VXPW_API void DeleteWastageRelation(frond::parallel::IParallelNode* node);
// Deletes the node at once, without undo, with its proxies and with cost recalculation.
VXPW_API void DeleteWastageRelationAndProxy(frond::parallel::IParallelNode* node);

}  // namespace pw
