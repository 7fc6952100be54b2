/// @file
/// What a host needs to load the plug-in: the type of the exported factory `createObject`, the
/// thirteen registration keys it answers, and the library's version.
///
/// A host loads the library with `dlopen`, finds the factory with
/// `dlsym(handle, vxpw::kCreateObjectSymbol)`, casts it to `vxpw::CreateObjectFn` and makes each
/// class by its key; a key the library does not register gives null, so spelling the keys through
/// these constants keeps a typo from passing silently.
#pragma once

#include <cstddef>

#include "export.h"
#include "solvane/object.h"

namespace vxpw {

/// The exported factory: a new object of the class registered under the key (exact,
/// case-sensitive), owned by the caller; null for any other key.
using CreateObjectFn = sof::framework::IObject* (*)(const wchar_t* key);

/// The symbol name of the factory, for `dlsym`.
inline constexpr const char* kCreateObjectSymbol = "createObject";
/// The symbol name of the version function, for `dlsym`.
inline constexpr const char* kLibraryVersionSymbol = "vxpwLibraryVersion";

/// The registration keys, one per class the library registers.
namespace keys {
/// `CVxPwCommonCmdBundleActivator`, used as `sof::framework::IBundleActivator`.
inline constexpr const wchar_t* kBundleActivator =
    L"vexlor.osgi.vxpwcommoncmd.cvxpwcommoncmdbundleactivator";
/// `CDeleteWstCmd_PW`, configured through `IDeleteWstCmd`.
inline constexpr const wchar_t* kDeleteWstCmd = L"solvane.commoncmd.deletewstcmd_pw";
/// `CPwReCalcJsBillCostCmdNotify`: unlocks changed settlement bills.
inline constexpr const wchar_t* kReCalcJsBillCostNotify = L"solvane.ui.PwReCalcJsBillCostCmdNotify";
/// `CPwUpdateWastViewNotify`, used as `ICommandNotifyProxy`: serves the consumption-item view.
inline constexpr const wchar_t* kUpdateWastViewNotify =
    L"solvane.ui.CmdNotify.UpdateTfEditorNotify";
/// `CPwSetPrecisionCmd`: the precision command's extension, configured through
/// `ICmd_SetPrecisionExt`.
inline constexpr const wchar_t* kSetPrecisionCmdExt = L"solvane.ui.cmd.SetPrecisionCmdExt";
/// `CPwPrecisionCmdNotify`: rounds the amounts after the host's precision command.
inline constexpr const wchar_t* kPrecisionNotify = L"solvane.ui.PwPrecisionCmdNotify";
/// `CPwSignBillCodeNotify`: signs the bill codes ("完整编码").
inline constexpr const wchar_t* kSignBillCodeNotify = L"solvane.ui.CmdNotify.PwSignBillCode";
/// `CVxPwModifyItemLayerCmdNotify`: a bill's sub-project amounts into the batch model.
inline constexpr const wchar_t* kModifyItemLayerNotify = L"solvane.ui.CmdNotify.ModifyItemLayerCmd";
/// `CPwAfterPasteCmdNotify`: repairs pasted nodes.
inline constexpr const wchar_t* kAfterPasteNotify = L"solvane.ui.PwAfterPasteCmdNotify";
/// `CPwSchemeModifySignCmdNotify`: scheme signs and revision tags.
inline constexpr const wchar_t* kSchemeModifySignNotify = L"solvane.ui.PwSchemeModifySignCmdNotify";
/// `CPwSelfWastCmdNotify`: defaults of self-defined and scheme items.
inline constexpr const wchar_t* kSelfWastNotify = L"solvane.ui.CmdNotify.PwAddSelfQuantity";
/// `CPwAddWastCmdNotify`: completes added items, signs supplementary scheme items.
inline constexpr const wchar_t* kAddWastNotify = L"solvane.ui.CmdNotify.PwAddUserDefineWast";
/// `CPwAddProjectItemCmdNotify`: the line type of project items added in demolition projects.
inline constexpr const wchar_t* kAddProjectItemNotify = L"solvane.ui.PwAddProjectItemCmdNotify";
}  // namespace keys

/// Every registration key, the bundle activator first.
inline constexpr const wchar_t* kRegistrationKeys[] = {
    keys::kBundleActivator,        keys::kPrecisionNotify,       keys::kDeleteWstCmd,
    keys::kSetPrecisionCmdExt,     keys::kModifyItemLayerNotify, keys::kAddProjectItemNotify,
    keys::kAddWastNotify,          keys::kAfterPasteNotify,      keys::kReCalcJsBillCostNotify,
    keys::kSchemeModifySignNotify, keys::kSelfWastNotify,        keys::kSignBillCodeNotify,
    keys::kUpdateWastViewNotify,
};
inline constexpr std::size_t kRegistrationKeyCount =
    sizeof(kRegistrationKeys) / sizeof(kRegistrationKeys[0]);
static_assert(kRegistrationKeyCount == 13);

}  // namespace vxpw

/// The library's version, "MAJOR.MINOR.PATCH", the same as its package's; the major version is
/// the one its file name (SONAME) carries.
extern "C" VXPW_API const char* vxpwLibraryVersion();
