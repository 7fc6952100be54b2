/*
 * Keeps the map from registration keys to factories and makes objects from it for the exported
 * createObject. Static registrations call addFactory while the library loads, and the first of
 * them brings the map into being. From then on createObject looks a key up and lets the factory
 * found there build the object. The entry points at the end only log the load and unload
 * notifications, which arrive by library hooks or by the system's DLL call, depending on the
 * platform.
 */
#include "object_creator.h"

#include "solvane/logger.h"
#include "solvane/object.h"

#include <memory>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace vxpw {

namespace {

// The registry's logger, fetched once and kept.
sof::framework::Logger& CreationLog() {
    static sof::framework::Logger& logger =
        sof::framework::LoggerFactory::getLogger(L"ObjectCreation");
    return logger;
}

// The entry point and createObject fetch this logger anew for each message.
sof::framework::Logger& TestLog() {
    return sof::framework::LoggerFactory::getLogger(L"Test");
}

}  // namespace

IObject* NullCreator::createObjectFromDll(const std::wstring&, const std::wstring&,
                                          const std::wstring&) {
    return nullptr;
}

template <typename TBase, typename TFallback>
ObjectCreator<TBase, TFallback>::ObjectCreator() {
    CreationLog().log(3, L"[ObjectCreator#ctor] Called");
}

template <typename TBase, typename TFallback>
ObjectCreator<TBase, TFallback>::ObjectCreator(std::wstring path, std::wstring libraryName,
                                               bool localSearch)
    : localSearch_(localSearch), path_(std::move(path)), libraryName_(std::move(libraryName)) {
    CreationLog().log(3, L"[ObjectCreator#ctor] Called");
}

template <typename TBase, typename TFallback>
void ObjectCreator<TBase, TFallback>::addFactory(const std::wstring& key,
                                                 BaseFactory<TBase>* factory) {
    CreationLog().log(3, L"[ObjectCreator#addFactory] Called, key: '%1'", key.c_str());
    ObjectFactoryMap* registry = getInstanceMap();
    // Assignment replaces an existing entry: with two registrations under one key the later one
    // wins, and the earlier factory is left undeleted.
    registry->factories[key] = factory;
    CreationLog().log(3, L"[ObjectCreator#addFactory] Factory for key '%1' added.", key.c_str());
}

namespace {

// The registry itself, destroyed with the library's static objects at unload.
std::unique_ptr<ObjectFactoryMap>& RegistrySlot() {
    // A local static is constructed on the first call, so a registration that runs during static
    // initialisation finds the slot ready, whatever the order of the source files. Destroying the
    // map does not follow the factory pointers in it.
    static std::unique_ptr<ObjectFactoryMap> instance;
    return instance;
}

}  // namespace

// Creates the map on the first call, which is normally the first registration. The slot keeps
// ownership, so callers must not delete the returned pointer.
template <typename TBase, typename TFallback>
ObjectFactoryMap* ObjectCreator<TBase, TFallback>::getInstanceMap() {
    std::unique_ptr<ObjectFactoryMap>& instance = RegistrySlot();
    CreationLog().log(3, L"[ObjectCreator#getInstanceMap] Called.");
    if (!instance) {
        CreationLog().log(3,
                          L"[ObjectCreator#getInstanceMap] Instance ObjectFactoryMap is NULL, "
                          L"create it.");
        instance = std::make_unique<ObjectFactoryMap>();
    }
    CreationLog().log(3, L"[ObjectCreator#getInstanceMap] Return instance ObjectFactoryMap.");
    return instance.get();
}

template <typename TBase, typename TFallback>
TBase* ObjectCreator<TBase, TFallback>::createObject(const wchar_t* key) {
    // A std::wstring must not be built from a null pointer, so a null key is looked up as the
    // empty one.
    std::wstring k = key ? key : L"";
    if (!localSearch_) {
        CreationLog().log(
            3, L"[ObjectCreator#createObject] Do NOT local search, but load directly from DLL.");
        return createObjectFromDll(path_, libraryName_, k);
    }
    CreationLog().log(3, L"[ObjectCreator#createObject] Do local search, path='%1', key='%2'",
                      path_.c_str(), k.c_str());
    // A creator made by the default constructor always ends here: its path and library name are
    // empty and its local search is on. An exception thrown while the object is built then reaches
    // the caller, unlike below.
    if (path_.empty() && libraryName_.empty()) {
        CreationLog().log(3, L"[ObjectCreator#createObject] Do ONLY local search.");
        return createLocalObject(k);
    }
    TBase* object = nullptr;
    // With a path or library name to fall back on, a SOFException during the local search counts
    // as finding nothing. Exceptions of other types still pass through to the caller.
    try {
        object = createLocalObject(k);
    } catch (const sof::framework::SOFException&) {
        CreationLog().log(3, L"[ObjectCreator#createObject] Local search failed, load from DLL.");
        object = nullptr;
    }
    if (object) return object;
    return createObjectFromDll(path_, libraryName_, k);
}

// Returns null when nothing has been registered yet, when the key is unknown and when the key was
// registered with a null factory. Only the last case is logged separately.
template <typename TBase, typename TFallback>
TBase* ObjectCreator<TBase, TFallback>::createLocalObject(const std::wstring& key) {
    CreationLog().log(1, L"[ObjectCreator#createLocalObject] Called, key: %1", key.c_str());
    // A lookup reads the registry without the creation messages of getInstanceMap.
    ObjectFactoryMap* registry = RegistrySlot().get();
    if (!registry) return nullptr;
    auto& factories = registry->factories;
    // Uses find because operator[] would insert a null factory for each unknown key asked for.
    auto it = factories.find(key);
    if (it == factories.end()) return nullptr;
    if (!it->second) {
        CreationLog().log(
            1,
            L"[ObjectCreator#createLocalObject] No intantiator for class SOLVANE_API available.");
        return nullptr;
    }
    // A registered Factory makes the object with new and nothing here keeps the pointer, so the
    // caller owns it.
    return it->second->newInstance();
}

template <typename TBase, typename TFallback>
TBase* ObjectCreator<TBase, TFallback>::createObjectFromDll(const std::wstring& path,
                                                            const std::wstring& library,
                                                            const std::wstring& key) {
    CreationLog().log(1,
                      L"[ObjectCreator#createObjectFromDll] Called, DLL name: %1, class "
                      L"SOLVANE_API name: %2",
                      library.c_str(), key.c_str());
    // The fallback is a static function chosen at compile time. For PluginObjectCreator it is
    // NullCreator's, so a key the local search misses ends as null.
    return TFallback::createObjectFromDll(path, library, key);
}

// The template's member bodies are in this source file, so other files can link only against the
// pair instantiated here; another base or fallback needs its own line.
template class ObjectCreator<IObject, NullCreator>;

// The codes exclude each other, so at most one of the four messages is logged before the closing
// one; an unlisted code logs the closing one alone.
bool DllMain(int reason) {
    if (reason == 2) TestLog().log(3, L"[VxPwCommonCmd_dll#DllMain] Called, dll thread attach.");
    if (reason == 3) TestLog().log(3, L"[VxPwCommonCmd_dll#DllMain] Called, dll thread detach.");
    if (reason == 1) TestLog().log(3, L"[VxPwCommonCmd_dll#DllMain] Called, dll process attach.");
    if (reason == 0) TestLog().log(3, L"[VxPwCommonCmd_dll#DllMain] Called, dll process detach.");
    TestLog().log(3, L"[VxPwCommonCmd_dll#DllMain] Left.");
    return true;
}

#if !defined(_WIN32)
namespace {

// The system's load and unload notifications of the shared library. Without a priority the load
// hook comes after the library's prioritised static objects (VXPW_STATIC_INIT); the unload hook
// runs before the static objects are destroyed.
__attribute__((constructor)) void OnLibraryLoad() {
    DllMain(1);
}
__attribute__((destructor)) void OnLibraryUnload() {
    DllMain(0);
}

}  // namespace
#endif

}  // namespace vxpw

extern "C" sof::framework::IObject* createObject(const wchar_t* key) {
    sof::framework::LoggerFactory::getLogger(L"Test").log(
        3, L"[VxPwCommonCmd_dll#createObject] Loading instance of class '%1'.", key ? key : L"");
    // A fresh creator for each call loses nothing, since the factories are held in the shared
    // registry and not in the creator.
    vxpw::PluginObjectCreator creator;
    return creator.createObject(key);
}

#if defined(_WIN32)
// The system's entry point of the DLL: its reason codes (process detach 0, attach 1, thread
// attach 2, detach 3) are the ones logged. The C runtime calls it after constructing the static
// objects at load and before destroying them at unload.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // Windows abandons the load of a DLL whose entry point returns FALSE on process attach, so the
    // result matters for reason 1.
    return vxpw::DllMain(static_cast<int>(reason)) ? TRUE : FALSE;
}
#endif
