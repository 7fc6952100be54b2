#include "domain/pw_toolkits.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frond/node_views.h"
#include "standin/key_text.h"
#include "standin/model.h"

using frond::parallel::IParallelNode;

namespace {

// FNV-1a over the code units of the texts it is given.
class Fnv32 {
public:
    void Add(const std::wstring& text) {
        for (wchar_t c : text) {
            h_ ^= static_cast<uint32_t>(c);
            h_ *= 16777619u;
        }
    }
    uint32_t Value() const { return h_; }

private:
    uint32_t h_ = 2166136261u;
};

bool Excluded(const std::wstring& key) {
    return key == L"hashvalue" || key == L"aftstarhashvalue" || key == L"stathashvalue" ||
           key == L"LastEditTag" || key == host::FieldKey(2).str();
}

bool StatisticsKey(const std::wstring& key) {
    for (int n : {3, 5, 6, 8})
        if (key == host::FieldKey(n).str()) return true;
    return false;
}

// The node's own fields in key order; a proxy's are those of what it stands for.
void AddNode(Fnv32& hash, IParallelNode* node, bool statisticsOnly) {
    hash.Add(std::to_wstring(node->GetType()) + L"\x1e");
    IParallelNode* fieldsOf = node;
    if (auto* proxy = dynamic_cast<model::quantity::IWastageProxy*>(node))
        if (proxy->GetRealWastage()) fieldsOf = proxy->GetRealWastage();
    auto* h = dynamic_cast<host::HostNode*>(fieldsOf);
    if (!h) return;
    for (const auto& [key, value] : h->SortedFields()) {
        if (Excluded(key) || (statisticsOnly && !StatisticsKey(key))) continue;
        hash.Add(key + L"\x1f" + value.ToString().str() + L"\x1e");
    }
}

}  // namespace

int CVxPwModelToolkit::GetSchemeHashVal(IParallelNode* node, bool stat) {
    host::HostModel::Get().Record(L"GetSchemeHashVal", {stat ? L"true" : L"false"}, {node});
    if (!node) return 1;
    Fnv32 hash;
    std::vector<std::pair<IParallelNode*, bool>> stack{{node, false}};
    while (!stack.empty()) {
        auto [n, below] = stack.back();
        stack.pop_back();
        AddNode(hash, n, stat && below);
        for (int i = n->GetChildCount() - 1; i >= 0; --i)
            if (IParallelNode* child = n->GetChild(i)) stack.emplace_back(child, true);
    }
    auto value = static_cast<int>(hash.Value());
    return value == 0 ? 1 : value;
}
