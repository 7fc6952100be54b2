/*
 * Builds and prints paths into a JSON text, and converts between such paths, byte offsets and line
 * and column. Both searches run over one small forward reader instead of a parsed document.
 * LocatePath skips whole values until it stands at the wanted one; PathAtOffset keeps a stack of
 * the containers open before the offset, which also works on text that breaks off. Both decode
 * complete keys the same way, so an escaped spelling and a plain one count as the same key.
 */
#include "vxhost/json_path.h"

#include <nlohmann/json.hpp>

namespace vxhost {

namespace {

// Bytes from 0x80 up pass, so a key such as 含量 is shown bare. As unsigned char they cannot turn
// negative and fall below 0x20.
bool PlainKey(const std::string& key) {
    if (key.empty()) return false;
    for (unsigned char c : key)
        if (c < 0x20 || c == ' ' || c == '.' || c == '[' || c == ']' || c == '"' || c == '\\')
            return false;
    return true;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A forward reader over JSON text; tolerant, it never reads past the end.
struct Reader {
    std::string_view t;
    size_t p = 0;
    // The bound of the scan, at most t.size(). PathAtOffset puts it at its offset, so reading
    // stops there even inside a string.
    size_t end = 0;

    explicit Reader(std::string_view text, size_t limit = std::string_view::npos)
        : t(text), end(limit < text.size() ? limit : text.size()) {}

    bool More() const { return p < end; }
    void Space() {
        while (More() && IsSpace(t[p])) ++p;
    }
    // White space is skipped first, so p rests on the next token even when the answer is false.
    bool At(char c) {
        Space();
        return More() && t[p] == c;
    }
    // At an opening quote: moves past the closing one; false when the text ends first.
    bool String() {
        ++p;
        while (More()) {
            char c = t[p++];
            // The character after a backslash is passed over unseen, so an escaped quote does not
            // end the string.
            if (c == '\\') {
                if (More()) ++p;
            } else if (c == '"') {
                return true;
            }
        }
        return false;
    }
    void Scalar() {
        while (More() && !IsSpace(t[p]) && t[p] != ',' && t[p] != '}' && t[p] != ']' && t[p] != ':')
            ++p;
    }
    // Skips one value, containers with all they hold.
    void Value() {
        Space();
        if (!More()) return;
        char c = t[p];
        if (c == '"') {
            String();
            return;
        }
        if (c != '{' && c != '[') {
            Scalar();
            return;
        }
        // Counts both kinds of bracket together and uses no recursion, so deep nesting costs no
        // stack. For [1,{"a":2}] depth goes 1, 2, 1, 0. Strings are skipped whole, as brackets
        // inside them do not count.
        int depth = 0;
        while (More()) {
            c = t[p];
            if (c == '"') {
                String();
                continue;
            }
            ++p;
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0) return;
            }
        }
    }
};

// The text of a complete string token (quotes included).
std::string DecodeString(std::string_view token) {
    if (token.size() >= 2 && token.find('\\') == std::string_view::npos)
        return std::string(token.substr(1, token.size() - 2));
    // Only a token with an escape needs the parser. If it rejects the token, the raw text stands
    // in, so a search never throws over a bad key.
    try {
        return nlohmann::json::parse(token).get<std::string>();
    } catch (const nlohmann::json::exception&) {
        return std::string(token);
    }
}

}  // namespace

JsonPath JsonPath::Key(std::string key) const {
    JsonPath p = *this;
    p.segments_.emplace_back(std::move(key));
    return p;
}

JsonPath JsonPath::Index(size_t index) const {
    JsonPath p = *this;
    p.segments_.emplace_back(index);
    return p;
}

// An indent of -1 keeps the text on one line, and false for ensure_ascii leaves Chinese keys
// readable instead of escaped.
std::string QuotedJson(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the length: 0xE5 >> 4 is 0xE, so three bytes. A
        // continuation byte in lead position gives 0.
        size_t len = b < 0x80           ? 1
                     : (b >> 5) == 0x6  ? 2
                     : (b >> 4) == 0xE  ? 3
                     : (b >> 3) == 0x1E ? 4
                                        : 0;
        // The length is checked against the text before the loop reads text[i + k].
        bool ok = len > 0 && i + len <= text.size();
        for (size_t k = 1; ok && k < len; ++k)
            ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (ok) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            // Only one byte is given up, so a good character right after a broken one survives: E5
            // 41 becomes U+FFFD and A.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

namespace {

// Segments kept at each end of a shortened path.
constexpr size_t kShownSegments = 6;

// Appends one segment; a key that starts the text, or follows the "…" of a shortened path,
// takes no dot.
void AppendSegment(std::string& out, const JsonPath::Segment& s, bool first) {
    if (const auto* index = std::get_if<size_t>(&s)) {
        out += "[" + std::to_string(*index) + "]";
        return;
    }
    const std::string& key = std::get<std::string>(s);
    if (PlainKey(key)) {
        if (!first) out += ".";
        out += key;
    } else {
        out += "[" + QuotedJson(key) + "]";
    }
}

}  // namespace

std::string JsonPath::Text() const {
    if (segments_.empty()) return "(top)";
    std::string out;
    const size_t n = segments_.size();
    // Up to 13 segments are shown in full, since shortening 13 would hide just one. Of 14,
    // segments 0 to 5 and 8 to 13 remain.
    const bool shortened = n > 2 * kShownSegments + 1;
    for (size_t i = 0; i < n; ++i) {
        bool first = i == 0;
        if (shortened && i == kShownSegments) {
            out += "…";
            i = n - kShownSegments;
            first = true;
        }
        AppendSegment(out, segments_[i], first);
    }
    return out;
}

TextPlace PlaceOfOffset(std::string_view text, size_t offset) {
    if (offset > text.size()) offset = text.size();
    TextPlace place{1, 1};
    for (size_t i = 0; i < offset; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++place.line;
            place.column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++place.column;
        }
    }
    return place;
}

size_t LocatePath(std::string_view text, const JsonPath& path) {
    Reader r(text);
    // After each segment p stands at the value named so far, and the next segment is looked up
    // inside it.
    for (const JsonPath::Segment& s : path.Segments()) {
        if (const auto* index = std::get_if<size_t>(&s)) {
            if (!r.At('[')) return std::string_view::npos;
            ++r.p;
            for (size_t i = 0;; ++i) {
                // An empty list ends here; an index past the last entry ends at the missing comma
                // below, as index 2 of [7, 8] does after the 8.
                if (!r.More() || r.At(']')) return std::string_view::npos;
                if (i == *index) break;
                r.Value();
                if (!r.At(',')) return std::string_view::npos;
                ++r.p;
            }
            continue;
        }
        const std::string& key = std::get<std::string>(s);
        if (!r.At('{')) return std::string_view::npos;
        ++r.p;
        size_t found = std::string_view::npos;
        while (r.At('"')) {
            size_t start = r.p;
            if (!r.String()) return std::string_view::npos;
            bool match = DecodeString(text.substr(start, r.p - start)) == key;
            if (!r.At(':')) return std::string_view::npos;
            ++r.p;
            r.Space();
            // The scan goes on after a match, so a later key of the same name replaces it: in
            // {"a":1,"a":2} the place is that of the 2.
            if (match) found = r.p;
            r.Value();
            if (!r.At(',')) break;
            ++r.p;
        }
        if (found == std::string_view::npos) return found;
        // The scan ran on past the match, so the reader goes back to the value found.
        r.p = found;
    }
    // For an empty path nothing has been skipped yet; this passes the blanks before the root
    // value.
    r.Space();
    return r.p;
}

JsonPath PathAtOffset(std::string_view text, size_t offset) {
    struct Frame {
        bool object;
        // Set from an opening brace or a comma until the next string, which tells a key from a
        // text value.
        bool expectKey;
        std::string key;
        size_t index;
        bool begun;  // lists: an entry has begun
    };
    std::vector<Frame> frames;
    Reader r(text, offset);
    while (r.More()) {
        char c = r.t[r.p];
        if (IsSpace(c) || c == ':') {
            ++r.p;
            continue;
        }
        if (c != '}' && c != ']' && c != ',' && !frames.empty() && !frames.back().object)
            frames.back().begun = true;
        if (c == '{') {
            frames.push_back({true, true, "", 0, false});
            ++r.p;
        } else if (c == '[') {
            frames.push_back({false, false, "", 0, false});
            ++r.p;
        } else if (c == '}' || c == ']') {
            // The kind of bracket is not compared, and a closing one with nothing open is ignored,
            // since the text may be malformed.
            if (!frames.empty()) frames.pop_back();
            ++r.p;
        } else if (c == ',') {
            if (!frames.empty()) {
                if (frames.back().object) {
                    frames.back().expectKey = true;
                } else {
                    ++frames.back().index;
                    // A comma calls for another entry, so "[1," already gives [1], while a bare
                    // "[" gives the list itself.
                    frames.back().begun = true;
                }
            }
            ++r.p;
        } else if (c == '"') {
            size_t start = r.p;
            bool closed = r.String();
            if (!frames.empty() && frames.back().object && frames.back().expectKey) {
                // A key cut off by the offset has no closing quote to decode up to; its bytes are
                // taken raw, without the opening quote.
                frames.back().key = closed ? DecodeString(text.substr(start, r.p - start))
                                           : std::string(text.substr(start + 1, r.p - start - 1));
                frames.back().expectKey = false;
            }
        } else {
            // The branches above took every character Scalar stops at, so it moves at least one
            // byte and the loop ends.
            r.Scalar();
        }
    }
    JsonPath path;
    for (const Frame& f : frames) {
        if (f.object) {
            // An object still waiting for a key ends the path at the object itself: {"a":1, gives
            // the root.
            if (f.expectKey) break;
            path = path.Key(f.key);
        } else {
            if (!f.begun) break;
            path = path.Index(f.index);
        }
    }
    return path;
}

}  // namespace vxhost
