/*
 * Puts the bundle activator into the class registry as the library loads, so createObject can make
 * it by key.
 */
#include "activator.h"

#include "object_creator.h"
#include "plugin_api.h"
#include "solvane/bundle.h"

void CVxPwCommonCmdBundleActivator::start(sof::framework::IBundleContext*) {}

void CVxPwCommonCmdBundleActivator::stop(sof::framework::IBundleContext*) {}

VXPW_REGISTER_CLASS(CVxPwCommonCmdBundleActivator, vxpw::keys::kBundleActivator);
