// The shared library as the application loads it: dlopen (LoadLibraryW on Windows), then
// createObject by key.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/load/dynamic_library.h"

#include "solvane/object.h"
#include "solvane/logger.h"
#include "solvane/bundle.h"
#include "solvane/plugin.h"
#include "frond/share_ptr.h"
#include "standin/log_journal.h"
#include "standin/service_registry.h"

namespace {

using CreateObject = sof::framework::IObject* (*)(const wchar_t*);

// Keys are matched with their case: the test of unknown keys expects null for this same text with
// its first word in capitals.
const wchar_t* const kActivatorKey = L"vexlor.osgi.vxpwcommoncmd.cvxpwcommoncmdbundleactivator";

// The load test requires each key found in the log to be in this set, so a new registration in the
// plug-in needs its key added here. Of these keys, only the activator's is required to appear.
const std::set<std::wstring> kRegistrationKeys = {
    kActivatorKey,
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

// Copies the texts from index from to the end of the journal, which the whole process shares. A
// caller takes the journal's size before the action it watches, and gets an empty result when
// nothing was logged since.
std::vector<std::wstring> LoggedSince(size_t from) {
    std::vector<std::wstring> out;
    const auto& lines = host::LogJournal::Get().Lines();
    for (size_t i = from; i < lines.size(); ++i) out.push_back(lines[i].text);
    return out;
}

using loadtest::CloseLibrary;
using loadtest::IsLoaded;
using loadtest::OpenLibrary;
using loadtest::Symbol;

// Opens the library anew for each test. create_ points into it, so objects made through it must be
// deleted in the test body, before TearDown closes the handle.
class LoadedPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        handle_ = OpenLibrary(VXPW_PLUGIN_PATH);
        ASSERT_NE(handle_, nullptr) << loadtest::LastError();
        create_ = reinterpret_cast<CreateObject>(Symbol(handle_, "createObject"));
        ASSERT_NE(create_, nullptr);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when an assertion in SetUp failed, so the handle may still
        // be null here.
        if (handle_) CloseLibrary(handle_);
    }
    void* handle_ = nullptr;
    CreateObject create_ = nullptr;
};

// The caller owns what createObject returns. Both objects are held at once, so different addresses
// prove that they are separate objects.
TEST_F(LoadedPlugin, ActivatorKeyGivesANewObjectEachTime) {
    sof::framework::IObject* a = create_(kActivatorKey);
    sof::framework::IObject* b = create_(kActivatorKey);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(dynamic_cast<sof::framework::IBundleActivator*>(a), nullptr);
    delete a;
    delete b;
}

TEST_F(LoadedPlugin, UnknownNullAndCaseVariantKeysGiveNull) {
    EXPECT_EQ(create_(L"no.such.key"), nullptr);
    EXPECT_EQ(create_(nullptr), nullptr);
    EXPECT_EQ(create_(L""), nullptr);
    EXPECT_EQ(create_(L"VEXLOR.osgi.vxpwcommoncmd.cvxpwcommoncmdbundleactivator"), nullptr);
}

// The second name is the Itanium C++ mangling of vxpw::DllMain(int), an internal function that
// must not be found by lookup.
TEST(PluginExports, OnlyTheFactoryIsExportedUnmangledAsC) {
    void* handle = OpenLibrary(VXPW_PLUGIN_PATH);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(Symbol(handle, "createObject"), nullptr);
    // Internal registry code stays hidden.
    EXPECT_EQ(Symbol(handle, "_ZN4vxpw7DllMainEi"), nullptr);
    CloseLibrary(handle);
}

// The keys in the order their registrations logged "Called, key".
std::vector<std::wstring> RegisteredKeys(const std::vector<std::wstring>& log) {
    const std::wstring head = L"[ObjectCreator#addFactory] Called, key: '";
    std::vector<std::wstring> keys;
    // Cuts off the head and the closing quote: for a key 'ab' the line is head.size() + 3
    // characters long, so the count is 2 and "ab" is left.
    for (const std::wstring& line : log)
        if (line.starts_with(head) && line.ends_with(L"'"))
            keys.push_back(line.substr(head.size(), line.size() - head.size() - 1));
    return keys;
}

// What one registration logs; the first one also creates the registry.
void AppendRegistration(std::vector<std::wstring>& log, const std::wstring& key, bool first) {
    // The first registration gives five lines and a later one four. Their order matters, because
    // the caller compares whole logs.
    log.push_back(L"[ObjectCreator#addFactory] Called, key: '" + key + L"'");
    log.push_back(L"[ObjectCreator#getInstanceMap] Called.");
    if (first)
        log.push_back(
            L"[ObjectCreator#getInstanceMap] Instance ObjectFactoryMap is NULL, create it.");
    log.push_back(L"[ObjectCreator#getInstanceMap] Return instance ObjectFactoryMap.");
    log.push_back(L"[ObjectCreator#addFactory] Factory for key '" + key + L"' added.");
}

TEST(PluginLoad, EntryPointLogsAfterEveryRegistrationAndAtUnload) {
    // If the library were already loaded, opening it would only raise its reference count: no
    // registration would run and the log would stay empty.
    ASSERT_FALSE(IsLoaded(VXPW_PLUGIN_PATH)) << "the library must load afresh";
    size_t from = host::LogJournal::Get().Lines().size();
    void* handle = OpenLibrary(VXPW_PLUGIN_PATH);
    ASSERT_NE(handle, nullptr) << loadtest::LastError();
    std::vector<std::wstring> loadLog = LoggedSince(from);
    from = host::LogJournal::Get().Lines().size();
    CloseLibrary(handle);
    std::vector<std::wstring> unloadLog = LoggedSince(from);

    // The expected log is built from the keys in the order they were logged, because C++ leaves
    // the order of static initialisation across source files open. The comparison still fixes the
    // lines of each registration and puts the entry point's lines after all of them.
    std::vector<std::wstring> keys = RegisteredKeys(loadLog);
    std::vector<std::wstring> expected;
    for (size_t i = 0; i < keys.size(); ++i) AppendRegistration(expected, keys[i], i == 0);
    expected.push_back(L"[VxPwCommonCmd_dll#DllMain] Called, dll process attach.");
    expected.push_back(L"[VxPwCommonCmd_dll#DllMain] Left.");
    EXPECT_EQ(loadLog, expected);
    EXPECT_EQ(unloadLog,
              (std::vector<std::wstring>{L"[VxPwCommonCmd_dll#DllMain] Called, dll process detach.",
                                         L"[VxPwCommonCmd_dll#DllMain] Left."}));

    // Equal sizes mean that no key was registered twice.
    std::set<std::wstring> distinct(keys.begin(), keys.end());
    EXPECT_EQ(distinct.size(), keys.size());
    EXPECT_EQ(distinct.count(kActivatorKey), 1u);
    for (const std::wstring& key : keys) EXPECT_EQ(kRegistrationKeys.count(key), 1u);
    EXPECT_FALSE(IsLoaded(VXPW_PLUGIN_PATH));
}

#if defined(_WIN32)
// Threads started and ended while the library is loaded each bring the entry point's thread
// notification, from that thread.
TEST(PluginLoad, EntryPointLogsThreadAttachAndDetach) {
    void* handle = OpenLibrary(VXPW_PLUGIN_PATH);
    ASSERT_NE(handle, nullptr) << loadtest::LastError();
    const size_t from = host::LogJournal::Get().Lines().size();
    // The join makes sure the thread has ended before the log is read, and its empty body adds no
    // lines of its own.
    std::thread([] {}).join();
    std::vector<std::wstring> log = LoggedSince(from);
    CloseLibrary(handle);
    EXPECT_EQ(log, (std::vector<std::wstring>{
                       L"[VxPwCommonCmd_dll#DllMain] Called, dll thread attach.",
                       L"[VxPwCommonCmd_dll#DllMain] Left.",
                       L"[VxPwCommonCmd_dll#DllMain] Called, dll thread detach.",
                       L"[VxPwCommonCmd_dll#DllMain] Left.",
                   }));
}
#else
// How a child process ended: exited with a code, or killed by a signal.
struct ChildEnd {
    bool exited = false;
    int code = -1;
    int signal = 0;
};

// Runs body in a forked child that ends with body's result, so a crash ends only the child.
ChildEnd RunInChild(const std::function<int()>& body) {
    // Empties the output buffers first, so that the child does not inherit pending text and print
    // it again.
    std::fflush(nullptr);
    pid_t pid = fork();
    // _exit ends the child without running the exit handlers and static destructors it inherited
    // from the test program. Only the low 8 bits of the result reach the parent, which the probe
    // codes 10 to 13 fit.
    if (pid == 0) _exit(body());
    ChildEnd end;
    int status = 0;
    // When the fork or the wait fails, the defaults remain: not exited and code -1, which fails
    // both checks of the caller.
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return end;
    end.exited = WIFEXITED(status);
    if (end.exited) end.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    return end;
}

// Exit codes of a child that failed before its unload could be judged.
enum ProbeFailure { kProbeNotLoaded = 10, kProbeSymbolMissing, kProbeNoObject, kProbeStillLoaded };

// Loads the registry probe, runs one of its registrations, creates an object by each key, then
// unloads the probe, which destroys the registry.
int RegisterCreateAndUnload(const char* registration, const std::vector<const wchar_t*>& keys) {
    void* probe = OpenLibrary(VXPW_REGISTRY_PROBE_PATH);
    if (!probe) return kProbeNotLoaded;
    auto registerFactories = reinterpret_cast<void (*)()>(Symbol(probe, registration));
    auto create = reinterpret_cast<CreateObject>(Symbol(probe, "createObject"));
    if (!registerFactories || !create) return kProbeSymbolMissing;
    registerFactories();
    for (const wchar_t* key : keys) {
        sof::framework::IObject* object = create(key);
        if (!object) return kProbeNoObject;
        // Deleted before the library is closed, since the object's destructor is code inside it.
        delete object;
    }
    CloseLibrary(probe);
    // A library that stays loaded has not destroyed its registry, so the run would prove nothing;
    // it gets its own code instead of 0.
    return IsLoaded(VXPW_REGISTRY_PROBE_PATH) ? kProbeStillLoaded : 0;
}

// A registry that freed its factories would release static storage in the first case, and one heap
// block more than once in the second. Each case has its own child, so a crash in one is reported
// as a signal and the other still runs.
TEST(RegistryUnload, FactoriesTheCallerKeepsAreNotFreedByTheRegistry) {
    struct Case {
        const char* registration;
        std::vector<const wchar_t*> keys;
    } cases[] = {
        {"registerStaticFactory", {L"probe.static"}},
        {"registerHeapFactoryTwice", {L"probe.heap.first", L"probe.heap.second"}},
    };
    for (const Case& c : cases) {
        ChildEnd end = RunInChild([&] { return RegisterCreateAndUnload(c.registration, c.keys); });
        EXPECT_TRUE(end.exited) << c.registration << ": killed by signal " << end.signal;
        EXPECT_EQ(end.code, 0) << c.registration;
    }
}

#endif

}  // namespace
