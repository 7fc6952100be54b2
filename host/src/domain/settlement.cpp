#include "domain/settlement.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

#include "frond/enums.h"
#include "standin/node_types.h"
#include "standin/model.h"
#include "standin/node_cast.h"
#include "standin/list_iteration.h"
#include "standin/field_reads.h"
#include "standin/keys.h"

using frond::parallel::IParallelNode;
using host::FieldInt;

namespace {

constexpr uint64_t kFnvPrime = 1099511628211ull;

uint64_t Spread(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Hash of one field as it is stored: its interned key, then its value, a text character by
// character and a number by value. Integers and whole doubles hash alike, so that a number
// rewritten in the other numeric kind is no change. Nothing is converted or allocated.
uint64_t FieldHash(int keyId, const ZjFrondEx::data::CObject& value) {
    uint64_t h = Spread(static_cast<uint64_t>(keyId));
    using Kind = ZjFrondEx::data::CObject::Kind;
    if (value.GetKind() == Kind::Text) {
        h ^= 't';
        for (const wchar_t* c = value.ToChar(); *c; ++c)
            h = (h ^ static_cast<uint32_t>(*c)) * kFnvPrime;
        return Spread(h);
    }
    auto whole = [h](int64_t n) { return Spread(h ^ 'n' ^ Spread(static_cast<uint64_t>(n))); };
    if (value.GetKind() == Kind::Int) return whole(value.ToInt());
    double d = value.ToDouble();
    if (std::trunc(d) == d && std::fabs(d) < 9.2e18) return whole(static_cast<int64_t>(d));
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return Spread(h ^ 'd' ^ Spread(bits));
}

// The interned ids of the keys the toolkit reads on every node it is asked about, and the
// fields by them: no key text is hashed per read.
struct Keys {
    int editTag = host::InternKey(L"LastEditTag");
    int speciality = host::InternKey(L"专业类型");
    int mixProportion = host::InternKey(L"是否配合比");
    int category = host::InternKey(L"类别");
};

const Keys& Key() {
    static const Keys keys;
    return keys;
}

host::HostNode* AsHost(IParallelNode* node) {
    return host::NodeCast<host::HostNode>(node);
}

// A node's fields by interned key: the stand-in's own nodes directly, any other node through its
// interface.
class Fields {
public:
    explicit Fields(IParallelNode* node) : node_(node), host_(AsHost(node)) {}
    const ZjFrondEx::data::CObject* Get(int keyId) const {
        if (host_) return host_->FieldById(keyId);
        return node_ ? node_->GetFieldValue(CStringW(host::KeyText(keyId))) : nullptr;
    }
    int Int(int keyId) const {
        const ZjFrondEx::data::CObject* v = Get(keyId);
        return v ? v->ToInt() : 0;
    }
    // The field's text equals text; a stored text is compared as it is.
    bool TextIs(int keyId, const wchar_t* text) const {
        const ZjFrondEx::data::CObject* v = Get(keyId);
        return std::wcscmp(v ? v->ToChar() : L"", text) == 0;
    }

private:
    IParallelNode* node_;
    host::HostNode* host_;
};

bool IsPhb(const Fields& fields) {
    return fields.Int(Key().mixProportion) == 1;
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
    const int editTag = Key().editTag;
    // Fields combine by a sum of spread hashes: the order in which a node stores them is no part
    // of its content.
    uint64_t sum = 0;
    uint64_t count = 0;
    if (host::HostNode* n = AsHost(node)) {
        for (const auto& [keyId, value] : n->Fields()) {
            if (keyId == editTag) continue;
            sum += FieldHash(keyId, value);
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
    const ZjFrondEx::data::CObject* v =
        Fields(GetParentByType(node, eQuantityType::ProjectItem)).Get(Key().speciality);
    return v ? v->ToString() : CStringW();
}

bool CRecalcJsBillCost::IsPhbRcjMat(IParallelNode* node) {
    Fields fields(node);
    return IsPhb(fields) && fields.TextIs(Key().category, L"材料");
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
    Fields fields(node);
    if (!IsPhb(fields)) return false;
    return fields.TextIs(Key().category, L"人工") || fields.TextIs(Key().category, L"机械");
}
