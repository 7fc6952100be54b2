// The domain's node initialisation toolkit: the tests that decide how a consumption item is
// initialised.
#pragma once

#include "frond/node_views.h"
#include "frond/text.h"

class HOST_API CInitNodeToolkit {
public:
    // True when items of the transport class are equipment-like materials (the class names
    // equipment, "设备"). Recorded as "IsSetSbMaterial" {class}.
    static bool IsSetSbMaterial(const CStringW& transportClass);
    // True when a project item above the item (climbing from its (former) parent) has a line-type
    // text (78) naming an overhead or a cable line ("架空", "电缆"); false for null and for an
    // item without parent. Recorded as "IsUnderJKDLItem" with the node.
    static bool IsUnderJKDLItem(model::quantity::IWastage* item);
};
