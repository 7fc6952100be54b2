// The precision notify: after a command that changed a project's precision it recomputes the
// amounts of the scheme nodes, the quantity editor's nodes and the resources from their formulas
// and contents, brings them to their precision, and in a batch-cost project runs the precision
// command on the batch amounts. Every write it makes (the amounts, the batch rounding, the
// clearing of the update-all request) is a repair kept for the command heard: the command's undo
// takes them back, newest first, and its redo does them again.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "NotifyFrame.h"
#include "command_repairs.h"
#include "frond/command_base.h"
#include "frond/list.h"
#include "frond/node.h"
#include "frond/object.h"

class CPwPrecisionCmdNotify : public vxpw::CPwCmdNotifyBase {
public:
    CPwPrecisionCmdNotify();
    // The repairs go with the observer.
    ~CPwPrecisionCmdNotify() override;

    // Notes the update-all request, and in a batch-cost project the batch amounts, as they stand
    // before the command: undoing the update gives those back where it changed them (the
    // command's own undo, which runs first, gives back what it changed itself).
    void CommandPreComplate(frond::commkit::CommandBase* cmd) override;
    // Reacts to every execution it hears of, whatever the command (the host attaches it to its
    // precision command): the whole update, the full one when the precision settings ask for it.
    void CommandExecuteComplate(frond::commkit::CommandBase* cmd) override;
    // Takes back what the update after cmd wrote, newest first.
    void CommandUndoComplate(frond::commkit::CommandBase* cmd) override;
    // Writes it again, the cleared request included.
    void CommandRedoComplate(frond::commkit::CommandBase* cmd) override;

    // The repairs kept for cmd, or null (tests only).
    frond::commkit::CommandManager* TEST_NestedManager(frond::commkit::CommandBase* cmd) const;

protected:
    using Node = frond::parallel::IParallelNode;
    using NodeList = CVxList<Node*>;

    // The resources (7, 8, 9) below the first child of the project's resource summary (its first
    // project item of the speciality "人材机").
    void GetRcjNodes(NodeList& list, const CStringW& projectId);
    // Below node, depth first in child order: each child of kind 1 that the quantity editor
    // accepts, then what its own children of kind 1 give; other children are not entered.
    void GetKindNodes(Node* node, NodeList& list);
    // Recomputes, rounds and writes the amount of every entry with typed access, and of the
    // dependent nodes that type-4 entries list, to any depth. Each node is computed once, after
    // what it depends on among the nodes reached: its parent (whose amount its formula reads as
    // "父级量") and every type-4 node that lists it. A dependency already on the way (a node that
    // lists itself, two that list each other, a node that lists its parent) ends the way there.
    // The cost grows with the nodes and list entries reached, however many paths lead to them.
    void ReCalcPrecision(NodeList* list, const CStringW& projectId);
    // In a batch-cost project ("插件类型" "批次造价"): runs the precision command as a repair of
    // the command heard and answers true. Otherwise false. The list is not used.
    bool ReCalcPcPrecision(NodeList* list, const CStringW& projectId);
    // A consumption item (5) under a consumption item whose relation flag (131) is not 1.
    bool IsNestedWastage(Node* node);

private:
    // Whether "插件类型" of the project is "批次造价".
    static bool IsBatchCost(const CStringW& projectId);
    // The amount of one node: what its formula gives, rounded; false for a node without typed
    // access.
    bool RecalcNode(Node* node, const CStringW& projectId);
    // Writes the amount as a repair when it differs from the stored one in value or kind.
    void WriteAmount(Node* node, double amount);

    vxpw::CommandRepairs m_repairs;
    // The command whose update runs, and the command told before it with the request it found.
    frond::commkit::CommandBase* m_pCommand = nullptr;
    frond::commkit::CommandBase* m_pPreCommand = nullptr;
    std::optional<bool> m_preRequest;
    // In a batch-cost project, the batch amounts before that command, by bill and sub-project.
    std::optional<std::map<std::pair<Node*, std::wstring>, std::optional<ZjFrondEx::data::CObject>>>
        m_preBatchAmounts;
};

// The quantity editor's node test: false without the service or an open editor. The parameter is
// not used.
bool QuantityEditorFilter(frond::parallel::IParallelNode* node, void* parameter);
