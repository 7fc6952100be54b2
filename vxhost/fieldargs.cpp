/*
 * Turns session arguments into field modification records, pair by pair: the key is split, the
 * value checked, and only a key that names no kind has the node asked for its present value. A
 * separate walk up the parents finds the speciality.
 */
#include "vxhost/fieldargs.h"

#include <utility>
#include "standin/model.h"
#include "standin/utf8.h"
#include "vxhost/step_check.h"

namespace vxhost {

using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;

ModifyDataValue FieldRecord(host::HostNode* node, const std::string& key,
                            const std::string& value) {
    FieldKey field = SplitFieldKey(key);
    CheckFieldValue(field, value);
    std::wstring wkey = FromUtf8(field.name);
    int kind = field.kind;
    // Kind 0 means the key named none: a field now holding an integer gives 1, and a null node or
    // an absent field gives 3.
    if (kind == 0) {
        CObject* present = node ? node->GetFieldValue(wkey) : nullptr;
        kind = !present                                      ? 3
               : present->GetKind() == CObject::Kind::Int    ? 1
               : present->GetKind() == CObject::Kind::Double ? 2
                                                             : 3;
    }
    return ModifyDataValue(kind, CStringW(FromUtf8(value)), CStringW(wkey));
}

CSimpleArray<ModifyDataValue> FieldRecords(host::HostNode* node, const Step& step, size_t first) {
    // An even remainder lets the loop read i + 1 without a bound check.
    if ((step.ArgCount() - first) % 2 != 0)
        throw SessionError("each field key needs a value: <key> <value> [<key> <value>...]");
    CSimpleArray<ModifyDataValue> records;
    for (size_t i = first; i < step.ArgCount(); i += 2)
        records.Add(FieldRecord(node, step.Arg(i), step.Arg(i + 1)));
    return records;
}

CStringW SpecialityOf(frond::parallel::IParallelNode* node) {
    // The search starts at the parent, so the node itself is never the answer.
    for (auto* n = node ? node->GetParent() : nullptr; n; n = n->GetParent())
        if (auto* item = dynamic_cast<model::quantity::IProjectItem*>(n))
            return item->GetItemProperty(L"专业类型");
    return CStringW();
}

}  // namespace vxhost
