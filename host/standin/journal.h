// The change journal: what a top-level command changed, and how to take it back.
#pragma once

#include <functional>
#include <memory>
#include <string>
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

// Records every field write, structure change and external write made while it is open, so that
// a failed command can be rolled back and the changes of a command can be listed.
class HOST_API Journal {
public:
    void OnFieldWrite(HostNode* node, int keyId, const ZjFrondEx::data::CObject* old);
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
