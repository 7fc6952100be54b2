// The runnable host: loads the plug-in as the application does (dlopen, createObject by key),
// loads an estimate and runs an editing session on it (from a file or at the terminal, with a
// report page when asked), or writes a synthetic estimate.
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <csignal>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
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
#include "frame/plugin_api.h"
#include "vxhost/classes.h"
#include "vxhost/cli.h"
#include "vxhost/complete.h"
#include "vxhost/estimate.h"
#include "vxhost/generate.h"
#include "vxhost/lineedit.h"
#include "vxhost/page.h"
#include "vxhost/printable.h"
#include "vxhost/progress.h"
#include "vxhost/record.h"
#include "vxhost/save_verbs.h"
#include "vxhost/input_file.h"
#include "vxhost/serve.h"
#include "vxhost/session.h"
#include "standin/utf8.h"
#include "vxhost/terminal.h"

namespace {

// The plug-in library, loaded for the process's lifetime of the session.
class Plugin {
public:
    ~Plugin() {
        StopBundle();
#if defined(_WIN32)
        if (handle_) FreeLibrary(handle_);
#else
        if (handle_) dlclose(handle_);
#endif
    }
    bool Load() {
#if defined(_WIN32)
        // Beside the program (where the package puts it), else where the build left it.
        handle_ = LoadLibraryW(L"VxPwCommonCmd.dll");
        if (!handle_) handle_ = LoadLibraryW(FromUtf8(VXPW_PLUGIN_PATH).c_str());
        if (!handle_) {
            std::cerr << "vxhost: cannot load the plug-in: error " << GetLastError() << "\n";
            return false;
        }
        create_ = reinterpret_cast<vxhost::CreateObjectFn>(
            reinterpret_cast<void*>(GetProcAddress(handle_, vxpw::kCreateObjectSymbol)));
        version_ = reinterpret_cast<const char* (*)()>(
            reinterpret_cast<void*>(GetProcAddress(handle_, vxpw::kLibraryVersionSymbol)));
#else
        handle_ = dlopen(VXPW_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            std::cerr << "vxhost: cannot load the plug-in: " << dlerror() << "\n";
            return false;
        }
        create_ =
            reinterpret_cast<vxhost::CreateObjectFn>(dlsym(handle_, vxpw::kCreateObjectSymbol));
        version_ = reinterpret_cast<const char* (*)()>(dlsym(handle_, vxpw::kLibraryVersionSymbol));
#endif
        if (!create_) {
            std::cerr << "vxhost: the plug-in exports no createObject\n";
            return false;
        }
        StartBundle();
        return true;
    }
    vxhost::CreateObjectFn Create() const {
        return create_;
    }
    // The loaded library's own version ("" when it tells none).
    std::string Version() const {
        return version_ ? version_() : "";
    }

private:
    // The host starts the plug-in's bundle activator after loading and stops it before unloading.
    void StartBundle() {
        activator_ =
            dynamic_cast<sof::framework::IBundleActivator*>(create_(vxpw::keys::kBundleActivator));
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

#if defined(_WIN32)
    HMODULE handle_ = nullptr;
#else
    void* handle_ = nullptr;
#endif
    vxhost::CreateObjectFn create_ = nullptr;
    const char* (*version_)() = nullptr;
    sof::framework::IBundleActivator* activator_ = nullptr;
};

// This program's version and the plug-in library's, as the loaded library tells it.
int PrintVersions() {
    std::cout << "vxhost " VXHOST_VERSION "\n";
    Plugin plugin;
    if (!plugin.Load()) return 2;
    std::string library = plugin.Version();
    std::cout << "plug-in library " << (library.empty() ? "(tells no version)" : library) << ", "
              << VXPW_PLUGIN_PATH << "\n";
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
    std::ofstream file(vxhost::FilePath(options.output), std::ios::binary);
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
    std::ifstream in(vxhost::FilePath(path), std::ios::binary);
    if (!in) return 0;
    std::uint64_t lines = 0;
    std::vector<char> slice(1 << 16);
    while (in.read(slice.data(), static_cast<std::streamsize>(slice.size())) || in.gcount() > 0)
        lines +=
            static_cast<std::uint64_t>(std::count(slice.data(), slice.data() + in.gcount(), '\n'));
    return lines;
}

// While a session runs, Ctrl-C (outside line editing), a closed terminal and a termination
// request stop it before its next step, so that the report asked for is still written; a second
// Ctrl-C ends the program at once.
void OnStopSignal(int signal) {
    vxhost::RequestStop(signal);
}

void CatchStopSignals() {
#if defined(_WIN32)
    for (int signal : {SIGINT, SIGTERM}) std::signal(signal, OnStopSignal);
#else
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
#endif
}

int ProcessId() {
#if defined(_WIN32)
    return static_cast<int>(GetCurrentProcessId());
#else
    return static_cast<int>(getpid());
#endif
}

// The report is written beside its place and renamed into it once complete, so that a run that
// ends early never leaves an empty or half-written page behind.
class ReportFile {
public:
    explicit ReportFile(std::string path)
        : path_(std::move(path)), part_(path_ + ".part" + std::to_string(ProcessId())) {}
    ~ReportFile() {
        if (out_.is_open()) out_.close();
        std::error_code ignored;
        if (!done_) std::filesystem::remove(vxhost::FilePath(part_), ignored);
    }
    bool Open() {
        out_.open(vxhost::FilePath(part_), std::ios::binary);
        return out_.is_open();
    }
    std::ofstream& Stream() { return out_; }
    bool Finish() {
        out_.close();
        std::error_code error;
        if (out_) std::filesystem::rename(vxhost::FilePath(part_), vxhost::FilePath(path_), error);
        done_ = out_ && !error;
        return done_;
    }

private:
    std::string path_, part_;
    std::ofstream out_;
    bool done_ = false;
};

int RunScriptFile(vxhost::Session& session, const std::string& script) {
    if (script == "-") return session.RunScript(std::cin, "(stdin)");
    // Binary: a line's end is read as it stands ("\r\n" too), on every platform.
    std::ifstream in(vxhost::FilePath(script), std::ios::binary);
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
    // Prompts are for a person typing; lines from a pipe or a file get none.
    if (!vxhost::IsTerminal(0) || !vxhost::IsTerminal(1))
        return session.RunInteractive(std::cin, vxhost::IsTerminal(0));
    vxhost::EditLineSource source(vxhost::DefaultHistoryFile(), [&project](const std::string& b) {
        return vxhost::Complete(project, b);
    });
    return session.RunInteractive(source);
}

std::string SessionName(const vxhost::RunOptions& o) {
    if (o.interactive) return "(interactive)";
    return o.session == "-" ? "(stdin)" : o.session;
}

// Saves after the session to the file the options name, when there is one: a session file only
// when it ran through. Answers the run's status.
int SaveAtTheEnd(vxhost::Session& session, vxhost::Saving& saving, const std::string& target,
                 bool interactive, int status) {
    if (target.empty()) return status;
    if (status != 0 && !interactive) {
        std::cerr << "vxhost: " << target << " not written: the session did not run through\n";
        return status;
    }
    try {
        saving.Save(session, target);
    } catch (const vxhost::SessionError& e) {
        std::cerr << "vxhost: " << e.what() << "\n";
        return 2;
    }
    return status;
}

int Run(const vxhost::CreateObjectFn create, const vxhost::RunOptions& o, bool bundled) {
    const std::string source = bundled ? std::string() : o.estimate;
    if (std::string fault = vxhost::SaveOptionFault(source, o.save, o.inPlace); !fault.empty()) {
        std::cerr << "vxhost: " << fault << "\n";
        return 2;
    }
    const std::string target = vxhost::SaveTargetOf(source, o.save, o.inPlace);
    // The page is opened first, so that a session is not run for a report that cannot be kept.
    std::unique_ptr<ReportFile> page;
    if (!o.report.empty()) {
        page = std::make_unique<ReportFile>(o.report);
        if (!page->Open()) {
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
    vxhost::Session session(*loaded.project, create, std::cout, std::cerr);
    // Changes are tracked at the prompt, where quitting asks about those not saved.
    vxhost::Saving saving(*loaded.project, source, target, {o.compact},
                          o.interactive && target.empty() && !source.empty());
    session.SetSaving(&saving);
    if (o.session.empty() && !o.interactive && o.report.empty())
        return SaveAtTheEnd(session, saving, target, false, 0);
    session.SetColour(vxhost::UseColour(o.colour, 1));
    session.SetVerbose(o.verbose);
    std::unique_ptr<vxhost::SessionRecord> record;
    if (page) {
        record = std::make_unique<vxhost::SessionRecord>(*loaded.project);
        session.SetRecord(record.get());
    }
    const auto& observers = session.Observers();
    std::cout << "observers: " << (observers.empty() ? "none" : std::to_string(observers.size()))
              << " attached";
    if (o.verbose)
        for (const std::string& key : observers) std::cout << "\n  " << key;
    std::cout << "\n";
    int status = 0;
    CatchStopSignals();
    if (o.interactive)
        status = RunAtTerminal(session, *loaded.project);
    else if (!o.session.empty())
        status = RunScriptFile(session, o.session);
    status = SaveAtTheEnd(session, saving, target, o.interactive, status);
    // A session refused before its first step ran nothing to sum up.
    if ((o.interactive || !o.session.empty()) && (session.StepsRun() > 0 || status != 2))
        std::cout << session.Summary() << "\n";
    if (!record) return status;
    std::cout.flush();
    auto progress = vxhost::Progress::OnStderr("vxhost");
    vxhost::WriteReportPage(page->Stream(), *record,
                            {o.estimate, o.session.empty() && !o.interactive ? "" : SessionName(o),
                             loaded.nodes, status},
                            progress.get());
    if (!page->Finish()) {
        std::cerr << "vxhost: cannot write the report " << o.report << "\n";
        return 2;
    }
    std::cerr << o.report << ": the session report\n";
    return status;
}

}  // namespace

namespace {

int Main(const std::vector<std::string>& args) {
    vxhost::CommandLine line = vxhost::ParseCommandLine(args, std::cout, std::cerr);
    if (line.action == vxhost::CommandLine::Action::Exit) return line.status;
    if (line.action == vxhost::CommandLine::Action::Generate) return Generate(line.generate);
    if (line.action == vxhost::CommandLine::Action::Version) return PrintVersions();
    Plugin plugin;
    if (!plugin.Load()) return 2;
    if (line.action == vxhost::CommandLine::Action::Classes)
        return vxhost::ListClasses(plugin.Create(), std::cout);
    if (line.action == vxhost::CommandLine::Action::Serve)
        return vxhost::Serve(plugin.Create(), line.serve);
    vxhost::RunOptions options = line.run;
    const bool bundled = options.estimate.empty();
    // Without an estimate: the bundled sample, and its session unless at the terminal.
    if (bundled) {
        options.estimate = VXHOST_SAMPLES_DIR "/sample.json";
        if (!options.interactive) options.session = VXHOST_SAMPLES_DIR "/sample.session";
    }
    return Run(plugin.Create(), options, bundled);
}

// Whatever the input held, what the program prints is UTF-8.
int MainWithUtf8Output(const std::vector<std::string>& args) {
    std::streambuf* const stdoutBuffer = std::cout.rdbuf();
    std::streambuf* const stderrBuffer = std::cerr.rdbuf();
    int status = 0;
    {
        vxhost::Utf8OutBuffer out(stdoutBuffer), err(stderrBuffer);
        std::cout.rdbuf(&out);
        std::cerr.rdbuf(&err);
        status = Main(args);
        std::cout.flush();
        std::cerr.flush();
        std::cout.rdbuf(stdoutBuffer);
        std::cerr.rdbuf(stderrBuffer);
    }
    return status;
}

}  // namespace

#if defined(_WIN32)
// The wide command line, so that every argument arrives whole (not in the ANSI code page), kept
// as UTF-8 as elsewhere. The standard streams are binary: the output is byte for byte what it is
// on other systems, and input line ends are read as they stand.
int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(ToUtf8(argv[i]));
    return MainWithUtf8Output(args);
}
#else
int main(int argc, char** argv) {
    return MainWithUtf8Output(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
