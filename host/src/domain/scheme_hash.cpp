// The scheme hash: what the scheme observer compares with the hash a scheme was confirmed with.
// The scheme observer takes it of every tracked scheme after every command, so it reads the
// stored fields in place: no field list copied, no text converted or allocated per field.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/pw_toolkits.h"
#include "frond/node_views.h"
#include "standin/key_text.h"
#include "standin/model.h"
#include "standin/tree_walk.h"
#include "standin/utf8.h"

using frond::parallel::IParallelNode;
using ZjFrondEx::data::CObject;

namespace {

// FNV-1a over the UTF-8 bytes of what it is given.
class Fnv1a32 {
public:
    void Add(unsigned char c) {
        h_ ^= c;
        h_ *= 16777619u;
    }
    void Add(std::string_view bytes) {
        for (unsigned char c : bytes) Add(c);
    }
    void AddUtf8(std::wstring_view text) {
        ForEachUtf8Byte(text, [this](unsigned char c) { Add(c); });
    }
    void AddType(int type) {
        char digits[16];
        auto end = std::to_chars(digits, digits + sizeof digits, type).ptr;
        Add(std::string_view(digits, static_cast<size_t>(end - digits)));
        Add(static_cast<unsigned char>(0x1d));
    }
    std::uint32_t Value() const { return h_; }

private:
    std::uint32_t h_ = 2166136261u;
};

// The interned ids of the keys the hash leaves out and of the quantities the statistics hash
// keeps; -1 for a key no node holds yet.
struct HashKeys {
    int leftOut[5];
    int quantities[4];

    HashKeys() {
        const std::wstring named[] = {L"hashvalue", L"aftstarhashvalue", L"stathashvalue",
                                      L"LastEditTag", host::FieldKey(2).str()};
        for (int i = 0; i < 5; ++i) leftOut[i] = host::FindKey(named[i]);
        const int numbers[] = {3, 5, 6, 8};
        for (int i = 0; i < 4; ++i) quantities[i] = host::FindKey(host::FieldKey(numbers[i]).str());
    }
    bool IsLeftOut(int key) const { return std::find(leftOut, leftOut + 5, key) != leftOut + 5; }
    bool IsQuantity(int key) const {
        return std::find(quantities, quantities + 4, key) != quantities + 4;
    }
};

// Whose fields a node contributes: what a proxy stands for, else the node itself.
host::HostNode* FieldOwner(IParallelNode* node) {
    if (auto* proxy = dynamic_cast<model::quantity::IWastageProxy*>(node))
        return dynamic_cast<host::HostNode*>(proxy->GetRealWastage());
    return dynamic_cast<host::HostNode*>(node);
}

struct Field {
    const std::wstring* key;
    const CObject* value;
};

// The node's type, then each counted field in ordinal key order: key, 0x1f, value, 0x1e.
void AddNode(Fnv1a32& hash, IParallelNode* node, bool quantitiesOnly, const HashKeys& keys,
             std::vector<Field>& fields) {
    hash.AddType(node->GetType());
    const host::HostNode* owner = FieldOwner(node);
    if (!owner) return;
    fields.clear();
    for (auto entry : owner->Fields()) {
        if (keys.IsLeftOut(entry.first) || (quantitiesOnly && !keys.IsQuantity(entry.first)))
            continue;
        fields.push_back({&host::KeyText(entry.first), &entry.second});
    }
    std::sort(fields.begin(), fields.end(),
              [](const Field& a, const Field& b) { return *a.key < *b.key; });
    for (const Field& f : fields) {
        hash.AddUtf8(*f.key);
        hash.Add(static_cast<unsigned char>(0x1f));
        hash.AddUtf8(f.value->ToChar());
        hash.Add(static_cast<unsigned char>(0x1e));
    }
}

}  // namespace

int CVxPwModelToolkit::GetSchemeHashVal(IParallelNode* scheme, bool stat) {
    host::HostModel::Get().Record(L"GetSchemeHashVal", {stat ? L"true" : L"false"}, {scheme});
    const HashKeys keys;
    std::vector<Field> fields;
    Fnv1a32 hash;
    host::WalkPreOrder(scheme, [&](IParallelNode* node) {
        if (stat && node == scheme)
            hash.AddType(node->GetType());
        else
            AddNode(hash, node, stat, keys, fields);
        return true;
    });
    auto value = static_cast<int>(hash.Value());
    return value == 0 ? 1 : value;
}
