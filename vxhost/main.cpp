// The runnable host: loads the plug-in as the application does and asks it for every class.
#include <dlfcn.h>

#include <cstdio>

#include "host/framework.h"

namespace {

const wchar_t* const kKeys[] = {
    L"vexlor.osgi.vxpwcommoncmd.cvxpwcommoncmdbundleactivator",
    L"solvane.ui.PwPrecisionCmdNotify",
    L"solvane.commoncmd.deletewstcmd_pw",
    L"solvane.ui.cmd.SetPrecisionCmdExt",
    L"solvane.ui.CmdNotify.ModifyItemLayerCmd",
    L"solvane.ui.PwAddProjectItemCmdNotify",
    L"solvane.ui.CmdNotify.PwAddUserDefineWast",
    L"solvane.ui.PwAfterPasteCmdNotify",
    L"solvane.ui.PwReCalcJsBillCostCmdNotify",
    L"solvane.ui.PwSchemeModifySignCmdNotify",
    L"solvane.ui.CmdNotify.PwAddSelfQuantity",
    L"solvane.ui.CmdNotify.PwSignBillCode",
    L"solvane.ui.CmdNotify.UpdateTfEditorNotify",
};

}  // namespace

int main() {
    void* library = dlopen(VXPW_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "vxhost: cannot load the plug-in: %s\n", dlerror());
        return 2;
    }
    using CreateObject = sof::framework::IObject* (*)(const wchar_t*);
    auto create = reinterpret_cast<CreateObject>(dlsym(library, "createObject"));
    if (!create) {
        std::fprintf(stderr, "vxhost: the plug-in exports no createObject\n");
        return 2;
    }
    for (const wchar_t* key : kKeys) {
        sof::framework::IObject* object = create(key);
        std::printf("%-60s %s\n", ToUtf8(key).c_str(), object ? "object" : "(null)");
        delete object;
    }
    dlclose(library);
    return 0;
}
