// The add wastage notify: completes the consumption items the host's add commands have just
// created and, in the Velmar edition, marks supplementary scheme items with "补".
#pragma once

#include <memory>
#include <unordered_map>

#include "NotifyFrame.h"
#include "frond/command_base.h"
#include "frond/command_manager.h"
#include "frond/object.h"

class CPwAddWastCmdNotify : public vxpw::CPwCmdNotifyBase {
public:
    CPwAddWastCmdNotify();
    ~CPwAddWastCmdNotify() override;

    // The unit "元" of an added item of type 10, the supplier flags and type-4 defaults of a
    // self-defined item, and after any command the sign "补" on its scheme item (Velmar edition).
    void CommandExecuteComplate(frond::commkit::CommandBase* cmd) override;
    // Takes back the sign the command's execution added, so that the undo is exact.
    void CommandUndoComplate(frond::commkit::CommandBase* cmd) override;
    // Adds the sign again after the command has been redone.
    void CommandRedoComplate(frond::commkit::CommandBase* cmd) override;
    // Notes the mark of the scheme item the command is about to act on.
    void CommandPreComplate(frond::commkit::CommandBase* cmd) override;

private:
    using Node = frond::parallel::IParallelNode;

    // A field as it reads: absent, or a value of its kind.
    struct FieldState {
        bool had = false;
        ZjFrondEx::data::CObject value;
        // The same presence and value (a NaN the same as itself).
        bool operator==(const FieldState& o) const;
    };
    // The sign written for one command: the node, its mark as it was before the command (when it
    // was the command's focus then), the text written, and the nested write.
    struct SignWrite {
        Node* node = nullptr;
        bool beforeKnown = false;
        FieldState before;
        CStringW written;
        std::unique_ptr<frond::commkit::CommandManager> manager;
    };

    void SetUnitDefault(Node* node);
    void AddSupplementarySign(frond::commkit::CommandBase* cmd, Node* node);
    static FieldState ReadMark(Node* node);

    Node* m_pPreFocus = nullptr;
    FieldState m_preMark;
    std::unordered_map<frond::commkit::CommandBase*, SignWrite> m_signs;
};
