#include "CPwAddWastCmdNotify.h"

#include <utility>

#include "../frame/fields.h"
#include "../frame/node_types.h"
#include "../frame/object_creator.h"
#include "../frame/plugin_api.h"
#include "added_item_defaults.h"
#include "domain/wastage_toolkit.h"
#include "domain/pw_toolkits.h"
#include "frond/modify_cmd.h"
#include "frond/modify_record.h"
#include "frond/node_views.h"

VXPW_REGISTER_CLASS(CPwAddWastCmdNotify, vxpw::keys::kAddWastNotify);

using frond::commkit::CommandBase;
using frond::commkit::CommandManager;
using frond::parallel::IParallelNode;
using vxpw::FieldKey;
using vxpw::FieldText;
namespace FieldNo = vxpw::FieldNo;
namespace NodeType = vxpw::NodeType;

bool CPwAddWastCmdNotify::FieldState::operator==(const FieldState& o) const {
    return had == o.had && (!had || vxpw::SameValue(value, o.value));
}

namespace {

constexpr const wchar_t* kVelmarPlugin = L"Velmar插件";
constexpr const wchar_t* kSupplementarySign = L"补";
constexpr const wchar_t* kMarkKey = L"标记";
constexpr const wchar_t* kMoneyUnit = L"元";

bool IsSchemeItem(IParallelNode* node) {
    return dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(node) &&
           node->GetType() == NodeType::SchemeItem;
}

bool IsVelmarEdition() {
    CStringW plugin;
    common::tool::GetPluginType(plugin);
    return plugin == kVelmarPlugin;
}

// A scheme item from the standard library: its code begins with "KD" in any letter case.
bool HasLibraryCode(IParallelNode* node) {
    CStringW code = FieldText(node, FieldKey(FieldNo::Code));
    // Only the local copy is changed: a code "kd1-2" is compared as "KD" while the node keeps its
    // own spelling.
    code.MakeUpper();
    return code.Left(2) == L"KD";
}

}  // namespace

CPwAddWastCmdNotify::CPwAddWastCmdNotify() = default;

// The nested writes go with the observer.
CPwAddWastCmdNotify::~CPwAddWastCmdNotify() = default;

// A null node and a missing field both read as absent, while a field holding empty text reads as
// present, so the comparison on undo can tell the two apart.
CPwAddWastCmdNotify::FieldState CPwAddWastCmdNotify::ReadMark(Node* node) {
    FieldState state;
    if (ZjFrondEx::data::CObject* value = node ? node->GetFieldValue(kMarkKey) : nullptr) {
        state.had = true;
        state.value = *value;
    }
    return state;
}

void CPwAddWastCmdNotify::CommandPreComplate(CommandBase* cmd) {
    // Cleared before the early returns, so that a command without a scheme item in focus cannot
    // inherit the one noted for an earlier command. The old text in m_preMark may stay, since it
    // counts only when this pointer matches.
    m_pPreFocus = nullptr;
    if (NoProject() || !cmd) return;
    IParallelNode* node = vxpw::FocusNodeOf(cmd);
    if (!IsSchemeItem(node)) return;
    m_pPreFocus = node;
    m_preMark = ReadMark(node);
}

void CPwAddWastCmdNotify::CommandExecuteComplate(CommandBase* cmd) {
    if (NoProject() || !cmd) return;
    // Whatever an earlier command at this address left behind is no longer this command's.
    m_signs.erase(cmd);
    CStringW id = cmd->GetCommandId();
    // The focus is read again after execution because the command may have moved it, for example
    // to the item it added.
    IParallelNode* node = vxpw::FocusNodeOf(cmd);
    if (id == vxpw::kAddWastProxyCmdId || id == vxpw::kAddSchemeWastCmdId) SetUnitDefault(node);
    if (id == vxpw::kAddSelfDefineCmdId) {
        vxpw::SetSupplierFlags(node);
        vxpw::SetRationCoefficients(node);
    }
    if (IsVelmarEdition()) AddSupplementarySign(cmd, node);
    m_pPreFocus = nullptr;
}

void CPwAddWastCmdNotify::SetUnitDefault(Node* node) {
    if (!dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(node)) return;
    // A proxy is swapped for the item it stands for, so the type test and the unit both apply to
    // the real item. The second cast also stops a null result.
    if (auto* proxy = dynamic_cast<model::quantity::IWastageProxy*>(node)) {
        node = proxy->GetRealWastage();
        if (!dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(node)) return;
    }
    if (node->GetType() == NodeType::OtherCost)
        node->SetFieldValue(FieldKey(FieldNo::Unit), ZjFrondEx::data::CObject(kMoneyUnit));
}

// The sign is written by a nested modify command of the observer's own, so that an undo can give
// back the mark exactly as it was, an absent one included.
void CPwAddWastCmdNotify::AddSupplementarySign(CommandBase* cmd, Node* node) {
    if (!IsSchemeItem(node) || HasLibraryCode(node)) return;
    CStringW mark = FieldText(node, FieldKey(FieldNo::Mark));
    // A false result ends here before an entry is made, so undo and redo later find nothing to do
    // for this command.
    if (!CWastageToolkit::ModifyFieldToSign(mark, kSupplementarySign, true)) return;
    SignWrite& sign = m_signs[cmd];
    sign.node = node;
    // The noted mark belongs to the node focused before the command. When the sign goes to another
    // node, that mark says nothing about it, and undo must judge by the written text instead.
    sign.beforeKnown = node == m_pPreFocus;
    sign.before = m_preMark;
    sign.written = mark;
    sign.manager = std::make_unique<CommandManager>(nullptr, -1);
    sign.manager->Execute(
        new ZjFrondEx::cmd::CModifyCmd(node, ZjFrondEx::cmd::ModifyDataValue(3, mark, kMarkKey)),
        true, false);
}

void CPwAddWastCmdNotify::CommandUndoComplate(CommandBase* cmd) {
    if (NoProject() || !cmd) return;
    auto it = m_signs.find(cmd);
    if (it == m_signs.end()) return;
    SignWrite& sign = it->second;
    FieldState now = ReadMark(sign.node);
    // When the command's own undo already gave the mark back, the nested write is dropped;
    // otherwise it is undone.
    FieldState written{true, ZjFrondEx::data::CObject(sign.written)};
    // With a known earlier mark, the field must equal it, absence included. Without one, anything
    // other than the written text counts as restored: if the field still reads exactly as written,
    // the nested write is undone.
    bool restored = sign.beforeKnown ? now == sign.before : !(now == written);
    if (restored)
        sign.manager->Clear();
    else
        sign.manager->UndoLast(false);
}

void CPwAddWastCmdNotify::CommandRedoComplate(CommandBase* cmd) {
    if (NoProject() || !cmd) return;
    auto it = m_signs.find(cmd);
    if (it == m_signs.end()) return;
    SignWrite& sign = it->second;
    // Undo may have cleared the manager, so there may be no nested command to redo. A new one is
    // made from the stored text, and clearing first keeps the manager at one command.
    sign.manager->Clear();
    sign.manager->Execute(new ZjFrondEx::cmd::CModifyCmd(sign.node, ZjFrondEx::cmd::ModifyDataValue(
                                                                        3, sign.written, kMarkKey)),
                          true, false);
}
