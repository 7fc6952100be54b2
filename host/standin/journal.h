// The change journal: what a top-level command changed, and how to take it back.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frond/object.h"

namespace host {

class HostNode;

// One change made while a journal is open.
struct HOST_API FieldChange {
    HostNode* node;
    std::wstring key;
    bool hadOld;
    ZjFrondEx::data::CObject oldValue;
    bool hasNew;
    ZjFrondEx::data::CObject newValue;
};

struct HOST_API StructureChange {
    HostNode* node;
    bool added;  // true: now in the tree, false: taken out
};

// Values kept outside the tree, by row and key, whose writes the journal records: the batch
// model's value tables (row: the sub-project id).
class HOST_API JournaledValues {
public:
    virtual ~JournaledValues() = default;
    // The value held now, or null.
    virtual const ZjFrondEx::data::CObject* Held(const std::wstring& row,
                                                 const std::wstring& key) const = 0;
    // Puts a value back (null: removes it), without journaling.
    virtual void Restore(const std::wstring& row, const std::wstring& key,
                         const ZjFrondEx::data::CObject* value) = 0;
    // The node the values belong to (the bill of a value table).
    virtual HostNode* Owner() const = 0;
};

// One value changed while a journal was open: first value before, value now.
struct HOST_API ValueChange {
    JournaledValues* values;
    std::wstring row;
    std::wstring key;
    bool hadOld;
    ZjFrondEx::data::CObject oldValue;
    bool hasNew;
    ZjFrondEx::data::CObject newValue;
};

// A change of a parent's list as the journal recorded it: the child that came in or went out,
// with the child's parent before; on the parent's first record since the mark also the parent's
// list as it stood at the mark (null on its later records).
struct HOST_API StructureRecord {
    HostNode* parent;
    std::shared_ptr<const std::vector<HostNode*>> listBefore;
    HostNode* child;
    HostNode* childParentBefore;
};

// Records every field write, structure change, value write and external write made while it is
// open, so that a failed command can be rolled back and the changes of a command can be listed.
class HOST_API Journal {
public:
    void OnFieldWrite(HostNode* node, int keyId, const ZjFrondEx::data::CObject* old);
    // A child inserted at (or removed from) that index of the parent's list, which read
    // listBefore until then. The list itself is kept at the parent's first change only; later
    // changes keep the index, so that a run changing one list n times records O(n), not O(n²).
    void RecordStructure(HostNode* parent, const std::vector<HostNode*>& listBefore, int index,
                         bool inserted, HostNode* child, HostNode* childParent, bool childDetached);
    // A write of journaled values, with the value it replaces (null: there was none).
    void OnValueWrite(JournaledValues* values, const std::wstring& row, const std::wstring& key,
                      const ZjFrondEx::data::CObject* old);
    // Nodes that were given a project, with the project each was in before.
    void OnProjectsSet(std::vector<std::pair<HostNode*, const std::wstring*>> before);
    // A host-side change that is taken back on a rollback and listed nowhere (the lists of the
    // nested command managers).
    void OnUnlisted(std::function<void()> undo);
    // Any other host-side write with its undo.
    void OnExternal(std::function<void()> undo, std::wstring description);
    void Rollback();
    // After a run that succeeded: drops what only a rollback needed, the commands the nested
    // managers gave up among it (destroyed now, newest first).
    void ReleaseRollback();
    std::vector<FieldChange> FieldChanges() const;
    // The fields written by the entries from `from` up to `to` (entry counts, as Here() gives
    // them), in first-write order: each with its value before its first write in that range and
    // its value after the range; fields the range leaves as they were are not listed.
    std::vector<FieldChange> FieldChangesIn(size_t from, size_t to) const;
    std::vector<StructureChange> StructureChanges() const;
    // The values that differ from what they were when the journal opened, in first-write order.
    std::vector<ValueChange> ValueChanges() const;
    // The same for the entries from `from` up to `to`, as FieldChangesIn.
    std::vector<ValueChange> ValueChangesIn(size_t from, size_t to) const;
    size_t Size() const { return entries_.size(); }
    const std::vector<std::wstring>& ExternalChanges() const { return externalText_; }
    bool Empty() const { return entries_.empty(); }
    // A place in the journal: what is recorded after it can be asked for while the same journal
    // stays open (a journal made afresh has another serial).
    struct Mark {
        unsigned long serial;
        size_t entries;
    };
    Mark Here() const { return {serial_, entries_.size()}; }
    // The structural changes recorded since the mark, in order; false when the journal was
    // made afresh since.
    bool StructureSince(Mark mark, std::vector<StructureRecord>& out) const;

private:
    struct Entry;
    // The list as it stood before entry `upTo`, from the parent's first entry at `from` on.
    std::vector<HostNode*> ListBefore(size_t from, size_t upTo) const;
    std::vector<std::shared_ptr<Entry>> entries_;
    // Per parent whose list changed, the entry that keeps its list as it was at the opening.
    std::unordered_map<HostNode*, size_t> firstChange_;
    std::vector<std::wstring> externalText_;
    unsigned long serial_ = NextSerial();
    static unsigned long NextSerial();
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

}  // namespace host
