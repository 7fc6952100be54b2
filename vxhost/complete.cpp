/*
 * Works out what could replace the word at the cursor by splitting the text before it into
 * finished words and an unfinished prefix. With no finished word the candidates are verbs;
 * otherwise the verb and the position pick a source, such as the ids in the host model, the fields
 * of the node named first, or fixed words. The result is sorted and freed of duplicates, and
 * CommonPrefix can then tell how far the candidates agree.
 */
#include "vxhost/complete.h"

#include <algorithm>

#include "frond/text.h"
#include "frond/list.h"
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

// What the verb takes as its argument number index (0 is the first after the verb).
void AddArguments(std::vector<std::string>& out, host::HostProject& project,
                  const std::vector<std::string>& words, size_t index, const std::string& prefix) {
    // The caller must pass at least one word, the verb.
    const std::string& verb = words.front();
    // The first argument, which for the verbs that use it is the id of the node whose field keys
    // are offered.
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
        // Ids are offered at each place, unlike for verbs that take a single node.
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
        }
    } else if (verb == "precision") {
        // <type> <unit> <places> triples: the quantity types at their places.
        if (index % 3 == 0)
            AddMatching(out, prefix,
                        {"清单", "定额", "消耗量", "人工", "材料", "机械", "设备", "方案",
                         "--no-update-all"});
    } else if (verb == "modify" || verb == "set") {
        // <id> then <key> <value> pairs: keys at the odd places.
        if (index == 0) AddNodeIds(out, prefix);
        // After "modify B1 数量 3 " the index is 3, so keys are offered again; at index 2 a value is
        // due and nothing is offered.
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
