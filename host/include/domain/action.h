// The host's action context: what a user action hands to the commands it builds.
#pragma once

#include "frond/list.h"
#include "frond/node.h"
#include "frond/text.h"

// What a user action hands to the commands it builds.
class HOST_API ICommonActionExecute {
public:
    virtual ~ICommonActionExecute() = default;
    // The selected nodes: in tree order with true, in selection order with false; never null.
    virtual CVxList<frond::parallel::IParallelNode*>* GetSelectNodes(bool treeOrder) = 0;
    // The id of the project the action runs in.
    virtual const wchar_t* GetProjectID() = 0;
    // The action's value for the key ("专业类型" → a speciality text); "" when it has none.
    virtual CStringW GetValue(const wchar_t* key) = 0;
};
