/*
 * Holds the one open quantity editor in a single owning pointer that opening replaces, closing
 * empties and the service reads. The service hands out a bare pointer, so what it answers is valid
 * until the next open, close or model reset, and is null while no editor is open.
 */
#include "standin/quantity_editor.h"

#include <memory>

#include "standin/model.h"
#include "standin/node_types.h"

namespace host {

namespace {

std::unique_ptr<QuantityEditor>& OpenEditor() {
    static std::unique_ptr<QuantityEditor> editor;
    return editor;
}

// A fresh host model has no editor open.
const bool kClosedWithModel = (HostModel::OnReset([] { CloseQuantityEditor(); }), true);

class QuantityEditorService : public IQuantityEditorService {
public:
    IQuantityEditor* GetEditor() override { return OpenEditor().get(); }
};

bool IsEditorType(int type) {
    using namespace eQuantityType;
    return type == Bill || type == Ration || type == Wastage || type == OtherCost ||
           type == Equipment;
}

}  // namespace

bool QuantityEditor::AcceptNode(frond::parallel::IParallelNode* node) {
    return node && IsEditorType(node->GetType()) && projectId_ == node->GetProjectId();
}

QuantityEditor& OpenQuantityEditor(const std::wstring& projectId) {
    // The new editor copies the id before the old one is destroyed, so projectId may refer to the
    // old editor's own id.
    OpenEditor() = std::make_unique<QuantityEditor>(projectId);
    return *OpenEditor();
}

void CloseQuantityEditor() {
    OpenEditor().reset();
}

IQuantityEditorService& QuantityEditorServiceImpl() {
    static QuantityEditorService service;
    return service;
}

}  // namespace host
