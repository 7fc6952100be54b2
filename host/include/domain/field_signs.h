// Signs kept in a text field (a node's mark text holds several, such as "修", "标", "补").
#pragma once

#include "frond/text.h"

// Consumption-item toolkit: the signs of a mark text.
class HOST_API CWastageToolkit {
public:
    // add: appends the sign unless the text holds it already, answering whether it appended.
    // Otherwise deletes every occurrence of the sign, answering whether there was one. Signs are
    // separator-free substrings; an empty sign changes nothing and answers false.
    static bool ModifyFieldToSign(CStringW& text, const CStringW& sign, bool add);
};
