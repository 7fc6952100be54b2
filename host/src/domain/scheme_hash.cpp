// The scheme hash: what the scheme observer compares with the hash a scheme was confirmed with.
#include <cstdint>
#include <string>
#include <string_view>

#include "domain/pw_toolkits.h"
#include "frond/node_views.h"
#include "standin/key_text.h"
#include "standin/model.h"
#include "standin/tree_walk.h"
#include "standin/utf8.h"

using frond::parallel::IParallelNode;

namespace {

// Running 32-bit FNV-1a hash; the order in which bytes are added matters.
class Fnv1a32 {
public:
    void Add(std::string_view bytes) {
        for (unsigned char c : bytes) {
            h_ ^= c;
            h_ *= 16777619u;
        }
    }
    // Text is hashed as UTF-8, so the result does not depend on the width of wchar_t.
    void Add(std::wstring_view text) { Add(std::string_view(ToUtf8(text))); }
    std::uint32_t Value() const { return h_; }

private:
    std::uint32_t h_ = 2166136261u;
};

// Stored hashes are left out because saving one would otherwise change the next result.
bool IsLeftOut(const std::wstring& key) {
    return key == L"hashvalue" || key == L"aftstarhashvalue" || key == L"stathashvalue" ||
           key == L"LastEditTag" || key == host::FieldKey(2).str();
}

bool IsQuantity(const std::wstring& key) {
    for (int n : {3, 5, 6, 8})
        if (key == host::FieldKey(n).str()) return true;
    return false;
}

// Whose fields a node contributes: what a proxy stands for, else the node itself.
host::HostNode* FieldOwner(IParallelNode* node) {
    if (auto* proxy = dynamic_cast<model::quantity::IWastageProxy*>(node))
        return dynamic_cast<host::HostNode*>(proxy->GetRealWastage());
    return dynamic_cast<host::HostNode*>(node);
}

void AddNode(Fnv1a32& hash, IParallelNode* node, bool quantitiesOnly) {
    // The type and its separator go in even for a node without fields, so adding or removing such
    // a node still feeds the hash.
    hash.Add(std::to_string(node->GetType()) + "\x1d");
    host::HostNode* owner = FieldOwner(node);
    if (!owner) return;
    // Sorted order keeps the hash independent of the order in which fields were set.
    for (auto& [key, value] : owner->SortedFields()) {
        if (IsLeftOut(key) || (quantitiesOnly && !IsQuantity(key))) continue;
        hash.Add(std::wstring_view(key));
        // The separators mark where key and value end: key "ab" with value "c" must not feed the
        // same bytes as "a" with "bc".
        hash.Add(std::string_view("\x1f"));
        hash.Add(std::wstring_view(value.ToString().str()));
        hash.Add(std::string_view("\x1e"));
    }
}

}  // namespace

int CVxPwModelToolkit::GetSchemeHashVal(IParallelNode* scheme, bool stat) {
    host::HostModel::Get().Record(L"GetSchemeHashVal", {stat ? L"true" : L"false"}, {scheme});
    Fnv1a32 hash;
    host::WalkPreOrder(scheme, [&](IParallelNode* node) {
        // In stat mode the scheme node gives just its type, and the nodes below give their
        // quantity fields.
        if (stat && node == scheme)
            hash.Add(std::to_string(node->GetType()) + "\x1d");
        else
            AddNode(hash, node, stat);
        return true;
    });
    auto value = static_cast<int>(hash.Value());
    // Zero is turned into 1, so a computed hash is never 0.
    return value == 0 ? 1 : value;
}
