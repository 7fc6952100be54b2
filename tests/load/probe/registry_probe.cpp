// Linked with the plug-in's objects into a library of its own: a caller of the class registry that
// keeps ownership of the factories it hands in, as any plug-in code may.
#include <memory>

#include "frame/export.h"
#include "frame/object_creator.h"

namespace {

class ProbeObject : public sof::framework::IObject {};

using ProbeFactory = vxpw::Factory<sof::framework::IObject, ProbeObject>;

ProbeFactory gStaticFactory;
std::unique_ptr<ProbeFactory> gHeapFactory;

}  // namespace

// One factory in static storage, under "probe.static".
extern "C" VXPW_API void registerStaticFactory() {
    vxpw::PluginObjectCreator::addFactory(L"probe.static", &gStaticFactory);
}

// One heap factory, kept and freed at unload by this file, under "probe.heap.first" and
// "probe.heap.second".
extern "C" VXPW_API void registerHeapFactoryTwice() {
    gHeapFactory = std::make_unique<ProbeFactory>();
    vxpw::PluginObjectCreator::addFactory(L"probe.heap.first", gHeapFactory.get());
    vxpw::PluginObjectCreator::addFactory(L"probe.heap.second", gHeapFactory.get());
}
