#include "domain/settlement.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "frond/enums.h"
#include "standin/node_types.h"
#include "standin/model.h"
#include "standin/list_iteration.h"
#include "standin/field_reads.h"
#include "standin/keys.h"

using frond::parallel::IParallelNode;
using host::FieldInt;
using host::FieldText;

namespace {

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

void Mix(uint64_t& h, uint64_t word) {
    for (int i = 0; i < 8; ++i) {
        h ^= (word >> (8 * i)) & 0xFFu;
        h *= kFnvPrime;
    }
}

uint64_t Spread(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// FNV-1a of one field: its key, then its value. Integers and whole doubles hash alike, so a
// number rewritten in the other numeric kind is no change.
uint64_t FieldHash(int keyId, const ZjFrondEx::data::CObject& value) {
    uint64_t h = kFnvOffset;
    Mix(h, static_cast<uint64_t>(keyId));
    using Kind = ZjFrondEx::data::CObject::Kind;
    if (value.GetKind() == Kind::Text) {
        Mix(h, 't');
        for (const wchar_t* c = value.ToChar(); *c; ++c) Mix(h, static_cast<uint32_t>(*c));
        return h;
    }
    double d = value.ToDouble();
    if (value.GetKind() == Kind::Int || (std::trunc(d) == d && std::fabs(d) < 9.2e18)) {
        Mix(h, 'n');
        Mix(h, static_cast<uint64_t>(value.GetKind() == Kind::Int ? value.ToInt()
                                                                  : static_cast<int64_t>(d)));
        return h;
    }
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    Mix(h, 'd');
    Mix(h, bits);
    return h;
}

bool IsPhb(IParallelNode* node) {
    return FieldInt(node, L"是否配合比") == 1;
}

}  // namespace

CRecalcJsBillCost* CRecalcJsBillCost::GetInstance() {
    static CRecalcJsBillCost instance;
    static const bool hooked = [] {
        // The answers last as long as the projects they belong to.
        host::HostModel::OnReset([] { CRecalcJsBillCost::GetInstance()->answers_.clear(); });
        return true;
    }();
    (void)hooked;
    return &instance;
}

bool CRecalcJsBillCost::IsJsPrj(const wchar_t* projectId) {
    host::HostProject* p = host::HostModel::Get().FindProject(projectId);
    return p && p->page.Get(L"工程阶段") == L"竣工结算";
}

long CRecalcJsBillCost::GetWastFieldValStr(IParallelNode* node) {
    if (!node) return 0;
    static const std::wstring kEditTag = L"LastEditTag";
    static int editTag = -1;
    if (editTag < 0) editTag = host::FindKey(kEditTag);
    // Fields combine by a sum of spread hashes: the order in which a node stores them is no part
    // of its content.
    uint64_t sum = 0;
    uint64_t count = 0;
    if (auto* n = dynamic_cast<host::HostNode*>(node)) {
        for (const auto& [keyId, value] : n->Fields()) {
            if (keyId == editTag) continue;
            sum += Spread(FieldHash(keyId, value));
            ++count;
        }
    }
    uint64_t h = Spread(sum ^ (count * kFnvPrime));
    long v = static_cast<long>(sizeof(long) >= 8 ? h : (h ^ (h >> 32)));
    return v == 0 ? 1 : v;
}

IParallelNode* CRecalcJsBillCost::GetParentByType(IParallelNode* node, int type) {
    for (IParallelNode* n = node ? node->GetParent() : nullptr; n; n = n->GetParent())
        if (n->GetType() == type) return n;
    return nullptr;
}

CStringW CRecalcJsBillCost::GetWastSpceArr(IParallelNode* node) {
    IParallelNode* item = GetParentByType(node, eQuantityType::ProjectItem);
    return item ? FieldText(item, L"专业类型") : CStringW();
}

bool CRecalcJsBillCost::IsPhbRcjMat(IParallelNode* node) {
    return node && IsPhb(node) && FieldText(node, L"类别") == L"材料";
}

bool CRecalcJsBillCost::IsSbMatInJxDlSpec(ZjFrondEx::data::IParallelNodeEx* node) {
    if (!node || FieldInt(node, L"设备性材料") != 1) return false;
    int spe = ZjFrondEx::Enum::Text2ePrjSpeType(GetWastSpceArr(node));
    return spe >= 1 && spe <= 6;
}

CStringW CRecalcJsBillCost::GetJgMatCalcSign(const wchar_t* projectId) {
    auto it = answers_.find(projectId ? projectId : L"");
    return it == answers_.end() ? CStringW() : CStringW(it->second);
}

void CRecalcJsBillCost::SetJgMatCalcSign(const wchar_t* projectId, const CStringW& answer) {
    std::wstring id = projectId ? projectId : L"";
    host::HostModel::Get().Record(L"SetJgMatCalcSign", {id, answer.str()});
    answers_[id] = answer.str();
}

bool CPhbConfigToolKit::IsPhbRgOrJxType(IParallelNode* node) {
    if (!node || !IsPhb(node)) return false;
    CStringW kind = FieldText(node, L"类别");
    return kind == L"人工" || kind == L"机械";
}
