// The scheme modify sign notify: after every command it marks the tracked schemes whose content
// no longer matches their confirmed hash with "修" (and clears the mark when it matches again),
// and, with revision tracking on ("启用修订" 1), tags the nodes the command touched with the kind
// of their last revision ("LastEditTag"), takes flagged touched nodes out of their parents' lists
// of dependents and removes the other-schemes entries flagged for removal, through nested
// commands that follow the command's undo.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "NotifyFrame.h"
#include "command_repairs.h"
#include "frond/command_base.h"
#include "frond/command_manager.h"
#include "frond/revise_event.h"

class CPwSchemeModifySignCmdNotify : public vxpw::CPwCmdNotifyBase {
public:
    CPwSchemeModifySignCmdNotify();
    ~CPwSchemeModifySignCmdNotify() override;

    // Notes the entries of the other-schemes node before the command: a removal of an entry the
    // command itself added is not undone after the command's undo, which takes the entry away.
    void CommandPreComplate(frond::commkit::CommandBase* cmd) override;
    // Signs the schemes and marks the revisions of the command.
    void CommandExecuteComplate(frond::commkit::CommandBase* cmd) override;
    // Takes back the removals the command caused (unless the command's own undo gave the entries
    // back already), then signs and marks again on the restored tree, without removing anything.
    void CommandUndoComplate(frond::commkit::CommandBase* cmd) override;
    // As an execution: the redone command is signed, marked and followed by its removals again.
    void CommandRedoComplate(frond::commkit::CommandBase* cmd) override;

    // The manager that ran the removals a command caused, or null (tests only).
    frond::commkit::CommandManager* TEST_NestedManager(frond::commkit::CommandBase* cmd) const;
    int TEST_NestedManagerCount() const { return m_repairs.TEST_Count(); }

private:
    using Node = frond::parallel::IParallelNode;
    using Event = bll::reviseAnalyse::IReviseEvent;

    // The touched nodes that come from no standard-library source, in order, each once.
    struct ForeignNodes {
        std::vector<Node*> list;
        std::unordered_set<Node*> members;
        void Add(Node* node);
        bool Holds(Node* node) const { return members.count(node) > 0; }
    };

    // Signs every scheme and marks the revisions; removals only after an execution or a redo.
    void Evaluate(frond::commkit::CommandBase* cmd, bool removals);
    void SignScheme(Node* scheme, bool reconfirmMarked, bool keepOtherSigns);
    void MarkRevisions(frond::commkit::CommandBase* cmd, bool removals);
    ForeignNodes PrepareTouchedNodes(Event* event, frond::commkit::CommandBase* cmd, bool removals);
    void RemoveFlaggedOtherSchemes(frond::commkit::CommandBase* cmd);
    Node* SourceNode(Node* node) const;
    void RefreshModule() const;

    // Takes out of the other-schemes node, after the undo of the command and of its removals,
    // the removed entries that the command itself had added.
    void TakeOutAddedEntries(frond::commkit::CommandBase* cmd);

    // The removals of flagged other-schemes entries, and those of flagged dependents from their
    // parents' dependent lists, each kept per command.
    vxpw::CommandRepairs m_repairs;
    vxpw::CommandRepairs m_dependentRemovals;
    // The other-schemes node's entries before the command now running.
    struct Listed {
        frond::commkit::CommandBase* command = nullptr;
        std::unordered_set<Node*> entries;
    } m_listedBefore;
    // Per command, the entries it added to the other-schemes node that the removals took out.
    std::unordered_map<frond::commkit::CommandBase*, std::vector<Node*>> m_addedAndRemoved;
};
