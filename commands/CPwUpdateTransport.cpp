/*
 * Gives an item the loss rate and packing coefficient that the project's line-parameter tables
 * hold for its transport class. UpdateTran picks a line type, opens that type's table and takes
 * the first row of the class; the row's values travel on in TransportValues. With a command
 * manager the changes run as one modify command, without one they are written straight into the
 * node's fields. A class that has no row in the table is emptied, while an item that takes no
 * part, has no class or finds no table is left as it is.
 */
#include "CPwUpdateTransport.h"

#include "transport_tables.h"
#include "../frame/fields.h"
#include "../frame/node_types.h"
#include "../frame/service_locator.h"
#include "domain/init_node_toolkit.h"
#include "domain/modify_wst_cmd.h"
#include "domain/pw_toolkits.h"
#include "domain/quantity_amount_toolkit.h"
#include "frond/list.h"
#include "frond/modify_record.h"
#include "frond/node_views.h"
#include "frond/object.h"
#include "services/line_param.h"

using frond::parallel::IParallelNode;
using vxpw::FieldKey;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;
namespace FieldNo = vxpw::FieldNo;
namespace LineType = vxpw::transport::LineType;
namespace ParamColumn = vxpw::transport::ParamColumn;

namespace {

using Records = CSimpleArray<ModifyDataValue>;

constexpr const wchar_t* kTakesPartKey = L"计算工地运输";
constexpr const wchar_t* kEquipmentLikeKey = L"设备性材料";
constexpr const wchar_t* kToskarEdition = L"Toskar插件";
constexpr const wchar_t* kBrevanEdition = L"Brevan插件";
constexpr const wchar_t* kOwnerSupplied = L"甲供";
constexpr const wchar_t* kContractorSupplied = L"乙供";

// Kind of a modification record.
constexpr int kFlagRecord = 1;
constexpr int kNumberRecord = 2;
constexpr int kTextRecord = 3;

// A consumption item takes part whatever its flag says; another node does so only when the flag
// field reads exactly "1".
bool TakesPart(IParallelNode* node) {
    return node->GetType() == vxpw::NodeType::Wastage ||
           vxpw::FieldText(node, kTakesPartKey) == L"1";
}

// The name of the line type whose table holds the item's row.
CStringW ChooseLineType(IParallelNode* node, const CStringW& line) {
    // The overhead type stands for every edition not named below, and also for a Brevan item whose
    // supplier is neither 甲供 nor 乙供.
    CStringW chosen = vxpw::transport::LineTypeName(LineType::Overhead);
    CStringW edition;
    CVxPwModelToolkit::GetPluginType(edition);
    if (edition == kToskarEdition) {
        // The item's own line type is taken unchanged; ParamTable later turns this name into the
        // number that selects the table.
        chosen = line;
    } else if (edition == kBrevanEdition) {
        const CStringW supplier = vxpw::FieldText(node, FieldKey(FieldNo::OfferType));
        if (supplier == kOwnerSupplied)
            chosen = vxpw::transport::LineTypeName(LineType::OverheadOwnerSupplied);
        else if (supplier == kContractorSupplied)
            chosen = vxpw::transport::LineTypeName(LineType::OverheadContractorSupplied);
    }
    return chosen;
}

pw::model::ILineParamTable* ParamTable(const CStringW& projectId, const CStringW& lineType) {
    pw::model::ILineParamModelService* service = vxpw::GetLineParamModelService();
    pw::model::ILineParamModel* model = service ? service->GetLineParamModel(projectId) : nullptr;
    if (!model) return nullptr;
    // Tables are selected by number, so the name is looked up in kLineTypes first.
    return model->GetParamTable(vxpw::transport::NumberOf(vxpw::transport::kLineTypes, lineType));
}

CStringW CellText(pw::model::ILineParamRow* row, int column) {
    CObject* cell = row->GetCellValue(vxpw::transport::ColumnName(column));
    // A missing cell reads as empty text. It cannot match in RowOfClass, since UpdateTran turns
    // away an empty class before the search.
    return cell ? cell->ToString() : CStringW();
}

double CellNumber(pw::model::ILineParamRow* row, int column) {
    CObject* cell = row->GetCellValue(vxpw::transport::ColumnName(column));
    // A missing cell counts as 0.0, and UpdateTran passes that on to the item like a stored
    // number.
    return cell ? cell->ToDouble() : 0.0;
}

// The first row, in row order, of the transport class.
pw::model::ILineParamRow* RowOfClass(pw::model::ILineParamTable* table,
                                     const CStringW& transportClass) {
    for (int i = 0; i < table->GetRowCount(); ++i) {
        pw::model::ILineParamRow* row = table->GetRow(i);
        // The texts must be equal as they stand. If the rows at index 2 and 5 carry the same
        // class, the one at 2 supplies the values; null rows are passed over.
        if (row && CellText(row, ParamColumn::TransportClass) == transportClass) return row;
    }
    return nullptr;
}

// The line types whose items keep their transport class.
bool KeepsTransportClass(const CStringW& lineType) {
    // Every type that ChooseLineType sets by itself is in this list. A class is therefore emptied
    // after a row was found only when the item's own line type was taken over, and that type is
    // not listed.
    static const int kKeeping[] = {LineType::Overhead,
                                   LineType::Cable,
                                   LineType::OverheadOwnerSupplied,
                                   LineType::CableOwnerSupplied,
                                   LineType::OverheadContractorSupplied,
                                   LineType::CableContractorSupplied,
                                   LineType::Overhead10kV,
                                   LineType::Overhead400V};
    for (int number : kKeeping)
        if (lineType == vxpw::transport::LineTypeName(number)) return true;
    return false;
}

// The project the loss-rate formula reads its parameters from: in an industry-batch bill project
// the sub-project that holds the item.
CStringW FormulaContext(const CStringW& projectId, IParallelNode* node) {
    // Only the parameters of the formula come from the sub-project; the table has already been
    // looked up under the project id itself.
    if (CVxPwModelToolkit::IsHyPcBillPrj(projectId))
        return CQuantityAmountToolkit::GetSubProjectId(node);
    return projectId;
}

ModifyDataValue ClassEmptied() {
    return ModifyDataValue(kTextRecord, L"", FieldKey(FieldNo::TransportClass));
}

void EmptyClassDirectly(IParallelNode* node) {
    node->SetFieldValue(FieldKey(FieldNo::TransportClass), CObject(L""));
}

// Runs the records as one host consumption-item modify command, which the manager takes over.
void RunOnManager(IParallelNode* node, const Records& records, const CStringW& speType,
                  frond::commkit::CommandManager* manager) {
    // All records share one command, so a single undo takes them back together. The command is the
    // host's class, not the derived CModifyWstCmd_PW, and it gets no dialog event.
    manager->Execute(new common::cmd::CModifyWstCmd(node, records, speType, nullptr, true), true,
                     false);
}

// What a row gives an item.
struct TransportValues {
    bool emptyClass = false;
    double lossRate = 0;
    double packingCoefficient = 0;
};

// Counterpart of TransportRecords for calls without a manager. It leaves no command behind, and
// the 设备性材料 flag is set only on the command path.
void WriteDirectly(IParallelNode* node, const TransportValues& values, bool withLossRate) {
    if (values.emptyClass) EmptyClassDirectly(node);
    if (withLossRate) node->SetFieldValue(FieldKey(FieldNo::LossRate), CObject(values.lossRate));
    node->SetFieldValue(FieldKey(FieldNo::PackingCoefficient), CObject(values.packingCoefficient));
}

bool IsEquipmentLikeUnderLineItem(IParallelNode* node, const CStringW& transportClass) {
    // The class is tested first, so the position in the tree is looked up only for equipment-like
    // classes.
    return CInitNodeToolkit::IsSetSbMaterial(transportClass) &&
           CInitNodeToolkit::IsUnderJKDLItem(dynamic_cast<model::quantity::IWastage*>(node));
}

// The emptied class goes into the command with the values, so that undo gives it back too.
Records TransportRecords(IParallelNode* node, const CStringW& transportClass,
                         const TransportValues& values, bool withLossRate) {
    // The number of records varies: a kept class without the loss rate gives just the packing
    // coefficient, while an emptied class with the loss rate gives three, plus the flag where it
    // applies.
    Records records;
    if (values.emptyClass) records.Add(ClassEmptied());
    if (withLossRate)
        records.Add(ModifyDataValue(kNumberRecord, vxpw::NumberText(values.lossRate),
                                    FieldKey(FieldNo::LossRate)));
    records.Add(ModifyDataValue(kNumberRecord, vxpw::NumberText(values.packingCoefficient),
                                FieldKey(FieldNo::PackingCoefficient)));
    // The flag is only ever set here; an item that does not meet the condition keeps the value it
    // has.
    if (IsEquipmentLikeUnderLineItem(node, transportClass))
        records.Add(ModifyDataValue(kFlagRecord, L"1", kEquipmentLikeKey));
    return records;
}

}  // namespace

namespace pw {

void CPwUpdateTransport::UpdateTran(IParallelNode* node, ZjFrondEx::cmd::IShowDialogEvent*,
                                    frond::commkit::CommandManager* manager,
                                    const CStringW& projectId, CStringW speType, CStringW,
                                    bool withLossRate) {
    // The cast also turns away a null node, which TakesPart would otherwise dereference, so it has
    // to come first.
    if (!dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(node) || !TakesPart(node)) return;
    // Read before anything is written, because the field may be emptied later while the row search
    // and the equipment test still need the text.
    const CStringW transportClass = vxpw::FieldText(node, FieldKey(FieldNo::TransportClass));
    if (transportClass.IsEmpty()) return;
    const CStringW line = vxpw::FieldText(node, FieldKey(FieldNo::LineType));
    const CStringW lineType = ChooseLineType(node, line);
    pw::model::ILineParamTable* table = ParamTable(projectId, lineType);
    // Without a table the class stays; it is emptied only when a table exists and has no row for
    // it.
    if (!table) return;

    pw::model::ILineParamRow* row = RowOfClass(table, transportClass);
    // The loss rate and packing coefficient keep their old values in this case; only the class
    // changes.
    if (!row) {
        if (manager)
            RunOnManager(node, Records{ClassEmptied()}, speType, manager);
        else
            EmptyClassDirectly(node);
        return;
    }
    TransportValues values;
    values.emptyClass = !KeepsTransportClass(lineType);
    values.packingCoefficient = CellNumber(row, ParamColumn::PackingCoefficient);
    // The loss-rate cell holds a formula, evaluated with the item's own line type and not the
    // chosen one, whereas the packing coefficient is read as a plain number. The rate is worked
    // out even when withLossRate is false and is then left unwritten.
    values.lossRate = CVxPwModelToolkit::GetFormuResult(FormulaContext(projectId, node),
                                                        CellText(row, ParamColumn::LossRate), line);

    if (!manager) {
        WriteDirectly(node, values, withLossRate);
        return;
    }
    RunOnManager(node, TransportRecords(node, transportClass, values, withLossRate), speType,
                 manager);
}

}  // namespace pw
