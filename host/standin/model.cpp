#include "standin/model.h"
#include "standin/list_iteration.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>
#include <unordered_set>
#include "standin/field_reads.h"
#include "standin/journal.h"
#include "standin/keys.h"
#include "standin/node_types.h"
#include "standin/sub_project_ids.h"
#include "standin/utf8.h"

using frond::parallel::IParallelNode;
using ZjFrondEx::data::CObject;

namespace host {

namespace {

// A journaled change of a list, made again on a copy of the list before it.
void RedoListChange(std::vector<HostNode*>& list, int index, bool inserted, HostNode* child) {
    const auto at = static_cast<size_t>(index);
    if (inserted && at <= list.size())
        list.insert(list.begin() + index, child);
    else if (!inserted && at < list.size() && list[at] == child)
        list.erase(list.begin() + index);
}

// A journaled change of a list, taken back on the list after it.
void UndoListChange(std::vector<HostNode*>& list, int index, bool inserted, HostNode* child) {
    RedoListChange(list, index, !inserted, child);
}

struct KeyTable {
    std::unordered_map<std::wstring, int> ids;
    std::vector<std::wstring> texts;
};

KeyTable& Keys() {
    static KeyTable table;
    return table;
}

std::unique_ptr<HostModel>& ModelSlot() {
    static std::unique_ptr<HostModel> model;
    return model;
}

}  // namespace

int InternKey(const std::wstring& key) {
    KeyTable& t = Keys();
    auto it = t.ids.find(key);
    if (it != t.ids.end()) return it->second;
    // The new id is the length before the push, so ids run without gaps and double as positions:
    // with two keys stored, a third gets 2 and lands at texts[2].
    int id = static_cast<int>(t.texts.size());
    t.texts.push_back(key);
    t.ids.emplace(key, id);
    return id;
}

// Looks a key up without adding it, so reading an unknown field does not grow the table. Real ids
// start at 0, which leaves -1 free for "unknown".
int FindKey(const std::wstring& key) {
    const KeyTable& t = Keys();
    auto it = t.ids.find(key);
    return it == t.ids.end() ? -1 : it->second;
}

// The reference points into a vector, so interning a new key can invalidate it. An unknown id
// throws std::out_of_range; -1 becomes a huge index and throws too.
const std::wstring& KeyText(int id) {
    return Keys().texts.at(static_cast<size_t>(id));
}

// ---- Journal ----

struct Journal::Entry {
    enum class Kind { Field, Structure, Value, External, Project } kind;
    HostNode* node = nullptr;
    int keyId = -1;
    bool had = false;
    CObject old;
    // Structure: the parent whose list changed, where the child came in or went out, the
    // child's state before; the parent's list before on its first change only.
    HostNode* parent = nullptr;
    int index = -1;
    bool inserted = false;
    bool hasList = false;
    std::vector<HostNode*> listBefore;
    HostNode* childParentBefore = nullptr;
    bool childDetachedBefore = false;
    std::function<void()> undo;
    // Value: where, and the value before.
    JournaledValues* values = nullptr;
    std::wstring row;
    std::wstring key;
    // Project: the nodes that joined a project, with the project each was in before.
    std::vector<std::pair<HostNode*, const std::wstring*>> projectsBefore;
};

// Must run before the write, while old still points at the stored value; null marks a new field.
// Repeated writes each add an entry, because Rollback undoes them one by one.
void Journal::OnFieldWrite(HostNode* node, int keyId, const CObject* old) {
    auto e = std::make_shared<Entry>();
    e->kind = Entry::Kind::Field;
    e->node = node;
    e->keyId = keyId;
    e->had = old != nullptr;
    if (old) e->old = *old;
    entries_.push_back(std::move(e));
}

void Journal::RecordStructure(HostNode* parent, const std::vector<HostNode*>& listBefore, int index,
                              bool inserted, HostNode* child, HostNode* childParent,
                              bool childDetached) {
    auto e = std::make_shared<Entry>();
    e->kind = Entry::Kind::Structure;
    e->parent = parent;
    e->index = index;
    e->inserted = inserted;
    if (firstChange_.emplace(parent, entries_.size()).second) {
        e->hasList = true;
        e->listBefore = listBefore;
    }
    e->node = child;
    e->childParentBefore = childParent;
    e->childDetachedBefore = childDetached;
    entries_.push_back(std::move(e));
}

void Journal::OnValueWrite(JournaledValues* values, const std::wstring& row,
                           const std::wstring& key, const CObject* old) {
    auto e = std::make_shared<Entry>();
    e->kind = Entry::Kind::Value;
    e->values = values;
    e->row = row;
    e->key = key;
    e->had = old != nullptr;
    if (old) e->old = *old;
    entries_.push_back(std::move(e));
}

void Journal::OnProjectsSet(std::vector<std::pair<HostNode*, const std::wstring*>> before) {
    auto e = std::make_shared<Entry>();
    e->kind = Entry::Kind::Project;
    e->projectsBefore = std::move(before);
    entries_.push_back(std::move(e));
}

void Journal::OnUnlisted(std::function<void()> undo) {
    auto e = std::make_shared<Entry>();
    e->kind = Entry::Kind::External;
    e->undo = std::move(undo);
    entries_.push_back(std::move(e));
}

void Journal::OnExternal(std::function<void()> undo, std::wstring description) {
    OnUnlisted(std::move(undo));
    externalText_.push_back(std::move(description));
}

namespace {

// Closes the open journal for its scope: what a rollback or a release does (putting values
// back, destroying commands given up) is not journaled again.
class JournalClosed {
public:
    JournalClosed() : open_(HostModel::Get().ActiveJournal()) {
        HostModel::Get().SetActiveJournal(nullptr);
    }
    ~JournalClosed() { HostModel::Get().SetActiveJournal(open_); }
    JournalClosed(const JournalClosed&) = delete;
    JournalClosed& operator=(const JournalClosed&) = delete;

private:
    Journal* open_;
};

}  // namespace

void Journal::ReleaseRollback() {
    JournalClosed closed;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) (*it)->undo = nullptr;
}

void Journal::Rollback() {
    JournalClosed closed;
    std::vector<std::shared_ptr<Entry>> entries = std::move(entries_);
    entries_.clear();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        Entry& e = **it;
        switch (e.kind) {
            case Entry::Kind::Field: {
                FieldList& fields = e.node->fields_;
                CObject* now = fields.Find(e.keyId);
                if (e.had) {
                    if (now)
                        *now = e.old;
                    else
                        fields.Add(e.keyId, CObject(e.old));
                } else if (now) {
                    fields.Erase(e.keyId);
                }
                break;
            }
            case Entry::Kind::Structure:
                if (e.hasList)
                    e.parent->children_ = e.listBefore;
                else
                    UndoListChange(e.parent->children_, e.index, e.inserted, e.node);
                if (e.node) {
                    e.node->parent_ = e.childParentBefore;
                    e.node->detached_ = e.childDetachedBefore;
                }
                break;
            case Entry::Kind::Value:
                e.values->Restore(e.row, e.key, e.had ? &e.old : nullptr);
                break;
            case Entry::Kind::External:
                if (e.undo) e.undo();
                break;
            case Entry::Kind::Project:
                for (auto& [node, project] : e.projectsBefore) node->projectId_ = project;
                break;
        }
    }
    // The commands the entries kept go newest first.
    while (!entries.empty()) entries.pop_back();
    externalText_.clear();
    firstChange_.clear();
    serial_ = NextSerial();
}

unsigned long Journal::NextSerial() {
    static unsigned long next = 0;
    return ++next;
}

std::vector<HostNode*> Journal::ListBefore(size_t from, size_t upTo) const {
    std::vector<HostNode*> list = entries_[from]->listBefore;
    HostNode* parent = entries_[from]->parent;
    for (size_t i = from; i < upTo; ++i) {
        const Entry& e = *entries_[i];
        if (e.kind == Entry::Kind::Structure && e.parent == parent)
            RedoListChange(list, e.index, e.inserted, e.node);
    }
    return list;
}

bool Journal::StructureSince(Mark mark, std::vector<StructureRecord>& out) const {
    if (mark.serial != serial_ || mark.entries > entries_.size()) return false;
    std::unordered_set<HostNode*> listed;
    for (size_t i = mark.entries; i < entries_.size(); ++i) {
        const Entry& e = *entries_[i];
        if (e.kind != Entry::Kind::Structure) continue;
        std::shared_ptr<const std::vector<HostNode*>> before;
        if (listed.insert(e.parent).second)
            before = std::make_shared<const std::vector<HostNode*>>(
                ListBefore(firstChange_.at(e.parent), i));
        out.push_back({e.parent, std::move(before), e.node, e.childParentBefore});
    }
    return true;
}

std::vector<FieldChange> Journal::FieldChanges() const {
    return FieldChangesIn(0, entries_.size());
}

std::vector<FieldChange> Journal::FieldChangesIn(size_t from, size_t to) const {
    to = std::min(to, entries_.size());
    // Per node, the fields first written in the range: key and the entry of that first write.
    std::unordered_map<HostNode*, std::vector<std::pair<int, const Entry*>>> firstOf;
    std::vector<const Entry*> firsts;
    for (size_t i = from; i < to; ++i) {
        const Entry& e = *entries_[i];
        if (e.kind != Entry::Kind::Field) continue;
        auto& keys = firstOf[e.node];
        auto same = [&e](const auto& k) { return k.first == e.keyId; };
        if (std::find_if(keys.begin(), keys.end(), same) != keys.end()) continue;
        keys.emplace_back(e.keyId, &e);
        firsts.push_back(&e);
    }
    // A field written again after the range held, after it, what that later write replaced.
    std::unordered_map<const Entry*, const Entry*> later;
    for (size_t i = to; i < entries_.size() && later.size() < firsts.size(); ++i) {
        const Entry& e = *entries_[i];
        if (e.kind != Entry::Kind::Field) continue;
        auto node = firstOf.find(e.node);
        if (node == firstOf.end()) continue;
        for (const auto& [keyId, first] : node->second)
            if (keyId == e.keyId) later.emplace(first, &e);
    }
    std::vector<FieldChange> out;
    for (const Entry* first : firsts) {
        const Entry& e = *first;
        auto next = later.find(first);
        const CObject* now = next == later.end() ? e.node->FieldById(e.keyId)
                             : next->second->had ? &next->second->old
                                                 : nullptr;
        if (e.had && now && e.old == *now) continue;
        if (!e.had && !now) continue;
        out.push_back(
            {e.node, KeyText(e.keyId), e.had, e.old, now != nullptr, now ? *now : CObject()});
    }
    return out;
}

std::vector<StructureChange> Journal::StructureChanges() const {
    // Each changed child's first change holds its parent and detached state before the run.
    std::unordered_map<const HostNode*, const Entry*> firstOf;
    std::vector<HostNode*> order;
    for (auto& ep : entries_) {
        const Entry& e = *ep;
        if (e.kind == Entry::Kind::Structure && e.node && firstOf.emplace(e.node, &e).second)
            order.push_back(e.node);
    }
    // In a tree before the run: IsAttached's climb over the states before the run (a node the run
    // did not move kept its parent and detached state), so the run itself climbs nothing.
    auto attachedBefore = [&firstOf](const HostNode* n) {
        while (n) {
            if (n->root_) return true;
            auto it = firstOf.find(n);
            const bool moved = it != firstOf.end();
            const HostNode* parent = moved ? it->second->childParentBefore : n->parent_;
            if ((moved ? it->second->childDetachedBefore : n->detached_) || !parent) return false;
            n = parent;
        }
        return false;
    };
    std::vector<StructureChange> out;
    for (HostNode* node : order) {
        const bool now = node->IsAttached();
        if (now != attachedBefore(node)) out.push_back({node, now});
    }
    return out;
}

std::vector<ValueChange> Journal::ValueChanges() const {
    return ValueChangesIn(0, entries_.size());
}

std::vector<ValueChange> Journal::ValueChangesIn(size_t from, size_t to) const {
    to = std::min(to, entries_.size());
    using Place = std::tuple<JournaledValues*, std::wstring, std::wstring>;
    std::map<Place, const Entry*> firstOf;
    std::vector<const Entry*> firsts;
    for (size_t i = from; i < to; ++i) {
        const Entry& e = *entries_[i];
        if (e.kind == Entry::Kind::Value &&
            firstOf.emplace(Place{e.values, e.row, e.key}, &e).second)
            firsts.push_back(&e);
    }
    std::unordered_map<const Entry*, const Entry*> later;
    for (size_t i = to; i < entries_.size() && later.size() < firsts.size(); ++i) {
        const Entry& e = *entries_[i];
        if (e.kind != Entry::Kind::Value) continue;
        auto first = firstOf.find(Place{e.values, e.row, e.key});
        if (first != firstOf.end()) later.emplace(first->second, &e);
    }
    std::vector<ValueChange> out;
    for (const Entry* first : firsts) {
        const Entry& e = *first;
        auto next = later.find(first);
        const CObject* now = next == later.end() ? e.values->Held(e.row, e.key)
                             : next->second->had ? &next->second->old
                                                 : nullptr;
        if (e.had ? now && e.old == *now : !now) continue;
        out.push_back(
            {e.values, e.row, e.key, e.had, e.old, now != nullptr, now ? *now : CObject()});
    }
    return out;
}

// Only the outermost scope installs its journal. A nested one leaves the active journal in place,
// so inner steps land in the outer journal, and its destructor must not clear the pointer.
JournalScope::JournalScope(Journal& j) : previous_(HostModel::Get().ActiveJournal()) {
    opened_ = previous_ == nullptr;
    if (opened_) HostModel::Get().SetActiveJournal(&j);
}

JournalScope::~JournalScope() {
    if (opened_) HostModel::Get().SetActiveJournal(nullptr);
}

// ---- HostNode ----

HostNode::HostNode(int type, std::wstring id) : type_(type) {
    if (!id.empty()) id_.Own(id);
}

HostNode::~HostNode() {
    if (hasChildList_) HostModel::DropChildList(this);
}

IParallelNode* HostNode::GetChild(int index) {
    if (index < 0 || static_cast<size_t>(index) >= children_.size()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

void HostNode::MarkNode(bool mark) {
    marked_ = mark;
    HostModel::Get().Record(L"MarkNode", {mark ? L"true" : L"false"}, {this});
}

namespace {

// Journals a structural change of parent's list with the child's state before it.
void JournalStructure(HostNode* parent, const std::vector<HostNode*>& listBefore, size_t index,
                      bool inserted, HostNode* child, HostNode* childParent, bool childDetached) {
    if (Journal* j = HostModel::Get().ActiveJournal())
        j->RecordStructure(parent, listBefore, static_cast<int>(index), inserted, child,
                           childParent, childDetached);
}

}  // namespace

void HostNode::InsertChild(int index, IParallelNode* child) {
    if (auto* c = dynamic_cast<HostNode*>(child)) InsertHostChild(index, c);
}

void HostNode::InsertHostChild(int index, HostNode* c) {
    size_t at = index < 0 || static_cast<size_t>(index) > children_.size()
                    ? children_.size()
                    : static_cast<size_t>(index);
    if (HostModel::Get().ActiveJournal())
        JournalStructure(this, children_, at, true, c, c->parent_, c->detached_);
    if (c->parent_ &&
        (c->parent_ != this || std::find(children_.begin(), children_.end(), c) != children_.end()))
        c->shared_ = true;
    children_.insert(children_.begin() + static_cast<long>(at), c);
    if (c->parent_ == nullptr) {
        c->parent_ = this;
        c->detached_ = false;
    } else if (c->parent_ == this) {
        c->detached_ = false;
    }
    if (c->parent_ == this && projectId_ && !c->projectId_) c->PropagateProject(projectId_);
}

void HostNode::RemoveChild(int index) {
    if (index < 0 || static_cast<size_t>(index) >= children_.size()) return;
    HostNode* c = children_[static_cast<size_t>(index)];
    if (HostModel::Get().ActiveJournal())
        JournalStructure(this, children_, static_cast<size_t>(index), false, c, c->parent_,
                         c->detached_);
    children_.erase(children_.begin() + index);
    if (c->parent_ == this && std::find(children_.begin(), children_.end(), c) == children_.end())
        c->detached_ = true;
}

void HostNode::RemoveAllChildren(bool bDelete) {
    // The flag is only logged; the nodes stay in the model either way. Removing from the end lets
    // RemoveChild journal each step without shifting the remaining entries.
    HostModel::Get().Record(L"RemoveAllChildren", {bDelete ? L"true" : L"false"}, {this});
    while (!children_.empty()) RemoveChild(static_cast<int>(children_.size()) - 1);
}

void HostNode::SetFieldValue(const CStringW& key, const CObject& value) {
    SetFieldById(InternKey(key.str()), value);
}

CObject* HostNode::GetFieldValue(const CStringW& key) {
    int id = FindKey(key.str());
    return id < 0 ? nullptr : FieldById(id);
}

void HostNode::SetFieldById(int keyId, const CObject& value) {
    SetFieldById(keyId, CObject(value));
}

void HostNode::SetFieldById(int keyId, CObject&& value) {
    CObject* now = fields_.Find(keyId);
    if (Journal* j = HostModel::Get().ActiveJournal()) j->OnFieldWrite(this, keyId, now);
    if (now)
        *now = std::move(value);
    else
        fields_.Add(keyId, std::move(value));
}

CObject* HostNode::FieldById(int keyId) {
    return fields_.Find(keyId);
}

void HostNode::EraseFieldById(int keyId) {
    CObject* now = fields_.Find(keyId);
    if (!now) return;
    if (Journal* j = HostModel::Get().ActiveJournal()) j->OnFieldWrite(this, keyId, now);
    fields_.Erase(keyId);
}

void HostNode::EraseField(const CStringW& key) {
    int id = FindKey(key.str());
    if (id >= 0) EraseFieldById(id);
}

std::vector<std::pair<std::wstring, CObject>> HostNode::SortedFields() const {
    std::vector<std::pair<std::wstring, CObject>> out;
    out.reserve(fields_.size());
    for (const auto& [k, v] : fields_) out.emplace_back(KeyText(k), v);
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.first < b.first; });
    return out;
}

const wchar_t* HostNode::GetProjectId() {
    return projectId_ ? projectId_->c_str() : L"";
}

CVxList<IParallelNode*>* HostNode::GetChildList(const bool& create) {
    if (!hasChildList_ && !create) return nullptr;
    hasChildList_ = true;
    return HostModel::Get().ChildListOf(this, true);
}

// The root flag is tested first, so a root counts as attached whatever lies above it. One detached
// node on the way up makes everything below it unattached.
bool HostNode::IsAttached() const {
    const HostNode* n = this;
    while (n) {
        if (n->root_) return true;
        if (n->detached_ || !n->parent_) return false;
        n = n->parent_;
    }
    return false;
}

void HostNode::SetRoot(const std::wstring* projectId) {
    root_ = true;
    PropagateProject(projectId);
}

void HostNode::PropagateProject(const std::wstring* projectId) {
    // Journaled, so that the nodes a rolled-back command brought into a project (the copies of
    // a paste) leave it again.
    Journal* journal = HostModel::Get().ActiveJournal();
    std::vector<std::pair<HostNode*, const std::wstring*>> before;
    std::vector<HostNode*> stack{this};
    while (!stack.empty()) {
        HostNode* n = stack.back();
        stack.pop_back();
        if (journal) before.emplace_back(n, n->projectId_);
        n->projectId_ = projectId;
        for (HostNode* c : n->children_)
            if (c->parent_ == n) stack.push_back(c);
    }
    if (journal) journal->OnProjectsSet(std::move(before));
}

// Keeps two fields in step: the kind, and a flag that is "1" only for the kind compared here. Both
// writes are journaled through SetFieldValue.
void ExNode::SetMaterialKind(const CStringW& kind) {
    SetFieldValue(L"材料类别", CObject(kind));
    SetFieldValue(L"设备性材料", CObject(kind == L"设备性材料" ? L"1" : L"0"));
    HostModel::Get().Record(L"SetMaterialKind", {kind.str()}, {this});
}

// ---- typed nodes ----

namespace {

class ProjectItemNode : public ExNode, public model::quantity::IProjectItem {
public:
    using ExNode::ExNode;
    CStringW GetItemProperty(const CStringW& key) override { return host::FieldText(this, key); }
    bool GetItemFlag() override { return host::FieldInt(this, L"项目标志") == 1; }
};

// Adds no behaviour; the second base is there so that a dynamic_cast to that view succeeds.
class BillNodeImpl : public ExNode, public model::quantity::IBillNode {
public:
    using ExNode::ExNode;
};

class WastageNodeImpl : public ExNode, public model::quantity::IWastage {
public:
    using ExNode::ExNode;
};

class WastageProxyImpl : public ExNode, public model::quantity::IWastageProxy {
public:
    WastageProxyImpl(int type, std::wstring id, IParallelNode* target)
        : ExNode(type, std::move(id)), target_(target) {}
    IParallelNode* GetRealWastage() override { return target_; }

private:
    IParallelNode* target_;
};

class SchemeItemNode : public ExNode, public model::quantity::ISchemeItem {
public:
    using ExNode::ExNode;
};

class SubProjectNode : public HostNode, public model::pc::ISubProject {
public:
    SubProjectNode(std::wstring id, std::wstring subId)
        : HostNode(eQuantityType::SubProject, std::move(id)), subId_(std::move(subId)) {}
    const wchar_t* GetSubProjectId() override { return subId_.c_str(); }

private:
    std::wstring subId_;
};

// Asks the source for its type on each call, so a later SetType there shows through; without a
// source the type is 0.
class BatchProxyNode : public HostNode, public model::pc::IParallelProxy {
public:
    BatchProxyNode(std::wstring id, IParallelNode* source)
        : HostNode(0, std::move(id)), source_(source) {}
    int GetType() override { return source_ ? source_->GetType() : 0; }
    IParallelNode* GetSourceNode() override { return source_; }

private:
    IParallelNode* source_;
};

}  // namespace

// ---- HostProject, HostModel ----

HostProject::HostProject(std::wstring projectId) : id(std::move(projectId)) {}

HostModel& HostModel::Get() {
    auto& slot = ModelSlot();
    if (!slot) slot.reset(new HostModel());
    return *slot;
}

namespace {

// Lives outside the model, so hooks survive Reset and run again after each later one, when Get
// already returns the fresh model.
std::vector<std::function<void()>>& ResetHooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

}  // namespace

void HostModel::Reset() {
    ModelSlot().reset(new HostModel());
    for (auto& hook : ResetHooks()) hook();
}

void HostModel::OnReset(std::function<void()> hook) {
    ResetHooks().push_back(std::move(hook));
}

HostModel::~HostModel() = default;

HostProject& HostModel::AddProject(const std::wstring& id) {
    if (HostProject* p = FindProject(id.c_str())) return *p;
    projects_.push_back(std::make_unique<HostProject>(id));
    HostProject& p = *projects_.back();
    p.itemRoot = NewNode(eQuantityType::Root, id + L".items");
    // The nodes keep this pointer. It stays valid as projects are added, because each project has
    // its own allocation and only the vector of pointers moves.
    p.itemRoot->SetRoot(&p.id);
    p.schemeRoot = NewNode(eQuantityType::Root, id + L".schemes");
    p.schemeRoot->SetRoot(&p.id);
    return p;
}

HostProject* HostModel::FindProject(const wchar_t* id) {
    if (!id || !*id) return nullptr;
    for (auto& p : projects_)
        if (p->id == id) return p.get();
    return nullptr;
}

template <class T, class... Args>
T* HostModel::Make(Args&&... args) {
    // Room in the list first, so that a node made is always listed (and destroyed).
    if (nodes_.size() == nodes_.capacity()) nodes_.reserve(nodes_.empty() ? 16 : nodes_.size() * 2);
    void* memory = arena_.Allocate(sizeof(T), alignof(T));
    T* node = new (memory) T(std::forward<Args>(args)...);
    nodes_.emplace_back(node);
    return node;
}

// The node is the last one made; its id goes to the arena, a generated one when it has none.
HostNode* HostModel::Adopt(HostNode* node, const std::wstring& id) {
    if (id.empty())
        node->id_.Place(L"n" + std::to_wstring(nextSerial_), arena_);
    else
        node->id_.Place(id, arena_);
    ++nextSerial_;
    byId_.Insert(node);
    return node;
}

HostNode* HostModel::NewNode(int type, std::wstring id) {
    using namespace eQuantityType;
    HostNode* node;
    switch (type) {
        case ProjectItem:
            node = Make<ProjectItemNode>(type, std::wstring());
            break;
        case Bill:
            node = Make<BillNodeImpl>(type, std::wstring());
            break;
        case Ration:
        case Wastage:
        case OtherCost:
        case Equipment:
            node = Make<WastageNodeImpl>(type, std::wstring());
            break;
        case SchemeItem:
            node = Make<SchemeItemNode>(type, std::wstring());
            break;
        case BatchRoot:
            node = Make<HostNode>(type, std::wstring());
            break;
        default:
            node = Make<ExNode>(type, std::wstring());
            break;
    }
    return Adopt(node, id);
}

HostNode* HostModel::NewPlainNode(int type, std::wstring id) {
    return Adopt(Make<HostNode>(type, std::wstring()), id);
}

HostNode* HostModel::NewProxy(int type, IParallelNode* target, std::wstring id) {
    HostNode* n = Adopt(Make<WastageProxyImpl>(type, std::wstring(), target), id);
    if (target) proxies_[target].push_back(n);
    return n;
}

HostNode* HostModel::NewBatchProxy(IParallelNode* source, std::wstring id) {
    HostNode* n = Adopt(Make<BatchProxyNode>(std::wstring(), source), id);
    if (source) proxies_[source].push_back(n);
    return n;
}

HostNode* HostModel::NewSubProject(const std::wstring& subId, std::wstring id) {
    std::wstring fault = SubProjectIdFault(subId);
    if (!fault.empty()) throw std::invalid_argument(ToUtf8(fault));
    return Adopt(Make<SubProjectNode>(std::wstring(), subId), id);
}

void HostModel::ReserveNodes(size_t count) {
    nodes_.reserve(nodes_.size() + count);
    byId_.Reserve(nodes_.size() + count);
}

void HostModel::DiscardNodesAfter(size_t keep) {
    if (keep >= nodes_.size()) return;
    std::unordered_set<HostNode*> discarded;
    for (size_t i = keep; i < nodes_.size(); ++i) {
        HostNode* n = nodes_[i].get();
        discarded.insert(n);
        byId_.Erase(n);
        proxies_.erase(n);
    }
    // Proxies are listed in creation order: the discarded ones are at the ends of their lists.
    for (auto it = proxies_.begin(); it != proxies_.end();) {
        auto& list = it->second;
        while (!list.empty() && discarded.count(list.back())) list.pop_back();
        it = list.empty() ? proxies_.erase(it) : std::next(it);
    }
    nextSerial_ -= static_cast<long>(nodes_.size() - keep);
    nodes_.resize(keep);
    // What the discarded nodes used stays in the arena, unless no node is left.
    if (nodes_.empty()) arena_.Clear();
}

CVxList<IParallelNode*>* HostModel::ChildListOf(const HostNode* node, bool create) {
    auto it = childLists_.find(node);
    if (it != childLists_.end()) return it->second.get();
    if (!create) return nullptr;
    return childLists_.emplace(node, std::make_unique<CVxList<IParallelNode*>>())
        .first->second.get();
}

void HostModel::DropChildList(const HostNode* node) {
    if (HostModel* model = ModelSlot().get()) model->childLists_.erase(node);
}

HostNode* HostModel::FindNode(const std::wstring& id) const {
    return byId_.Find(id);
}

const std::vector<HostNode*>& HostModel::ProxiesOf(IParallelNode* target) const {
    static const std::vector<HostNode*> none;
    auto it = proxies_.find(target);
    return it == proxies_.end() ? none : it->second;
}

void HostModel::Record(std::wstring op, std::vector<std::wstring> args,
                       std::vector<IParallelNode*> nodes) {
    calls_.push_back({std::move(op), std::move(args), std::move(nodes)});
}

int HostModel::CallCount(const std::wstring& op) const {
    return static_cast<int>(
        std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.op == op; }));
}

// Searches from the newest call. The pointer leads into the log, so the next Record or ClearCalls
// can invalidate it.
const Call* HostModel::LastCall(const std::wstring& op) const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
        if (it->op == op) return &*it;
    return nullptr;
}

std::wstring NodeName(IParallelNode* node) {
    if (!node) return L"(null)";
    if (auto* h = dynamic_cast<HostNode*>(node)) return h->Id();
    return L"?";
}

}  // namespace host

namespace host {

// A null node and a missing field both give an empty text; HasField tells a missing field from an
// empty one.
CStringW FieldText(IParallelNode* node, const CStringW& key) {
    if (!node) return CStringW();
    CObject* v = node->GetFieldValue(key);
    return v ? v->ToString() : CStringW();
}

int FieldInt(IParallelNode* node, const CStringW& key) {
    if (!node) return 0;
    CObject* v = node->GetFieldValue(key);
    return v ? v->ToInt() : 0;
}

double FieldDouble(IParallelNode* node, const CStringW& key) {
    if (!node) return 0.0;
    CObject* v = node->GetFieldValue(key);
    return v ? v->ToDouble() : 0.0;
}

bool HasField(IParallelNode* node, const CStringW& key) {
    return node && node->GetFieldValue(key) != nullptr;
}

}  // namespace host
