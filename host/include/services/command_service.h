// The command service.
#pragma once

#include "frond/clipboard.h"
#include "solvane/bundle.h"

// The host's commands and clipboard.
class HOST_API ICommandService : public sof::framework::IService {
public:
    // The host's single clipboard; never null.
    virtual frond::commkit::CClipboardManager* GetClipboardManager();
};
