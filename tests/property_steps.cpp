#include "tests/property_steps.h"

#include <rapidcheck.h>

#include <algorithm>
#include <map>
#include <set>

#include "commands/CBillAmountModifyCmd.h"
#include "frame/object_creator.h"
#include "domain/pw_toolkits.h"
#include "frond/command_notify.h"
#include "standin/batch_model.h"
#include "standin/model.h"
#include "standin/node_types.h"
#include "standin/tree_walk.h"
#include "standin/utf8.h"
#include "vxhost/fieldargs.h"

namespace vxtest {

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;

template <typename T>
const T& OneOf(const std::vector<T>& choices) {
    // The size is passed as the upper bound and the result is used as an index, so Uniform must
    // exclude its upper bound. The list must not be empty; callers check that first or pass a
    // literal list.
    return choices[Uniform<size_t>(0, choices.size())];
}

// True for one of the n values 0 to n-1, so OneIn(4) holds in about a quarter of the draws.
bool OneIn(int n) {
    return Uniform(0, n) == 0;
}

// A node of the list; now and then one out of the tree instead, as a stale selection would name.
std::string Pick(const std::vector<std::string>& ids, const Targets& t) {
    // With an empty list a detached node is taken whenever there is one; otherwise about one pick
    // in 25 is detached. The result is empty only when both lists are.
    if (!t.detached.empty() && (ids.empty() || OneIn(25))) return OneOf(t.detached);
    return ids.empty() ? std::string() : OneOf(ids);
}

// Duplicates are kept on purpose: naming a list twice doubles the chance of its ids. With 2 scheme
// nodes, 3 items and 1 norm, {schemeNodes, schemeNodes, items, norms} gives 8 entries, 4 of them
// scheme nodes.
std::vector<std::string> Joined(std::initializer_list<const std::vector<std::string>*> lists) {
    std::vector<std::string> out;
    for (const auto* list : lists) out.insert(out.end(), list->begin(), list->end());
    return out;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// One or two "<key> <value>" pairs of the table.
std::string SomePairs(const Pairs& pairs) {
    std::string out;
    // The two pairs are drawn independently, so a line can name one key twice with different
    // values, such as "含量 2 含量 abc", or repeat the same pair.
    const int count = OneIn(4) ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        const auto& p = OneOf(pairs);
        out += " " + p.first + " " + p.second;
    }
    return out;
}

// Rows are drawn with equal chance, so a key's weight is its number of rows: 含量 has 7 of 23.
// Division by zero, an unclosed bracket, an unknown name and plain words put failing input through
// the command as well.
const Pairs& ModifyPairs() {
    static const Pairs pairs = {{"含量", "2"},
                                {"含量", "0.5"},
                                {"含量", "1+1"},
                                {"含量", "3*2"},
                                {"含量", "\"\""},
                                {"含量", "abc"},
                                {"含量", "1/0"},
                                {"计算式", "含量"},
                                {"计算式", "含量*父级量"},
                                {"计算式", "含量*未知"},
                                {"计算式", "(含量"},
                                {"数量", "3"},
                                {"数量", "7.5"},
                                {"数量", "x"},
                                {"市场价", "12.5"},
                                {"预算价", "9"},
                                {"计税调整系数", "1.06"},
                                {"关联父级量", "0"},
                                {"关联父级量", "1"},
                                {"多算式", "2=2"},
                                {"运输类别", "钢材"},
                                {"工程内容", "基础"},
                                {"供货方", "甲供"}};
    return pairs;
}

// A key may carry a suffix such as ":number", ":text" or ":flag", and some rows give a key a value
// of an unusual kind, such as text for a quantity. Setting 删除标志 here is one way a node gets the
// removal flag that IsFlagSet looks for.
const Pairs& SetPairs() {
    static const Pairs pairs = {{"含量", "1"},
                                {"数量:number", "2.5"},
                                {"数量:text", "x"},
                                {"关联父级量", "\"\""},
                                {"关联父级量:flag", "1"},
                                {"计算式", "含量"},
                                {"拆分:flag", "1"},
                                {"拆分:flag", "0"},
                                {"供货方", "甲供"},
                                {"市场价", "x"},
                                {"项目特征", "新特征"},
                                {"新字段", "1"},
                                {"删除标志", "1"},
                                {"删除标志", "0"},
                                {"资源库名称", "Velmar配网工程典型造价模块库"},
                                {"固定综合单价:flag", "1"},
                                {"清单状态", "合同内"},
                                {"解锁重算:flag", "0"},
                                {"运输类别", "线材"},
                                {"线路类型", "电缆线路"},
                                {"单位", "t"},
                                {"编码", "\"\""},
                                {"完整编码", "010101001001001"}};
    return pairs;
}

// The units vary in spelling and case (kg, KG, 斤, t, 吨) and the amounts include zero and text that
// is no number.
const Pairs& SchemePairs() {
    static const Pairs pairs = {{"数量", "3"},   {"数量", "0"},
                                {"数量", "abc"}, {"单位", "t"},
                                {"单位", "吨"},  {"单位", "kg"},
                                {"单位", "斤"},  {"单位", "KG"},
                                {"含量", "2"},   {"含量", "0.5+1"},
                                {"含量", "x"},   {"含量", "\"\""},
                                {"多算式", "1"}, {"计算式", "含量*父级量"}};
    return pairs;
}

// Shared by the three commands that add an item or scheme: AddWast, AddSelf and AddScheme.
const Pairs& NewItemPairs() {
    static const Pairs pairs = {
        {"含量", "1"},          {"计算式", "含量*父级量"},    {"单位", "kg"},
        {"市场价:number", "3"}, {"供货方", "甲供"},           {"名称", "新材料"},
        {"编码", "\"\""},       {"专业类型", "电缆线路工程"}, {"类别", "材料"}};
    return pairs;
}

const Pairs& ProjectItemPairs() {
    static const Pairs pairs = {{"名称", "新项目"},           {"编码", "09"},
                                {"专业类型", "电缆线路工程"}, {"专业类型", "\"\""},
                                {"项目特征", "特征"},         {"计取比例:number", "0.5"}};
    return pairs;
}

std::string Modify(const Targets& t, NewIds&) {
    // An empty line tells DrawStep that this command has nothing to aim at, and another command is
    // drawn. The other draw functions use the same convention.
    if (t.items.empty()) return "";
    return "modify " + Pick(t.items, t) + SomePairs(ModifyPairs());
}

std::string Relation(const Targets& t, NewIds&) {
    if (t.items.empty()) return "";
    // "0" and "1" stand twice in the list, so four draws in six give a plain flag value and the
    // rest an empty or out-of-range one.
    return "relation " + Pick(t.items, t) + " " +
           OneOf<std::string>({"0", "1", "\"\"", "2", "0", "1"});
}

std::string Delete(const Targets& t, NewIds&) {
    if (t.deletable.empty()) return "";
    std::string line = "delete " + Pick(t.deletable, t);
    // The second id is drawn on its own and may equal the first, so deleting one node twice in a
    // single command is covered too.
    if (OneIn(4)) line += " " + Pick(t.deletable, t);
    if (OneIn(3)) line += " --keep-proxies";
    return line;
}

// The types whose split flag the delete command keeps: consumption items (5), materials (8) and
// 13.
bool IsOneOfSplitTypes(int type) {
    return type == eQuantityType::Wastage || type == eQuantityType::Material || type == 13;
}

// A node the other-schemes node lists, then a proxy or composite: the nested delete of the
// proxy's item or of a composite's children saves that list without the node, and only the outer
// command's list given back after the nested undo has it again.
std::string DeleteListedThenNesting(const Targets& t, NewIds&) {
    if (t.otherListed.empty() || t.nesting.empty()) return "";
    return "delete " + OneOf(t.otherListed) + " " + OneOf(t.nesting);
}

// The split flag the delete command's rule gives a node: 1 exactly when it has children that
// are no consumption items or proxies.
int SplitFlagByRule(IParallelNode* node) {
    int items = 0;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        const int type = node->GetChild(i)->GetType();
        if (host::IsWastageType(type) || host::IsProxyType(type)) ++items;
    }
    return node->GetChildCount() > items ? 1 : 0;
}

// A split flag of another kind or value than the rule gives it.
bool HasOddSplitFlag(IParallelNode* node) {
    const ZjFrondEx::data::CObject* flag = node->GetFieldValue(L"拆分");
    return flag && (flag->GetKind() != ZjFrondEx::data::CObject::Kind::Int ||
                    flag->ToInt() != SplitFlagByRule(node));
}

// The proxies whose items are children of the node, each with its item.
std::vector<std::pair<std::string, std::string>> ProxiesOfChildren(const Targets& t,
                                                                   IParallelNode* node) {
    std::vector<std::pair<std::string, std::string>> proxies;
    for (const std::string& id : t.nesting) {
        auto* proxy = dynamic_cast<model::quantity::IWastageProxy*>(
            host::HostModel::Get().FindNode(FromUtf8(id)));
        auto* item = dynamic_cast<HostNode*>(proxy ? proxy->GetRealWastage() : nullptr);
        if (item && item->GetParent() == node) proxies.push_back({id, ToUtf8(item->Id())});
    }
    return proxies;
}

// A node whose split flag the delete command keeps: now and then one with an odd flag, or one
// with a child that a proxy stands for; null when there is none.
HostNode* DrawSplitParent(const Targets& t, bool preferOdd) {
    std::vector<HostNode*> all, odd, proxied, both;
    for (const std::string& id : t.splitParents) {
        HostNode* node = host::HostModel::Get().FindNode(FromUtf8(id));
        if (!node) continue;
        all.push_back(node);
        const bool isOdd = HasOddSplitFlag(node), isProxied = !ProxiesOfChildren(t, node).empty();
        if (isOdd) odd.push_back(node);
        if (isProxied) proxied.push_back(node);
        if (isOdd && isProxied) both.push_back(node);
    }
    if (preferOdd && !both.empty() && !OneIn(4)) return OneOf(both);
    if (preferOdd && !odd.empty() && !OneIn(4)) return OneOf(odd);
    if (!proxied.empty() && OneIn(2)) return OneOf(proxied);
    return all.empty() ? nullptr : OneOf(all);
}

// Before the session, a split flag of a value or a kind its children would not give it, as a
// damaged or older estimate holds it: "splitflag <id> text|flag <value>".
std::string SplitFlag(const Targets& t, NewIds&) {
    HostNode* node = DrawSplitParent(t, false);
    if (!node) return "";
    return "splitflag " + ToUtf8(node->Id()) + " " +
           OneOf<std::string>({"text 1", "text 0", "flag 0", "flag 1", "flag 2"});
}

void WriteSplitFlag(vxhost::Session&, const std::string& line) {
    const std::vector<std::string> words = vxhost::SplitWords(line);
    HostNode* node =
        words.size() == 4 ? host::HostModel::Get().FindNode(FromUtf8(words[1])) : nullptr;
    if (!node) return;  // nothing drawn: no node with children that keeps a split flag
    node->SetFieldValue(L"拆分", words[2] == "text"
                                     ? ZjFrondEx::data::CObject(FromUtf8(words[3]).c_str())
                                     : ZjFrondEx::data::CObject(std::stoi(words[3])));
}

// One or two children of a node with a split flag, or one and a proxy of another, in either
// order (the parent is often one whose flag is odd): the delete command, a nested delete of the
// proxy's item, or both in either order write the flag, and undo gives back the one before.
std::string DeleteBelowASplitFlag(const Targets& t, NewIds&) {
    HostNode* node = DrawSplitParent(t, true);
    if (!node || node->GetChildCount() == 0) return "";
    std::vector<std::string> children;
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (auto* child = dynamic_cast<HostNode*>(node->GetChild(i)))
            children.push_back(ToUtf8(child->Id()));
    if (children.empty()) return "";
    const auto proxies = ProxiesOfChildren(t, node);
    if (proxies.empty() || OneIn(4))
        return "delete " + OneOf(children) + (OneIn(2) ? " " + OneOf(children) : "");
    // A proxy and a child other than its item.
    const auto& [proxy, item] = OneOf(proxies);
    std::vector<std::string> others;
    for (const std::string& child : children)
        if (child != item) others.push_back(child);
    const std::string child = others.empty() ? item : OneOf(others);
    return "delete " + (OneIn(2) ? child + " " + proxy : proxy + " " + child);
}

std::string Scheme(const Targets& t, NewIds&) {
    // Scheme nodes are listed twice to favour them; the items and norms also send the command to
    // nodes it may not be meant for.
    const auto targets = Joined({&t.schemeNodes, &t.schemeNodes, &t.items, &t.norms});
    if (targets.empty()) return "";
    return "scheme " + Pick(targets, t) + SomePairs(SchemePairs());
}

// The named sub-projects: none, one or several of the batch model's.
std::string SubIds(const Targets& t) {
    if (t.subIds.empty() || OneIn(6)) return "\"\"";
    std::string ids = OneOf(t.subIds);
    if (OneIn(3)) {
        const std::string other = OneOf(t.subIds);
        // A second id equal to the first is dropped, so the result names at most two different
        // sub-projects. They are joined by a comma without a blank to stay one word of the line.
        if (other != ids) ids += "," + other;
    }
    return ids;
}

std::string Bill(const Targets& t, NewIds&) {
    if (t.bills.empty()) return "";
    std::string line = "bill " + Pick(t.bills, t) + " " + SubIds(t);
    // About one line in three changes the unit and the others the formula, which may be zero,
    // negative or unreadable.
    if (OneIn(3))
        line += " 单位 " + OneOf<std::string>({"m", "km", "t", "100m"});
    else
        line += " 计算式 " + OneOf<std::string>({"12.5", "0", "3*2", "abc", "-4", "7"});
    if (OneIn(3)) line += " --keep-formula";
    return line;
}

std::string Transport(const Targets& t, NewIds&) {
    // Every id in wastages is also in items, so this check ensures that the pick below has
    // something to choose from, even though it draws from the wider list with its proxies.
    if (t.wastages.empty()) return "";
    return "transport " + Pick(t.items, t);
}

std::string DirectTransport(const Targets& t, NewIds&) {
    if (t.wastages.empty()) return "";
    // Uses OneOf and not Pick, so a detached node is never named here.
    return "transport " + OneOf(t.wastages) + " --direct";
}

std::string Set(const Targets& t, NewIds&) {
    const auto targets = Joined({&t.nodes, &t.nodes, &t.schemeNodes});
    if (targets.empty()) return "";
    return "set " + Pick(targets, t) + SomePairs(SetPairs());
}

std::string AddWast(const Targets& t, NewIds& ids) {
    const auto parents = Joined({&t.bills, &t.bills, &t.wastages});
    if (parents.empty()) return "";
    std::string line = "addwast " + Pick(parents, t) + " " + ids.Next() + " " +
                       OneOf<std::string>({"5", "10", "消耗量"});
    // The option takes a bill and a second fresh id, so it is left out when the project has no
    // bills.
    if (OneIn(3) && !t.bills.empty()) line += " --via " + Pick(t.bills, t) + " " + ids.Next();
    return line + SomePairs(NewItemPairs());
}

std::string AddSelf(const Targets& t, NewIds& ids) {
    const auto parents = Joined({&t.bills, &t.holders, &t.wastages});
    if (parents.empty()) return "";
    return "addself " + Pick(parents, t) + " " + ids.Next() + " " +
           OneOf<std::string>({"3", "4", "5"}) + SomePairs(NewItemPairs());
}

std::string AddScheme(const Targets& t, NewIds& ids) {
    if (t.schemeParents.empty()) return "";
    return "addscheme " + Pick(t.schemeParents, t) + " " + ids.Next() + " " +
           OneOf<std::string>({"5", "10", "514"}) + SomePairs(NewItemPairs());
}

std::string AddItem(const Targets& t, NewIds& ids) {
    // No check for an empty list is needed: TargetsOf puts the item root first in holders.
    std::string line = "additem " + Pick(t.holders, t) + " " + ids.Next();
    // The position runs from -1 to 3, which can lie before the first child or past the last one of
    // a short list.
    if (OneIn(3)) line += " --at " + std::to_string(Uniform(-1, 4));
    return line + SomePairs(ProjectItemPairs());
}

std::string ModifyItem(const Targets& t, NewIds&) {
    if (t.nodes.empty()) return "";
    return "modifyitem " + Pick(Joined({&t.holders, &t.holders, &t.nodes}), t) +
           SomePairs(ProjectItemPairs());
}

// A change of the precision as the host's precision dialog makes it: one or two quantity types
// and units, each with its places; now and then without the request to update every node.
std::string Precision(const Targets&, NewIds&) {
    std::string line = "precision";
    const int count = OneIn(3) ? 2 : 1;
    for (int i = 0; i < count; ++i)
        line += " " + OneOf<std::string>({"消耗量", "消耗量", "方案", "材料", "主材", "清单"}) +
                " " + OneOf<std::string>({"kg", "t", "m", "\"\""}) + " " +
                std::to_string(Uniform(0, 5));
    if (OneIn(4)) line += " --no-update-all";
    return line;
}

std::string Copy(const Targets& t, NewIds&) {
    const auto sources = Joined({&t.nodes, &t.schemeNodes});
    if (sources.empty()) return "";
    std::string line = "copy " + Pick(sources, t);
    if (OneIn(3)) line += " " + Pick(sources, t);
    return line;
}

// Bills are listed twice to favour them. The item root in holders keeps the result from ever being
// empty, so Paste draws a line every time.
std::vector<std::string> PasteTargets(const Targets& t) {
    return Joined({&t.holders, &t.bills, &t.bills, &t.wastages, &t.schemeParents});
}

std::string Paste(const Targets& t, NewIds&) {
    return "paste " + Pick(PasteTargets(t), t);
}

std::string CoverPaste(const Targets& t, NewIds&) {
    const auto targets = Joined({&t.nodes, &t.schemeNodes});
    if (targets.empty()) return "";
    std::string line = "coverpaste " + Pick(targets, t);
    if (OneIn(3)) line += " " + Pick(targets, t);
    return line;
}

// A word of a session line: quoted when it is empty or holds a blank or a quote.
std::string Word(const std::string& text) {
    if (!text.empty() && text.find_first_of(" \t\"\\#") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string Garbage() {
    return Word(OneOf(GarbageNumberTexts()));
}

// " <key> <garbage>" once or twice, a key of the list with one of the kind suffixes now and then.
std::string GarbagePairs(const std::vector<std::string>& keys, bool kinds) {
    static const std::vector<std::string> suffixes = {"", "", ":flag", ":number", ":text"};
    std::string out;
    for (int i = OneIn(4) ? 2 : 1; i > 0; --i)
        out += " " + OneOf(keys) + (kinds ? OneOf(suffixes) : "") + " " + Garbage();
    return out;
}

const std::vector<std::string>& ItemNumberKeys() {
    static const std::vector<std::string> keys = {"含量",       "计算式", "数量",
                                                  "市场价",     "预算价", "计税调整系数",
                                                  "关联父级量", "多算式", "单位"};
    return keys;
}

// A scheme's mark and hashes are left out: the scheme observer evaluates them again on undo
// instead of taking its writes back, so a scheme given a hash comes back from undo re-marked.
const std::vector<std::string>& NodeNumberKeys() {
    static const std::vector<std::string> keys = {
        "含量",     "计算式",   "数量",         "市场价",   "关联父级量", "拆分",
        "删除标志", "解锁重算", "固定综合单价", "清单状态", "子工程数量", "单重",
        "损耗率",   "包装系数", "计取比例",     "项目标志", "完整编码",   "编码",
        "单位",     "运输类别", "线路类型",     "专业类型"};
    return keys;
}

std::string GarbageModify(const Targets& t, NewIds&) {
    if (t.items.empty()) return "";
    return "modify " + Pick(t.items, t) + GarbagePairs(ItemNumberKeys(), false);
}

std::string GarbageRelation(const Targets& t, NewIds&) {
    if (t.items.empty()) return "";
    return "relation " + Pick(t.items, t) + " " + Garbage();
}

std::string GarbageSet(const Targets& t, NewIds&) {
    const auto targets = Joined({&t.nodes, &t.schemeNodes});
    if (targets.empty()) return "";
    return "set " + Pick(targets, t) + GarbagePairs(NodeNumberKeys(), true);
}

std::string GarbageScheme(const Targets& t, NewIds&) {
    const auto targets = Joined({&t.schemeNodes, &t.items, &t.norms});
    if (targets.empty()) return "";
    return "scheme " + Pick(targets, t) + GarbagePairs({"数量", "含量", "单位", "计算式"}, false);
}

// Sub-project ids the batch model does not know, mixed with those it does.
std::string UnknownSubIds(const Targets& t) {
    std::vector<std::string> ids = {"S9", "\"\"", "\",\"", "S1,S9", "S1,S1", Garbage()};
    for (const std::string& id : t.subIds) ids.push_back(id + ",S9");
    return OneOf(ids);
}

std::string GarbageBill(const Targets& t, NewIds&) {
    if (t.bills.empty()) return "";
    std::string line = "bill " + Pick(t.bills, t) + " " +
                       (OneIn(2) ? UnknownSubIds(t) : SubIds(t)) + " " +
                       (OneIn(4) ? "单位" : "计算式") + " " + Garbage();
    if (OneIn(3)) line += " --keep-formula";
    return line;
}

std::string GarbageModifyItem(const Targets& t, NewIds&) {
    return "modifyitem " + Pick(Joined({&t.holders, &t.nodes}), t) +
           GarbagePairs({"计取比例", "专业类型", "项目标志", "编码"}, false);
}

std::string GarbageAddWast(const Targets& t, NewIds& ids) {
    const auto parents = Joined({&t.bills, &t.wastages, &t.norms});
    if (parents.empty()) return "";
    return OneOf<std::string>({"addwast ", "addself "}) + Pick(parents, t) + " " + ids.Next() +
           " " + OneOf<std::string>({"5", "10", "4"}) + GarbagePairs(ItemNumberKeys(), false);
}

// The run function of the entries in both step tables; a command that is no session verb would
// need a run function of its own.
void AsSessionLine(vxhost::Session& session, const std::string& line) {
    session.RunLine(line, 0);
}

bool IsFlagSet(const ProjectState& state, const std::string& id) {
    auto it = state.find(id + "\t.删除标志");
    if (it == state.end()) return false;
    // A field value reads "<text>#<type>". The cut is at the last '#', since the text may hold one
    // itself: "1#1" counts as set, "0#1" and an empty text do not.
    const std::string text = it->second.substr(0, it->second.rfind('#'));
    return !text.empty() && text != "0";
}

// Whether the node's removal flag was set at some moment of the session.
bool EverFlagged(const Comparison& c, const std::string& id) {
    if (IsFlagSet(c.expected, id) || IsFlagSet(c.actual, id)) return true;
    // A later command or an undo can clear the flag again, so the two end states alone may not
    // show why an observer removed the node.
    for (const ProjectState& state : c.passed)
        if (IsFlagSet(state, id)) return true;
    return false;
}

std::vector<std::string> ListIds(const std::string& text) {
    std::vector<std::string> ids;
    if (text == "(none)" || text.empty()) return ids;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        // Without a further comma the count is npos and the rest of the text is taken. "A1,A2"
        // gives A1 and A2; a trailing comma would give an empty last id.
        ids.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return ids;
}

// The scheme observer takes a touched node whose removal flag is set out of its parent's
// dependent list directly: the list keeps the other entries in order.
bool FlaggedDependentLeftTheList(const Difference& d, const Comparison& c) {
    if (WhatOfPlace(d.place) != "list") return false;
    const std::vector<std::string> before = ListIds(d.expected);
    const std::vector<std::string> after = ListIds(d.actual);
    // Walks both lists together, with a as the next unmatched entry of the shorter one. A1,A2,A3
    // against A1,A3 matches A1, skips A2 only if it was ever flagged, then matches A3 and ends
    // with a = 2. A reordered or added entry stays unmatched, so the final test fails; that test
    // also demands that something really left.
    size_t a = 0;
    for (const std::string& id : before) {
        if (a < after.size() && after[a] == id) {
            ++a;
        } else if (!EverFlagged(c, id)) {
            return false;
        }
    }
    return a == after.size() && after.size() < before.size();
}

// The entries a node lists, in order: its own children and reference entries.
std::vector<std::string> EntriesOf(const ProjectState& state, const std::string& lister) {
    // Keyed by index because the state is ordered by place: as text, "[10]" sorts before "[2]".
    // The numbers restore the list order whether an entry is a reference or a child.
    std::map<int, std::string> at;
    const std::string own = lister + "[";
    for (const auto& [place, value] : state) {
        const std::string what = WhatOfPlace(place);
        // A reference is stored at the lister's own place "[i]" as "ref <id>", while a child is
        // stored at the child's "@" place as "<lister>[i]" followed by its type. Both kinds share
        // one run of indexes, so both must be gathered.
        if (NodeOfPlace(place) == lister && !what.empty() && what[0] == '[')
            at[std::stoi(what.substr(1))] = value.substr(4);  // "ref <id>"
        else if (what == "@" && value.rfind(own, 0) == 0)
            at[std::stoi(value.substr(own.size()))] = NodeOfPlace(place);
    }
    std::vector<std::string> ids;
    for (const auto& [index, id] : at) ids.push_back(id);
    return ids;
}

// The lister of a place that names an entry: the node itself for "[i]", the parent for "@".
std::string ListerOf(const Difference& d) {
    const std::string what = WhatOfPlace(d.place);
    if (!what.empty() && what[0] == '[') return NodeOfPlace(d.place);
    if (what != "@") return "";
    // A removed node has no actual position and an added one no expected position, so the side
    // that exists names the parent: "A7[2] t5 ..." gives A7.
    const std::string& where = d.expected != "(none)" ? d.expected : d.actual;
    return where.substr(0, where.find('['));
}

// The scheme observer removes the flagged entries of the other-schemes node after a command;
// the node keeps the other entries in order.
bool FlaggedOtherSchemesLeft(const Difference& d, const Comparison& c) {
    const ProjectState& expected = c.expected;
    const std::string lister = ListerOf(d);
    // The lister's own "@" value holds its type; the explanation is for type 515 only.
    auto type = expected.find(lister + "\t@");
    if (lister.empty() || type == expected.end() ||
        type->second.find(" t515 ") == std::string::npos)
        return false;
    // Removing one entry shifts the index of those after it, so a single removal shows up as
    // several differences. The whole lists are compared, not the one place, so that each shifted
    // place is explained too.
    const std::vector<std::string> before = EntriesOf(expected, lister);
    const std::vector<std::string> after = EntriesOf(c.actual, lister);
    size_t a = 0;
    for (const std::string& id : before) {
        if (a < after.size() && after[a] == id)
            ++a;
        else if (!EverFlagged(c, id))
            return false;
    }
    return a == after.size();
}

// The text of a field's value, "" for an absent field (as the library reads it).
std::string TextOf(const std::string& value) {
    return value == "(none)" ? std::string() : value.substr(0, value.rfind('#'));
}

// The blanks around the type matter: " t5 " must not match " t512 " or " t515 ".
bool IsOfType(const ProjectState& state, const std::string& id, int type) {
    auto it = state.find(id + "\t@");
    return it != state.end() &&
           it->second.find(" t" + std::to_string(type) + " ") != std::string::npos;
}

// The scheme observer's signs are direct writes that an undo evaluates again instead of taking
// back: a mark reads as before but may now be there empty where it was absent; a pending hash
// comparison ("aftstarhashvalue") is used up once, confirming the hash and leaving its mark.
bool SchemeSignsEvaluatedAgain(const Difference& d, const Comparison& c) {
    const ProjectState& expected = c.expected;
    const std::string id = NodeOfPlace(d.place);
    if (!IsOfType(expected, id, 512)) return false;
    const std::string what = WhatOfPlace(d.place);
    auto pending = expected.find(id + "\t.aftstarhashvalue");
    // A comparison counts as used when the expected state still has it pending, with any text but
    // "0", and the text at this place differs. A scheme with no such field has nothing to use up.
    const bool comparisonUsed = pending != expected.end() && TextOf(pending->second) != "0" &&
                                TextOf(d.actual) != TextOf(d.expected);
    // Comparing texts instead of raw values lets an absent mark equal an empty one, since TextOf
    // gives an empty text for both.
    if (what == ".标记") return TextOf(d.expected) == TextOf(d.actual) || comparisonUsed;
    if (what == ".hashvalue") return comparisonUsed;
    if (what == ".aftstarhashvalue") return comparisonUsed && TextOf(d.actual) == "0";
    return false;
}

// A scheme whose content no longer hashes to its confirmed value is signed "修" whenever the
// scheme observer hears a command: after a direct write into it (the precision observer's
// rounded amounts) the sign comes with the next command and stays through undo, rightly.
bool SchemeSignedAsItsContentReads(const Difference& d, const Comparison& c) {
    const std::string id = NodeOfPlace(d.place);
    if (WhatOfPlace(d.place) != ".标记" || !IsOfType(c.actual, id, 512)) return false;
    if (TextOf(d.actual).find("修") == std::string::npos) return false;
    auto field = [&](const char* key) {
        auto it = c.actual.find(id + "\t." + key);
        return it == c.actual.end() ? std::string() : TextOf(it->second);
    };
    auto* scheme = host::HostModel::Get().FindNode(FromUtf8(id));
    if (!scheme || field("hashvalue").empty() || field("hashvalue") == "0") return false;
    const int current = CVxPwModelToolkit::GetSchemeHashVal(scheme, false);
    return field("hashvalue") != std::to_string(current);
}

// A kept write elsewhere may change what a scheme's hash covers; the scheme observer's
// evaluation after undo then marks the scheme: its mark follows a difference outside the schemes.
bool SchemeMarkFollowsAKeptWrite(const Difference& d, const Comparison& c) {
    if (WhatOfPlace(d.place) != ".标记" || !IsOfType(c.expected, NodeOfPlace(d.place), 512))
        return false;
    for (const Difference& other : Differences(c.expected, c.actual)) {
        const std::string id = NodeOfPlace(other.place);
        if (!IsOfType(c.expected, id, 512) && !IsOfType(c.actual, id, 512)) return true;
    }
    return false;
}

// With revisions on, the scheme observer tags each node with the kind of its last revision
// record; the host's records keep the history, an undo included (a change back is a change), so
// the tags follow the history and not the undo.
bool RevisionTagFollowsHistory(const Difference& d, const Comparison&) {
    static const std::set<std::string> tags = {"", "增", "改", "删"};
    // Only the actual value is checked, and only for being one of the known tags; which tag was
    // expected does not matter.
    return WhatOfPlace(d.place) == ".LastEditTag" && tags.count(TextOf(d.actual)) > 0;
}

bool IsField(const Difference& d, std::initializer_list<const char*> keys) {
    const std::string what = WhatOfPlace(d.place);
    for (const char* key : keys)
        if (what == std::string(".") + key) return true;
    return false;
}

}  // namespace

// The counter only grows, so one NewIds never returns an id twice, even if the command using it
// failed. If A4 is already in the host model, the call after A3 returns A5.
std::string NewIds::Next() {
    while (true) {
        std::string id = "A" + std::to_string(++next_);
        if (!host::HostModel::Get().FindNode(FromUtf8(id))) return id;
    }
}

Targets TargetsOf(host::HostProject& project) {
    Targets t;
    t.itemRoot = ToUtf8(project.itemRoot->Id());
    t.holders.push_back(t.itemRoot);
    std::set<HostNode*> attached{project.itemRoot, project.schemeRoot};
    auto collect = [&](HostNode* root, bool schemes) {
        host::WalkBelow(root, [&](IParallelNode* n) {
            auto* node = dynamic_cast<HostNode*>(n);
            if (!node || !attached.insert(node).second) return false;
            const std::string id = ToUtf8(node->Id());
            const int type = node->GetType();
            (schemes ? t.schemeNodes : t.nodes).push_back(id);
            if (type == eQuantityType::ProjectItem) t.holders.push_back(id);
            if (type == eQuantityType::Bill) t.bills.push_back(id);
            if (type == eQuantityType::Ration) t.norms.push_back(id);
            if (type == eQuantityType::Scheme || type == eQuantityType::SchemeItem)
                t.schemeParents.push_back(id);
            const bool item = host::IsWastageType(type);
            if (item && !schemes) t.wastages.push_back(id);
            if (item || host::IsProxyType(type)) t.items.push_back(id);
            if (item || host::IsProxyType(type) || type == eQuantityType::Composite ||
                (type >= eQuantityType::Labour && type <= eQuantityType::Machine))
                t.deletable.push_back(id);
            if (host::IsProxyType(type) || type == eQuantityType::Composite)
                t.nesting.push_back(id);
            if (!schemes && node->GetChildCount() > 0 && IsOneOfSplitTypes(type))
                t.splitParents.push_back(id);
            return true;
        });
    };
    collect(project.itemRoot, false);
    collect(project.schemeRoot, true);
    for (int i = 0; i < project.schemeRoot->GetChildCount(); ++i) {
        IParallelNode* other = project.schemeRoot->GetChild(i);
        if (other->GetType() != 515) continue;
        for (int j = 0; j < other->GetChildCount(); ++j)
            if (auto* listed = dynamic_cast<HostNode*>(other->GetChild(j)))
                t.otherListed.push_back(ToUtf8(listed->Id()));
    }
    for (const auto& node : host::HostModel::Get().Nodes())
        if (node->Project() == &project.id && !attached.count(node.get()) &&
            node->GetType() != eQuantityType::SubProject &&
            node->Id().find(L'.') == std::wstring::npos && !node->IsAttached())
            t.detached.push_back(ToUtf8(node->Id()));
    if (host::PcModel* model = host::FindBatchModel(project.id.c_str()))
        for (IParallelNode* sub : model->SubProjects())
            if (auto* s = dynamic_cast<model::pc::ISubProject*>(sub))
                t.subIds.push_back(ToUtf8(std::wstring(s->GetSubProjectId())));
    return t;
}

// The host's project-item modify of a bill's sub-project quantities ("S1_12.5,S2_3"), which the
// item layer observer copies into the batch model of an industry-batch bill project.
std::string ModifyBillQuantities(const Targets& t, NewIds&) {
    if (t.bills.empty() || t.subIds.empty()) return "";
    std::string text;
    for (int i = Uniform(1, 3); i > 0; --i) {
        if (!text.empty()) text += ",";
        text += OneOf(t.subIds) + "_" + OneOf<std::string>({"12.5", "3", "0", "-2", "abc", ""});
    }
    return "modifyitem " + Pick(t.bills, t) + " 子工程数量 " + Word(text);
}

const std::vector<StepKind>& SessionSteps() {
    // A command that lands joins here with an entry of its own: its name, a weight, how its
    // session line is drawn and (when it is no session verb of the host program) how it runs.
    static const std::vector<StepKind> kinds = {
        {"modify", 10, Modify, AsSessionLine},
        {"relation", 6, Relation, AsSessionLine},
        {"delete", 6, Delete, AsSessionLine},
        {"deletelisted", 1, DeleteListedThenNesting, AsSessionLine},
        {"splitdelete", 2, DeleteBelowASplitFlag, AsSessionLine},
        {"scheme", 6, Scheme, AsSessionLine},
        {"bill", 6, Bill, AsSessionLine},
        {"transport", 4, Transport, AsSessionLine},
        {"set", 8, Set, AsSessionLine},
        {"addwast", 4, AddWast, AsSessionLine},
        {"addself", 4, AddSelf, AsSessionLine},
        {"addscheme", 3, AddScheme, AsSessionLine},
        {"precision", 2, Precision, AsSessionLine},
        {"additem", 3, AddItem, AsSessionLine},
        {"modifyitem", 3, ModifyItem, AsSessionLine},
        {"billquantities", 3, ModifyBillQuantities, AsSessionLine},
        {"copy", 4, Copy, AsSessionLine},
        {"paste", 4, Paste, AsSessionLine},
        {"coverpaste", 3, CoverPaste, AsSessionLine},
        {"undo", 14, [](const Targets&, NewIds&) { return std::string("undo"); }, AsSessionLine},
        {"redo", 8, [](const Targets&, NewIds&) { return std::string("redo"); }, AsSessionLine},
        {"answer", 4,
         [](const Targets&, NewIds&) {
             return "answer " + OneOf<std::string>({"yes", "no", "ok", "cancel"});
         },
         AsSessionLine},
    };
    return kinds;
}

// The host program names only sub-projects the batch model knows; a bill step naming others
// builds the bill amount command itself, as a damaged selection would hand it the ids.
void BillWithAnyIds(vxhost::Session& session, const std::string& line) {
    const std::vector<std::string> words = vxhost::SplitWords(line);
    host::HostNode* bill =
        words.size() >= 5 ? host::HostModel::Get().FindNode(FromUtf8(words[1])) : nullptr;
    if (!bill) return AsSessionLine(session, line);
    static std::set<std::wstring> texts;  // the ids outlive every command
    CVxList<const wchar_t*> ids;
    for (const std::string& id : ListIds(words[2]))
        ids.Add(texts.insert(FromUtf8(id)).first->c_str());
    const bool keepFormula = words.size() > 5 && words[5] == "--keep-formula";
    session.RunCommand(new CBillAmountModifyCmd(
        bill, ids, vxhost::FieldRecord(bill, words[3], words[4]), !keepFormula));
}

// The host program refuses a relation code that is no integer before any command runs; the
// step hands the code to the plug-in's command all the same, as a damaged view would: the
// modify command with the one relation record, which is what the relation verb builds.
void RelationWithAnyCode(vxhost::Session& session, const std::string& line) {
    const std::vector<std::string> words = vxhost::SplitWords(line);
    if (words.size() != 3) return AsSessionLine(session, line);
    const std::string head = "relation " + words[1] + " ";
    session.RunLine("modify " + words[1] + " 关联父级量 " + line.substr(head.size()), 0);
}

const std::vector<StepKind>& DamagedSessionSteps() {
    static const std::vector<StepKind> kinds = [] {
        std::vector<StepKind> all = SessionSteps();
        const std::vector<StepKind> garbage = {
            {"modify with garbage", 6, GarbageModify, AsSessionLine},
            {"relation with garbage", 3, GarbageRelation, RelationWithAnyCode},
            {"set with garbage", 5, GarbageSet, AsSessionLine},
            {"scheme with garbage", 4, GarbageScheme, AsSessionLine},
            {"bill with garbage or unknown sub-projects", 5, GarbageBill, BillWithAnyIds},
            {"modifyitem with garbage", 2, GarbageModifyItem, AsSessionLine},
            {"add with garbage", 3, GarbageAddWast, AsSessionLine},
        };
        all.insert(all.end(), garbage.begin(), garbage.end());
        return all;
    }();
    return kinds;
}

const std::vector<StepKind>& DirectSteps() {
    static const std::vector<StepKind> kinds = {
        {"transport --direct", 1, DirectTransport, AsSessionLine},
        {"splitflag", 2, SplitFlag, WriteSplitFlag},
    };
    return kinds;
}

const std::vector<std::string>& GarbageNumberTexts() {
    static const std::vector<std::string> texts = {
        "abc",         "",        "1e999", "-1e999", "nan",
        "inf",         "-inf",    "--1",   "1e-999", "123456789012345678901234567890123456789",
        "99999999999", "0x1A",    " 2 ",   "１２",   "2,5",
        "1.2.3",       "含量",    "(",     "1/0",
        "\xE5\x90",  // cut inside a character
        "-0",          "1e308*10"};
    return texts;
}

// Gives a command line and the entry it came from; the entry pointer stays valid only as long as
// the kinds table does.
std::string DrawStep(const std::vector<StepKind>& kinds, const Targets& targets, NewIds& ids,
                     const StepKind** kind) {
    int total = 0;
    for (const StepKind& k : kinds) total += k.weight;
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Walks the weights like a number line. With weights 10 and 6 in front, a draw of 12
        // passes the first entry, leaving 2, and lands in the second because 2 is below 6.
        int at = Uniform(0, total);
        for (const StepKind& k : kinds) {
            if (at >= k.weight) {
                at -= k.weight;
                continue;
            }
            std::string line = k.draw(targets, ids);
            // Leaves only the inner loop, so a new entry is drawn. After 20 draws without a line
            // the caller gets an empty line and a null kind and must check for it.
            if (line.empty()) break;
            *kind = &k;
            return line;
        }
    }
    *kind = nullptr;
    return "";
}

const std::vector<KeptWrite>& KeptWrites() {
    static const std::vector<KeptWrite> kept = {
        {"the scheme observer signs schemes again after undo instead of taking its signs back",
         SchemeSignsEvaluatedAgain},
        {"the scheme observer signs a scheme whose content differs from its confirmed hash",
         SchemeSignedAsItsContentReads},
        {"revision tags follow the revision history, which keeps undone changes",
         RevisionTagFollowsHistory},
        {"the scheme observer marks a scheme whose content another kept write changed",
         SchemeMarkFollowsAKeptWrite},
    };
    return kept;
}

const std::vector<KeptWrite>& DirectWrites() {
    static const std::vector<KeptWrite> kept = {
        {"site transport without a manager writes loss rate, packing coefficient and transport "
         "class at once",
         [](const Difference& d, const Comparison&) {
             return IsField(d, {"损耗率", "包装系数", "运输类别"});
         }},
        {"the scheme observer, hearing it, removes the flagged entries of the other-schemes node",
         FlaggedOtherSchemesLeft},
        {"the scheme observer, hearing it, takes flagged dependents out of their parent's list "
         "directly",
         FlaggedDependentLeftTheList},
        {"revision tags follow the revision history", RevisionTagFollowsHistory},
        {"the settlement observer, hearing it, unlocks the locked settlement bills it changed",
         [](const Difference& d, const Comparison& c) {
             return IsOfType(c.expected, NodeOfPlace(d.place), 3) && IsField(d, {"解锁重算"}) &&
                    d.actual == "1#1";
         }},
        {"a split flag of another value or kind is written straight into its node",
         [](const Difference& d, const Comparison&) { return IsField(d, {"拆分"}); }},
        {"the scheme observer, hearing it, signs the schemes whose content it changed",
         [](const Difference& d, const Comparison& c) {
             return IsOfType(c.expected, NodeOfPlace(d.place), 512) &&
                    IsField(d, {"标记", "hashvalue", "aftstarhashvalue"});
         }},
    };
    return kept;
}

// Returns the differences that no rule explains; an empty result means the states agree apart from
// known behaviour. The used list may be null and is added to, so one list can gather the rules
// over several comparisons.
std::vector<Difference> Unaccounted(const Comparison& comparison,
                                    const std::vector<KeptWrite>& kept,
                                    std::vector<std::string>* used) {
    std::vector<Difference> left;
    for (const Difference& d : Differences(comparison.expected, comparison.actual)) {
        const KeptWrite* by = nullptr;
        // The first matching rule gets the credit, so the table order decides which name is
        // reported when two rules fit.
        for (const KeptWrite& k : kept)
            if (k.accounts(d, comparison)) {
                by = &k;
                break;
            }
        if (!by) {
            left.push_back(d);
        } else if (used && std::find(used->begin(), used->end(), by->name) == used->end()) {
            used->push_back(by->name);
        }
    }
    return left;
}

std::vector<std::wstring> RegistrationKeys() {
    std::vector<std::wstring> keys;
    for (const auto& [key, factory] : vxpw::PluginObjectCreator::getInstanceMap()->factories)
        keys.push_back(key);
    return keys;
}

EveryObserver::EveryObserver(vxhost::Session& session) : session_(session) {
    // Starts from the observers the session already has, so the loop below does not attach a
    // second one under the same key, which would hear each command twice.
    keys_ = session.Observers();
    for (const std::wstring& key : RegistrationKeys()) {
        const std::string name = ToUtf8(key);
        if (std::find(keys_.begin(), keys_.end(), name) != keys_.end()) continue;
        sof::framework::IObject* object = createObject(key.c_str());
        auto* notify = dynamic_cast<frond::commkit::CommandCompleteNotify*>(object);
        // The registry also creates objects that are no command observers; these are deleted at
        // once. A null object takes this path too, where the delete does nothing.
        if (!notify) {
            delete object;
            continue;
        }
        // The project id is set before attaching, so the observer has it when the first
        // notification arrives.
        if (auto* param = dynamic_cast<ZjFrondEx::cmd::ICommandNotifyParam*>(object))
            param->SetNotifyParam({L"工程ID", CStringW(session.Project().id)});
        session.Manager().AttachNotify(notify, L"");
        // Only objects created here are owned and later deleted; the session's own observers
        // appear in keys_ alone.
        own_.push_back(object);
        keys_.push_back(name);
    }
}

EveryObserver::~EveryObserver() {
    // The kept commands go first, while the observers that heard them still exist.
    session_.Manager().Clear();
    for (sof::framework::IObject* object : own_) {
        // Detaching comes before the delete, so that the manager is not left with a pointer to a
        // destroyed observer.
        session_.Manager().DetachNotify(
            dynamic_cast<frond::commkit::CommandCompleteNotify*>(object));
        delete object;
    }
}

}  // namespace vxtest
