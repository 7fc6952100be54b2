// Defaults that the add observers give to the nodes the host's add commands have just created.
#pragma once

#include "frond/command_base.h"
#include "frond/node.h"

namespace vxpw {

// The host's add command ids the observers recognise.
inline constexpr const wchar_t* kAddSelfDefineCmdId = L"solvane.cmd.addselfdefinewastagecmd";
inline constexpr const wchar_t* kAddWastProxyCmdId = L"solvane.cmd.addwastcmdproxy";
inline constexpr const wchar_t* kAddSchemeWastCmdId = L"comp.cmd.addshemewast";

// The node the command added or acted on: its focus node; null for a command of another class.
frond::parallel::IParallelNode* FocusNodeOf(frond::commkit::CommandBase* cmd);

// A consumption item (type 5) gets its unloading ("卸车") and custody ("保管") flags from its
// supplier: both 1 when it is the owner ("甲供"), else both 0.
void SetSupplierFlags(frond::parallel::IParallelNode* node);

// A node of type 4 gets the number 1 in eQuantityFieldType 133, then in 132.
void SetRationCoefficients(frond::parallel::IParallelNode* node);

}  // namespace vxpw
