#include "vxhost/add_verbs.h"

#include <cwchar>
#include <string>

#include "frond/enums.h"
#include "standin/host_commands.h"
#include "standin/project_item_commands.h"
#include "standin/scheme_commands.h"
#include "standin/utf8.h"
#include "vxhost/fieldargs.h"
#include "vxhost/step_check.h"

namespace vxhost {

namespace {

using ZjFrondEx::data::CObject;

// The id for a node the step creates: one that names no node yet.
std::wstring NewId(const Step& step, size_t i) {
    std::wstring id = FromUtf8(step.Arg(i));
    if (id.empty()) throw SessionError("a new node needs an id");
    if (host::HostModel::Get().FindNode(id))
        throw SessionError("a node \"" + step.Arg(i) + "\" exists already");
    return id;
}

// A node type by number or by name ("消耗量").
int TypeArg(const Step& step, size_t i) {
    int type = ZjFrondEx::Enum::Text2eQuantityType(FromUtf8(step.Arg(i)).c_str());
    if (type < 0) throw SessionError("unknown node type \"" + step.Arg(i) + "\"");
    return type;
}

// A new field's value, stored as the host's modify command stores a record of that kind: a
// flag as an integer and a number as a double when the whole text is one, anything else as text.
CObject NewValue(const ZjFrondEx::cmd::ModifyDataValue& record) {
    const std::wstring& text = record.newValue.str();
    wchar_t* end = nullptr;
    if (record.kind == 1 && !text.empty()) {
        long v = std::wcstol(text.c_str(), &end, 10);
        if (*end == 0 && v >= -2147483647L - 1 && v <= 2147483647L)
            return CObject(static_cast<int>(v));
    } else if (record.kind == 2 && !text.empty()) {
        double v = std::wcstod(text.c_str(), &end);
        if (*end == 0) return CObject(v);
    }
    return CObject(record.newValue);
}

// The fields of the <key> <value> pairs from argument first on (text unless the key says
// ":flag" or ":number").
host::NewFields FieldsFrom(const Step& step, size_t first) {
    CSimpleArray<ZjFrondEx::cmd::ModifyDataValue> records = FieldRecords(nullptr, step, first);
    host::NewFields fields;
    for (int i = 0; i < records.GetSize(); ++i)
        fields.emplace_back(records[i].key, NewValue(records[i]));
    return fields;
}

}  // namespace

void AddWast(Session& s, const Step& step) {
    host::HostNode* parent = s.NodeArg(step, 0);
    std::wstring id = NewId(step, 1);
    int type = TypeArg(step, 2);
    size_t first = 3;
    host::HostNode* realParent = nullptr;
    std::wstring proxyId;
    if (step.ArgCount() > 3 && step.Arg(3) == "--via") {
        if (step.ArgCount() < 6) throw SessionError("usage: --via <realParent> <proxyId>");
        realParent = s.NodeArg(step, 4);
        proxyId = NewId(step, 5);
        if (proxyId == id) throw SessionError("the item and its proxy need two ids");
        first = 6;
    }
    s.RunCommand(new host::CAddWastCmdProxy(parent, type, FieldsFrom(step, first),
                                            realParent != nullptr, realParent, id, proxyId));
}

void AddSelf(Session& s, const Step& step) {
    host::HostNode* parent = s.NodeArg(step, 0);
    std::wstring id = NewId(step, 1);
    int type = TypeArg(step, 2);
    s.RunCommand(new host::CAddSelfDefineWastageCmd(parent, type, FieldsFrom(step, 3), id));
}

void AddScheme(Session& s, const Step& step) {
    host::HostNode* parent = s.NodeArg(step, 0);
    std::wstring id = NewId(step, 1);
    int type = TypeArg(step, 2);
    s.RunCommand(new host::CAddSchemeWastCmd(parent, type, FieldsFrom(step, 3), id));
}

void AddItem(Session& s, const Step& step) {
    host::HostNode* parent = s.NodeArg(step, 0);
    std::wstring id = NewId(step, 1);
    int index = -1;
    size_t first = 2;
    if (step.ArgCount() > 2 && step.Arg(2) == "--at") {
        if (step.ArgCount() < 4) throw SessionError("usage: --at <index>");
        index = WholeNumberArg("--at", step.Arg(3));
        const int last = parent->GetChildCount();
        if (index < 0 || index > last)
            throw SessionError("--at " + step.Arg(3) + ": out of range (" + step.Arg(0) + " has " +
                               std::to_string(last) + " children: a place goes from 0 to " +
                               std::to_string(last) + ")");
        first = 4;
    }
    s.RunCommand(new host::CAddProjectItemCmd(parent, index, FieldsFrom(step, first), id));
}

void ModifyItem(Session& s, const Step& step) {
    host::HostNode* node = s.NodeArg(step, 0);
    s.RunCommand(new host::CModifyProjectItemCmd(node, FieldRecords(node, step, 1)));
}

}  // namespace vxhost
