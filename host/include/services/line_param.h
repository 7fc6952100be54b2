// The line parameter service ("service_lineparam"): per project and line type, the table of site
// transport parameters, one row per transport class of material.
#pragma once

#include "frond/object.h"
#include "solvane/bundle.h"

namespace pw::model {

// One row of a transport parameter table: its cells by column name ("运输类型", "材料类型",
// "损耗率", "包装系数", ...).
class HOST_API ILineParamRow {
public:
    virtual ~ILineParamRow() = default;
    // The cell's value (a text or a number, its kind kept), or null when the row has no such
    // column. Owned by the row.
    virtual ZjFrondEx::data::CObject* GetCellValue(const wchar_t* column) = 0;
};

// The transport parameters of one line type: rows in the order they were entered.
class HOST_API ILineParamTable {
public:
    virtual ~ILineParamTable() = default;
    virtual int GetRowCount() = 0;
    // The row at the index, null out of range. Owned by the table.
    virtual ILineParamRow* GetRow(int index) = 0;
};

// A project's line parameters: a table per line-type number (0 "未知", 1 "架空线路", 2 "电缆线路",
// 6 "架空线路甲供", 10 "架空线路乙供", ...).
class HOST_API ILineParamModel {
public:
    virtual ~ILineParamModel() = default;
    // The table of the line type, or null when the project has none for that number. Owned by the
    // model.
    virtual ILineParamTable* GetParamTable(int lineType) = 0;
};

// The line-parameter models of the projects. What it answers is the host's, never freed by the
// caller.
class HOST_API ILineParamModelService : public sof::framework::IService {
public:
    // The project's model (every project has one); null for "" and unknown ids.
    virtual ILineParamModel* GetLineParamModel(const wchar_t* projectId) = 0;
};

}  // namespace pw::model
