#include "CPwAddProjectItemCmdNotify.h"

#include "../frame/fields.h"
#include "../frame/node_types.h"
#include "../frame/object_creator.h"
#include "../frame/plugin_api.h"
#include "domain/prj_param_toolkit.h"
#include "frond/convert.h"
#include "frond/node_views.h"
#include "frond/object.h"
#include "services/project_property.h"

VXPW_REGISTER_CLASS(CPwAddProjectItemCmdNotify, vxpw::keys::kAddProjectItemNotify);

using frond::commkit::CommandBase;
using frond::parallel::IParallelNode;

namespace {

constexpr const wchar_t* kAddProjectItemCmdId = L"qty.cmd.addprjitem";
constexpr const wchar_t* kDemolitionPath = L"拆除工程";
constexpr const wchar_t* kStationLineType = L"配电、开关站";

}  // namespace

void CPwAddProjectItemCmdNotify::CommandExecuteComplate(CommandBase* cmd) {
    if (NoProject() || !cmd) return;
    if (frond::commkit::DataConvert::StringEqual(cmd->GetCommandId(), kAddProjectItemCmdId))
        SetStationKind(cmd);
}

void CPwAddProjectItemCmdNotify::SetStationKind(CommandBase* cmd) {
    if (!common::tool::GetPropPageBase(m_strProjectId)) return;
    auto* command = dynamic_cast<ZjFrondEx::cmd::CommandBaseEx*>(cmd);
    IParallelNode* focus = command ? command->GetFocusNode() : nullptr;
    auto* item = dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(focus);
    // One check covers three cases, as null passes through the casts: a command of another kind,
    // no focus node, or a node without the extended interface.
    if (!item) return;
    // Find answers -1 when the text is absent and 0 when the path starts with it, hence the test
    // for below zero.
    if (CPrjParamToolkit::GetItemFullPath(item).Find(kDemolitionPath) < 0) return;
    if (IsUnderFlaggedItem(item->GetParent()))
        item->SetFieldValue(vxpw::FieldKey(vxpw::FieldNo::LineType),
                            ZjFrondEx::data::CObject(kStationLineType));
}

// The caller passes the new item's parent, so the flag is read three levels above the item: for C
// > B > A > item, node is A and C carries the flag.
bool CPwAddProjectItemCmdNotify::IsUnderFlaggedItem(IParallelNode* node) {
    if (!node || node->GetType() != vxpw::NodeType::ProjectItem) return false;
    // The parent is only required to exist; the grandparent carries the flag.
    IParallelNode* parent = node->GetParent();
    IParallelNode* grandparent = parent ? parent->GetParent() : nullptr;
    if (!grandparent || grandparent->GetType() != vxpw::NodeType::ProjectItem) return false;
    auto* item = dynamic_cast<model::quantity::IProjectItem*>(grandparent);
    return item && item->GetItemFlag();
}
