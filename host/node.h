// The host's project tree: nodes, their typed views and field access.
#pragma once

#include "host/fields.h"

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

namespace ZjFrondEx::data {

using frond::parallel::IParallelNode;

// Typed access to a node of the item or scheme tree.
class HOST_API IParallelNodeEx : public virtual IParallelNode {
public:
    // Writes the material kind into "材料类别" and the equipment-like flag "设备性材料".
    virtual void SetMaterialKind(const CStringW& kind) = 0;
};

// Field reads: a missing node or field reads "", 0 or 0.0.
HOST_API CStringW FieldText(IParallelNode* node, const CStringW& key);
HOST_API int FieldInt(IParallelNode* node, const CStringW& key);
HOST_API double FieldDouble(IParallelNode* node, const CStringW& key);
HOST_API bool HasField(IParallelNode* node, const CStringW& key);

}  // namespace ZjFrondEx::data

namespace model::quantity {

using frond::parallel::IParallelNode;

class HOST_API IProjectItem : public virtual IParallelNode {
public:
    // The item's own field of that key as text, "" when absent.
    virtual CStringW GetItemProperty(const CStringW& key) = 0;
    virtual bool GetItemFlag() = 0;
};

class HOST_API IBillNode : public virtual IParallelNode {};

class HOST_API IWastage : public virtual IParallelNode {};

class HOST_API IWastageProxy : public virtual IParallelNode {
public:
    // The consumption item this proxy stands for, even when detached; null when none.
    virtual IParallelNode* GetRealWastage() = 0;
};

class HOST_API ISchemeItem : public virtual IParallelNode {};

}  // namespace model::quantity

namespace model::pc {

using frond::parallel::IParallelNode;

class HOST_API IParallelProxy : public virtual IParallelNode {
public:
    virtual IParallelNode* GetSourceNode() = 0;
};

class HOST_API ISubProject : public virtual IParallelNode {
public:
    virtual const wchar_t* GetSubProjectId() = 0;
};

}  // namespace model::pc
