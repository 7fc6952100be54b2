// The field modification record that modify commands take.
#pragma once

#include <utility>
#include "frond/text.h"

namespace ZjFrondEx::cmd {

// A field modification: kind (1 flags, 2 numbers, 3 texts), new value, key, previous value.
struct HOST_API ModifyDataValue {
    ModifyDataValue() = default;
    ModifyDataValue(int k, CStringW newV, CStringW keyText, CStringW oldV = CStringW())
        : kind(k), newValue(std::move(newV)), key(std::move(keyText)), oldValue(std::move(oldV)) {}
    int kind = 3;
    CStringW newValue;
    CStringW key;
    CStringW oldValue;
};

}  // namespace ZjFrondEx::cmd
