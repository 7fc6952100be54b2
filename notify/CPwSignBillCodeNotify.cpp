#include "CPwSignBillCodeNotify.h"

#include <functional>
#include <numeric>
#include <unordered_set>
#include <utility>

#include "../frame/fields.h"
#include "../frame/node_types.h"
#include "../frame/object_creator.h"
#include "../frame/plugin_api.h"
#include "../frame/service_locator.h"
#include "domain/batch_model.h"
#include "domain/bill_sign.h"
#include "frond/modify_cmd.h"
#include "frond/modify_record.h"
#include "frond/node_views.h"
#include "frond/tree.h"
#include "services/pc_model.h"
#include "services/project_items.h"
#include "services/project_property.h"

VXPW_REGISTER_CLASS(CPwSignBillCodeNotify, vxpw::keys::kSignBillCodeNotify);

using frond::commkit::CommandBase;
using frond::commkit::CommandManager;
using frond::parallel::IParallelNode;
using vxpw::FieldKey;
using ZjFrondEx::data::CObject;
namespace FieldNo = vxpw::FieldNo;

using FieldState = CPwSignBillCodeNotify::FieldState;
using CodeStates = CPwSignBillCodeNotify::CodeStates;

bool CPwSignBillCodeNotify::FieldState::operator==(const FieldState& o) const {
    return had == o.had && (!had || vxpw::SameValue(value, o.value));
}

namespace {

constexpr const wchar_t* kBatchModeKey = L"批次工程模式";
constexpr const wchar_t* kHyPcBillMode = L"行业批次清单";

FieldState ReadCode(IParallelNode* bill) {
    FieldState state;
    if (CObject* value = bill->GetFieldValue(FieldKey(FieldNo::FullCode))) {
        state.had = true;
        state.value = *value;
    }
    return state;
}

bool SubProjectFilter(IParallelNode* node, void*) {
    return node && node->GetType() == vxpw::NodeType::SubProject;
}

// The signing after one command, run as a nested command. Its execution notes the full codes of
// the bills about to be signed, signs them and keeps every code the signing changed. A code the
// command had changed itself (it differs from the code before the command) is given back by the
// command's own undo; the others are given back by this command's undo, a code that was absent
// removed again: for those the signing creates the field first through the host's modify command,
// whose undo removes it. Redo writes the signed codes again.
class CSignedCodesCmd : public ZjFrondEx::cmd::CommandBaseEx {
public:
    CSignedCodesCmd(std::vector<IParallelNode*> bills, const CodeStates* beforeCommand,
                    std::function<void()> sign)
        : m_bills(std::move(bills)), m_pBeforeCommand(beforeCommand), m_sign(std::move(sign)) {}

    void ExecuteCommand() override {
        if (!m_sign) return;
        std::vector<Noted> noted;
        noted.reserve(m_bills.size());
        for (IParallelNode* bill : m_bills) noted.push_back(Note(bill));
        m_sign();
        m_sign = nullptr;
        m_pBeforeCommand = nullptr;
        for (const Noted& n : noted) {
            FieldState now = ReadCode(n.bill);
            if (now.had && !(now == n.signedFrom))
                m_changes.push_back({n.bill, n.signedFrom.value, now.value, n.commandChanged});
        }
    }

    void ExecuteUndo() override {
        for (auto it = m_changes.rbegin(); it != m_changes.rend(); ++it)
            if (!it->commandChanged)
                it->bill->SetFieldValue(FieldKey(FieldNo::FullCode), it->before);
        while (m_created.GetLastCommand()) m_created.UndoLast(true);
    }

    void ExecuteRedo() override {
        while (m_created.RedoLast(true)) {
        }
        for (const Change& change : m_changes)
            change.bill->SetFieldValue(FieldKey(FieldNo::FullCode), change.after);
    }

    // Whether the signing changed anything.
    bool Changed() const { return !m_changes.empty() || m_created.GetCount() > 0; }

private:
    struct Noted {
        IParallelNode* bill;
        FieldState signedFrom;
        bool commandChanged;
    };
    struct Change {
        IParallelNode* bill;
        CObject before;
        CObject after;
        bool commandChanged;
    };

    Noted Note(IParallelNode* bill) {
        FieldState code = ReadCode(bill);
        bool commandChanged = false;
        if (m_pBeforeCommand) {
            auto it = m_pBeforeCommand->find(bill);
            commandChanged = it != m_pBeforeCommand->end() && !(it->second == code);
        }
        if (!commandChanged && !code.had && bill->GetType() == vxpw::NodeType::Bill) {
            m_created.Execute(new ZjFrondEx::cmd::CModifyCmd(
                                  bill, ZjFrondEx::cmd::ModifyDataValue(
                                            3, CStringW(), FieldKey(FieldNo::FullCode))),
                              true, false);
            code = ReadCode(bill);
        }
        return {bill, code, commandChanged};
    }

    std::vector<IParallelNode*> m_bills;
    const CodeStates* m_pBeforeCommand;
    std::function<void()> m_sign;
    std::vector<Change> m_changes;
    CommandManager m_created{nullptr, -1};
};

// Sub-projects joined into groups; a group is named by its first sub-project.
class SubPrjGroups {
public:
    explicit SubPrjGroups(size_t count) : m_parent(count) {
        std::iota(m_parent.begin(), m_parent.end(), 0);
    }
    int Find(int i) {
        while (m_parent[i] != i) i = m_parent[i] = m_parent[m_parent[i]];
        return i;
    }
    // Joins the groups of a and b; false when they were one already.
    bool Join(int a, int b) {
        a = Find(a);
        b = Find(b);
        if (a == b) return false;
        if (b < a) std::swap(a, b);
        m_parent[b] = a;
        return true;
    }

private:
    std::vector<int> m_parent;
};

}  // namespace

CPwSignBillCodeNotify::CPwSignBillCodeNotify() = default;

// The nested managers go with the observer, and with them the signings they keep.
CPwSignBillCodeNotify::~CPwSignBillCodeNotify() = default;

CommandManager* CPwSignBillCodeNotify::TEST_NestedManager(CommandBase* cmd) const {
    return m_repairs.Kept(cmd);
}

void CPwSignBillCodeNotify::CommandPreComplate(CommandBase* cmd) {
    m_pPreCommand = cmd;
    m_preCodes.clear();
    NodeList bills;
    bool perSubPrj = false;
    if (!cmd || !CollectBills(bills, perSubPrj)) return;
    for (int i = 0; i < bills.GetCount(); ++i) m_preCodes[bills[i]] = ReadCode(bills[i]);
}

void CPwSignBillCodeNotify::CommandExecuteComplate(CommandBase* cmd) {
    // A command run again, or a new one at a freed command's address, starts with nothing kept.
    m_repairs.Forget(cmd);
    const CodeStates* beforeCommand = cmd && cmd == m_pPreCommand ? &m_preCodes : nullptr;
    NodeList bills;
    bool perSubPrj = false;
    if (CollectBills(bills, perSubPrj)) {
        std::vector<IParallelNode*> signedBills;
        std::function<void()> sign;
        std::vector<SubPrjBills> subPrjs;
        if (perSubPrj) {
            CVxList<const wchar_t*> ids;
            GetPcSubPrjIds(m_strProjectId, ids);
            subPrjs = CollectSubPrjBills(bills, ids);
            std::unordered_set<IParallelNode*> held;
            for (const SubPrjBills& sub : subPrjs) held.insert(sub.bills.begin(), sub.bills.end());
            for (int i = 0; i < bills.GetCount(); ++i)
                if (held.count(bills[i])) signedBills.push_back(bills[i]);
            sign = [&] { SignSubPrjBills(bills, subPrjs); };
        } else {
            for (int i = 0; i < bills.GetCount(); ++i) signedBills.push_back(bills[i]);
            sign = [&] { pw::quantity::SignBillNode(bills); };
        }
        auto* signing = new CSignedCodesCmd(std::move(signedBills), beforeCommand, std::move(sign));
        m_repairs.Run(cmd, signing);
        // A signing that changed nothing is not kept.
        if (!signing->Changed()) m_repairs.Forget(cmd);
        m_repairs.Settle(cmd);
    }
    m_pPreCommand = nullptr;
    m_preCodes.clear();
}

void CPwSignBillCodeNotify::CommandUndoComplate(CommandBase* cmd) {
    m_repairs.UndoAll(cmd);
}

void CPwSignBillCodeNotify::CommandRedoComplate(CommandBase* cmd) {
    m_repairs.RedoAll(cmd);
}

bool CPwSignBillCodeNotify::CollectBills(NodeList& bills, bool& perSubPrj) {
    model::property::IPropertyPageBase* page = common::tool::GetPropPageBase(m_strProjectId);
    if (!page) return false;
    CStringW mode;
    page->GetPropertyValue(kBatchModeKey, mode);
    IProjectItemsMgrService* items = vxpw::GetProjectItemsMgrService();
    if (!items) return false;
    if (IParallelNode* root = items->GetItemRoot(m_strProjectId))
        ZjFrondEx::commkit::CDataTree::GetEnumerator(
            bills, root, &common::filter::CFilterFun::BillNodeFilter, nullptr, false);
    perSubPrj = mode == kHyPcBillMode;
    return true;
}

void CPwSignBillCodeNotify::GetPcSubPrjIds(const wchar_t* projectId, CVxList<const wchar_t*>& ids) {
    IPcModelService* service = vxpw::GetPcModelService();
    IParallelNode* root = service ? service->GetPcRoot(projectId) : nullptr;
    if (!root) return;
    NodeList nodes;
    ZjFrondEx::commkit::CDataTree::GetEnumerator(nodes, root, &SubProjectFilter, nullptr, true);
    for (int i = 0; i < nodes.GetCount(); ++i)
        if (auto* sub = dynamic_cast<model::pc::ISubProject*>(nodes[i]))
            ids.Add(sub->GetSubProjectId());
}

std::vector<CPwSignBillCodeNotify::SubPrjBills> CPwSignBillCodeNotify::CollectSubPrjBills(
    const NodeList& bills, const CVxList<const wchar_t*>& ids) {
    std::vector<SubPrjBills> subPrjs;
    IPcModelService* service = vxpw::GetPcModelService();
    model::pc::IPcModel* model = service ? service->GetPcModel(m_strProjectId) : nullptr;
    if (!model) return subPrjs;
    for (int s = 0; s < ids.GetCount(); ++s) {
        SubPrjBills sub{ids[s], {}};
        for (int i = 0; i < bills.GetCount(); ++i) {
            model::pc::IValueTable* table = model->GetValueTable(bills[i]);
            if (table && table->GetValue(ids[s], FieldKey(FieldNo::Amount)))
                sub.bills.push_back(bills[i]);
        }
        subPrjs.push_back(std::move(sub));
    }
    return subPrjs;
}

void CPwSignBillCodeNotify::SignSubPrjBills(const NodeList& bills,
                                            const std::vector<SubPrjBills>& subPrjs) {
    // Per bill of the list, the sub-projects that hold it.
    std::unordered_map<IParallelNode*, std::vector<int>> holders;
    for (int s = 0; s < static_cast<int>(subPrjs.size()); ++s)
        for (IParallelNode* bill : subPrjs[s].bills) holders[bill].push_back(s);
    SubPrjGroups groups(subPrjs.size());
    bool joined = true;
    while (joined) {
        // Each group once, in the order of its first sub-project, with its bills in list order;
        // a bill keeps the code of the last group that signed it.
        std::unordered_map<IParallelNode*, int> signer;
        for (int g = 0; g < static_cast<int>(subPrjs.size()); ++g) {
            if (groups.Find(g) != g) continue;
            NodeList list;
            for (int i = 0; i < bills.GetCount(); ++i) {
                auto it = holders.find(bills[i]);
                if (it == holders.end()) continue;
                for (int s : it->second) {
                    if (groups.Find(s) != g) continue;
                    list.Add(bills[i]);
                    signer[bills[i]] = g;
                    break;
                }
            }
            pw::quantity::SignBillNode(list);
        }
        // A sub-project holding one full code twice is signed again with the groups that
        // signed those bills last.
        joined = false;
        for (int s = 0; s < static_cast<int>(subPrjs.size()); ++s) {
            std::unordered_map<CStringW, IParallelNode*> byCode;
            for (IParallelNode* bill : subPrjs[s].bills) {
                CStringW code = vxpw::FieldText(bill, FieldKey(FieldNo::FullCode));
                if (code.IsEmpty()) continue;
                auto [it, fresh] = byCode.emplace(code, bill);
                if (fresh) continue;
                joined |= groups.Join(s, signer[it->second]);
                joined |= groups.Join(s, signer[bill]);
            }
        }
    }
}
