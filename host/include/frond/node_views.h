// Typed views of the tree's nodes, reached by run-time type tests that yield null for another
// kind of node.
#pragma once

#include "frond/node.h"

namespace ZjFrondEx::data {

// Typed access to a node of the item or scheme tree.
class HOST_API IParallelNodeEx : public virtual frond::parallel::IParallelNode {
public:
    // Writes the material kind into "材料类别" and the equipment-like flag "设备性材料".
    virtual void SetMaterialKind(const CStringW& kind) = 0;
};

}  // namespace ZjFrondEx::data

namespace model::quantity {

class HOST_API IProjectItem : public virtual frond::parallel::IParallelNode {
public:
    // The item's own field of that key as text, "" when absent.
    virtual CStringW GetItemProperty(const CStringW& key) = 0;
    // A yes/no property of the project item (the host keeps it as "项目标志" 1).
    virtual bool GetItemFlag() = 0;
};

class HOST_API IBillNode : public virtual frond::parallel::IParallelNode {};

class HOST_API IWastage : public virtual frond::parallel::IParallelNode {};

class HOST_API IWastageProxy : public virtual frond::parallel::IParallelNode {
public:
    // The consumption item this proxy stands for, even when detached; null when none.
    virtual frond::parallel::IParallelNode* GetRealWastage() = 0;
};

class HOST_API ISchemeItem : public virtual frond::parallel::IParallelNode {};

}  // namespace model::quantity

namespace model::pc {

class HOST_API IParallelProxy : public virtual frond::parallel::IParallelNode {
public:
    virtual frond::parallel::IParallelNode* GetSourceNode() = 0;
};

class HOST_API ISubProject : public virtual frond::parallel::IParallelNode {
public:
    virtual const wchar_t* GetSubProjectId() = 0;
};

}  // namespace model::pc
