/*
 * Turns a session record into one HTML page that carries its data as JSON and its own style and
 * script. The rows hold each shown node's fields as they stood before the session, and the steps
 * hold the changes, so the page can replay them. WriteReportPage drives the work: it chooses
 * places, builds rows, then builds steps. One Codes table and the set of node ids with full rows
 * pass from the rows to the steps, so that order must stay, and the key table is read only after
 * both.
 */
#include "vxhost/page.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "frond/enums.h"
#include "standin/node_types.h"
#include "vxhost/page_assets.h"
#include "vxhost/progress.h"
#include "vxhost/record_json.h"
#include "vxhost/report.h"
#include "standin/model.h"

namespace vxhost {

namespace {

using json = nlohmann::ordered_json;
using Fields = std::map<std::string, RecordedValue>;

// Field keys and value kinds go into the page once, in tables; a field or a change names them by
// number: a field by key * 3 + kind, a change by key * 9 + kind before * 3 + kind after (an absent
// value: kind 0 and text null).
class Codes {
public:
    // Gives a key the next free number when it is first seen and the same number ever after; the
    // number is the key's index in order_, so entries must not be removed or sorted. With key 2, a
    // double field has code 2 * 3 + 2 = 8, and a change from absent to double has 2 * 9 + 0 * 3 +
    // 2 = 20.
    int Key(const std::string& key) {
        auto [it, added] = keys_.try_emplace(key, static_cast<int>(order_.size()));
        if (added) order_.push_back(key);
        return it->second;
    }
    // An absent value and a kind outside the table both give 0, so the number alone does not tell
    // absent from text; the null from Text does. Results stay within 0 to 2, which the factors 3
    // and 9 in the codes rely on.
    static int Kind(const RecordedValue& v) {
        if (!v.present) return 0;
        for (int i = 0; i < 3; ++i)
            if (std::string_view(v.kind) == kKinds[i]) return i;
        return 0;
    }
    static json Text(const RecordedValue& v) { return v.present ? json(v.text) : json(nullptr); }
    json Keys() const { return order_; }
    static json Kinds() { return json::array({kKinds[0], kKinds[1], kKinds[2]}); }

private:
    // The position here is the kind number written into the page. A fourth kind would need larger
    // factors wherever codes are packed or unpacked.
    static constexpr const char* kKinds[] = {"text", "integer", "double"};
    std::unordered_map<std::string, int> keys_;
    std::vector<std::string> order_;
};

// The places touched by the session: by a change, a move or an expectation.
std::unordered_set<std::string> TouchedNodes(const SessionRecord& record) {
    // Holds node ids, not places, so a node that stands at several places in the layout counts as
    // touched at each of them.
    std::unordered_set<std::string> touched;
    for (const RecordedStep& step : record.Steps()) {
        for (const auto& c : step.changes) touched.insert(c.node);
        for (const auto& m : step.moves) touched.insert(m.node);
        for (const auto& e : step.expectations) touched.insert(e.node);
    }
    return touched;
}

// The places that go into the page: all of them, or for a large tree those the session touched
// (the first kPageTouchedRowLimit in the trees' order), the places above them and the first level
// below each root.
std::vector<bool> ChosenPlaces(const SessionRecord& record) {
    const auto& layout = record.Layout();
    std::vector<bool> chosen(layout.size(), layout.size() <= kPageRowLimit);
    if (layout.size() <= kPageRowLimit) return chosen;
    std::unordered_set<std::string> touched = TouchedNodes(record);
    size_t taken = 0;
    for (size_t i = 0; i < layout.size(); ++i) {
        bool take = layout[i].depth <= 1;
        // Only touched places deeper than the first level use up the limit; the ancestors pulled
        // in below do not, so the page can hold more rows than the limit.
        if (!take && taken < kPageTouchedRowLimit && touched.count(U8(layout[i].node->Id()))) {
            take = true;
            ++taken;
        }
        // Climbs from the taken place to its root and stops at the first place already chosen.
        // That is enough because a chosen place always has its whole chain of parents chosen,
        // which Rows needs to number the parent row.
        for (int at = static_cast<int>(i); take && at >= 0 && !chosen[static_cast<size_t>(at)];
             at = layout[static_cast<size_t>(at)].parent)
            chosen[static_cast<size_t>(at)] = true;
    }
    return chosen;
}

// Each chosen node's fields as the session found them: the present values with every recorded
// change taken back, last step first.
std::unordered_map<std::string, Fields> FieldsAtStart(const SessionRecord& record,
                                                      const std::vector<bool>& chosen) {
    std::unordered_map<std::string, Fields> fields;
    const auto& layout = record.Layout();
    for (size_t i = 0; i < layout.size(); ++i) {
        // Reference entries get no fields of their own in the page, so their nodes are read only
        // at the place that is not a reference.
        if (!chosen[i] || layout[i].reference) continue;
        Fields& f = fields[U8(layout[i].node->Id())];
        for (auto& [key, value] : layout[i].node->SortedFields()) f[U8(key)] = Recorded(&value);
    }
    const auto& steps = record.Steps();
    // The order of steps matters. If step 1 took a field from 1 to 2 and step 2 from 2 to 3,
    // undoing step 2 and then step 1 ends at 1; the other way round would end at 2. A field that
    // was absent before a change is erased, so one added by the session is missing from the
    // starting row.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        for (const RecordedChange& c : step->changes) {
            auto it = fields.find(c.node);
            if (it == fields.end()) continue;
            if (c.before.present)
                it->second[c.key] = c.before;
            else
                it->second.erase(c.key);
        }
    }
    return fields;
}

// A row: [id, type, parent row, depth, fields], fields a flat list of code and text, 0 for a
// reference entry; a proxy adds what it stands for.
json Rows(const SessionRecord& record, const std::vector<bool>& chosen, Codes& codes, json& types,
          std::unordered_set<std::string>& inRows, Progress* progress) {
    const auto& layout = record.Layout();
    std::unordered_map<std::string, Fields> fields = FieldsAtStart(record, chosen);
    // Maps a layout index to its row number in the page, which differs once places are left out. A
    // parent must come before its children in the layout, or its entry would still be -1 and the
    // child would look like a root.
    std::vector<int> rowOf(layout.size(), -1);
    json rows = json::array();
    if (progress) progress->Phase("writing the report", layout.size(), "rows");
    for (size_t i = 0; i < layout.size(); ++i) {
        if (progress && i % 4096 == 0) progress->Update(i);
        if (!chosen[i]) continue;
        const SessionRecord::Place& place = layout[i];
        host::HostNode* node = place.node;
        rowOf[i] = static_cast<int>(rows.size());
        std::string type = std::to_string(node->GetType());
        if (!types.contains(type))
            types[type] = U8(ZjFrondEx::Enum::eQuantityType2Text(node->GetType()));
        std::string id = U8(node->Id());
        json row = json::array({id, node->GetType(),
                                place.parent < 0 ? -1 : rowOf[static_cast<size_t>(place.parent)],
                                place.depth});
        if (place.reference) {
            row.push_back(0);
        } else {
            // Only nodes with a full row enter the set; a node shown merely as a reference is
            // treated by StepJson as outside the grid.
            inRows.insert(id);
            json f = json::array();
            for (auto& [key, value] : fields[id]) {
                f.push_back(codes.Key(key) * 3 + Codes::Kind(value));
                f.push_back(value.text);
            }
            row.push_back(std::move(f));
            if (auto* target = StandsFor(node)) row.push_back(U8(host::NodeName(target)));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// What the step printed, cut at a line's end after kPageOutputLimit bytes (the changes, which
// make most of a long output, are in the page by themselves).
std::pair<std::string, size_t> PageOutput(const std::string& output) {
    if (output.size() <= kPageOutputLimit) return {output, 0};
    // Finds the last line end at or before the limit and keeps it: with a limit of 10 and a line
    // end at 7, cut is 8. Without one the cut falls at the limit itself, and the loop below steps
    // back over UTF-8 continuation bytes.
    size_t cut = output.rfind('\n', kPageOutputLimit);
    cut = cut == std::string::npos ? kPageOutputLimit : cut + 1;
    // Never inside a character.
    while (cut > 0 && (static_cast<unsigned char>(output[cut]) & 0xC0) == 0x80) --cut;
    // Counts line ends in the dropped part, so a last line without one is not counted.
    size_t lines = static_cast<size_t>(
        std::count(output.begin() + static_cast<long>(cut), output.end(), '\n'));
    return {output.substr(0, cut), lines};
}

json StepJson(const RecordedStep& step, Codes& codes,
              const std::unordered_set<std::string>& inRows) {
    json changes = json::array(), expectations = json::array(), properties = json::array();
    // Every change of a node in the grid (the grid replays them); of the others, the first ones.
    size_t outside = 0, left = 0;
    for (const auto& c : step.changes) {
        // The counter goes up only for nodes outside the grid, and starts anew for each step. A
        // dropped change is counted in left and does not register its key.
        if (!inRows.count(c.node) && ++outside > kPageOutsideChangeLimit) {
            ++left;
            continue;
        }
        // Four flat entries per change: node, code, text before, text after. The page's script has
        // to read them in fours.
        changes.push_back(c.node);
        changes.push_back(codes.Key(c.key) * 9 + Codes::Kind(c.before) * 3 + Codes::Kind(c.after));
        changes.push_back(Codes::Text(c.before));
        changes.push_back(Codes::Text(c.after));
    }
    for (const auto& e : step.expectations)
        expectations.push_back({{"node", e.node},
                                {"what", e.what},
                                {"expected", e.expected},
                                {"actual", e.actual},
                                {"passed", e.passed}});
    for (const auto& p : step.properties)
        properties.push_back(
            {{"key", p.key}, {"before", ValueJson(p.before)}, {"after", ValueJson(p.after)}});
    auto [output, linesLeft] = PageOutput(step.output);
    return {{"line", step.line},
            {"text", step.text},
            {"outcome", OutcomeName(step.outcome)},
            {"message", step.message},
            {"reload", step.reload},
            {"c", std::move(changes)},
            {"left", left},
            {"moves", MovesJson(step)},
            {"external", step.external},
            {"boxes", BoxesJson(step)},
            {"view", step.view},
            {"expectations", std::move(expectations)},
            {"properties", std::move(properties)},
            {"output", std::move(output)},
            {"outputLeft", linesLeft}};
}

// JSON that can stand inside a script element: no "<" can end it or open a comment there.
std::string ScriptSafe(const json& data) {
    // The replace handler puts U+FFFD for invalid UTF-8, where the default would throw and lose
    // the report. In JSON a "<" can stand only inside a string, so the escape below parses back to
    // the same character.
    std::string text = data.dump(-1, ' ', false, json::error_handler_t::replace);
    std::string out;
    out.reserve(text.size() + text.size() / 64);
    for (char c : text) {
        if (c == '<')
            out += "\\u003c";
        else
            out += c;
    }
    return out;
}

// Works on one character at a time from the source text, so the "&" of an entity it has just
// written is not escaped again.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// "runs/a.json" gives "a.json"; a path without "/" comes back whole.
std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void WriteReportPage(std::ostream& out, const SessionRecord& record, const PageInfo& info,
                     Progress* progress) {
    Codes codes;
    json types = json::object();
    std::unordered_set<std::string> inRows;
    json rows = Rows(record, ChosenPlaces(record), codes, types, inRows, progress);
    // Taken before rows is moved into the data, after which its size could no longer be relied on.
    size_t shown = rows.size();
    json steps = json::array();
    for (const RecordedStep& step : record.Steps()) steps.push_back(StepJson(step, codes, inRows));
    json data = {{"project", U8(record.Project().id)},
                 {"estimate", info.estimate},
                 {"session", info.session},
                 {"nodes", info.nodes},
                 {"places", record.Layout().size()},
                 {"status", info.status},
                 {"keys", codes.Keys()},
                 {"kinds", Codes::Kinds()},
                 {"types", std::move(types)},
                 {"rows", std::move(rows)},
                 {"shown", shown},
                 {"steps", std::move(steps)}};
    std::string title = "vxhost report: " +
                        (info.session.empty() ? std::string() : BaseName(info.session) + " on ") +
                        BaseName(info.estimate);
    // The data element comes before the script, so it is already in the document when the script
    // runs. Write errors are not reported here but stay in the stream's state, which the caller
    // checks when it finishes the file.
    out << "<!DOCTYPE html>\n<html lang=\"zh\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>" << Escaped(title) << "</title>\n<style>\n"
        << page::kStyle << "</style>\n</head>\n<body>\n"
        << "<header id=\"summary\"><h1>" << Escaped(title) << "</h1></header>\n"
        << "<noscript><p class=\"noscript\">The report draws its grid with its script; allow "
           "scripts for this page.</p></noscript>\n"
        << "<main>\n<nav id=\"steps\" aria-label=\"steps\"></nav>\n"
        << "<div id=\"work\">\n<section id=\"detail\" aria-live=\"polite\"></section>\n"
        << "<section id=\"grid-box\"><div id=\"toolbar\"></div>\n"
        << "<table id=\"grid\"><thead></thead><tbody></tbody></table></section>\n</div>\n"
        << "</main>\n<script id=\"vx-data\" type=\"application/json\">" << ScriptSafe(data)
        << "</script>\n<script>\n"
        << page::kScript << "</script>\n</body>\n</html>\n";
    if (progress) progress->Finish();
}

}  // namespace vxhost
