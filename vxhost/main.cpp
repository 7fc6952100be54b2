// The runnable host: loads the plug-in as the application does (dlopen, createObject by key),
// loads an estimate and runs an editing session on it (from a file or at the terminal, with a
// report page when asked), or writes a synthetic estimate.
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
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
#include "vxhost/cli.h"
#include "vxhost/complete.h"
#include "vxhost/estimate.h"
#include "vxhost/generate.h"
#include "vxhost/lineedit.h"
#include "vxhost/page.h"
#include "vxhost/progress.h"
#include "vxhost/record.h"
#include "vxhost/input_file.h"
#include "vxhost/serve.h"
#include "vxhost/session.h"
#include "standin/utf8.h"
#include "vxhost/terminal.h"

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

std::unique_ptr<vxhost::Progress> SilentProgress() {
    return std::make_unique<vxhost::Progress>(nullptr, "");
}

int Generate(const vxhost::GenerateOptions& options) {
    // Written to the terminal itself the text is the progress; elsewhere a line tells it.
    auto progress = options.output.empty() && vxhost::IsTerminal(1)
                        ? SilentProgress()
                        : vxhost::Progress::OnStderr("vxhost generate");
    std::string text = vxhost::GenerateEstimate(options, progress.get());
    if (options.output.empty()) {
        progress->Finish();
        std::cout << text;
        return 0;
    }
    progress->Phase("writing " + options.output);
    std::ofstream file(options.output, std::ios::binary);
    file << text;
    file.close();
    progress->Finish();
    if (!file) {
        std::cerr << "vxhost generate: cannot write " << options.output << "\n";
        return 2;
    }
    std::cerr << options.output << ": " << vxhost::GeneratedNodeCount(options) << " nodes\n";
    return 0;
}

// The lines of a session file, for the progress of a long run; 0 when it cannot be told.
std::uint64_t LineCount(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    std::uint64_t lines = 0;
    std::vector<char> slice(1 << 16);
    while (in.read(slice.data(), static_cast<std::streamsize>(slice.size())) || in.gcount() > 0)
        lines +=
            static_cast<std::uint64_t>(std::count(slice.data(), slice.data() + in.gcount(), '\n'));
    return lines;
}

int RunScriptFile(vxhost::Session& session, const std::string& script) {
    if (script == "-") return session.RunScript(std::cin, "(stdin)");
    std::ifstream in(script);
    if (std::string reason = vxhost::CannotReadFile(script); !reason.empty() || !in) {
        std::cerr << "vxhost: " << script << ": " << (reason.empty() ? "cannot read" : reason)
                  << "\n";
        return 2;
    }
    // The steps print on standard output; at a terminal they show how far the run got.
    auto progress = vxhost::IsTerminal(1) ? SilentProgress() : vxhost::Progress::OnStderr("vxhost");
    session.SetProgress(progress.get(), LineCount(script));
    int status = session.RunScript(in, script);
    session.SetProgress(nullptr, 0);
    std::cout.flush();
    return status;
}

// At a terminal the steps are edited with libedit; otherwise plain lines are read, so that
// scripted use stays as it is.
int RunAtTerminal(vxhost::Session& session, host::HostProject& project) {
    if (!vxhost::IsTerminal(0) || !vxhost::IsTerminal(1)) return session.RunInteractive(std::cin);
    vxhost::EditLineSource source(vxhost::DefaultHistoryFile(), [&project](const std::string& b) {
        return vxhost::Complete(project, b);
    });
    return session.RunInteractive(source);
}

std::string SessionName(const vxhost::RunOptions& o) {
    if (o.interactive) return "(interactive)";
    return o.session == "-" ? "(stdin)" : o.session;
}

int Run(const vxhost::CreateObjectFn create, const vxhost::RunOptions& o) {
    // The page is opened first, so that a session is not run for a report that cannot be kept.
    std::ofstream page;
    if (!o.report.empty()) {
        page.open(o.report, std::ios::binary);
        if (!page) {
            std::cerr << "vxhost: cannot write the report " << o.report << "\n";
            return 2;
        }
    }
    vxhost::LoadSummary loaded;
    try {
        auto progress = vxhost::Progress::OnStderr("vxhost: loading " + o.estimate);
        loaded = vxhost::LoadEstimateFile(o.estimate, progress.get());
    } catch (const vxhost::EstimateError& e) {
        std::cerr << "vxhost: " << e.what() << "\n";
        return 2;
    }
    std::cout << o.estimate << ": project " << ToUtf8(loaded.project->id) << ", " << loaded.nodes
              << " nodes\n";
    if (o.session.empty() && !o.interactive && o.report.empty()) return 0;
    vxhost::Session session(*loaded.project, create, std::cout, std::cerr);
    session.SetColour(vxhost::UseColour(o.colour, 1));
    std::unique_ptr<vxhost::SessionRecord> record;
    if (page.is_open()) {
        record = std::make_unique<vxhost::SessionRecord>(*loaded.project);
        session.SetRecord(record.get());
    }
    std::cout << "observers:";
    for (const std::string& key : session.Observers()) std::cout << " " << key;
    std::cout << (session.Observers().empty() ? " (none)\n" : "\n");
    int status = 0;
    if (o.interactive)
        status = RunAtTerminal(session, *loaded.project);
    else if (!o.session.empty())
        status = RunScriptFile(session, o.session);
    if (!record) return status;
    std::cout.flush();
    auto progress = vxhost::Progress::OnStderr("vxhost");
    vxhost::WriteReportPage(page, *record,
                            {o.estimate, o.session.empty() && !o.interactive ? "" : SessionName(o),
                             loaded.nodes, status},
                            progress.get());
    page.close();
    if (!page) {
        std::cerr << "vxhost: cannot write the report " << o.report << "\n";
        return 2;
    }
    std::cerr << o.report << ": the session report\n";
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    vxhost::CommandLine line = vxhost::ParseCommandLine(
        std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    if (line.action == vxhost::CommandLine::Action::Exit) return line.status;
    if (line.action == vxhost::CommandLine::Action::Generate) return Generate(line.generate);
    Plugin plugin;
    if (!plugin.Load()) return 2;
    if (line.action == vxhost::CommandLine::Action::Classes) return ListClasses(plugin.Create());
    if (line.action == vxhost::CommandLine::Action::Serve)
        return vxhost::Serve(plugin.Create(), line.serve);
    vxhost::RunOptions options = line.run;
    // Without an estimate: the bundled sample, and its session unless at the terminal.
    if (options.estimate.empty()) {
        options.estimate = VXHOST_SAMPLES_DIR "/sample.json";
        if (!options.interactive) options.session = VXHOST_SAMPLES_DIR "/sample.session";
    }
    return Run(plugin.Create(), options);
}
