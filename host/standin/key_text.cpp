/*
 * Turns field type numbers into key texts, cached for the life of the program, and numbers into
 * field text through the library's converter.
 */
#include "standin/key_text.h"

#include <unordered_map>

#include "frond/enums.h"
#include "standin/node_types.h"
#include "frond/object.h"
#include "frond/convert.h"
#include "standin/field_reads.h"

namespace host {

const CStringW& FieldKey(int n) {
    // References to unordered_map elements survive rehashing, so returned keys stay valid as
    // others are added.
    static std::unordered_map<int, CStringW> keys;
    auto it = keys.find(n);
    if (it == keys.end()) it = keys.emplace(n, ZjFrondEx::Enum::eQuantityFieldType2Text(n)).first;
    return it->second;
}

CStringW NumberText(double v) {
    return frond::commkit::DataConvert::Float2TextEx(v, -1, false);
}

}  // namespace host
