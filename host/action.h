// The host's action context: what a user action hands to the commands it builds.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/node.h"

using frond::parallel::IParallelNode;

class HOST_API ICommonActionExecute {
public:
    virtual ~ICommonActionExecute() = default;
    // The selected nodes: in tree order with true, in selection order with false; never null.
    virtual CVxList<IParallelNode*>* GetSelectNodes(bool treeOrder) = 0;
    // The id of the project the action runs in.
    virtual const wchar_t* GetProjectID() = 0;
    // The action's value for the key ("专业类型" → a speciality text); "" when it has none.
    virtual CStringW GetValue(const wchar_t* key) = 0;
};

namespace host {

// The stand-in's action context, filled by fixtures. GetSelectNodes is recorded with its flag.
class HOST_API HostActionExecute : public ICommonActionExecute {
public:
    explicit HostActionExecute(std::wstring projectId = L"") : projectId_(std::move(projectId)) {}

    CVxList<IParallelNode*>* GetSelectNodes(bool treeOrder) override;
    const wchar_t* GetProjectID() override { return projectId_.c_str(); }
    CStringW GetValue(const wchar_t* key) override;

    // Fixture set-up.
    void Select(IParallelNode* node) { selection_.push_back(node); }
    void SetValue(const std::wstring& key, const std::wstring& value) { values_[key] = value; }
    void SetProjectId(std::wstring projectId) { projectId_ = std::move(projectId); }

private:
    std::wstring projectId_;
    std::vector<IParallelNode*> selection_;
    std::map<std::wstring, std::wstring> values_;
    CVxList<IParallelNode*> answer_;
};

}  // namespace host
