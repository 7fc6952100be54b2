#include "tests/damaged_estimate.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "frond/node.h"
#include "standin/batch_model.h"
#include "standin/model.h"
#include "standin/node_types.h"
#include "standin/tree_walk.h"
#include "standin/utf8.h"
#include "tests/property_steps.h"

namespace vxtest {

namespace {

using ojson = nlohmann::ordered_json;
using frond::parallel::IParallelNode;
using host::HostNode;
using ZjFrondEx::data::CObject;

// Keys the library reads as numbers or flags, or as texts that it parses.
const char* const kReadKeys[] = {
    "含量",         "计算式",       "数量",     "市场价",     "预算价",   "关联父级量",
    "拆分",         "固定综合单价", "解锁重算", "删除标志",   "清单状态", "计税调整系数",
    "定额调整系数", "单重",         "损耗率",   "包装系数",   "计取比例", "项目标志",
    "子工程数量",   "单位",         "编码",     "完整编码",   "多算式",   "运输类别",
    "线路类型",     "专业类型",     "供货方",   "工程内容量", "结算标志", "标准",
    "资源库名称",   "类别"};

// A scheme's mark and hashes: the scheme observer evaluates them again after every command and
// undo instead of taking its writes back, so a damaged scheme would come back from undo
// evaluated, not as it was; the property tests keep them consistent (ConfirmSchemes).
bool IsSchemeSign(int type, const std::string& key) {
    return type == eQuantityType::Scheme && (key == "标记" || key == "hashvalue" ||
                                             key == "aftstarhashvalue" || key == "stathashvalue");
}

// A value of the wrong kind or a text that is no plain number; texts the JSON can write.
ojson Garbage(SplitMix& rng) {
    switch (rng.Below(5)) {
        case 0:
            return static_cast<int>(rng.Below(3)) - 1;
        case 1:
            return rng.OneIn(2) ? 1e308 : -2.5e-320;
        case 2:
            return rng.OneIn(2) ? 2147483647 : -2147483647 - 1;
        default: {
            const std::vector<std::string>& texts = GarbageNumberTexts();
            std::string text = texts[rng.Below(texts.size())];
            // A text cut inside a character reads back with the replacement character.
            if (text == "\xE5\x90") text = "12\xEF\xBF\xBD";
            return text;
        }
    }
}

// Every node object of a list of trees, without recursion.
std::vector<ojson*> NodesOf(ojson& roots) {
    std::vector<ojson*> out, stack;
    if (!roots.is_array()) return out;
    for (ojson& n : roots) stack.push_back(&n);
    while (!stack.empty()) {
        ojson* n = stack.back();
        stack.pop_back();
        if (!n->contains("id")) continue;  // a reference entry
        out.push_back(n);
        if (n->contains("children"))
            for (ojson& c : (*n)["children"]) stack.push_back(&c);
    }
    return out;
}

class Damager {
public:
    Damager(ojson& doc, std::uint64_t seed) : doc_(doc), rng_{seed ^ 0xDA3A6EDull} {}

    void Run() {
        Index(doc_["items"]);
        for (ojson* node : NodesOf(doc_["items"])) Fields(*node);
        for (ojson* node : NodesOf(doc_["schemes"])) Fields(*node);
        if (doc_.contains("batch")) {
            for (ojson* node : NodesOf(doc_["batch"]["subProjects"])) Fields(*node);
            BatchValues();
        }
        DependentLists();
        Proxies();
        ApplyEdits();
        Properties();
        LineParams();
    }

private:
    struct Placed {
        ojson* node;
        std::string id;
        std::vector<std::string> ancestors;  // nearest first
        size_t index = 0;                    // in placed_
    };
    // What is added to a placed node. A key added to an object of an ordered JSON copies the
    // values below it, so additions are made at the end, children before their parents.
    struct Edit {
        ojson fields = ojson::object();
        std::vector<std::string> list;
        std::vector<ojson> children;
    };

    // The item tree's nodes with their ancestors, parents before children.
    void Index(ojson& roots) {
        std::vector<Placed> stack;
        for (ojson& n : roots) stack.push_back({&n, "", {}});
        while (!stack.empty()) {
            Placed p = stack.back();
            stack.pop_back();
            if (!p.node->contains("id")) continue;
            p.id = (*p.node)["id"].get<std::string>();
            p.index = placed_.size();
            placed_.push_back(p);
            std::vector<std::string> up{p.id};
            up.insert(up.end(), p.ancestors.begin(), p.ancestors.end());
            if (p.node->contains("children"))
                for (ojson& c : (*p.node)["children"]) stack.push_back({&c, "", up});
        }
        edits_.resize(placed_.size());
    }

    void ApplyEdits() {
        for (size_t i = placed_.size(); i-- > 0;) {
            ojson& node = *placed_[i].node;
            Edit& edit = edits_[i];
            for (auto& [key, value] : edit.fields.items()) node["fields"][key] = value;
            if (!edit.list.empty()) {
                if (!node.contains("list") || !node["list"].is_array())
                    node["list"] = ojson::array();
                for (const std::string& id : edit.list) node["list"].push_back(id);
            }
            for (ojson& child : edit.children) node["children"].push_back(std::move(child));
        }
    }

    // Fields dropped, all of them now and then, others replaced by garbage, garbage added.
    void Fields(ojson& node) {
        if (!node.contains("fields")) return;
        if (rng_.OneIn(12) && TypeOf(node) != eQuantityType::Scheme) {
            node.erase("fields");
            return;
        }
        const int type = TypeOf(node);
        ojson kept = ojson::object();
        for (auto& [key, value] : node["fields"].items()) {
            if (IsSchemeSign(type, key)) {
                kept[key] = value;
                continue;
            }
            if (rng_.OneIn(6)) continue;
            kept[key] = rng_.OneIn(7) ? Garbage(rng_) : value;
        }
        for (int i = rng_.OneIn(3) ? 1 + static_cast<int>(rng_.Below(2)) : 0; i > 0; --i)
            kept[rng_.Of(kReadKeys)] = Garbage(rng_);
        node["fields"] = std::move(kept);
    }

    int TypeOf(const ojson& node) const {
        return node.contains("type") && node["type"].is_number_integer() ? node["type"].get<int>()
                                                                         : -1;
    }

    std::vector<Placed> OfType(std::initializer_list<int> types) const {
        std::vector<Placed> out;
        for (const Placed& p : placed_)
            for (int t : types)
                if (TypeOf(*p.node) == t) out.push_back(p);
        return out;
    }

    // Norm items (and now and then a consumption item) whose dependent list holds the node
    // itself, an ancestor, or another listing node that lists it back.
    void DependentLists() {
        std::vector<Placed> listers = OfType({4});
        for (const Placed& p : OfType({5}))
            if (rng_.OneIn(8)) listers.push_back(p);
        for (size_t i = 0; i < listers.size(); ++i) {
            const Placed& p = listers[i];
            std::vector<std::string>& list = edits_[p.index].list;
            if (rng_.OneIn(3)) list.push_back(p.id);
            for (const std::string& up : p.ancestors)
                if (rng_.OneIn(3)) list.push_back(up);
            if (listers.size() > 1 && rng_.OneIn(2)) {
                const Placed& other = listers[(i + 1) % listers.size()];
                list.push_back(other.id);
                edits_[other.index].list.push_back(p.id);
            }
        }
    }

    // Proxies that stand for an ancestor of theirs, or for a node that is no consumption item.
    void Proxies() {
        const std::vector<Placed> holders = OfType({3, 5});
        std::vector<std::string> others;
        for (const Placed& p : OfType({2, 3, 4, 11})) others.push_back(p.id);
        for (const Placed& p : holders) {
            if (!rng_.OneIn(4)) continue;
            std::string target;
            if (!p.ancestors.empty() && rng_.OneIn(2))
                target = p.ancestors[rng_.Below(p.ancestors.size())];
            else if (!others.empty() && rng_.OneIn(2))
                target = others[rng_.Below(others.size())];
            else
                target = p.id;
            ojson proxy = {{"id", "DP" + std::to_string(++proxies_)},
                           {"type", 516},
                           {"proxyOf", target},
                           {"fields", {{"计算式", "含量*父级量"}, {"数量", 1.0}}}};
            if (rng_.OneIn(3)) Fields(proxy);
            edits_[p.index].children.push_back(std::move(proxy));
        }
    }

    void BatchValues() {
        ojson& values = doc_["batch"]["values"];
        if (!values.is_object()) return;
        for (auto& [bill, subs] : values.items())
            for (auto& [sub, keys] : subs.items()) {
                if (rng_.OneIn(4)) keys["数量"] = Garbage(rng_);
                if (rng_.OneIn(6)) keys[rng_.Of(kReadKeys)] = Garbage(rng_);
            }
        // Bills whose sub-project amounts name sub-projects the batch model does not know, or
        // are no amounts.
        static const char* const amounts[] = {
            "S9_3", "S1_abc,S9_2", "_,__", "S1_1e999", "S2_-1e999,S1_nan", "S1", ",,", "S1_12_3"};
        for (const Placed& p : OfType({3}))
            if (rng_.OneIn(3)) edits_[p.index].fields["子工程数量"] = rng_.Of(amounts);
    }

    void Properties() {
        static const char* const rules[] = {"abc", "9,9", "-1", "1e999", "b,a,,", "1,2,3,4"};
        ojson& props = doc_["properties"];
        if (rng_.OneIn(2)) props["清单编码规则"] = rng_.Of(rules);
        if (rng_.OneIn(4)) props["启用修订"] = rng_.OneIn(2) ? "x" : "";
        if (rng_.OneIn(4)) props["工程阶段"] = "";
        if (rng_.OneIn(4)) props.erase("计税方式");
    }

    void LineParams() {
        if (!doc_.contains("lineParams")) return;
        for (auto& [line, rows] : doc_["lineParams"].items())
            for (ojson& row : rows) {
                if (rng_.OneIn(3)) row["包装系数"] = Garbage(rng_);
                if (rng_.OneIn(3)) row["损耗率"] = Garbage(rng_);
                if (rng_.OneIn(6)) row.erase("运输类型");
            }
    }

    ojson& doc_;
    SplitMix rng_;
    std::vector<Placed> placed_;
    std::vector<Edit> edits_;
    int proxies_ = 0;
};

// Numbers and texts no JSON file can hold.
CObject ModelGarbage(SplitMix& rng) {
    switch (rng.Below(5)) {
        case 0:
            return CObject(std::numeric_limits<double>::infinity());
        case 1:
            return CObject(-std::numeric_limits<double>::infinity());
        case 2:
            return CObject(std::numeric_limits<double>::quiet_NaN());
        case 3:
            return CObject(
                L"\xD800"
                L"12");  // half a character
        default:
            return CObject(FromUtf8("1\xE5\x90"));
    }
}

class ModelDamager {
public:
    ModelDamager(host::HostProject& project, std::uint64_t seed)
        : project_(project), rng_{seed ^ 0x0DE1E7EDull} {}

    void Run() {
        Collect(project_.itemRoot);
        Collect(project_.schemeRoot);
        Collect(project_.batchRoot);
        GoneItems();
        NumbersNoJsonHolds();
        Batch();
    }

private:
    void Collect(HostNode* root) {
        host::WalkBelow(root, [&](IParallelNode* n) {
            if (auto* node = dynamic_cast<HostNode*>(n)) nodes_.push_back(node);
            return true;
        });
    }

    // Items of proxies taken out of the tree, and proxies that stand for nothing.
    void GoneItems() {
        std::vector<HostNode*> proxies, holders, subProjects;
        for (HostNode* n : nodes_) {
            const int type = n->GetType();
            if (host::IsProxyType(type)) proxies.push_back(n);
            if (type == eQuantityType::Bill || type == eQuantityType::SchemeItem)
                holders.push_back(n);
            if (type == eQuantityType::SubProject) subProjects.push_back(n);
        }
        for (HostNode* proxy : proxies) {
            auto* view = dynamic_cast<model::quantity::IWastageProxy*>(proxy);
            IParallelNode* item = view ? view->GetRealWastage() : nullptr;
            IParallelNode* parent = item ? item->GetParent() : nullptr;
            if (!parent || !rng_.OneIn(4)) continue;
            for (int i = 0; i < parent->GetChildCount(); ++i)
                if (parent->GetChild(i) == item) {
                    parent->RemoveChild(i);
                    break;
                }
        }
        host::HostModel& model = host::HostModel::Get();
        for (HostNode* holder : holders)
            if (rng_.OneIn(5)) {
                const int type = holder->GetType() == eQuantityType::Bill ? 516 : 513;
                HostNode* proxy = model.NewProxy(type, nullptr, Next("DN"));
                proxy->SetFieldValue(L"计算式", CObject(L"含量*父级量"));
                holder->InsertHostChild(holder->GetChildCount(), proxy);
            }
        for (HostNode* sub : subProjects)
            if (rng_.OneIn(3))
                sub->InsertHostChild(sub->GetChildCount(),
                                     model.NewBatchProxy(nullptr, Next("DB")));
    }

    void NumbersNoJsonHolds() {
        for (HostNode* n : nodes_)
            if (rng_.OneIn(8))
                n->SetFieldValue(CStringW(FromUtf8(rng_.Of(kReadKeys))), ModelGarbage(rng_));
    }

    // Values of sub-projects the batch model does not know, values no JSON holds, bills the
    // batch model has no table for.
    void Batch() {
        host::PcModel* model = host::FindBatchModel(project_.id.c_str());
        if (!model) return;
        for (HostNode* n : nodes_) {
            if (n->GetType() != eQuantityType::Bill) continue;
            host::ValueTable* table = model->TableOf(n);
            if (!table) continue;
            if (rng_.OneIn(4)) table->Put(L"S9", L"数量", CObject(rng_.OneIn(2) ? 4.0 : 0.5));
            if (rng_.OneIn(5)) table->Put(L"S1", L"数量", ModelGarbage(rng_));
            if (rng_.OneIn(8)) model->Withdraw(n);
        }
        // A second sub-project of an id already used, and one that no value names.
        if (!project_.batchRoot) return;
        host::HostModel& nodes = host::HostModel::Get();
        if (rng_.OneIn(3))
            project_.batchRoot->InsertHostChild(0, nodes.NewSubProject(L"S1", Next("DS")));
        if (rng_.OneIn(3))
            project_.batchRoot->InsertHostChild(-1, nodes.NewSubProject(L"S8", Next("DS")));
    }

    std::wstring Next(const char* prefix) {
        while (true) {
            std::wstring id = FromUtf8(prefix + std::to_string(++made_));
            if (!host::HostModel::Get().FindNode(id)) return id;
        }
    }

    host::HostProject& project_;
    SplitMix rng_;
    std::vector<HostNode*> nodes_;
    int made_ = 0;
};

}  // namespace

std::string DamagedEstimateText(const DamagedEstimate& damaged) {
    ojson doc = ojson::parse(PropertyEstimateText(damaged.estimate));
    Damager(doc, damaged.seed).Run();
    return doc.dump();
}

void DamageModel(host::HostProject& project, std::uint64_t seed) {
    ModelDamager(project, seed).Run();
}

}  // namespace vxtest
