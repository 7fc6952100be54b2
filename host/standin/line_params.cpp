/*
 * Keeps line parameters in memory: project id leads to a model, line type to a table, index to a
 * row and column name to a cell. Code that fills them uses LineParams, Table and AddRow, which
 * make what is not there yet. Readers come through the service, where a missing project, table,
 * row or cell gives null, though a known project gets an empty model on first request. A reset of
 * the host model clears the whole map, so pointers into it must not outlive one.
 */
#include "standin/line_params.h"

#include <unordered_map>

using ZjFrondEx::data::CObject;

namespace host {

namespace {

using Models = std::unordered_map<std::wstring, std::unique_ptr<LineParamModel>>;

// A function-local static is made on the first call, so the map is ready whenever static
// initialisation elsewhere asks for it.
Models& TheModels() {
    static Models models;
    return models;
}

// The models go with the host model they belong to.
const bool kResetWithModel = (HostModel::OnReset([] { TheModels().clear(); }), true);

class LineParamModelService : public pw::model::ILineParamModelService {
public:
    // A null id is looked up as an empty text; only an id that FindProject does not know gives
    // null.
    pw::model::ILineParamModel* GetLineParamModel(const wchar_t* projectId) override {
        HostProject* project = HostModel::Get().FindProject(projectId ? projectId : L"");
        return project ? &LineParams(*project) : nullptr;
    }
};

}  // namespace

// The position in the list is the line type number, so an entry inserted in the middle would shift
// the numbers of all that follow.
const std::vector<std::wstring>& LineTypeNames() {
    static const std::vector<std::wstring> names = {L"未知",
                                                    L"架空线路",
                                                    L"电缆线路",
                                                    L"水超运",
                                                    L"10kV架空线路",
                                                    L"400V及以下架空线路",
                                                    L"架空线路甲供",
                                                    L"电缆线路甲供",
                                                    L"10kV架空线路甲供",
                                                    L"400V及以下架空线路甲供",
                                                    L"架空线路乙供",
                                                    L"电缆线路乙供",
                                                    L"10kV架空线路乙供",
                                                    L"400V及以下架空线路乙供"};
    return names;
}

// Only an exact match counts: "电缆线路" gives 2, and "未知" is an entry of its own that gives 0, not
// -1.
int LineTypeNumber(const std::wstring& name) {
    const std::vector<std::wstring>& names = LineTypeNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

const std::vector<std::wstring>& LineParamColumns() {
    static const std::vector<std::wstring> columns = {
        L"运输类型",           L"材料类型",           L"损耗率",
        L"包装系数",           L"人力运输",           L"汽车运输",
        L"船舶运输",           L"拖拉机运输",         L"往复式索道运输",
        L"循环式索道运输",     L"人力运输ShowName",   L"汽车运输ShowName",
        L"船舶运输ShowName",   L"人力运输计取",       L"汽车运输计取",
        L"船舶运输计取",       L"包装系数计取",       L"损耗率计取",
        L"汽车装卸计取",       L"船舶装卸计取",       L"拖拉机运输计取",
        L"拖拉机装卸计取",     L"往复式索道运输计取", L"往复式索道装卸计取",
        L"循环式索道运输计取", L"循环式索道装卸计取"};
    return columns;
}

// The pointer leads to the row's own cell, so writing through it changes the row. Setting a new
// column can move the cells and make it invalid.
CObject* LineParamRow::GetCellValue(const wchar_t* column) {
    const std::wstring name = column ? column : L"";
    for (auto& [key, value] : cells_)
        if (key == name) return &value;
    return nullptr;
}

// A replaced cell keeps its place; only a new column goes to the end.
void LineParamRow::Set(const std::wstring& column, const CObject& value) {
    if (CObject* cell = GetCellValue(column.c_str()))
        *cell = value;
    else
        cells_.emplace_back(column, value);
}

pw::model::ILineParamRow* LineParamTable::GetRow(int index) {
    if (index < 0 || index >= GetRowCount()) return nullptr;
    return rows_[static_cast<size_t>(index)].get();
}

// Rows are held by pointer, so the returned reference stays valid when more rows are added.
LineParamRow& LineParamTable::AddRow() {
    rows_.push_back(std::make_unique<LineParamRow>());
    return *rows_.back();
}

LineParamRow& LineParamTable::AddRow(const std::wstring& transportClass,
                                     const std::wstring& materialType, const std::wstring& lossRate,
                                     double packingCoefficient) {
    LineParamRow& row = AddRow();
    row.Set(L"运输类型", CObject(transportClass.c_str()));
    row.Set(L"材料类型", CObject(materialType.c_str()));
    row.Set(L"损耗率", CObject(lossRate.c_str()));
    row.Set(L"包装系数", CObject(packingCoefficient));
    return row;
}

// Uses find, so asking for an absent line type does not create a table, unlike Table.
pw::model::ILineParamTable* LineParamModel::GetParamTable(int lineType) {
    auto it = tables_.find(lineType);
    return it == tables_.end() ? nullptr : it->second.get();
}

LineParamTable& LineParamModel::Table(int lineType) {
    std::unique_ptr<LineParamTable>& slot = tables_[lineType];
    if (!slot) slot = std::make_unique<LineParamTable>();
    return *slot;
}

LineParamModel& LineParams(HostProject& project) {
    // The map holds pointers, so a model stays where it is while other projects get theirs.
    std::unique_ptr<LineParamModel>& slot = TheModels()[project.id];
    if (!slot) slot = std::make_unique<LineParamModel>();
    return *slot;
}

pw::model::ILineParamModelService& LineParamService() {
    static LineParamModelService service;
    return service;
}

}  // namespace host
