// The stand-in's line parameters: per project a model with a transport parameter table per line
// type, and the line parameter service. Fixtures (tests, the host program) fill the tables; the
// library reaches them only through pw::model::ILineParamModelService.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/line_param.h"
#include "standin/model.h"

namespace host {

// The line types of the host's line model, by number: 0 "未知", 1 "架空线路", 2 "电缆线路", ...,
// 13 "400V及以下架空线路乙供".
HOST_API const std::vector<std::wstring>& LineTypeNames();
// The number of a line-type name, -1 for a text that names none.
HOST_API int LineTypeNumber(const std::wstring& name);
// The columns a transport parameter row may have: "运输类型", "材料类型", "损耗率", "包装系数",
// "人力运输", ... "循环式索道装卸计取".
HOST_API const std::vector<std::wstring>& LineParamColumns();

// One row: cells by column name, in the order they were set.
class HOST_API LineParamRow : public pw::model::ILineParamRow {
public:
    ZjFrondEx::data::CObject* GetCellValue(const wchar_t* column) override;
    // Sets the cell (its kind kept), replacing one of that column.
    void Set(const std::wstring& column, const ZjFrondEx::data::CObject& value);
    const std::vector<std::pair<std::wstring, ZjFrondEx::data::CObject>>& Cells() const {
        return cells_;
    }

private:
    std::vector<std::pair<std::wstring, ZjFrondEx::data::CObject>> cells_;
};

// The rows of one line type, in insertion order.
class HOST_API LineParamTable : public pw::model::ILineParamTable {
public:
    int GetRowCount() override { return static_cast<int>(rows_.size()); }
    pw::model::ILineParamRow* GetRow(int index) override;
    // An empty row appended.
    LineParamRow& AddRow();
    // A row of what site transport reads: "运输类型" (the transport class), "材料类型", "损耗率"
    // (the loss-rate formula, a text) and "包装系数" (the packing coefficient, a double).
    LineParamRow& AddRow(const std::wstring& transportClass, const std::wstring& materialType,
                         const std::wstring& lossRate, double packingCoefficient);
    LineParamRow& Row(int index) { return *rows_.at(static_cast<size_t>(index)); }

private:
    std::vector<std::unique_ptr<LineParamRow>> rows_;
};

// A project's line parameters.
class HOST_API LineParamModel : public pw::model::ILineParamModel {
public:
    pw::model::ILineParamTable* GetParamTable(int lineType) override;
    // The table of the line type, made (empty) on first use.
    LineParamTable& Table(int lineType);
    // The tables by line-type number.
    const std::map<int, std::unique_ptr<LineParamTable>>& Tables() const { return tables_; }

private:
    std::map<int, std::unique_ptr<LineParamTable>> tables_;
};

// The project's line parameters, made (without tables) on first use: every project has them.
// They go with the host model (Reset).
HOST_API LineParamModel& LineParams(HostProject& project);
// The line parameter service registered as "service_lineparam".
HOST_API pw::model::ILineParamModelService& LineParamService();

}  // namespace host
