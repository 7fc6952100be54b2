// The quantity editor service ("service_quantityeditorservice").
#pragma once

#include "frond/node.h"
#include "solvane/bundle.h"

// The editor of bill and consumption-item quantities that is open in the application.
class HOST_API IQuantityEditor {
public:
    virtual ~IQuantityEditor() = default;
    // True when the editor counts the node among its nodes.
    virtual bool AcceptNode(frond::parallel::IParallelNode* node) = 0;
};

// The editor of bill and consumption-item quantities.
class HOST_API IQuantityEditorService : public sof::framework::IService {
public:
    // The open quantity editor, or null when none is open. The host's, never freed by the caller.
    virtual IQuantityEditor* GetEditor() = 0;
};
