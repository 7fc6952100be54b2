// The shared library as the application loads it: dlopen, then createObject by key.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "solvane/object.h"
#include "solvane/logger.h"
#include "solvane/bundle.h"
#include "solvane/plugin.h"
#include "frond/share_ptr.h"
#include "standin/log_journal.h"
#include "standin/service_registry.h"
#include "standin/journal.h"

namespace {

using CreateObject = sof::framework::IObject* (*)(const wchar_t*);

class LoadedPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        handle_ = dlopen(VXPW_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        create_ = reinterpret_cast<CreateObject>(dlsym(handle_, "createObject"));
        ASSERT_NE(create_, nullptr);
    }
    void TearDown() override {
        if (handle_) dlclose(handle_);
    }
    void* handle_ = nullptr;
    CreateObject create_ = nullptr;
};

TEST_F(LoadedPlugin, ActivatorKeyGivesANewObjectEachTime) {
    const wchar_t* key = L"vexlor.osgi.vxpwcommoncmd.cvxpwcommoncmdbundleactivator";
    sof::framework::IObject* a = create_(key);
    sof::framework::IObject* b = create_(key);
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

TEST_F(LoadedPlugin, LoadingLogsTheEntryPointAndRegistrations) {
    // The library was loaded in SetUp (maybe before, by an earlier test): its process-attach
    // notification and its registrations are in the host's log.
    const auto& lines = host::LogJournal::Get().Lines();
    auto has = [&](const std::wstring& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const host::LogLine& l) { return l.text == text; });
    };
    EXPECT_TRUE(has(L"[VxPwCommonCmd_dll#DllMain] Called, dll process attach."));
    EXPECT_TRUE(
        has(L"[ObjectCreator#addFactory] Factory for key "
            L"'vexlor.osgi.vxpwcommoncmd.cvxpwcommoncmdbundleactivator' added."));
}

TEST(PluginExports, OnlyTheFactoryIsExportedUnmangledAsC) {
    void* handle = dlopen(VXPW_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(dlsym(handle, "createObject"), nullptr);
    // Internal registry code stays hidden.
    EXPECT_EQ(dlsym(handle, "_ZN4vxpw7DllMainEi"), nullptr);
    dlclose(handle);
}

}  // namespace
