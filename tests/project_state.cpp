#include "tests/project_state.h"

#include <iterator>
#include <set>
#include <vector>

#include "standin/batch_model.h"
#include "standin/model.h"
#include "standin/utf8.h"

namespace vxtest {

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;

std::string IdOf(IParallelNode* node) {
    auto* h = dynamic_cast<HostNode*>(node);
    return h ? ToUtf8(h->Id()) : std::string("?");
}

std::string ValueText(const ZjFrondEx::data::CObject& value) {
    return ToUtf8(value.ToString().str()) + "#" + std::to_string(static_cast<int>(value.GetKind()));
}

void AddNode(ProjectState& state, HostNode* node, IParallelNode* lister, int index) {
    const std::string id = ToUtf8(node->Id());
    state[id + "\t@"] = (lister ? IdOf(lister) : std::string(index < 0 ? "(out)" : "(root)")) +
                        "[" + std::to_string(index) + "] t" + std::to_string(node->GetType()) +
                        " k" + std::to_string(node->GetKind()) +
                        (node->IsDetached() ? " detached" : "");
    for (const auto& [key, value] : node->SortedFields())
        state[id + "\t." + ToUtf8(key)] = ValueText(value);
    if (CVxList<IParallelNode*>* list = node->GetChildList(false)) {
        std::string ids;
        for (int i = 0; i < list->GetCount(); ++i) ids += (i ? "," : "") + IdOf(list->GetAt(i));
        state[id + "\tlist"] = ids;
    }
}

// Pre-order over the tree below root; a reference entry is noted where it is listed and not
// walked again (its own entry is).
void AddTree(ProjectState& state, HostNode* root) {
    struct Entry {
        IParallelNode* node;
        IParallelNode* lister;
        int index;
    };
    std::vector<Entry> stack;
    if (root) stack.push_back({root, nullptr, 0});
    while (!stack.empty()) {
        Entry e = stack.back();
        stack.pop_back();
        auto* node = dynamic_cast<HostNode*>(e.node);
        if (!node) continue;
        if (e.lister && node->GetParent() != e.lister) {
            state[IdOf(e.lister) + "\t[" + std::to_string(e.index) + "]"] = "ref " + IdOf(node);
            continue;
        }
        AddNode(state, node, e.lister, e.index);
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            if (IParallelNode* child = node->GetChild(i)) stack.push_back({child, node, i});
    }
}

void AddBatchValues(ProjectState& state, const host::HostProject& project) {
    host::PcModel* model = host::FindBatchModel(project.id.c_str());
    if (!model) return;
    for (host::ValueTable* table : model->Tables())
        for (const auto& [sub, values] : table->Values())
            for (const auto& [key, value] : values)
                state[IdOf(table->Bill()) + "\tbatch " + ToUtf8(sub) + " " + ToUtf8(key)] =
                    ValueText(value);
}

}  // namespace

ProjectState StateOfAll(bool outOfTree) {
    ProjectState state;
    for (const auto& p : host::HostModel::Get().Projects()) {
        AddTree(state, p->itemRoot);
        AddTree(state, p->schemeRoot);
        AddTree(state, p->batchRoot);
        AddBatchValues(state, *p);
    }
    if (!outOfTree) return state;
    for (const auto& node : host::HostModel::Get().Nodes())
        if (node->Project() && !state.count(ToUtf8(node->Id()) + "\t@"))
            AddNode(state, node.get(), nullptr, -1);
    return state;
}

std::vector<Difference> Differences(const ProjectState& expected, const ProjectState& actual) {
    std::vector<Difference> out;
    auto e = expected.begin();
    auto a = actual.begin();
    while (e != expected.end() || a != actual.end()) {
        if (a == actual.end() || (e != expected.end() && e->first < a->first)) {
            out.push_back({e->first, e->second, "(none)"});
            ++e;
        } else if (e == expected.end() || a->first < e->first) {
            out.push_back({a->first, "(none)", a->second});
            ++a;
        } else {
            if (e->second != a->second) out.push_back({e->first, e->second, a->second});
            ++e;
            ++a;
        }
    }
    return out;
}

ProjectState WithoutNewOutOfTree(ProjectState state, const ProjectState& earlier) {
    std::set<std::string> made;
    for (const auto& [place, value] : state)
        if (WhatOfPlace(place) == "@" && value.rfind("(out)", 0) == 0 && !earlier.count(place))
            made.insert(NodeOfPlace(place));
    for (auto it = state.begin(); it != state.end();)
        it = made.count(NodeOfPlace(it->first)) ? state.erase(it) : std::next(it);
    return state;
}

std::string NodeOfPlace(const std::string& place) {
    return place.substr(0, place.find('\t'));
}

std::string WhatOfPlace(const std::string& place) {
    const size_t tab = place.find('\t');
    return tab == std::string::npos ? std::string() : place.substr(tab + 1);
}

std::string Describe(const std::vector<Difference>& differences, size_t most) {
    std::string out;
    for (size_t i = 0; i < differences.size() && i < most; ++i)
        out += "\n  " + NodeOfPlace(differences[i].place) + " " +
               WhatOfPlace(differences[i].place) + ": expected \"" + differences[i].expected +
               "\", actual \"" + differences[i].actual + "\"";
    if (differences.size() > most)
        out += "\n  ... " + std::to_string(differences.size() - most) + " more";
    return out;
}

}  // namespace vxtest
