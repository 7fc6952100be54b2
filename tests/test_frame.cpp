// The plug-in frame: class registry, exported factory, entry point and service locator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/activator.h"
#include "frame/object_creator.h"
#include "frame/service_locator.h"
#include "solvane/object.h"
#include "solvane/logger.h"
#include "solvane/bundle.h"
#include "solvane/plugin.h"
#include "frond/share_ptr.h"
#include "standin/log_journal.h"
#include "standin/service_registry.h"
#include "services/names.h"
#include "services/quantity_editor.h"
#include "services/scheme_manager.h"
#include "services/project_items.h"
#include "services/precision.h"
#include "services/pc_model.h"
#include "services/project_property.h"
#include "services/project_access.h"
#include "services/command_service.h"
#include "services/revise.h"
#include "services/line_param.h"
#include "standin/services.h"
#include "standin/journal.h"

using frond::parallel::IParallelNode;

namespace {

using host::LogJournal;

// Gives the texts logged from index from onwards, of one logger or, with an empty name, of all.
// Callers note Lines().size() before the step under test, because the journal is shared by the
// whole process and already holds the lines of earlier tests.
std::vector<std::wstring> LoggedSince(size_t from, const std::wstring& logger = L"") {
    std::vector<std::wstring> out;
    const auto& lines = LogJournal::Get().Lines();
    for (size_t i = from; i < lines.size(); ++i)
        if (logger.empty() || lines[i].logger == logger) out.push_back(lines[i].text);
    return out;
}

// A type of its own, so that a dynamic_cast shows that the object came from gProbeFactory.
class Probe : public sof::framework::IObject {};

// A factory that is found under its key but fails to make an object, which drives a creator from
// its local search to its library.
class ThrowingFactory : public sof::framework::BaseFactory<sof::framework::IObject> {
public:
    sof::framework::IObject* newInstance() override {
        throw sof::framework::SOFException(L"no local class");
    }
};

const wchar_t* const kActivatorKey = L"vexlor.osgi.vxpwcommoncmd.cvxpwcommoncmdbundleactivator";

// The registry never frees a factory it was given: the tests' factories live in static storage.
vxpw::Factory<sof::framework::IObject, Probe> gProbeFactory;
ThrowingFactory gThrowingFactory;

// The registry tests hand in factories under keys of their own ("test.…"); each test takes them
// out again, so that later tests of the same process see only the library's registrations.
class ClassRegistry : public ::testing::Test {
protected:
    // Runs after a failed assertion too. Only the entries of the map go, not the factories they
    // point to; rfind with position 0 tests whether the key begins with "test.".
    void TearDown() override {
        auto& factories = vxpw::PluginObjectCreator::getInstanceMap()->factories;
        std::erase_if(factories,
                      [](const auto& entry) { return entry.first.rfind(L"test.", 0) == 0; });
    }
};

}  // namespace

// Each call hands the caller a new object to delete. Both are alive when compared, so different
// addresses prove two objects and not one address used again.
TEST_F(ClassRegistry, ActivatorKeyGivesDistinctActivators) {
    sof::framework::IObject* a = createObject(kActivatorKey);
    sof::framework::IObject* b = createObject(kActivatorKey);
    EXPECT_NE(dynamic_cast<CVxPwCommonCmdBundleActivator*>(a), nullptr);
    EXPECT_NE(dynamic_cast<CVxPwCommonCmdBundleActivator*>(b), nullptr);
    EXPECT_NE(a, b);
    delete a;
    delete b;
}

TEST_F(ClassRegistry, UnknownKeysGiveNull) {
    // The first key is the activator's in capitals: lookup minds the case. The cast gives the null
    // entry the type of the others, without which the braced list has no common type.
    for (const wchar_t* key : {L"VEXLOR.OSGI.VXPWCOMMONCMD.CVXPWCOMMONCMDBUNDLEACTIVATOR", L"",
                               L"no.such.key", static_cast<const wchar_t*>(nullptr)})
        EXPECT_EQ(createObject(key), nullptr);
}

TEST_F(ClassRegistry, UnknownKeyLogsOnlyTheSearch) {
    size_t from = LogJournal::Get().Lines().size();
    EXPECT_EQ(createObject(L"no.such.key"), nullptr);
    std::vector<std::wstring> expected = {
        L"[VxPwCommonCmd_dll#createObject] Loading instance of class 'no.such.key'.",
        L"[ObjectCreator#ctor] Called",
        L"[ObjectCreator#createObject] Do local search, path='', key='no.such.key'",
        L"[ObjectCreator#createObject] Do ONLY local search.",
        L"[ObjectCreator#createLocalObject] Called, key: no.such.key",
    };
    EXPECT_EQ(LoggedSince(from), expected);
    const auto& lines = LogJournal::Get().Lines();
    // The first line comes from the exported function, which logs to Test; the lines after it come
    // from the creator and go to ObjectCreation.
    EXPECT_EQ(lines[from].logger, L"Test");
    EXPECT_EQ(lines[from + 1].logger, L"ObjectCreation");
    EXPECT_EQ(lines[from + 3].level, 3);
    EXPECT_EQ(lines[from + 4].level, 1);
}

TEST_F(ClassRegistry, AddFactoryLogsAndOverwrites) {
    size_t from = LogJournal::Get().Lines().size();
    vxpw::PluginObjectCreator::addFactory(L"test.probe", &gProbeFactory);
    std::vector<std::wstring> expected = {
        L"[ObjectCreator#addFactory] Called, key: 'test.probe'",
        L"[ObjectCreator#getInstanceMap] Called.",
        L"[ObjectCreator#getInstanceMap] Return instance ObjectFactoryMap.",
        L"[ObjectCreator#addFactory] Factory for key 'test.probe' added.",
    };
    // The registration alone is expected to write these four lines to this logger, the fetching of
    // the map among them.
    EXPECT_EQ(LoggedSince(from, L"ObjectCreation"), expected);
    sof::framework::IObject* probe = createObject(L"test.probe");
    EXPECT_NE(dynamic_cast<Probe*>(probe), nullptr);
    delete probe;

    // A null factory answers null with its own message.
    vxpw::PluginObjectCreator::addFactory(L"test.probe", nullptr);
    // Taken after the null factory is registered, so that the lines of addFactory stay out of the
    // comparison.
    from = LogJournal::Get().Lines().size();
    EXPECT_EQ(createObject(L"test.probe"), nullptr);
    auto logged = LoggedSince(from);
    // Only the last line is compared, as it tells a key with a null factory from an unknown key;
    // the caller gets null for both.
    EXPECT_EQ(logged.back(),
              L"[ObjectCreator#createLocalObject] No intantiator for class SOLVANE_API available.");
}

TEST_F(ClassRegistry, OneFactoryServesTwoKeys) {
    // The map does not tie a factory to one key: the same pointer is entered twice and makes a
    // separate object for each request.
    for (const wchar_t* key : {L"test.shared.first", L"test.shared.second"})
        vxpw::PluginObjectCreator::addFactory(key, &gProbeFactory);
    sof::framework::IObject* first = createObject(L"test.shared.first");
    sof::framework::IObject* second = createObject(L"test.shared.second");
    EXPECT_NE(dynamic_cast<Probe*>(first), nullptr);
    EXPECT_NE(dynamic_cast<Probe*>(second), nullptr);
    EXPECT_NE(first, second);
    delete first;
    delete second;
}

TEST_F(ClassRegistry, CreatorWithALibraryFallsBackWhenTheLocalSearchThrows) {
    vxpw::PluginObjectCreator::addFactory(L"test.throwing", &gThrowingFactory);
    // The last argument chooses whether the local registry is searched before the named library.
    vxpw::PluginObjectCreator creator(L"/opt/lib", L"other.so", true);
    size_t from = LogJournal::Get().Lines().size();
    // The exception of the factory must not reach the caller: the creator catches it, turns to the
    // library, and answers null when that gives no object either.
    EXPECT_EQ(creator.createObject(L"test.throwing"), nullptr);
    auto logged = LoggedSince(from);
    std::vector<std::wstring> expected = {
        L"[ObjectCreator#createObject] Do local search, path='/opt/lib', key='test.throwing'",
        L"[ObjectCreator#createLocalObject] Called, key: test.throwing",
        L"[ObjectCreator#createObject] Local search failed, load from DLL.",
        L"[ObjectCreator#createObjectFromDll] Called, DLL name: other.so, class SOLVANE_API name: "
        L"test.throwing",
    };
    EXPECT_EQ(logged, expected);

    // The activator's key is registered locally, so a null answer here shows that the local
    // registry was passed over.
    vxpw::PluginObjectCreator direct(L"/opt/lib", L"other.so", false);
    from = LogJournal::Get().Lines().size();
    EXPECT_EQ(direct.createObject(kActivatorKey), nullptr);
    EXPECT_EQ(LoggedSince(from).front(),
              L"[ObjectCreator#createObject] Do NOT local search, but load directly from DLL.");
}

TEST_F(ClassRegistry, LoggersAreFetchedAsTheirRolesSay) {
    // The counts run for the whole process, so only their growth is compared: each createObject
    // fetches the Test logger anew, hence 2, while the ObjectCreation logger is not fetched again.
    int testBefore = LogJournal::Get().LoggerRequests(L"Test");
    int creationBefore = LogJournal::Get().LoggerRequests(L"ObjectCreation");
    delete createObject(kActivatorKey);
    delete createObject(kActivatorKey);
    EXPECT_EQ(LogJournal::Get().LoggerRequests(L"Test") - testBefore, 2);
    EXPECT_EQ(LogJournal::Get().LoggerRequests(L"ObjectCreation"), creationBefore);
}

TEST(EntryPoint, LogsTheReasonThenLeft) {
    struct Case {
        int reason;
        const wchar_t* text;
    } cases[] = {{2, L"[VxPwCommonCmd_dll#DllMain] Called, dll thread attach."},
                 {3, L"[VxPwCommonCmd_dll#DllMain] Called, dll thread detach."},
                 {1, L"[VxPwCommonCmd_dll#DllMain] Called, dll process attach."},
                 {0, L"[VxPwCommonCmd_dll#DllMain] Called, dll process detach."}};
    for (const auto& c : cases) {
        size_t from = LogJournal::Get().Lines().size();
        EXPECT_TRUE(vxpw::DllMain(c.reason));
        std::vector<std::wstring> expected = {c.text, L"[VxPwCommonCmd_dll#DllMain] Left."};
        // The reason is added to the message because the loop has no trace to tell which case
        // failed.
        EXPECT_EQ(LoggedSince(from, L"Test"), expected) << c.reason;
    }
    size_t from = LogJournal::Get().Lines().size();
    // An unknown reason logs no line of its own, only the closing one, and still answers true.
    EXPECT_TRUE(vxpw::DllMain(7));
    EXPECT_EQ(LoggedSince(from), std::vector<std::wstring>{L"[VxPwCommonCmd_dll#DllMain] Left."});
}

namespace {

// Only its address and its type matter to these tests, so the one method does nothing.
class TestService : public IPwProjectAccessService {
public:
    void RefreshNode(IParallelNode*) override {}
};

// A service, but not an IPwProjectAccessService, so that a request for that type finds the name
// and fails at the conversion.
class OtherKindService : public sof::framework::IService {};

class ServiceLocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Counts go back to zero for each test, so the tests below can expect exact numbers. The
        // registry is then given the addresses of members of this fixture.
        host::ServiceRegistry::Get().ResetCounts();
        host::ServiceRegistry::Get().Register(L"test.service", &service_);
        host::ServiceRegistry::Get().Register(L"test.wrongkind", &other_);
    }
    void TearDown() override {
        // The services die with the fixture, so their names must leave the registry first. The
        // system manager is switched on again for the tests that follow one that turned it off.
        host::ServiceRegistry::Get().Unregister(L"test.service");
        host::ServiceRegistry::Get().Unregister(L"test.wrongkind");
        host::ServiceRegistry::Get().SetSystemServiceManagerPresent(true);
    }
    TestService service_;
    OtherKindService other_;
};

}  // namespace

TEST_F(ServiceLocatorTest, AsksTheHostOncePerFoundService) {
    vxpw::ServiceLocator locator;
    IPwProjectAccessService* a = nullptr;
    IPwProjectAccessService* b = nullptr;
    locator.GetService(&a, L"test.service");
    locator.GetService(&b, L"test.service");
    EXPECT_EQ(a, &service_);
    EXPECT_EQ(b, &service_);
    auto& r = host::ServiceRegistry::Get();
    // The second request is answered from the locator's own cache. The manager is itself fetched
    // once through the context, and while it is there the context is not asked for the service.
    EXPECT_EQ(r.ManagerLookups(L"test.service"), 1);
    EXPECT_EQ(r.ContextLookups(L"SystemServiceManager"), 1);
    EXPECT_EQ(r.ContextLookups(L"test.service"), 0);
}

TEST_F(ServiceLocatorTest, UnknownNamesAreAskedEachTime) {
    vxpw::ServiceLocator locator;
    // Starts with a valid pointer, so that null afterwards shows that a failed lookup overwrites
    // the caller's variable.
    IPwProjectAccessService* s = &service_;
    locator.GetService(&s, L"test.unknown");
    EXPECT_EQ(s, nullptr);
    locator.GetService(&s, L"test.unknown");
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(host::ServiceRegistry::Get().ManagerLookups(L"test.unknown"), 2);
    // A miss is not stored, so a service registered later under that name can still be found by
    // the same locator.
    EXPECT_EQ(locator.TEST_CachedCount(), 0);
}

TEST_F(ServiceLocatorTest, WithoutASystemManagerEveryLookupGoesToTheContext) {
    host::ServiceRegistry::Get().SetSystemServiceManagerPresent(false);
    vxpw::ServiceLocator locator;
    IPwProjectAccessService* s = nullptr;
    locator.GetService(&s, L"test.unknown");
    locator.GetService(&s, L"test.unknown");
    locator.GetService(&s, L"test.service");
    locator.GetService(&s, L"test.service");
    auto& r = host::ServiceRegistry::Get();
    EXPECT_EQ(s, &service_);
    // The absence of the manager is remembered: four requests look for it once. A service found
    // through the context is cached as well, so test.service is asked for once and the unknown
    // name twice.
    EXPECT_EQ(r.ContextLookups(L"SystemServiceManager"), 1);
    EXPECT_EQ(r.ContextLookups(L"test.unknown"), 2);
    EXPECT_EQ(r.ContextLookups(L"test.service"), 1);
    EXPECT_EQ(r.ManagerLookups(L"test.service"), 0);
}

TEST_F(ServiceLocatorTest, AnotherKindGivesNullButStaysCached) {
    vxpw::ServiceLocator locator;
    IPwProjectAccessService* s = &service_;
    locator.GetService(&s, L"test.wrongkind");
    EXPECT_EQ(s, nullptr);
    // The cache holds the service before its type is checked for the caller. The same entry
    // therefore answers the later untyped request without a second lookup.
    EXPECT_EQ(locator.TEST_CachedCount(), 1);
    sof::framework::IService* untyped = nullptr;
    locator.GetService(&untyped, L"test.wrongkind");
    EXPECT_EQ(untyped, &other_);
    EXPECT_EQ(host::ServiceRegistry::Get().ManagerLookups(L"test.wrongkind"), 1);
}

TEST(ServiceAccessors, FillTheirSlotOnceAndKeepIt) {
    IPwProjectAccessService* first = vxpw::GetPwProjectAccessService();
    ASSERT_NE(first, nullptr);
    // Read after the first call, because that call may have had to look the service up, or an
    // earlier test may have filled the slot already. Only the second call has a known cost, which
    // is no lookup.
    int before = host::ServiceRegistry::Get().ManagerLookups(kPwProjectAccessServiceName);
    EXPECT_EQ(vxpw::GetPwProjectAccessService(), first);
    EXPECT_EQ(host::ServiceRegistry::Get().ManagerLookups(kPwProjectAccessServiceName), before);
    EXPECT_NE(vxpw::GetSchemeManagerService(), nullptr);
    EXPECT_NE(vxpw::GetProjectItemsMgrService(), nullptr);
    EXPECT_NE(vxpw::GetProjectPropertyMgrService(), nullptr);
}
