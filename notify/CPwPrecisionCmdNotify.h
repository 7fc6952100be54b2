// The precision notify: after a command that changed a project's precision it recomputes the
// amounts of the scheme nodes, the quantity editor's nodes and the resources from their formulas
// and contents, brings them to their precision, and in a batch-cost project runs the precision
// command on the batch amounts. Its writes are direct: undoing the command that triggered them
// does not take them back.
#pragma once

#include "NotifyFrame.h"
#include "frond/command_base.h"
#include "frond/list.h"
#include "frond/node.h"

class CPwPrecisionCmdNotify : public vxpw::CPwCmdNotifyBase {
public:
    // Reacts to every execution it hears of, whatever the command (the host attaches it to its
    // precision command): the whole update, the full one when the precision settings ask for it.
    void CommandExecuteComplate(frond::commkit::CommandBase* cmd) override;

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
    // dependent nodes that type-4 entries list, to any depth. A type-4 node already being walked
    // further up (one that lists itself, or two that list each other) is recomputed again but not
    // entered again, so the walk ends.
    void ReCalcPrecision(NodeList* list, const CStringW& projectId);
    // In a batch-cost project ("插件类型" "批次造价"): runs the precision command directly and
    // answers true; its nested changes stay. Otherwise false. The list is not used.
    bool ReCalcPcPrecision(NodeList* list, const CStringW& projectId);
    // A consumption item (5) under a consumption item whose relation flag (131) is not 1.
    bool IsNestedWastage(Node* node);

private:
    // Steps 1 to 4 of one entry; false for a node without typed access.
    bool RecalcNode(Node* node, const CStringW& projectId);
};

// The quantity editor's node test: false without the service or an open editor. The parameter is
// not used.
bool QuantityEditorFilter(frond::parallel::IParallelNode* node, void* parameter);
