// The stand-in host's in-memory model: projects, nodes, the change journal and the call log.
// Fixtures (tests, the host program) build projects through this API; the library never sees it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/enums.h"
#include "host/node.h"
#include "host/property.h"

namespace host {

using frond::parallel::IParallelNode;
using ZjFrondEx::data::CObject;

// Field keys are interned once; nodes store key ids.
HOST_API int InternKey(const std::wstring& key);
// The id of an already interned key, or -1 (no allocation).
HOST_API int FindKey(const std::wstring& key);
HOST_API const std::wstring& KeyText(int id);

class HostNode;

// One change made while a journal is open.
struct HOST_API FieldChange {
    HostNode* node;
    std::wstring key;
    bool hadOld;
    CObject oldValue;
    bool hasNew;
    CObject newValue;
};

struct HOST_API StructureChange {
    HostNode* node;
    bool added;  // true: now in the tree, false: taken out
};

// Records every field write, structure change and external write made while it is open, so that
// a failed command can be rolled back and the changes of a command can be listed.
class HOST_API Journal {
public:
    void OnFieldWrite(HostNode* node, int keyId, const CObject* old);
    void RecordStructure(HostNode* parent, const std::vector<HostNode*>& listBefore,
                         HostNode* child, HostNode* childParent, bool childDetached,
                         bool childAttached);
    // Any other host-side write with its undo (value tables and the like).
    void OnExternal(std::function<void()> undo, std::wstring description);
    void Rollback();
    std::vector<FieldChange> FieldChanges() const;
    std::vector<StructureChange> StructureChanges() const;
    const std::vector<std::wstring>& ExternalChanges() const { return externalText_; }
    bool Empty() const { return entries_.empty(); }

private:
    struct Entry;
    std::vector<std::shared_ptr<Entry>> entries_;
    std::vector<std::wstring> externalText_;
};

// A recorded host call: operation name, arguments as texts, nodes by identity.
struct HOST_API Call {
    std::wstring op;
    std::vector<std::wstring> args;
    std::vector<IParallelNode*> nodes;
};

// The concrete node of the stand-in; typed views are added by the subclasses made by NewNode.
class HOST_API HostNode : public virtual IParallelNode {
public:
    HostNode(int type, std::wstring id);
    ~HostNode() override;

    int GetType() override { return type_; }
    IParallelNode* GetParent() override { return parent_; }
    int GetChildCount() override { return static_cast<int>(children_.size()); }
    IParallelNode* GetChild(int index) override;
    int GetKind() override { return kind_; }
    void MarkNode(bool mark) override;
    void InsertChild(int index, IParallelNode* child) override;
    void RemoveChild(int index) override;
    void RemoveAllChildren(bool bDelete) override;
    void SetFieldValue(const CStringW& key, const CObject& value) override;
    CObject* GetFieldValue(const CStringW& key) override;
    const wchar_t* GetProjectId() override;
    CVxList<IParallelNode*>* GetChildList(const bool& create) override;

    // Stand-in only.
    const std::wstring& Id() const { return id_; }
    void SetId(std::wstring id) { id_ = std::move(id); }
    void SetKind(int kind) { kind_ = kind; }
    void SetType(int type) { type_ = type; }
    bool IsMarked() const { return marked_; }
    bool IsDetached() const { return detached_; }
    // Listed up to a registered root through parents that list it.
    bool IsAttached() const;
    void SetRoot(const std::wstring* projectId);
    void SetProject(const std::wstring* projectId) { projectId_ = projectId; }
    const std::wstring* Project() const { return projectId_; }
    // Removes a field; journaled like a write.
    void EraseField(const CStringW& key);
    // Fields in ordinal key order.
    std::vector<std::pair<std::wstring, CObject>> SortedFields() const;
    // Fields as stored: interned key id and value, in no particular order.
    const std::vector<std::pair<int, CObject>>& Fields() const { return fields_; }
    void SetFieldById(int keyId, const CObject& value);
    CObject* FieldById(int keyId);
    void EraseFieldById(int keyId);
    // Makes room for that many fields at once (loaders that know the count).
    void ReserveFields(size_t count) { fields_.reserve(count); }

private:
    friend class Journal;
    void PropagateProject(const std::wstring* projectId);

    int type_;
    int kind_ = 1;
    bool marked_ = false;
    bool detached_ = false;
    bool root_ = false;
    std::wstring id_;
    const std::wstring* projectId_ = nullptr;
    HostNode* parent_ = nullptr;
    std::vector<HostNode*> children_;
    std::vector<std::pair<int, CObject>> fields_;
    std::unique_ptr<CVxList<IParallelNode*>> childList_;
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
    std::vector<std::pair<IParallelNode*, std::wstring>> refreshed;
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
    HostNode* NewProxy(int type, IParallelNode* target, std::wstring id = L"");
    // A batch-tree proxy standing for an item-tree node.
    HostNode* NewBatchProxy(IParallelNode* source, std::wstring id = L"");
    // A sub-project node (770) with its sub-project id.
    HostNode* NewSubProject(const std::wstring& subId, std::wstring id = L"");
    HostNode* FindNode(const std::wstring& id) const;
    // Makes room for that many more nodes at once (loaders that know the count).
    void ReserveNodes(size_t count);
    // Proxies of a target in creation order.
    const std::vector<HostNode*>& ProxiesOf(IParallelNode* target) const;
    const std::vector<std::unique_ptr<HostNode>>& Nodes() const { return nodes_; }

    // Journal open while a top-level command runs (null otherwise).
    Journal* ActiveJournal() const { return journal_; }
    void SetActiveJournal(Journal* j) { journal_ = j; }

    // Call log.
    void Record(std::wstring op, std::vector<std::wstring> args = {},
                std::vector<IParallelNode*> nodes = {});
    const std::vector<Call>& Calls() const { return calls_; }
    int CallCount(const std::wstring& op) const;
    const Call* LastCall(const std::wstring& op) const;
    void ClearCalls() { calls_.clear(); }

    // Edition labels (host-wide).
    std::wstring pluginLabel;
    std::wstring areaLabel;

private:
    HostModel() = default;
    HostNode* Adopt(std::unique_ptr<HostNode> node);

    std::vector<std::unique_ptr<HostProject>> projects_;
    std::vector<std::unique_ptr<HostNode>> nodes_;
    std::unordered_map<std::wstring, HostNode*> byId_;
    std::unordered_map<IParallelNode*, std::vector<HostNode*>> proxies_;
    std::vector<Call> calls_;
    Journal* journal_ = nullptr;
    long nextSerial_ = 1;
};

// Opens a journal for its scope unless one is already open.
class HOST_API JournalScope {
public:
    explicit JournalScope(Journal& j);
    ~JournalScope();
    JournalScope(const JournalScope&) = delete;
    JournalScope& operator=(const JournalScope&) = delete;

private:
    Journal* previous_;
    bool opened_;
};

// Identity text of a node for messages and logs: its id, or "?" for a foreign node.
HOST_API std::wstring NodeName(IParallelNode* node);

}  // namespace host
