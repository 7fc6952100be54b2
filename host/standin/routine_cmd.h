// A host command that runs a plug-in routine taking a command manager, as the application runs
// such routines from its views (the site transport update, for instance).
#pragma once

#include <functional>
#include <string>

#include "frond/command_manager.h"
#include "frond/command_proxy.h"

namespace host {

// Runs the routine on the node with the command's sub-command manager, which keeps and owns the
// commands the routine hands it: undo undoes them newest first, redo redoes them in order. Built
// as direct, it hands the routine no manager (the routine writes straight into the node) and
// allows no undo, so that the top level keeps nothing. Id as given; focus and dealt nodes: the
// node; a modify event (revision type 2).
class HOST_API CRoutineCmdProxy : public CommandBaseProxyEx {
public:
    using Routine =
        std::function<void(frond::parallel::IParallelNode*, frond::commkit::CommandManager*)>;
    CRoutineCmdProxy(std::wstring commandId, frond::parallel::IParallelNode* node, Routine routine,
                     bool direct = false);
    void ExecuteCommand() override;
    frond::parallel::IParallelNode* GetFocusNode() override { return m_pNode; }

private:
    frond::parallel::IParallelNode* m_pNode;
    Routine m_routine;
    bool m_bDirect;
};

}  // namespace host
