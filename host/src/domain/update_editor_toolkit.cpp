/*
 * Returns the node selected in the project list and records the call with that node in the model.
 */
#include "domain/update_editor_toolkit.h"

#include "standin/model.h"
#include "standin/project_list.h"

frond::parallel::IParallelNode* CUpdateEditorToolkit::GetPrjListSelcetedNode() {
    frond::parallel::IParallelNode* node = host::ProjectList::Get().Selected();
    host::HostModel::Get().Record(L"GetPrjListSelcetedNode", {}, {node});
    return node;
}
