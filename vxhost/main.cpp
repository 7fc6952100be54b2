// The runnable host: loads the plug-in as the application does (dlopen, createObject by key),
// loads an estimate and runs an editing session on it, or writes a synthetic estimate.
#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "solvane/object.h"
#include "solvane/logger.h"
#include "solvane/bundle.h"
#include "solvane/plugin.h"
#include "frond/share_ptr.h"
#include "standin/log_journal.h"
#include "standin/service_registry.h"
#include "standin/model.h"
#include "standin/list_iteration.h"
#include "vxhost/estimate.h"
#include "vxhost/generate.h"
#include "vxhost/input_file.h"
#include "vxhost/session.h"
#include "standin/utf8.h"

namespace {

const char* const kUsage =
    "usage:\n"
    "  vxhost                          run the bundled sample estimate and session\n"
    "  vxhost ESTIMATE                 check and load an estimate\n"
    "  vxhost ESTIMATE SESSION         run a session on it (SESSION - reads standard input)\n"
    "  vxhost [ESTIMATE] --interactive read steps at the terminal (help lists the verbs)\n"
    "  vxhost generate [options]       write a synthetic estimate (generate --help)\n"
    "  vxhost --classes                what createObject makes for each registration key\n"
    "exit status: 0 done, 1 an expectation failed, 2 malformed input or no plug-in\n";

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

// The plug-in library, loaded for the process's lifetime of the session.
class Plugin {
public:
    ~Plugin() {
        StopBundle();
        if (handle_) dlclose(handle_);
    }
    bool Load() {
        handle_ = dlopen(VXPW_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            std::cerr << "vxhost: cannot load the plug-in: " << dlerror() << "\n";
            return false;
        }
        create_ = reinterpret_cast<vxhost::CreateObjectFn>(dlsym(handle_, "createObject"));
        if (!create_) {
            std::cerr << "vxhost: the plug-in exports no createObject\n";
            return false;
        }
        StartBundle();
        return true;
    }
    vxhost::CreateObjectFn Create() const { return create_; }

private:
    // The host starts the plug-in's bundle activator after loading and stops it before unloading.
    void StartBundle() {
        activator_ = dynamic_cast<sof::framework::IBundleActivator*>(create_(kKeys[0]));
        if (!activator_) return;
        activator_->start(Context());
        host::HostModel::Get().Record(L"IBundleActivator::start");
    }
    void StopBundle() {
        if (!activator_) return;
        activator_->stop(Context());
        host::HostModel::Get().Record(L"IBundleActivator::stop");
        delete activator_;
        activator_ = nullptr;
    }
    static sof::framework::IBundleContext* Context() {
        return rcp::application::WorkbenchPlugin::getDefault()->GetBundleContext();
    }

    void* handle_ = nullptr;
    vxhost::CreateObjectFn create_ = nullptr;
    sof::framework::IBundleActivator* activator_ = nullptr;
};

// What the plug-in makes for each of its registration keys.
int ListClasses(vxhost::CreateObjectFn create) {
    for (const wchar_t* key : kKeys) {
        sof::framework::IObject* object = create(key);
        std::printf("%-60s %s\n", ToUtf8(key).c_str(), object ? "object" : "(null)");
        delete object;
    }
    return 0;
}

int Generate(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::cout << vxhost::kGenerateUsage;
            return 0;
        }
    }
    vxhost::GenerateOptions options;
    try {
        options = vxhost::ParseGenerateOptions(args);
    } catch (const std::invalid_argument& e) {
        std::cerr << "vxhost generate: " << e.what() << "\n" << vxhost::kGenerateUsage;
        return 2;
    }
    std::string text = vxhost::GenerateEstimate(options);
    if (options.output.empty()) {
        std::cout << text;
        return 0;
    }
    std::ofstream file(options.output, std::ios::binary);
    file << text;
    file.close();
    if (!file) {
        std::cerr << "vxhost generate: cannot write " << options.output << "\n";
        return 2;
    }
    std::cerr << options.output << ": " << vxhost::GeneratedNodeCount(options) << " nodes\n";
    return 0;
}

int Run(const vxhost::CreateObjectFn create, const std::string& estimate, const std::string& script,
        bool interactive) {
    vxhost::LoadSummary loaded;
    try {
        loaded = vxhost::LoadEstimateFile(estimate);
    } catch (const vxhost::EstimateError& e) {
        std::cerr << "vxhost: " << e.what() << "\n";
        return 2;
    }
    std::cout << estimate << ": project " << ToUtf8(loaded.project->id) << ", " << loaded.nodes
              << " nodes\n";
    if (script.empty() && !interactive) return 0;
    vxhost::Session session(*loaded.project, create, std::cout, std::cerr);
    std::cout << "observers:";
    for (const std::string& key : session.Observers()) std::cout << " " << key;
    std::cout << (session.Observers().empty() ? " (none)\n" : "\n");
    if (interactive) return session.RunInteractive(std::cin);
    if (script == "-") return session.RunScript(std::cin, "(stdin)");
    std::ifstream in(script);
    if (std::string reason = vxhost::CannotReadFile(script); !reason.empty() || !in) {
        std::cerr << "vxhost: " << script << ": " << (reason.empty() ? "cannot read" : reason)
                  << "\n";
        return 2;
    }
    int status = session.RunScript(in, script);
    std::cout.flush();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "generate")
        return Generate(std::vector<std::string>(args.begin() + 1, args.end()));
    bool interactive = false;
    bool classes = false;
    std::vector<std::string> files;
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--interactive" || a == "-i") {
            interactive = true;
        } else if (a == "--classes") {
            classes = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            std::cerr << "vxhost: unknown option " << a << "\n" << kUsage;
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.size() > 2 || (interactive && files.size() > 1) ||
        (classes && (interactive || !files.empty()))) {
        std::cerr << kUsage;
        return 2;
    }
    Plugin plugin;
    if (!plugin.Load()) return 2;
    if (classes) return ListClasses(plugin.Create());
    // Without files: the bundled sample estimate, and its session unless at the terminal.
    if (files.empty()) {
        files.push_back(VXHOST_SAMPLES_DIR "/sample.json");
        if (!interactive) files.push_back(VXHOST_SAMPLES_DIR "/sample.session");
    }
    return Run(plugin.Create(), files[0], files.size() > 1 ? files[1] : "", interactive);
}
