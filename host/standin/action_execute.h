// The stand-in's action context, filled by fixtures.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "domain/action.h"

namespace host {

// The stand-in's action context, filled by fixtures. GetSelectNodes is recorded with its flag.
class HOST_API HostActionExecute : public ICommonActionExecute {
public:
    explicit HostActionExecute(std::wstring projectId = L"") : projectId_(std::move(projectId)) {}

    CVxList<frond::parallel::IParallelNode*>* GetSelectNodes(bool treeOrder) override;
    const wchar_t* GetProjectID() override { return projectId_.c_str(); }
    CStringW GetValue(const wchar_t* key) override;

    // Fixture set-up.
    void Select(frond::parallel::IParallelNode* node) { selection_.push_back(node); }
    void SetValue(const std::wstring& key, const std::wstring& value) { values_[key] = value; }
    void SetProjectId(std::wstring projectId) { projectId_ = std::move(projectId); }

private:
    std::wstring projectId_;
    std::vector<frond::parallel::IParallelNode*> selection_;
    std::map<std::wstring, std::wstring> values_;
    CVxList<frond::parallel::IParallelNode*> answer_;
};

}  // namespace host
