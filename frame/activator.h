// The bundle activator of the plug-in: the host starts and stops it; both do nothing.
#pragma once

#include "export.h"
#include "solvane/bundle.h"

class VXPW_API CVxPwCommonCmdBundleActivator : public sof::framework::IBundleActivator {
public:
    ~CVxPwCommonCmdBundleActivator() override = default;
    void start(sof::framework::IBundleContext* context) override;
    void stop(sof::framework::IBundleContext* context) override;
};
