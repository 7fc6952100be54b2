// The project items service.
#pragma once

#include "frond/list.h"
#include "frond/node.h"
#include "solvane/bundle.h"

// The projects' item trees.
class HOST_API IProjectItemsMgrService : public sof::framework::IService {
public:
    // The item-tree root; null for "" and unknown ids.
    virtual frond::parallel::IParallelNode* GetItemRoot(const wchar_t* projectId) = 0;
    // Appends, in pre-order, the project items whose "专业类型" is the text.
    virtual void GetSpeItemList(const wchar_t* projectId, const wchar_t* speText,
                                CVxList<frond::parallel::IParallelNode*>& out) = 0;
};
