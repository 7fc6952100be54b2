/*
 * Reads node fields through one lookup that accepts a null node, so the text, number and presence
 * queries treat a missing node and a missing field alike. Value comparison, rounding and number
 * texts rest on the platform's own operations. Key texts are kept in a cache that lives as long as
 * the library.
 */
#include "fields.h"

#include <cmath>
#include <unordered_map>

#include "frond/convert.h"
#include "frond/enums.h"
#include "frond/object.h"

namespace vxpw {

namespace {

ZjFrondEx::data::CObject* Field(frond::parallel::IParallelNode* node, const CStringW& key) {
    return node ? node->GetFieldValue(key) : nullptr;
}

}  // namespace

CStringW FieldText(frond::parallel::IParallelNode* node, const CStringW& key) {
    ZjFrondEx::data::CObject* value = Field(node, key);
    return value ? value->ToString() : CStringW();
}

int FieldInt(frond::parallel::IParallelNode* node, const CStringW& key) {
    ZjFrondEx::data::CObject* value = Field(node, key);
    return value ? value->ToInt() : 0;
}

double FieldDouble(frond::parallel::IParallelNode* node, const CStringW& key) {
    ZjFrondEx::data::CObject* value = Field(node, key);
    return value ? value->ToDouble() : 0.0;
}

bool FieldTextIs(frond::parallel::IParallelNode* node, const CStringW& key, const CStringW& text) {
    ZjFrondEx::data::CObject* value = Field(node, key);
    return text.Compare(value ? value->ToChar() : L"") == 0;
}

bool HasField(frond::parallel::IParallelNode* node, const CStringW& key) {
    return Field(node, key) != nullptr;
}

bool SameValue(const ZjFrondEx::data::CObject& a, const ZjFrondEx::data::CObject& b) {
    using Kind = ZjFrondEx::data::CObject::Kind;
    // Both kinds are checked first, so only values held as doubles are tested for NaN; every other
    // pair goes to the platform's comparison.
    if (a.GetKind() == Kind::Double && b.GetKind() == Kind::Double && std::isnan(a.ToDouble()) &&
        std::isnan(b.ToDouble()))
        return true;
    return a == b;
}

double RoundedAmount(double amount, int decimals) {
    const double rounded = frond::commkit::DataConvert::FloatRound2(amount, decimals);
    // An amount of 1e308 scaled by 100 for two places passes the largest double, about 1.8e308;
    // isfinite rejects such an infinity and NaN alike.
    return std::isfinite(rounded) ? rounded : amount;
}

const CStringW& FieldKey(int n) {
    // Everything runs on the host's user-interface thread: the cache needs no lock.
    static std::unordered_map<int, CStringW> keys;
    auto it = keys.find(n);
    if (it == keys.end()) it = keys.emplace(n, ZjFrondEx::Enum::eQuantityFieldType2Text(n)).first;
    // The reference stays valid while later keys are added, because unordered_map does not move
    // its elements when it rehashes.
    return it->second;
}

CStringW NumberText(double v) {
    return frond::commkit::DataConvert::Float2TextEx(v, -1, false);
}

}  // namespace vxpw
