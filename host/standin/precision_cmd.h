// The host's own precision command "solvane.ui.cmd.SetPrecisionCmd": what the application's
// precision dialog runs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frond/command_proxy.h"
#include "solvane/object.h"

namespace host {

inline constexpr const wchar_t* kSetPrecisionCmdId = L"solvane.ui.cmd.SetPrecisionCmd";
// The key under which a plug-in registers the command's extension (an ICmd_SetPrecisionExt).
inline constexpr const wchar_t* kSetPrecisionExtKey = L"solvane.ui.cmd.SetPrecisionCmdExt";

// One change of the precision table: the decimal places of a quantity type (the text of
// eQuantityType2Text) and a unit ("" for every unit of the type without an entry of its own).
struct HOST_API PrecisionEdit {
    std::wstring typeText;
    std::wstring unit;
    int places = 2;
};

// Makes an object by registration key, as the plug-in's createObject does; null for none.
using ObjectMaker = std::function<sof::framework::IObject*(const wchar_t* key)>;

// Changes the project's precision settings and then runs the plug-in's extension nested: the
// object the maker makes for "solvane.ui.cmd.SetPrecisionCmdExt", given the project id through
// ICmd_SetPrecisionExt and run on the sub-command manager (which owns it from then on). Without
// such an object only the settings change (recorded as "SetPrecisionCmd: no extension").
// Execute: the entries, then the update-all request when asked for (updateAll), then the
// extension. Undo: the extension's undo, then the settings exactly as they were. Redo executes
// again with a new extension. Throws frond::Exception, before any change, for a project
// without precision settings or decimal places outside 0 to 15.
class HOST_API CSetPrecisionCmd : public CommandBaseProxyEx {
public:
    CSetPrecisionCmd(std::wstring projectId, std::vector<PrecisionEdit> edits, bool updateAll,
                     ObjectMaker maker);
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    void ExecuteRedo() override { ExecuteCommand(); }

private:
    void RunExtension();

    std::wstring m_projectId;
    std::vector<PrecisionEdit> m_edits;
    bool m_bUpdateAll;
    ObjectMaker m_maker;
    // What the execution overwrote, in the order written.
    std::vector<std::optional<int>> m_oldPlaces;
    bool m_bOldUpdateAll = false;
};

}  // namespace host
