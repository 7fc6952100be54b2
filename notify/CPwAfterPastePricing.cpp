// The pricing repairs of the after-paste notify: settlement fields, standard marks of the bid
// stages, industry settlement prices, norm costs and split costs.
#include <vector>

#include "../frame/fields.h"
#include "../frame/node_types.h"
#include "../frame/service_locator.h"
#include "CPwAfterPasteCmdNotify.h"
#include "domain/cost_toolkit.h"
#include "domain/pw_toolkits.h"
#include "domain/ration_xs_config.h"
#include "domain/tree_tools.h"
#include "frond/clipboard.h"
#include "frond/convert.h"
#include "frond/enums.h"
#include "frond/tree.h"
#include "services/command_service.h"
#include "services/project_property.h"

namespace NodeType = vxpw::NodeType;
namespace FieldNo = vxpw::FieldNo;

using frond::commkit::DataConvert;
using frond::parallel::IParallelNode;
using vxpw::FieldDouble;
using vxpw::FieldInt;
using vxpw::FieldKey;
using vxpw::FieldText;
using ZjFrondEx::commkit::CDataTree;
using ZjFrondEx::data::CObject;
using ZjFrondEx::data::IParallelNodeEx;

namespace {

constexpr const wchar_t* kStandardKey = L"标准";
constexpr const wchar_t* kRecalcReason = L"单价_定额重算";
// Given to split items whose tax coefficient is still 1; norm items get theirs from
// CRationXsConfig by code.
constexpr double kSimplifiedTaxCoefficient = 1.06;

struct TaxType {
    int number;
    const wchar_t* text;
};

// Ends with an entry without text.
constexpr TaxType kTaxTypes[] = {{0, L"一般计税"}, {1, L"简易计税"}, {0, nullptr}};

CStringW Property(const CStringW& projectId, const wchar_t* key) {
    CStringW value;
    if (auto* page = common::tool::GetPropPageBase(projectId)) page->GetPropertyValue(key, value);
    return value;
}

bool IsTyped(IParallelNode* node) {
    return dynamic_cast<IParallelNodeEx*>(node) != nullptr;
}

// The bill above the node, climbing from its parent; null at the top.
IParallelNode* BillOf(IParallelNode* node) {
    // Starting at the parent means a bill is never taken for its own bill; with nested bills the
    // nearest one wins.
    for (IParallelNode* up = node->GetParent(); up; up = up->GetParent())
        if (up->GetType() == NodeType::Bill) return up;
    return nullptr;
}

// The bill above the node has typed access and status 0.
bool UnderNewBill(IParallelNode* node) {
    // Without a bill above, the answer is false, so the settlement steps leave such a node's flag
    // and prices as they came.
    IParallelNode* bill = BillOf(node);
    return bill && IsTyped(bill) &&
           ZjFrondEx::Enum::Text2EBillStatus(FieldText(bill, FieldKey(FieldNo::BillStatus))) == 0;
}

// Works on a copy; the caller writes the result. Every 标 is removed, not only a leading one:
// "标安全费" gives "安全费".
CStringW WithoutStandardSign(IParallelNode* node) {
    CStringW name = FieldText(node, FieldKey(FieldNo::Name));
    name.Replace(L"标", L"");
    return name;
}

// Codes of the standard items that a bid keeps.
bool IsKeptStandardCode(const CStringW& code, bool newBillRules) {
    // The two sets do not overlap: NT001 is kept under the old rules and removed under the new
    // ones, NT003 the other way round.
    if (newBillRules)
        return code == L"NT003" || code == L"NT004" || code == L"NT005" || code == L"NT006";
    return code == L"NT001" || code == L"NT002";
}

// The node the repair works on for a pasted node: a consumption-item proxy stands for its item.
IParallelNode* CostRoot(IParallelNode* node) {
    // Null tells the caller to skip the entry. The second type check also catches a proxy without
    // a real item. The item returned may lie outside the paste, so changes to it must go through
    // the write helpers.
    if (!IsTyped(node)) return nullptr;
    if (node->GetType() == NodeType::WastageProxy) node = pw::quantity::GetRealNode(node);
    return IsTyped(node) ? node : nullptr;
}

// The stored method is compared with the table's text for number 1, so the wording is kept in one
// place.
bool IsSimplifiedTax(const CStringW& taxMethod) {
    const wchar_t* simplified = GetTaxTypeText(1);
    return simplified && DataConvert::StringEqual(taxMethod, simplified);
}

bool IsOne(double v) {
    return DataConvert::FloatEqual(v, 1.0, -1);
}

}  // namespace

const wchar_t* GetTaxTypeText(int number) {
    for (int i = 0; i < 1000; ++i) {
        const TaxType& entry = kTaxTypes[i];
        // The text is tested before the number because the closing entry also carries number 0.
        // Looking up 1 stops at the second entry; looking up 5 reaches the closing one and gives
        // null. That entry, not the bound of 1000, ends the search, so it must stay last.
        if (!entry.text) return nullptr;
        if (entry.number == number) return entry.text;
    }
    return nullptr;
}

bool SplitItemFilter(IParallelNode* node, void*) {
    if (!node) return false;
    int type = node->GetType();
    // The key is looked up once, on the first call, since the filter runs for each node of an
    // enumeration.
    static const CStringW splitKey = ZjFrondEx::Enum::eRcjFieldType2Text(10);
    // The flag alone is not enough: an item marked 1 but without children is not split.
    return (type == NodeType::Wastage || type == NodeType::Equipment) &&
           node->GetChildCount() > 0 && FieldInt(node, splitKey) == 1;
}

// ---- settlement fields ----

void CPwAfterPasteCmdNotify::RepairSettleFields(NodeList& list) {
    if (!common::tool::GetPropPageBase(m_strProjectId)) return;
    if (Property(m_strProjectId, L"工程阶段") != L"竣工结算") return;
    // The clipboard is read once per step, when a node first needs it.
    m_pRun->clipboardSettleValues.reset();
    for (int i = 0; i < list.GetCount(); ++i) {
        IParallelNode* node = list[i];
        if (!IsTyped(node)) continue;
        // The two calls never act on the same node: the first handles main materials, the second
        // consumption items.
        ResetSettleFlag(node);
        InitSettleValues(node);
    }
}

void CPwAfterPasteCmdNotify::ResetSettleFlag(Node* node) {
    const CStringW& flagKey = FieldKey(FieldNo::SettleFlag);
    // A material without the flag field is passed over, so the repair does not add the field to
    // it.
    if (node->GetType() != NodeType::MainMaterial || !vxpw::HasField(node, flagKey)) return;
    if (UnderNewBill(node)) Write(node, flagKey, CObject(0));
}

void CPwAfterPasteCmdNotify::InitSettleValues(Node* node) {
    if (node->GetType() != NodeType::Wastage) return;
    // Three outcomes: flag 1 takes over the item's current prices, any other flag under a bill of
    // status 0 sets both settlement prices to 0, and the rest keep what was pasted.
    if (FieldInt(node, FieldKey(FieldNo::SettleFlag)) == 1) {
        CopySettleValues(node);
    } else if (UnderNewBill(node)) {
        Write(node, FieldKey(FieldNo::SettleMarketPrice), CObject(0.0));
        Write(node, FieldKey(FieldNo::SettleBudgetPrice), CObject(0.0));
    }
}

void CPwAfterPasteCmdNotify::CopySettleValues(Node* node) {
    // Settlement prices that came with the clipboard are kept. Otherwise an item with market price
    // 12.5 gets settlement market price 12.5, and the budget price likewise.
    if (node->GetType() != NodeType::Wastage || ClipboardHasSettleValues()) return;
    Write(node, FieldKey(FieldNo::SettleMarketPrice),
          CObject(FieldDouble(node, FieldKey(FieldNo::MarketPrice))));
    Write(node, FieldKey(FieldNo::SettleBudgetPrice),
          CObject(FieldDouble(node, FieldKey(FieldNo::BudgetPrice))));
}

bool CPwAfterPasteCmdNotify::ClipboardHasSettleValues() {
    // A reference into the run, so the answer outlives this call. It is set to false before the
    // search, and each early return below thereby also settles the question for the rest of the
    // step.
    std::optional<bool>& known = m_pRun->clipboardSettleValues;
    if (known) return *known;
    known = false;
    ICommandService* service = vxpw::GetCommandService();
    frond::commkit::CClipboardManager* clipboard =
        service ? service->GetClipboardManager() : nullptr;
    frond::commkit::CClipboardItem* item = clipboard ? clipboard->GetLastItem() : nullptr;
    frond::access::CXmlDocument* document = item ? item->GetDocument() : nullptr;
    frond::access::CXmlElement* root = document ? document->GetElementRoot() : nullptr;
    frond::access::CXmlContainer* elements = root ? root->GetChildElements(1) : nullptr;
    if (!elements) return false;
    const CStringW& settleKey = FieldKey(FieldNo::SettleMarketPrice);
    for (int i = 0; i < elements->GetCount(); ++i) {
        frond::access::CXmlElement* element = elements->GetAt(i);
        if (!element) continue;
        int type = ZjFrondEx::Enum::Text2eQuantityType(element->GetAttrValue(L"type", L""));
        // One consumption item with a settlement market price answers for the whole clipboard:
        // CopySettleValues then leaves all pasted items as they are.
        if (type == NodeType::Wastage && !element->GetAttrValue(settleKey, L"").IsEmpty()) {
            known = true;
            break;
        }
    }
    return *known;
}

// ---- standard marks of the bid stages ----

void CPwAfterPasteCmdNotify::ClearStandardMark(Node* node) {
    // The name is touched only while the mark is set, so an unmarked item whose name contains 标
    // keeps it, and a second call changes nothing.
    if (FieldInt(node, kStandardKey) != 1) return;
    Write(node, FieldKey(FieldNo::StandardAdjust), CObject(0));
    Write(node, kStandardKey, CObject(0));
    Write(node, FieldKey(FieldNo::Name), CObject(WithoutStandardSign(node)));
}

void CPwAfterPasteCmdNotify::RepairBidStandard(NodeList& list) {
    bool newBillRules = CVxPwModelToolkit::IsGzNewQuanBill(m_strProjectId);
    if (!common::tool::GetPropPageBase(m_strProjectId)) return;
    CStringW stage = Property(m_strProjectId, L"工程阶段");
    if (Property(m_strProjectId, L"Dravik清单计价") != L"是") return;
    const CStringW& adjustKey = FieldKey(FieldNo::StandardAdjust);
    if (stage == L"招标控制价") {
        for (int i = 0; i < list.GetCount(); ++i) {
            IParallelNode* node = list[i];
            if (!IsTyped(node)) continue;
            int type = node->GetType();
            if (type == NodeType::SchemeItem) {
                // A marked item whose adjust field is 1 keeps both mark and name at this stage;
                // only adjust 0 loses them.
                if (FieldInt(node, kStandardKey) == 1 && FieldInt(node, adjustKey) == 0) {
                    Write(node, kStandardKey, CObject(0));
                    Write(node, FieldKey(FieldNo::Name), CObject(WithoutStandardSign(node)));
                }
            } else if (type == NodeType::WastageProxy) {
                IParallelNode* real = pw::quantity::GetRealNode(node);
                if (!real || real->GetType() != NodeType::OtherCost || !IsTyped(real)) continue;
                // The conditions are read from the real item but the writes go to the proxy, so
                // the real item keeps its mark and name here.
                if (FieldInt(real, kStandardKey) == 1 && FieldInt(real, adjustKey) == 0) {
                    Write(node, adjustKey, CObject(0));
                    Write(node, kStandardKey, CObject(0));
                    Write(node, FieldKey(FieldNo::Name), CObject(WithoutStandardSign(node)));
                }
            } else if (type == NodeType::OtherCost) {
                // Unlike scheme items, these lose the mark whatever their adjust field says.
                ClearStandardMark(node);
            }
        }
    } else if (stage == L"投标报价") {
        // The direction matters: a proxy is judged by its parent's adjust field being 1, and the
        // scheme-item branch sets that field to 0. Going backwards, a parent listed before its
        // proxies is reached after them; forwards, it would already read 0 and its unlisted
        // proxies would stay.
        for (int i = list.GetCount() - 1; i >= 0; --i) {
            IParallelNode* node = list[i];
            if (!IsTyped(node)) continue;
            int type = node->GetType();
            if (type == NodeType::SchemeItem) {
                if (FieldInt(node, kStandardKey) == 1 && FieldInt(node, adjustKey) == 1)
                    Write(node, adjustKey, CObject(0));
            } else if (type == NodeType::WastageProxy) {
                IParallelNode* parent = node->GetParent();
                if (!IsTyped(parent)) continue;
                if (FieldInt(parent, kStandardKey) == 1 && FieldInt(parent, adjustKey) == 1)
                    RemoveUnlistedStandardProxy(node, parent, newBillRules);
            } else if (type == NodeType::OtherCost) {
                ClearStandardMark(node);
            }
        }
    }
}

void CPwAfterPasteCmdNotify::RemoveUnlistedStandardProxy(Node* proxy, Node* parent,
                                                         bool newBillRules) {
    IParallelNode* real = pw::quantity::GetRealNode(proxy);
    if (!real || real->GetType() != NodeType::OtherCost) return;
    // The code is read from the real item, not from the proxy.
    if (IsKeptStandardCode(FieldText(real, FieldKey(FieldNo::Code)), newBillRules)) return;
    RemoveFromParent(proxy, parent);
    // The item the proxy stood for goes with it, unless another proxy still stands for it; one
    // that was in the project before the paste is taken out by a nested command, which the
    // paste's undo takes back.
    IParallelNode* realParent = real->GetParent();
    // This has to follow the removal of the proxy, so that the lookup is about the proxies that
    // remain. A real item without a parent fails the type check and is left alone.
    if (IsTyped(realParent) && !common::tool::GetProxy(m_strProjectId, real))
        RemoveFromParent(real, realParent);
    // Both hashes are computed after the removals, so that they describe the parent as it now
    // stands.
    Write(parent, L"hashvalue", CObject(CVxPwModelToolkit::GetSchemeHashVal(parent, false)));
    Write(parent, L"stathashvalue", CObject(CVxPwModelToolkit::GetSchemeHashVal(parent, true)));
}

// ---- industry settlement prices ----

void CPwAfterPasteCmdNotify::CopyHyJsFields(NodeList& list) {
    if (!CVxPwModelToolkit::IsHyJsPrj(m_strProjectId)) return;
    for (int i = 0; i < list.GetCount(); ++i) {
        IParallelNode* node = list[i];
        if (!IsTyped(node)) continue;
        int type = node->GetType();
        if (type != NodeType::Wastage && type != NodeType::MainMaterial) continue;
        // The submitted and approved prices both start from the pasted item's own price: market
        // price 30 gives 30 in each, replacing what was copied along.
        CObject market(FieldDouble(node, FieldKey(FieldNo::MarketPrice)));
        Write(node, FieldKey(FieldNo::SubmittedMarketPrice), market);
        Write(node, FieldKey(FieldNo::ApprovedMarketPrice), market);
        CObject budget(FieldDouble(node, FieldKey(FieldNo::BudgetPrice)));
        Write(node, FieldKey(FieldNo::SubmittedBudgetPrice), budget);
        Write(node, FieldKey(FieldNo::ApprovedBudgetPrice), budget);
    }
}

// ---- norm costs ----

void CPwAfterPasteCmdNotify::RecalcNorm(Node* norm, bool simplifiedTax) {
    if (!IsTyped(norm)) return;
    const CStringW& normKey = FieldKey(FieldNo::RationCoefficient);
    const CStringW& taxKey = FieldKey(FieldNo::TaxCoefficient);
    double x133 = FieldDouble(norm, normKey);
    double x132 = FieldDouble(norm, taxKey);
    // Only an untouched pair is looked up: with 1 and 1 under simplified tax the configuration
    // supplies both values by the norm's code. If one is already 1.05, both stay, so a coefficient
    // set earlier survives the paste.
    if (IsOne(x133) && IsOne(x132) && simplifiedTax) {
        CRationXsConfig::GetInstance()->GetRationXsByCode(FieldText(norm, FieldKey(FieldNo::Code)),
                                                          x133, x132);
        Write(norm, normKey, CObject(x133));
        Write(norm, taxKey, CObject(x132));
    }
    // The calculation is handed the node, not the coefficients, so they have to be written before
    // this point.
    Write(norm, FieldKey(FieldNo::Cost), CObject(CToolKit::CalcRationCost(norm, kRecalcReason)));
}

void CPwAfterPasteCmdNotify::RecalcRationCost(NodeList& list) {
    if (!common::tool::GetPropPageBase(m_strProjectId)) return;
    bool simplifiedTax = IsSimplifiedTax(Property(m_strProjectId, L"计税方式"));
    // The pasted list holds the nodes below each pasted node already: each norm item is
    // recalculated once.
    OnceWalk walk{&common::filter::CFilterFun::RationFilter, {}, {}};
    for (int i = 0; i < list.GetCount(); ++i) {
        IParallelNode* root = CostRoot(list[i]);
        if (!root) continue;
        // The real item behind a pasted proxy may be outside the paste, and its norms are
        // recalculated too; Write then keeps those changes for undo. Several proxies of one item
        // lead to the same norms, which the shared walk returns once.
        for (IParallelNode* norm : walk.Below(root)) RecalcNorm(norm, simplifiedTax);
    }
}

// ---- split costs ----

void CPwAfterPasteCmdNotify::RecalcSplitCost(NodeList& list) {
    if (!common::tool::GetPropPageBase(m_strProjectId)) return;
    bool simplifiedTax = IsSimplifiedTax(Property(m_strProjectId, L"计税方式"));
    const CStringW& taxKey = FieldKey(FieldNo::TaxCoefficient);
    // Each pasted node's split items, as many times as they are below pasted nodes: a split item
    // inside another is recomputed again after the outer one, and that changes the result.
    for (int i = 0; i < list.GetCount(); ++i) {
        IParallelNode* root = CostRoot(list[i]);
        if (!root) continue;
        CVxList<IParallelNode*> items;
        // The items are gathered before the first is recomputed, so the recomputing cannot alter
        // which ones this pass visits.
        CDataTree::GetEnumerator(items, root, &SplitItemFilter, nullptr, true);
        for (int k = 0; k < items.GetCount(); ++k) {
            IParallelNode* item = items[k];
            if (!IsTyped(item)) continue;
            // A coefficient other than 1 is respected: 1 becomes 1.06, while 1.03 stays. An item
            // met again already reads 1.06 and is not written a second time, though its cost is
            // recomputed.
            if (IsOne(FieldDouble(item, taxKey)) && simplifiedTax)
                Write(item, taxKey, CObject(kSimplifiedTaxCoefficient));
            // Comes after the coefficient, since the update receives only the item and has to find
            // the new value there.
            UpdateSplitCost(item);
        }
    }
}
