// The bill code sign notify: after every command it has the host sign the full codes of the
// project's bills (pw::quantity::SignBillNode), all of them together in an ordinary project and
// per sub-project in an industry-batch bill project ("批次工程模式" "行业批次清单"), where each
// sub-project's bills are those with an amount in it.
//
// A bill shared by sub-projects has one full code, and signing the sub-projects one after another
// could leave two bills of one sub-project with one full code (the later sub-project renumbers the
// shared bill). When that happens the sub-projects involved are signed together once more, until
// no sub-project holds a full code twice.
//
// The signing runs as a nested command of the observer's own, kept per command: the undo of the
// command gives back the full codes the signing changed (those the command changed itself its own
// undo gives back), and its redo writes the signed codes again.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "NotifyFrame.h"
#include "command_repairs.h"
#include "frond/command_base.h"
#include "frond/command_manager.h"
#include "frond/list.h"
#include "frond/node.h"
#include "frond/object.h"

class CPwSignBillCodeNotify : public vxpw::CPwCmdNotifyBase {
public:
    using Node = frond::parallel::IParallelNode;
    using NodeList = CVxList<frond::parallel::IParallelNode*>;

    // A field as it reads: absent, or a value of its kind.
    struct FieldState {
        bool had = false;
        ZjFrondEx::data::CObject value;
        // The same presence and value (a NaN the same as itself).
        bool operator==(const FieldState& o) const;
    };
    using CodeStates = std::unordered_map<Node*, FieldState>;

    // The bills of one sub-project: those with an amount in it, in the order of the bill list.
    struct SubPrjBills {
        const wchar_t* subPrjId;
        std::vector<Node*> bills;
    };

    CPwSignBillCodeNotify();
    ~CPwSignBillCodeNotify() override;

    // Notes the full codes of the project's bills as they are before the command runs.
    void CommandPreComplate(frond::commkit::CommandBase* cmd) override;
    // Signs the project's bills, whatever the command was.
    void CommandExecuteComplate(frond::commkit::CommandBase* cmd) override;
    // Gives back the full codes that the signing after the command changed.
    void CommandUndoComplate(frond::commkit::CommandBase* cmd) override;
    // Writes the signed full codes again after the command has been redone.
    void CommandRedoComplate(frond::commkit::CommandBase* cmd) override;

    // The manager holding the signing after the command, or null when the signing changed
    // nothing (tests only).
    frond::commkit::CommandManager* TEST_NestedManager(frond::commkit::CommandBase* cmd) const;

private:
    // The bills of the project's item tree; false without a property page or item manager.
    bool CollectBills(NodeList& bills, bool& perSubPrj);
    // Appends the ids of the sub-projects of the project's batch tree, in order; nothing without
    // a batch root.
    void GetPcSubPrjIds(const wchar_t* projectId, CVxList<const wchar_t*>& ids);
    // Each sub-project's bills; none without a batch model.
    std::vector<SubPrjBills> CollectSubPrjBills(const NodeList& bills,
                                                const CVxList<const wchar_t*>& ids);
    // Signs the bills of each sub-project together (an empty list too), and signs sub-projects
    // together again where the signing left one of them with a full code held by two bills.
    void SignSubPrjBills(const NodeList& bills, const std::vector<SubPrjBills>& subPrjs);

    frond::commkit::CommandBase* m_pPreCommand = nullptr;
    CodeStates m_preCodes;
    vxpw::CommandRepairs m_repairs;
};
