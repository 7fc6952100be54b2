// The line parameters of an estimate file: per line type, the rows of its transport parameters.
//
//   "lineParams": {
//     "架空线路": [{"运输类型": "钢材", "材料类型": "角钢", "损耗率": "架空线路*0.5",
//     "包装系数": 1.05},
//                  ...],
//     "电缆线路": [...]
//   }
//
// A key is a line-type name of the host's line model ("未知", "架空线路", ...
// "400V及以下架空线路乙供"); a row is an object of cells keyed by column name ("运输类型",
// "材料类型", "损耗率", "包装系数", ... "循环式索道装卸计取"), each a text or a number that keeps
// its kind as node fields do.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "frond/object.h"
#include "standin/model.h"
#include "vxhost/json_path.h"

namespace vxhost {

// Reads the "lineParams" object from the events of the estimate's parser, handed on by the
// estimate reader from the object's start to its end, and checks each value as it comes.
class LineParamsReader {
public:
    // A scalar as the parser gives it: null or a truth value (monostate), integer, number, text.
    using Scalar = std::variant<std::monostate, std::int64_t, double, std::string>;

    explicit LineParamsReader(JsonPath base) : base_(std::move(base)) {}

    // Whether the events belong to the line parameters: from the object's start to its end.
    bool Active() const { return depth_ > 0; }
    // The parser's events; false at the first fault (FailurePath, FailureMessage say which).
    bool Open(bool object);
    bool Close();
    bool Key(const std::string& key);
    bool Value(const Scalar& value);

    const JsonPath& FailurePath() const { return failurePath_; }
    const std::string& FailureMessage() const { return failureMessage_; }

    // Fills the project's line parameters with the tables read.
    void Build(host::HostProject& project) const;

private:
    using Row = std::vector<std::pair<std::wstring, ZjFrondEx::data::CObject>>;
    struct Table {
        int lineType;
        std::string name;
        std::vector<Row> rows;
    };

    bool Fail(JsonPath path, std::string message);
    JsonPath TablePath() const;
    JsonPath RowPath() const;
    bool Cell(const ZjFrondEx::data::CObject& value);

    JsonPath base_;
    int depth_ = 0;  // 1 in the object, 2 in a table's list, 3 in a row
    std::vector<Table> tables_;
    std::string column_;
    JsonPath failurePath_;
    std::string failureMessage_;
};

}  // namespace vxhost
