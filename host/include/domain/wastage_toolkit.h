// The consumption-item toolkit: signs in mark texts.
#pragma once

#include "frond/text.h"

class HOST_API CWastageToolkit {
public:
    // Signs are substrings of a mark text, without separators. Adding: false when the sign is
    // there already, else appends it and answers true. Removing: deletes every occurrence and
    // answers whether there was one. An empty sign changes nothing and answers false.
    static bool ModifyFieldToSign(CStringW& text, const CStringW& sign, bool add);
};
