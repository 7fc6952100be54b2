// The stand-in's quantity editor: at most one open at a time, for one project, behind the quantity
// editor service. Fixtures (tests, the host program's session) open and close it; every
// HostModel::Reset() closes it.
#pragma once

#include <string>

#include "services/quantity_editor.h"

namespace host {

// Accepts the bills, norm items and consumption items (types 3, 4, 5, 10, 13) of its project.
class HOST_API QuantityEditor : public IQuantityEditor {
public:
    explicit QuantityEditor(std::wstring projectId) : projectId_(std::move(projectId)) {}
    bool AcceptNode(frond::parallel::IParallelNode* node) override;
    const std::wstring& ProjectId() const { return projectId_; }

private:
    std::wstring projectId_;
};

// Opens the quantity editor on the project, closing one that was open; answers it.
HOST_API QuantityEditor& OpenQuantityEditor(const std::wstring& projectId);
HOST_API void CloseQuantityEditor();
// The quantity editor service registered as "service_quantityeditorservice".
HOST_API IQuantityEditorService& QuantityEditorServiceImpl();

}  // namespace host
