#include "standin/node_copy.h"

#include <unordered_map>
#include <utility>

#include "frond/node_views.h"
#include "standin/model.h"

using frond::parallel::IParallelNode;

namespace host {

namespace {

// A node of the source's kind and typed view, with no fields yet.
HostNode* NewLike(HostNode* source, std::wstring id) {
    // The order of the tests matters: a wastage proxy also has the typed view and would otherwise
    // become an ordinary typed node, while batch proxies and sub-projects lack that view and would
    // end up as plain nodes. A copied proxy keeps the source's target, even if that target is
    // copied as well.
    HostModel& model = HostModel::Get();
    if (auto* proxy = dynamic_cast<model::quantity::IWastageProxy*>(source))
        return model.NewProxy(source->GetType(), proxy->GetRealWastage(), std::move(id));
    if (auto* proxy = dynamic_cast<model::pc::IParallelProxy*>(source))
        return model.NewBatchProxy(proxy->GetSourceNode(), std::move(id));
    if (auto* sub = dynamic_cast<model::pc::ISubProject*>(source))
        return model.NewSubProject(sub->GetSubProjectId(), std::move(id));
    if (!dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(source))
        return model.NewPlainNode(source->GetType(), std::move(id));
    return model.NewNode(source->GetType(), std::move(id));
}

HostNode* CopyOne(HostNode* source, const std::function<std::wstring(HostNode*)>& name) {
    HostNode* copy = NewLike(source, name(source));
    copy->SetKind(source->GetKind());
    HostModel::Get().ReserveFields(copy, source->Fields().size());
    for (const auto& [keyId, value] : source->Fields()) copy->SetFieldById(keyId, value);
    return copy;
}

}  // namespace

SubtreeCopy CopySubtree(IParallelNode* node, const std::function<std::wstring(HostNode*)>& name) {
    SubtreeCopy out;
    auto* root = dynamic_cast<HostNode*>(node);
    if (!root) return out;
    std::unordered_map<IParallelNode*, HostNode*> copyOf;
    out.root = CopyOne(root, name);
    copyOf.emplace(root, out.root);
    // Each entry: a source node whose copy exists; its children are copied (or, for reference
    // entries, listed again) in order.
    std::vector<std::pair<HostNode*, HostNode*>> stack{{root, out.root}};
    while (!stack.empty()) {
        auto [source, copy] = stack.back();
        stack.pop_back();
        for (int i = 0; i < source->GetChildCount(); ++i) {
            auto* child = dynamic_cast<HostNode*>(source->GetChild(i));
            if (!child) continue;
            // A child owned elsewhere is not duplicated: the copy lists the same node, which keeps
            // its parent.
            if (child->GetParent() != source) {
                copy->InsertChild(copy->GetChildCount(), child);
                continue;
            }
            HostNode* childCopy = CopyOne(child, name);
            copyOf.emplace(child, childCopy);
            copy->InsertChild(copy->GetChildCount(), childCopy);
            stack.emplace_back(child, childCopy);
        }
    }
    // The copies in pre-order (reference entries are no copies).
    std::vector<HostNode*> walk{out.root};
    // Creation order differs from pre-order: for a root with a and b, where a has a1, copies are
    // made as root, a, b, a1 but listed as root, a, a1, b. Pushing children last to first makes
    // the first one come off next.
    while (!walk.empty()) {
        HostNode* n = walk.back();
        walk.pop_back();
        out.made.push_back(n);
        for (int i = n->GetChildCount() - 1; i >= 0; --i) {
            auto* child = dynamic_cast<HostNode*>(n->GetChild(i));
            if (child && child->GetParent() == n) walk.push_back(child);
        }
    }
    // Dependent lists, once every copy exists.
    for (auto& [source, copy] : copyOf) {
        CVxList<IParallelNode*>* list = source->GetChildList(false);
        if (!list) continue;
        CVxList<IParallelNode*>* target = copy->GetChildList(true);
        for (int i = 0; i < list->GetCount(); ++i) {
            // Entries inside the subtree are redirected to their copies; those outside it stay as
            // they are.
            auto it = copyOf.find(list->GetAt(i));
            target->Add(it == copyOf.end() ? list->GetAt(i) : it->second);
        }
    }
    return out;
}

}  // namespace host
