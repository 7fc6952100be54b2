#include "vxhost/complete.h"

#include <algorithm>

#include "frond/enums.h"
#include "frond/text.h"
#include "frond/list.h"
#include "standin/batch_model.h"
#include "standin/precision.h"
#include "standin/utf8.h"
#include "standin/list_iteration.h"
#include "vxhost/report.h"
#include "vxhost/session.h"
#include "standin/model.h"

namespace vxhost {

namespace {

// An empty prefix matches everything, and a text shorter than the prefix does not match.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

void AddMatching(std::vector<std::string>& out, const std::string& prefix,
                 std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (StartsWith(w, prefix)) out.emplace_back(w);
}

void AddNodeIds(std::vector<std::string>& out, const std::string& prefix) {
    std::wstring wide = FromUtf8(prefix);
    for (const auto& node : host::HostModel::Get().Nodes()) {
        const std::wstring& id = node->Id();
        if (id.compare(0, wide.size(), wide) == 0) out.push_back(U8(id));
    }
}

// An id that names no node adds nothing, so a mistyped id just leaves the key place without
// candidates.
void AddFieldKeys(std::vector<std::string>& out, const std::string& nodeId,
                  const std::string& prefix) {
    host::HostNode* node = host::HostModel::Get().FindNode(FromUtf8(nodeId));
    if (!node) return;
    for (auto& [key, value] : node->SortedFields()) {
        std::string k = U8(key);
        if (StartsWith(k, prefix)) out.push_back(std::move(k));
    }
}

// The names of the node types an add verb takes ("消耗量" for 5), with their numbers.
void AddTypeNames(std::vector<std::string>& out, const std::string& verb,
                  const std::string& prefix) {
    static const std::vector<std::pair<std::string, std::vector<int>>> kTypes = {
        {"addwast", {5, 10}}, {"addself", {3, 4, 5}}, {"addscheme", {5, 10, 514}}};
    for (const auto& [name, types] : kTypes) {
        if (name != verb) continue;
        for (int type : types) {
            for (std::string word :
                 {U8(ZjFrondEx::Enum::eQuantityType2Text(type)), std::to_string(type)})
                if (!word.empty() && StartsWith(word, prefix)) out.push_back(std::move(word));
        }
    }
}

// The sub-project ids of the project's batch model, after what the word holds up to its last
// comma (the bill verb takes a list "S1,S2") and after a lead such as "@".
void AddSubProjectIds(std::vector<std::string>& out, host::HostProject& project,
                      const std::string& prefix, const std::string& lead = "") {
    if (prefix.compare(0, lead.size(), lead) != 0) return;
    host::PcModel* model = host::FindBatchModel(project.id.c_str());
    if (!model) return;
    size_t comma = lead.empty() ? prefix.rfind(',') : std::string::npos;
    std::string head = comma == std::string::npos ? lead : prefix.substr(0, comma + 1);
    for (frond::parallel::IParallelNode* node : model->SubProjects()) {
        auto* sub = dynamic_cast<model::pc::ISubProject*>(node);
        if (!sub) continue;
        std::string word = head + U8(std::wstring(sub->GetSubProjectId()));
        if (StartsWith(word, prefix)) out.push_back(std::move(word));
    }
}

// The units a precision can be given for the quantity type: those its nodes have, those the
// settings name, and "" for the type's other units.
void AddUnits(std::vector<std::string>& out, host::HostProject& project, const std::string& type,
              const std::string& prefix) {
    int number = ZjFrondEx::Enum::Text2eQuantityType(FromUtf8(type).c_str());
    if (number < 0) return;
    std::wstring typeText = ZjFrondEx::Enum::eQuantityType2Text(number).str();
    auto add = [&](const std::string& unit) {
        if (!unit.empty() && StartsWith(unit, prefix)) out.push_back(unit);
    };
    for (const auto& node : host::HostModel::Get().Nodes())
        if (node->GetType() == number)
            if (auto* unit = node->GetFieldValue(L"单位")) add(U8(unit->ToString()));
    if (host::PrecisionSettings* settings = host::FindPrecisionSettings(project.id.c_str()))
        for (const auto& [entry, places] : settings->Entries())
            if (entry.first == typeText) add(U8(entry.second));
    if (prefix.empty()) out.emplace_back("\"\"");
}

// What the verb takes as its argument number index (0 is the first after the verb).
void AddArguments(std::vector<std::string>& out, host::HostProject& project,
                  const std::vector<std::string>& words, size_t index, const std::string& prefix) {
    const std::string& verb = words.front();
    auto node = [&] { return words.size() > 1 ? words[1] : std::string(); };
    if (verb == "help") {
        if (index == 0)
            for (const Verb& v : Verbs())
                if (StartsWith(v.name, prefix)) out.emplace_back(v.name);
    } else if (verb == "answer") {
        if (index == 0) AddMatching(out, prefix, {"yes", "no", "ok", "cancel"});
    } else if (verb == "prop") {
        if (index == 0)
            for (auto& [key, value] : project.page.Values())
                if (StartsWith(U8(key), prefix)) out.push_back(U8(key));
    } else if (verb == "show" || verb == "tree" || verb == "select") {
        if (index == 0) AddNodeIds(out, prefix);
    } else if (verb == "delete") {
        AddNodeIds(out, prefix);
        AddMatching(out, prefix, {"--keep-proxies"});
    } else if (verb == "transport") {
        if (index == 0) AddNodeIds(out, prefix);
        AddMatching(out, prefix, {"--direct"});
    } else if (verb == "relation") {
        if (index == 0) AddNodeIds(out, prefix);
        if (index == 1) AddMatching(out, prefix, {"0", "1"});
    } else if (verb == "expect") {
        if (index == 0) AddNodeIds(out, prefix);
        if (index == 1) {
            AddFieldKeys(out, node(), prefix);
            AddMatching(out, prefix, {"attached", "detached"});
            AddSubProjectIds(out, project, prefix, "@");
        }
    } else if (verb == "precision") {
        // <type> <unit> <places> triples: the quantity types and their units at their places.
        if (index % 3 == 0)
            AddMatching(out, prefix,
                        {"清单", "定额", "消耗量", "人工", "材料", "机械", "设备", "方案",
                         "--no-update-all"});
        if (index % 3 == 1) AddUnits(out, project, words[index], prefix);
    } else if (verb == "addwast" || verb == "addself" || verb == "addscheme") {
        // <parent> <id> <type>: the parent is a node, the id a new one.
        if (index == 0) AddNodeIds(out, prefix);
        if (index == 2) AddTypeNames(out, verb, prefix);
        if (index > 2 && verb == "addwast") AddMatching(out, prefix, {"--via"});
    } else if (verb == "bill") {
        // <id> <sub-ids> <key> <value> [--keep-formula]
        if (index == 0) AddNodeIds(out, prefix);
        if (index == 1) AddSubProjectIds(out, project, prefix);
        if (index == 2) AddMatching(out, prefix, {"计算式", "单位"});
        if (index == 4) AddMatching(out, prefix, {"--keep-formula"});
    } else if (verb == "modify" || verb == "set") {
        // <id> then <key> <value> pairs: keys at the odd places.
        if (index == 0) AddNodeIds(out, prefix);
        if (index % 2 == 1) AddFieldKeys(out, node(), prefix);
    }
}

}  // namespace

// Compares bytes, shrinking n with each candidate. "数量" and "数额" share four bytes, the last of
// them the first byte of their second characters; backing off to 3 leaves "数".
std::string CommonPrefix(const std::vector<std::string>& candidates) {
    if (candidates.empty()) return std::string();
    const std::string& first = candidates.front();
    size_t n = first.size();
    for (const std::string& c : candidates) {
        size_t same = 0;
        while (same < n && same < c.size() && first[same] == c[same]) ++same;
        n = same;
    }
    // Inside a character the next byte is a continuation byte (10xxxxxx): back off to its start.
    while (n > 0 && n < first.size() && (static_cast<unsigned char>(first[n]) & 0xC0) == 0x80) --n;
    return first.substr(0, n);
}

Completion Complete(host::HostProject& project, const std::string& beforeCursor) {
    Completion c;
    // In "show B1" the last space is at 4, so the word starts at 5 and the prefix is "B1". After a
    // trailing space the prefix is empty and what fits the place is offered whole.
    size_t start = beforeCursor.find_last_of(" \t");
    c.start = start == std::string::npos ? 0 : start + 1;
    std::string prefix = beforeCursor.substr(c.start);
    // The prefix itself opens a quoted word or a comment.
    if (!prefix.empty() && (prefix[0] == '"' || prefix[0] == '#')) return c;
    std::vector<std::string> words;
    try {
        words = SplitWords(beforeCursor.substr(0, c.start));
    } catch (const SessionError&) {
        return c;  // inside a quoted word
    }
    // Inside a comment a further word would be swallowed with it.
    if (SplitWords(beforeCursor.substr(0, c.start) + "x").size() != words.size() + 1) return c;
    if (words.empty()) {
        for (const Verb& v : Verbs())
            if (StartsWith(v.name, prefix)) c.candidates.emplace_back(v.name);
    } else {
        // The finished words include the verb, so their number less one is the index of the
        // argument being typed.
        AddArguments(c.candidates, project, words, words.size() - 1, prefix);
    }
    // std::unique removes neighbours only, hence the sort before it.
    std::sort(c.candidates.begin(), c.candidates.end());
    c.candidates.erase(std::unique(c.candidates.begin(), c.candidates.end()), c.candidates.end());
    return c;
}

}  // namespace vxhost
