/*
 * Flattens the host model's projects into a map of places and values, or straight into a digest of
 * that map, and compares such maps. One set of walks feeds either result through the Places
 * interface, so the map and the digest are built from the same calls. AddNode records the nodes it
 * enters in placed, and AddAll then uses that set to find the nodes no tree reached, so the tree
 * walks have to come first. Place names are split again at their first tab, which ends the node
 * id.
 */
#include "tests/project_state.h"

#include <cstdint>
#include <functional>
#include <iterator>
#include <set>
#include <unordered_set>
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

// The kind is part of the text, so a number and a string that print alike still count as
// different. Code that wants the text alone cuts at the last '#', since the text may hold one
// itself.
std::string ValueText(const ZjFrondEx::data::CObject& value) {
    return ToUtf8(value.ToString().str()) + "#" + std::to_string(static_cast<int>(value.GetKind()));
}

// What the walks below tell each place to: the state itself, or a digest of it.
class Places {
public:
    virtual ~Places() = default;
    virtual void Put(std::string place, std::string value) = 0;
    // Nodes whose "@" place was put.
    std::unordered_set<const HostNode*> placed;
};

class StatePlaces : public Places {
public:
    explicit StatePlaces(ProjectState& state) : state_(state) {}
    void Put(std::string place, std::string value) override {
        state_[std::move(place)] = std::move(value);
    }

private:
    ProjectState& state_;
};

class DigestPlaces : public Places {
public:
    void Put(std::string place, std::string value) override {
        // A sum does not depend on order, so the walk order here and the map order in Digest give
        // the same total, modulo 2^64. This needs each place to be put once: a map overwrites a
        // repeated place, a sum counts it twice.
        digest += DigestOfPlace(place, value);
    }
    std::uint64_t digest = 0;
};

void AddNode(Places& state, HostNode* node, IParallelNode* lister, int index) {
    const std::string id = ToUtf8(node->Id());
    state.placed.insert(node);
    // Reads like "B1[2] t5 k0". Without a lister the index decides: 0 gives "(root)[0]" and -1
    // gives "(out)[-1]", whose prefix WithoutNewOutOfTree looks for.
    state.Put(id + "\t@",
              (lister ? IdOf(lister) : std::string(index < 0 ? "(out)" : "(root)")) + "[" +
                  std::to_string(index) + "] t" + std::to_string(node->GetType()) + " k" +
                  std::to_string(node->GetKind()) + (node->IsDetached() ? " detached" : ""));
    for (const auto& [key, value] : node->SortedFields())
        state.Put(id + "\t." + ToUtf8(key), ValueText(value));
    // A missing list puts no place while an empty one puts an empty value, so the two differ in a
    // comparison. An entry that is no HostNode shows as "?".
    if (CVxList<IParallelNode*>* list = node->GetChildList(false)) {
        std::string ids;
        for (int i = 0; i < list->GetCount(); ++i) ids += (i ? "," : "") + IdOf(list->GetAt(i));
        state.Put(id + "\tlist", ids);
    }
}

// Pre-order over the tree below root; a reference entry is noted where it is listed and not
// walked again (its own entry is).
void AddTree(Places& state, HostNode* root) {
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
        // The root has no lister and skips this test. Stopping at a reference also ends the walk
        // if the entry points back to an ancestor.
        if (e.lister && node->GetParent() != e.lister) {
            state.Put(IdOf(e.lister) + "\t[" + std::to_string(e.index) + "]", "ref " + IdOf(node));
            continue;
        }
        AddNode(state, node, e.lister, e.index);
        // Pushed last to first, because the stack hands back the latest entry: the first child and
        // all below it come out before the second.
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            if (IParallelNode* child = node->GetChild(i)) stack.push_back({child, node, i});
    }
}

void AddBatchValues(Places& state, const host::HostProject& project) {
    host::PcModel* model = host::FindBatchModel(project.id.c_str());
    if (!model) return;
    for (host::ValueTable* table : model->Tables())
        for (const auto& [sub, values] : table->Values())
            for (const auto& [key, value] : values)
                state.Put(IdOf(table->Bill()) + "\tbatch " + ToUtf8(sub) + " " + ToUtf8(key),
                          ValueText(value));
}

void AddAll(Places& state, bool outOfTree) {
    for (const auto& p : host::HostModel::Get().Projects()) {
        AddTree(state, p->itemRoot);
        AddTree(state, p->schemeRoot);
        AddTree(state, p->batchRoot);
        AddBatchValues(state, *p);
    }
    if (!outOfTree) return;
    // Has to wait for the trees of all projects: until then placed lacks nodes that a later walk
    // still reaches, and they would be reported as out.
    for (const auto& node : host::HostModel::Get().Nodes())
        if (node->Project() && !state.placed.count(node.get()))
            AddNode(state, node.get(), nullptr, -1);
}

}  // namespace

std::uint64_t DigestOfPlace(const std::string& place, const std::string& value) {
    // Multiplication binds before the xor, so only the place's hash is scaled and swapping place
    // and value changes the result. std::hash promises equal results only within one run of the
    // program, so digests are not for storing.
    const std::uint64_t h =
        std::hash<std::string>()(place) * 0x9E3779B97F4A7C15ull ^ std::hash<std::string>()(value);
    // The shift lets high bits reach the low ones before the multiplication spreads them. Both
    // steps are reversible and add no collisions of their own.
    return (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ull;
}

ProjectState StateOfAll(bool outOfTree) {
    ProjectState state;
    StatePlaces places(state);
    AddAll(places, outOfTree);
    return state;
}

std::uint64_t DigestOfAll(bool outOfTree) {
    DigestPlaces places;
    AddAll(places, outOfTree);
    return places.digest;
}

std::uint64_t Digest(const ProjectState& state) {
    std::uint64_t digest = 0;
    for (const auto& [place, value] : state) digest += DigestOfPlace(place, value);
    return digest;
}

// Walks both sorted maps side by side, so the result is in place order. With expected {a:1, b:2}
// and actual {b:3, c:4} it gives a (1, none), b (2, 3) and c (none, 4).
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
    // Nodes are collected first and erased afterwards, because the "@" place that identifies one
    // sorts among its other places. A node that the earlier state had in a tree and that is now
    // out stays in, and so shows up as a difference.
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
    // Without the test, npos + 1 would wrap to 0 and return the whole place.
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
