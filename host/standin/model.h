// The stand-in host's in-memory model: projects, nodes, the change journal and the call log.
// Fixtures (tests, the host program) build projects through this API; the library never sees it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "frond/node.h"
#include "frond/node_views.h"
#include "standin/call_log.h"
#include "standin/field_list.h"
#include "standin/journal.h"
#include "standin/keys.h"
#include "standin/node_index.h"
#include "standin/node_storage.h"
#include "standin/property_page.h"

namespace host {

// The concrete node of the stand-in; typed views are added by the subclasses made by NewNode.
class HOST_API HostNode : public virtual frond::parallel::IParallelNode {
public:
    HostNode(int type, std::wstring id);
    ~HostNode() override;

    int GetType() override { return type_; }
    frond::parallel::IParallelNode* GetParent() override { return parent_; }
    int GetChildCount() override { return static_cast<int>(children_.size()); }
    frond::parallel::IParallelNode* GetChild(int index) override;
    int GetKind() override { return kind_; }
    void MarkNode(bool mark) override;
    void InsertChild(int index, frond::parallel::IParallelNode* child) override;
    void RemoveChild(int index) override;
    void RemoveAllChildren(bool bDelete) override;
    void SetFieldValue(const CStringW& key, const ZjFrondEx::data::CObject& value) override;
    ZjFrondEx::data::CObject* GetFieldValue(const CStringW& key) override;
    const wchar_t* GetProjectId() override;
    CVxList<frond::parallel::IParallelNode*>* GetChildList(const bool& create) override;

    // Stand-in only.
    std::wstring Id() const { return id_.Text(); }
    // The id as stored (compared and hashed without making its text).
    const CompactId& StoredId() const { return id_; }
    // Only before the model adopts the node: its index holds nodes by their ids.
    void SetId(const std::wstring& id) { id_.Own(id); }
    void SetKind(int kind) { kind_ = kind; }
    void SetType(int type) { type_ = type; }
    bool IsMarked() const { return marked_; }
    bool IsDetached() const { return detached_; }
    // Listed at some time by a node other than its parent or twice by one list (a reference
    // entry): then it may stand in a tree in more than one place. Never cleared.
    bool IsShared() const { return shared_; }
    // Listed up to a registered root through parents that list it.
    bool IsAttached() const;
    void SetRoot(const std::wstring* projectId);
    void SetProject(const std::wstring* projectId) { projectId_ = projectId; }
    const std::wstring* Project() const { return projectId_; }
    // Removes a field; journaled like a write.
    void EraseField(const CStringW& key);
    // Fields in ordinal key order.
    std::vector<std::pair<std::wstring, ZjFrondEx::data::CObject>> SortedFields() const;
    // Fields as stored: interned key id and value, in no particular order.
    const FieldList& Fields() const { return fields_; }
    void SetFieldById(int keyId, const ZjFrondEx::data::CObject& value);
    void SetFieldById(int keyId, ZjFrondEx::data::CObject&& value);
    // InsertChild for a node of the stand-in, without the type test.
    void InsertHostChild(int index, HostNode* child);
    ZjFrondEx::data::CObject* FieldById(int keyId);
    void EraseFieldById(int keyId);
    // Makes room for that many fields at once (loaders that know the count).
    void ReserveFields(size_t count) { fields_.reserve(count); }
    // The same, in memory of the model's (a node of the model with no fields yet).
    void ReserveFieldsIn(size_t count, NodeArena& arena) { fields_.ReserveIn(count, arena); }
    // Makes room for that many entries in its list of children (loaders that know the count).
    void ReserveChildren(size_t count) { children_.reserve(count); }

private:
    friend class Journal;
    friend class HostModel;
    void PropagateProject(const std::wstring* projectId);

    int type_;
    int kind_ = 1;
    bool marked_ = false;
    bool detached_ = false;
    bool root_ = false;
    bool shared_ = false;
    bool hasChildList_ = false;  // the model keeps it: few nodes have one
    CompactId id_;
    const std::wstring* projectId_ = nullptr;
    HostNode* parent_ = nullptr;
    std::vector<HostNode*> children_;
    FieldList fields_;
};

// A node with typed access (every item- and scheme-tree node).
class HOST_API ExNode : public HostNode, public ZjFrondEx::data::IParallelNodeEx {
public:
    using HostNode::HostNode;
    void SetMaterialKind(const CStringW& kind) override;
};

// A project: its property page, trees and per-project host records.
struct HOST_API HostProject {
    explicit HostProject(std::wstring projectId);
    std::wstring id;
    PropertyPage page;
    HostNode* itemRoot = nullptr;
    HostNode* schemeRoot = nullptr;
    HostNode* batchRoot = nullptr;
    // Nodes reported to the project-access service with their 68 text.
    std::vector<std::pair<frond::parallel::IParallelNode*, std::wstring>> refreshed;
};

// The one host model of the process. Reset() starts a fresh one (tests).
class HOST_API HostModel {
public:
    static HostModel& Get();
    static void Reset();
    // Runs after every Reset(), so that host state kept outside the model (the workbench, the
    // settlement answers) starts over with the fresh model.
    static void OnReset(std::function<void()> hook);
    ~HostModel();

    HostProject& AddProject(const std::wstring& id);
    HostProject* FindProject(const wchar_t* id);
    const std::vector<std::unique_ptr<HostProject>>& Projects() const { return projects_; }

    // Nodes with the typed views of their type; an empty id is replaced by a generated one.
    HostNode* NewNode(int type, std::wstring id = L"");
    // A bare node: the node operations only, no typed view.
    HostNode* NewPlainNode(int type, std::wstring id = L"");
    // A consumption-item proxy (513 or 516) standing for target.
    HostNode* NewProxy(int type, frond::parallel::IParallelNode* target, std::wstring id = L"");
    // A batch-tree proxy standing for an item-tree node.
    HostNode* NewBatchProxy(frond::parallel::IParallelNode* source, std::wstring id = L"");
    // A sub-project node (770) with its sub-project id; an id with "_" or "," is refused
    // (std::invalid_argument, see SubProjectIdFault).
    HostNode* NewSubProject(const std::wstring& subId, std::wstring id = L"");
    HostNode* FindNode(const std::wstring& id) const;
    // How many distinct ids the nodes have: fewer than Nodes() when ids repeat (the later node
    // is the one found).
    size_t IdCount() const { return byId_.Size(); }
    // Makes room for that many more nodes at once (loaders that know the count).
    void ReserveNodes(size_t count);
    // Deletes the nodes made after the first `keep`, as if they had never been made (a loader
    // that gives up). They must be in no tree or list, and their ids new when they were made.
    void DiscardNodesAfter(size_t keep);
    // Proxies of a target in creation order.
    const std::vector<HostNode*>& ProxiesOf(frond::parallel::IParallelNode* target) const;
    // Nodes live in the model's arena: destroying one gives no memory back.
    struct NodeDisposer {
        void operator()(HostNode* node) const { node->~HostNode(); }
    };
    using NodePtr = std::unique_ptr<HostNode, NodeDisposer>;
    const std::vector<NodePtr>& Nodes() const { return nodes_; }
    // Room for that many fields of a node made by the model and given none yet, in the model's
    // memory (loaders that know the count).
    void ReserveFields(HostNode* node, size_t count) { node->ReserveFieldsIn(count, arena_); }

    // Journal open while a top-level command runs (null otherwise).
    Journal* ActiveJournal() const { return journal_; }
    void SetActiveJournal(Journal* j) { journal_ = j; }

    // Call log.
    void Record(std::wstring op, std::vector<std::wstring> args = {},
                std::vector<frond::parallel::IParallelNode*> nodes = {});
    const std::vector<Call>& Calls() const { return calls_; }
    int CallCount(const std::wstring& op) const;
    const Call* LastCall(const std::wstring& op) const;
    void ClearCalls() { calls_.clear(); }

    // Edition labels (host-wide): the plug-in label and the area label of the running edition.
    void SetPluginLabel(std::wstring label) { pluginLabel_ = std::move(label); }
    void SetAreaLabel(std::wstring label) { areaLabel_ = std::move(label); }
    const std::wstring& PluginLabel() const { return pluginLabel_; }
    const std::wstring& AreaLabel() const { return areaLabel_; }

    // The dependent-node list of a node (HostNode::GetChildList), made when asked to create it.
    CVxList<frond::parallel::IParallelNode*>* ChildListOf(const HostNode* node, bool create);
    // Drops the list of a node that goes away, from the model that holds it now.
    static void DropChildList(const HostNode* node);

private:
    HostModel() = default;
    // A node of type T made in the arena.
    template <class T, class... Args>
    T* Make(Args&&... args);
    HostNode* Adopt(HostNode* node, const std::wstring& id);

    // First: what is in it goes after the nodes and lists placed there.
    NodeArena arena_;

    // Before the nodes: a node going away with the model drops its list from it.
    std::unordered_map<const HostNode*, std::unique_ptr<CVxList<frond::parallel::IParallelNode*>>>
        childLists_;
    std::vector<std::unique_ptr<HostProject>> projects_;
    std::vector<NodePtr> nodes_;
    NodeIndex byId_;
    std::unordered_map<frond::parallel::IParallelNode*, std::vector<HostNode*>> proxies_;
    std::vector<Call> calls_;
    Journal* journal_ = nullptr;
    long nextSerial_ = 1;
    std::wstring pluginLabel_;
    std::wstring areaLabel_;
};

// Identity text of a node for messages and logs: its id, or "?" for a foreign node.
HOST_API std::wstring NodeName(frond::parallel::IParallelNode* node);

}  // namespace host
