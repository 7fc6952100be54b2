/*
 * Turns the parser's events into tables of rows and cells, and later copies these into the
 * project. The depth decides what an event means: a line type and its list, a row, or a column and
 * its cell. New content goes to the last table and its last row, and failure paths are built from
 * the same places, so a table or row has to be added before a fault in it can be reported. Build
 * runs separately and relies on the checks made while reading.
 */
#include "vxhost/line_params_file.h"

#include <climits>

#include "standin/line_params.h"
#include "standin/utf8.h"

namespace vxhost {

namespace {

std::string NameList(const std::vector<std::wstring>& names) {
    std::string out;
    for (const std::wstring& name : names) out += (out.empty() ? "" : ", ") + ToUtf8(name);
    return out;
}

template <typename T>
bool Holds(const std::vector<T>& list, const std::wstring& name) {
    for (const T& entry : list)
        if (entry.first == name) return true;
    return false;
}

}  // namespace

// Returns false, so a caller can record the fault and stop the parser in one statement.
bool LineParamsReader::Fail(JsonPath path, std::string message) {
    failurePath_ = std::move(path);
    failureMessage_ = std::move(message);
    return false;
}

JsonPath LineParamsReader::TablePath() const {
    return base_.Key(tables_.back().name);
}

// Needs a row in the last table, as size() - 1 would wrap around on an empty list.
JsonPath LineParamsReader::RowPath() const {
    return TablePath().Index(tables_.back().rows.size() - 1);
}

bool LineParamsReader::Open(bool object) {
    switch (depth_) {
        case 0:
            if (!object) return Fail(base_, "expected an object of line types");
            break;
        case 1:
            if (object) return Fail(TablePath(), "expected a list of rows");
            break;
        case 2:
            // Added before the check, so that RowPath names the faulty entry: a list in place of
            // the second row is reported at index 1.
            tables_.back().rows.emplace_back();
            if (!object) return Fail(RowPath(), "expected a row (an object of columns)");
            break;
        default:
            // A container inside a row stands where a cell belongs; column_ still holds the key
            // read just before it.
            return Fail(RowPath().Key(column_), "expected a text or a number");
    }
    ++depth_;
    return true;
}

bool LineParamsReader::Close() {
    --depth_;
    return true;
}

bool LineParamsReader::Key(const std::string& key) {
    const std::wstring name = FromUtf8(key);
    if (depth_ == 1) {
        int lineType = host::LineTypeNumber(name);
        if (lineType < 0)
            return Fail(base_.Key(key),
                        "unknown line type; the line types are " + NameList(host::LineTypeNames()));
        // Repeats are found by line-type number, not by the text of the key.
        for (const Table& table : tables_)
            if (table.lineType == lineType) return Fail(base_.Key(key), "repeated key");
        // The table exists from its key on, so TablePath can name it if something other than a
        // list follows.
        tables_.push_back({lineType, key, {}});
        return true;
    }
    // In a row.
    column_ = key;
    const std::vector<std::wstring>& columns = host::LineParamColumns();
    bool known = false;
    for (const std::wstring& column : columns) known = known || column == name;
    if (!known)
        return Fail(RowPath().Key(key),
                    "unknown column; a row has the columns " + NameList(columns));
    if (Holds(tables_.back().rows.back(), name)) return Fail(RowPath().Key(key), "repeated key");
    return true;
}

bool LineParamsReader::Cell(const ZjFrondEx::data::CObject& value) {
    tables_.back().rows.back().emplace_back(FromUtf8(column_), value);
    return true;
}

bool LineParamsReader::Value(const Scalar& value) {
    // A scalar is accepted only inside a row; at the two outer levels it stands in place of a list
    // or a row.
    if (depth_ == 1) return Fail(TablePath(), "expected a list of rows");
    if (depth_ == 2) {
        tables_.back().rows.emplace_back();
        return Fail(RowPath(), "expected a row (an object of columns)");
    }
    if (const auto* text = std::get_if<std::string>(&value))
        return Cell(ZjFrondEx::data::CObject(CStringW(FromUtf8(*text))));
    if (const auto* number = std::get_if<double>(&value))
        return Cell(ZjFrondEx::data::CObject(*number));
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        // The cell takes an int, so 3000000000 is refused instead of being cut, while 3000000000.0
        // comes as a double and passes.
        if (*integer < INT_MIN || *integer > INT_MAX)
            return Fail(RowPath().Key(column_),
                        "integer out of range; write it with a fraction or as a text");
        return Cell(ZjFrondEx::data::CObject(static_cast<int>(*integer)));
    }
    // What is left is monostate, a null or a truth value.
    return Fail(RowPath().Key(column_), "expected a text or a number");
}

void LineParamsReader::Build(host::HostProject& project) const {
    host::LineParamModel& model = host::LineParams(project);
    for (const Table& table : tables_) {
        host::LineParamTable& made = model.Table(table.lineType);
        // Rows and cells are handed over in the order they were read.
        for (const Row& row : table.rows) {
            host::LineParamRow& cells = made.AddRow();
            for (const auto& [column, value] : row) cells.Set(column, value);
        }
    }
}

}  // namespace vxhost
