// The class registry, its factories and the creator behind the exported createObject.
#pragma once

#include <map>
#include <string>

#include "export.h"
#include "solvane/object.h"

namespace vxpw {

using sof::framework::BaseFactory;
using sof::framework::IObject;

// Makes a T with its default constructor.
template <typename TBase, typename T>
class Factory : public BaseFactory<TBase> {
public:
    TBase* newInstance() override { return static_cast<TBase*>(new T()); }
};

// The registry: registration key -> factory. It never deletes a factory: whoever hands one in keeps
// it alive while the library is loaded, and may hand the same one in under several keys.
class ObjectFactoryMap : public IObject {
public:
    std::map<std::wstring, BaseFactory<IObject>*> factories;
};

// Used when the local search gives nothing: creates nothing.
class NullCreator {
public:
    static IObject* createObjectFromDll(const std::wstring& path, const std::wstring& library,
                                        const std::wstring& key);
};

template <typename TBase, typename TFallback>
class ObjectCreator {
public:
    ObjectCreator();
    // A creator that may also search a library on a path (the exported factory never does).
    ObjectCreator(std::wstring path, std::wstring libraryName, bool localSearch);
    static void addFactory(const std::wstring& key, BaseFactory<TBase>* factory);
    static ObjectFactoryMap* getInstanceMap();
    TBase* createObject(const wchar_t* key);
    TBase* createLocalObject(const std::wstring& key);
    TBase* createObjectFromDll(const std::wstring& path, const std::wstring& library,
                               const std::wstring& key);

private:
    bool localSearch_ = true;
    std::wstring path_;
    std::wstring libraryName_;
};

using PluginObjectCreator = ObjectCreator<IObject, NullCreator>;

// Registers a class under its key at library load. The registration is a static object and holds
// its factory, so the factory lives until unload and needs no freeing.
template <typename T>
class Registration {
public:
    explicit Registration(const wchar_t* key) { PluginObjectCreator::addFactory(key, &factory_); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    Factory<IObject, T> factory_;
};

// The library entry point: logs the notification for the reason code; always succeeds.
bool DllMain(int reason);

}  // namespace vxpw

#define VXPW_CONCAT_INNER(a, b) a##b
#define VXPW_CONCAT(a, b) VXPW_CONCAT_INNER(a, b)
// Registers class T under key when the library is loaded.
#define VXPW_REGISTER_CLASS(T, key) \
    static ::vxpw::Registration<T> VXPW_CONCAT(vxpwRegistration_, __LINE__) VXPW_STATIC_INIT(key)

extern "C" VXPW_API sof::framework::IObject* createObject(const wchar_t* key);
