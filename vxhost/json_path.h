// Paths into a JSON text and their places (line and column) for error messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vxhost {

// A path from the document root: object keys and array indices, e.g. items[0].fields.含量.
class JsonPath {
public:
    using Segment = std::variant<std::string, size_t>;
    JsonPath() = default;
    JsonPath Key(std::string key) const;
    JsonPath Index(size_t index) const;
    const std::vector<Segment>& Segments() const { return segments_; }
    bool Empty() const { return segments_.empty(); }
    // "items[0].fields.含量"; keys that are not plain names are quoted (fields["a b"]); the root
    // is "(top)". A long path gives its first and last segments around "…", so that a message
    // about a deeply nested value stays one readable line.
    std::string Text() const;

private:
    std::vector<Segment> segments_;
};

// The text as a quoted JSON string; bytes that are not UTF-8 (a key cut in the middle of a
// character) become U+FFFD instead of failing.
std::string QuotedJson(const std::string& text);
// The text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

struct TextPlace {
    int line = 0;    // from 1; 0 when unknown
    int column = 0;  // from 1, in characters (UTF-8 code points)
};

// The line and column of a byte offset (clamped to the text).
TextPlace PlaceOfOffset(std::string_view text, size_t offset);

// The byte offset where the value at path starts in a well-formed JSON text, or npos when the
// path is not in it. With repeated keys the last one counts, as with the parser.
size_t LocatePath(std::string_view text, const JsonPath& path);

// The path of the value being read at a byte offset of a (possibly malformed) JSON text: the
// containers open there and the key or index inside each.
JsonPath PathAtOffset(std::string_view text, size_t offset);

}  // namespace vxhost
