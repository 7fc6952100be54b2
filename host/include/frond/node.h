// A node of the host's project tree.
#pragma once

#include "frond/list.h"
#include "frond/object.h"
#include "frond/text.h"

namespace frond::parallel {

// A node of the project tree. Operations keep the host's virtual-table order.
class HOST_API IParallelNode {
public:
    virtual ~IParallelNode() = default;
    virtual int GetType() = 0;
    // Null at the top; a node taken out of the tree answers its former parent.
    virtual IParallelNode* GetParent() = 0;
    virtual int GetChildCount() = 0;
    // Null out of range.
    virtual IParallelNode* GetChild(int index) = 0;
    virtual int GetKind() = 0;
    // Marks a node that an undo has put back.
    virtual void MarkNode(bool mark) = 0;
    // Inserts at the index (an index >= count appends).
    virtual void InsertChild(int index, IParallelNode* child) = 0;
    // Takes the entry out, not undoably; the child keeps its parent, type and fields.
    virtual void RemoveChild(int index) = 0;
    virtual void RemoveAllChildren(bool bDelete) = 0;
    // Writes at once, without undo.
    virtual void SetFieldValue(const CStringW& key, const ZjFrondEx::data::CObject& value) = 0;
    // Null when the node has no such field; valid until that field is next written.
    virtual ZjFrondEx::data::CObject* GetFieldValue(const CStringW& key) = 0;
    virtual const wchar_t* GetProjectId() = 0;
    // The dependent-node list; null when absent, made when create is true.
    virtual CVxList<IParallelNode*>* GetChildList(const bool& create) = 0;
};

}  // namespace frond::parallel
