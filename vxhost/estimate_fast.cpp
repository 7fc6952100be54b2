#include "vxhost/estimate_fast.h"

#include "standin/batch_model.h"
#include "standin/precision.h"
#include "standin/sub_project_ids.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "frond/enums.h"
#include "vxhost/line_params_file.h"
#include "standin/keys.h"
#include "standin/model.h"
#include "standin/node_types.h"
#include "standin/utf8.h"

namespace vxhost {

namespace {

using host::HostNode;
using ZjFrondEx::data::CObject;

// Where a node's entries go; top-level entries name their tree as a negative parent.
enum class Tree : std::uint8_t { Items, Schemes, Batch };
int TreeParent(Tree tree) {
    return -1 - static_cast<int>(tree);
}

bool IsProxyType(int type) {
    return type == eQuantityType::SchemeWastageProxy || type == eQuantityType::WastageProxy ||
           type == eQuantityType::BillProxy;
}

// Strict UTF-8 (no overlong forms, surrogates or code points above U+10FFFF), decoded.
bool DecodeUtf8(std::string_view s, std::wstring& out) {
    out.clear();
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned b = *p;
        if (b < 0x80) {
            out += static_cast<wchar_t>(b);
            ++p;
            continue;
        }
        int extra;
        unsigned code, low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1, code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2, code = b & 0x0F;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3, code = b & 0x07;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (end - p <= extra) return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned c = p[k];
            if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return false;
            code = (code << 6) | (c & 0x3F);
        }
        AppendCodePoint(out, code);
        p += extra + 1;
    }
    return true;
}

// The text being read: one block in memory, or a file read in pieces.
class Input {
public:
    explicit Input(std::string_view text)
        : p_(text.data()), end_(text.data() + text.size()), size_(text.size()) {}
    Input(int fd, size_t pieceBytes, size_t size)
        : fd_(fd), size_(size), buffer_(std::max<size_t>(pieceBytes, 1)) {}

    // True while there is text left, reading the next piece when needed.
    bool More() { return p_ < end_ || Refill(); }
    bool ReadFailed() const { return failed_; }
    // Gives back the piece buffer once the text has been read.
    void Release() { std::vector<char>().swap(buffer_); }
    // The whole text's length, as far as known beforehand (0: unknown).
    size_t Size() const { return size_; }

    const char* p_ = nullptr;
    const char* end_ = nullptr;

private:
    bool Refill() {
        if (fd_ < 0) return false;
        for (;;) {
            ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failed_ = n < 0;
                return false;
            }
            p_ = buffer_.data();
            end_ = p_ + n;
            return true;
        }
    }

    int fd_ = -1;
    size_t size_ = 0;
    std::vector<char> buffer_;
    bool failed_ = false;
};

// A number as the precise reader sees it: an integer that fits 64 bits, or a finite double.
struct Number {
    bool integer;
    std::int64_t i;
    double d;
};

// Node keys, as bits of the keys a node has shown.
constexpr unsigned kId = 1, kType = 2, kKind = 4, kFields = 8, kChildren = 16, kProxyOf = 32,
                   kList = 64, kSubId = 128, kRef = 256;

unsigned NodeKeyOf(std::string_view k) {
    switch (k.size()) {
        case 2:
            return k == "id" ? kId : 0;
        case 3:
            return k == "ref" ? kRef : 0;
        case 4:
            return k == "type" ? kType : k == "kind" ? kKind : k == "list" ? kList : 0;
        case 5:
            return k == "subId" ? kSubId : 0;
        case 6:
            return k == "fields" ? kFields : 0;
        case 7:
            return k == "proxyOf" ? kProxyOf : 0;
        case 8:
            return k == "children" ? kChildren : 0;
        default:
            return 0;
    }
}

// What a node entry shows, kept per nesting level and reused.
struct NodeScratch {
    unsigned seen = 0;
    std::string id, proxyOf, subId, ref;
    int type = -1;
    int kind = 1;
    std::vector<std::pair<int, CObject>> fields;
    std::vector<std::string> list;

    void Clear() {
        seen = 0;
        type = -1;
        kind = 1;
        fields.clear();
        list.clear();
    }
};

// A definition (not a reference entry), by pre-order index.
struct Def {
    HostNode* made = nullptr;
    std::int32_t parent;  // its definition, or TreeParent
    std::int32_t end;     // one past its last descendant
};

// A proxy or batch proxy: made at the end, when what it stands for exists.
struct Deferred {
    std::int32_t def;
    int type;
    int kind;
    bool batchProxy;
    std::wstring id;
    std::string proxyOf;
    std::vector<std::pair<int, CObject>> fields;
    std::int32_t target = -1;  // a deferred index, or -1 for a made node
    HostNode* targetNode = nullptr;
};

struct Ref {
    std::int32_t parent;  // a definition, or TreeParent
    std::uint32_t slot;
    std::string id;
};

class FastReader {
public:
    explicit FastReader(Input& in) : in_(in) {}

    bool Run(LoadSummary& loaded) {
        host::HostModel& model = model_;
        if (!model.Nodes().empty() || !model.Projects().empty()) return false;
        // Room for more definitions than a text of that length can hold in practice: capacity
        // that is never used is never touched either, and the list is not copied as it grows.
        defs_.reserve(in_.Size() / kFewestBytesPerNode);
        // The model's index is filled, not only reserved: room for about the usual count.
        model_.ReserveNodes(in_.Size() / kUsualBytesPerNode);
        if (ReadEstimate() && Resolve()) {
            ReleaseReading();
            loaded = Build();
            return true;
        }
        model.DiscardNodesAfter(0);
        return false;
    }

private:
    // ---- Lexical level ----

    bool SkipSpace() {
        while (in_.More()) {
            const char c = *in_.p_;
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return true;
            ++in_.p_;
        }
        return false;
    }

    // The next character after blanks, not consumed; 0 at the end.
    char Peek() { return SkipSpace() ? *in_.p_ : 0; }

    bool Eat(char c) {
        if (Peek() != c) return false;
        ++in_.p_;
        return true;
    }

    // A JSON text without \u escapes, raw UTF-8 (checked when decoded). The view lives until the
    // next read.
    bool String(std::string_view& out) {
        if (!Eat('"')) return false;
        const char* start = in_.p_;
        bool spilled = false;
        for (;;) {
            const char* p = in_.p_;
            const char* end = in_.end_;
            while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20)
                ++p;
            if (p == end) {
                if (!spilled) scratch_.clear();
                scratch_.append(start, p);
                spilled = true;
                in_.p_ = p;
                if (!in_.More()) return false;
                start = in_.p_;
                continue;
            }
            if (*p == '"') {
                in_.p_ = p + 1;
                if (!spilled) {
                    out = std::string_view(start, static_cast<size_t>(p - start));
                } else {
                    scratch_.append(start, p);
                    out = scratch_;
                }
                return true;
            }
            if (static_cast<unsigned char>(*p) < 0x20) return false;
            // An escape: what came before goes to the scratch text, then the escaped character.
            if (!spilled) scratch_.clear();
            scratch_.append(start, p);
            spilled = true;
            in_.p_ = p + 1;
            if (!in_.More()) return false;
            const char e = *in_.p_++;
            static constexpr std::string_view kFrom = "\"\\/bfnrt", kTo = "\"\\/\b\f\n\r\t";
            const size_t at = kFrom.find(e);
            if (at != std::string_view::npos) {
                scratch_ += kTo[at];
            } else if (e != 'u' || !UnicodeEscape(scratch_)) {
                return false;
            }
            start = in_.p_;
        }
    }

    // Four hex digits, after "\u".
    bool Hex4(unsigned& code) {
        code = 0;
        for (int k = 0; k < 4; ++k) {
            if (!in_.More()) return false;
            const char c = *in_.p_++;
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return false;
            code = code * 16 + static_cast<unsigned>(digit);
        }
        return true;
    }

    // The character of a \u escape (a surrogate pair written as two), appended as UTF-8. A lone
    // surrogate is a fault; U+0000 is the precise reader's, as no text of the model holds it.
    bool UnicodeEscape(std::string& out) {
        unsigned code;
        if (!Hex4(code) || code == 0 || (code >= 0xDC00 && code <= 0xDFFF)) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            unsigned low;
            if (!in_.More() || *in_.p_++ != '\\' || !in_.More() || *in_.p_++ != 'u' || !Hex4(low) ||
                low < 0xDC00 || low > 0xDFFF)
                return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        return true;
    }

    // true or false.
    bool Truth(bool& out) {
        if (!SkipSpace()) return false;
        const std::string_view word = *in_.p_ == 't' ? "true" : "false";
        for (char c : word) {
            if (!in_.More() || *in_.p_ != c) return false;
            ++in_.p_;
        }
        out = word.size() == 4;
        return true;
    }

    bool NonEmptyText(std::string& out) {
        std::string_view v;
        if (!String(v) || v.empty()) return false;
        out.assign(v);
        return true;
    }

    bool Num(Number& n) {
        char buf[64];
        size_t len = 0;
        if (!SkipSpace()) return false;
        while (in_.More()) {
            const char c = *in_.p_;
            if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' ||
                  c == 'E'))
                break;
            if (len == sizeof buf) return false;
            buf[len++] = c;
            ++in_.p_;
        }
        // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
        size_t i = 0;
        auto digits = [&] {
            size_t from = i;
            while (i < len && buf[i] >= '0' && buf[i] <= '9') ++i;
            return i - from;
        };
        if (i < len && buf[i] == '-') ++i;
        const size_t intStart = i;
        const size_t intDigits = digits();
        if (intDigits == 0 || (intDigits > 1 && buf[intStart] == '0')) return false;
        bool integer = true;
        if (i < len && buf[i] == '.') {
            ++i;
            if (digits() == 0) return false;
            integer = false;
        }
        if (i < len && (buf[i] == 'e' || buf[i] == 'E')) {
            ++i;
            if (i < len && (buf[i] == '+' || buf[i] == '-')) ++i;
            if (digits() == 0) return false;
            integer = false;
        }
        if (i != len) return false;
        n.integer = integer;
        if (integer) {
            // Beyond 64 bits the precise reader reads a double: leave those to it.
            auto [end, ec] = std::from_chars(buf, buf + len, n.i);
            return ec == std::errc() && end == buf + len;
        }
        if (ExactDecimal(buf, len, n.d)) return true;
        auto [end, ec] = std::from_chars(buf, buf + len, n.d);
        return ec == std::errc() && end == buf + len && std::isfinite(n.d);
    }

    // A decimal without exponent whose digits make an integer below 2^53 and with at most 22
    // fraction digits is that integer divided by a power of ten, both exact doubles: one correctly
    // rounded division gives what a full conversion gives.
    static bool ExactDecimal(const char* s, size_t len, double& out) {
        static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        size_t i = s[0] == '-' ? 1 : 0;
        std::uint64_t digits = 0;
        int fraction = -1;  // digits after the point, once it is met
        for (; i < len; ++i) {
            const char c = s[i];
            if (c == '.') {
                fraction = 0;
                continue;
            }
            if (c < '0' || c > '9' || digits >= (std::uint64_t{1} << 49)) return false;
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            if (fraction >= 0) ++fraction;
        }
        if (fraction < 0 || fraction > 22) return false;
        const double value = static_cast<double>(digits) / kPowers[fraction];
        out = s[0] == '-' ? -value : value;
        return true;
    }

    bool Int(int& out) {
        Number n;
        if (!Num(n) || !n.integer || n.i < INT_MIN || n.i > INT_MAX) return false;
        out = static_cast<int>(n.i);
        return true;
    }

    // Reads the members of an object: key(text) answers what the key is (negative: refused) while
    // the text is still valid, then value(what) reads the value.
    template <class K, class V>
    bool Members(K&& key, V&& value) {
        if (!Eat('{')) return false;
        if (Eat('}')) return true;
        for (;;) {
            std::string_view text;
            if (!String(text)) return false;
            const int what = key(text);
            if (what < 0 || !Eat(':') || !value(what)) return false;
            if (Eat(',')) continue;
            return Eat('}');
        }
    }

    template <class F>
    bool Elements(F&& element) {
        if (!Eat('[')) return false;
        if (Eat(']')) return true;
        for (size_t i = 0;; ++i) {
            if (!element(i)) return false;
            if (Eat(',')) continue;
            return Eat(']');
        }
    }

    // ---- Values ----

    bool Decoded(std::string_view s, std::wstring& out) { return DecodeUtf8(s, out); }

    // A field text: equal texts mostly share one value. Valid until the next call.
    const CObject* FieldText(std::string_view raw) {
        if (raw.empty()) return &empty_;
        if (raw.size() > kCachedTextLength) {
            if (!Decoded(raw, wide_)) return nullptr;
            long_ = CObject(wide_.c_str());
            return &long_;
        }
        TextSlot& slot = texts_[TextHash(raw) & (kTextSlots - 1)];
        if (slot.used && slot.raw == raw) {
            slot.met = true;
            return &slot.value;
        }
        if (!Decoded(raw, wide_)) return nullptr;
        // A text met again keeps its slot once against a newcomer, so that a run of texts
        // met once each (codes) does not push out the ones that repeat.
        if (slot.used && slot.met) {
            slot.met = false;
            long_ = CObject(wide_.c_str());
            return &long_;
        }
        slot.raw.assign(raw);
        slot.value = CObject(wide_.c_str());  // no zero inside: \u0000 is not read
        slot.used = true;
        return &slot.value;
    }

    static size_t TextHash(std::string_view raw) {
        size_t h = 14695981039346656037ull;
        for (char c : raw) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return h ^ (h >> 29);
    }

    // The interned key of a field key text. Nodes of one kind list their keys in one order, so
    // the key that followed the previous one last time is tried first.
    bool FieldKey(std::string_view raw, size_t& previous, int& out) {
        size_t k = successor_[previous];
        if (k >= keyOrder_.size() || keyOrder_[k].first != raw) {
            auto it = keys_.find(std::string(raw));
            if (it == keys_.end()) {
                if (!Decoded(raw, wide_)) return false;
                it = keys_.emplace(std::string(raw), keyOrder_.size()).first;
                keyOrder_.emplace_back(std::string(raw), host::InternKey(wide_));
                successor_.push_back(kNoKey);
            }
            k = it->second;
            successor_[previous] = k;
        }
        previous = k + 1;
        out = keyOrder_[k].second;
        return true;
    }

    bool Fields(NodeScratch& n) {
        size_t previous = 0;  // successor_ index: 0 the object's start, k + 1 after key k
        auto key = [&](std::string_view text) {
            int id;
            return FieldKey(text, previous, id) ? id : -1;
        };
        return Members(key, [&](int id) {
            if (Peek() == '"') {
                std::string_view raw;
                const CObject* text = String(raw) ? FieldText(raw) : nullptr;
                if (!text) return false;
                n.fields.emplace_back(id, *text);
                return true;
            }
            Number num;
            if (!Num(num)) return false;
            if (!num.integer) {
                n.fields.emplace_back(id, CObject(num.d));
                return true;
            }
            if (num.i < INT_MIN || num.i > INT_MAX) return false;
            n.fields.emplace_back(id, CObject(static_cast<int>(num.i)));
            return true;
        });
    }

    // ---- Structure ----

    bool ReadEstimate() {
        static const std::string_view keys[] = {"version", "id",         "properties",
                                                "edition", "items",      "schemes",
                                                "batch",   "lineParams", "precision"};
        unsigned seen = 0;
        auto key = [&](std::string_view text) {
            const auto at =
                static_cast<int>(std::find(std::begin(keys), std::end(keys), text) - keys);
            if (at == static_cast<int>(std::size(keys)) || (seen & (1u << at))) return -1;
            seen |= 1u << at;
            return at;
        };
        bool ok = Members(key, [&](int at) {
            switch (at) {
                case 0: {
                    int version;
                    return Int(version) && version == 1;
                }
                case 1:
                    return NonEmptyText(projectId_);
                case 2:
                    return Properties();
                case 3:
                    return Edition();
                case 4:
                    itemsBegin_ = static_cast<std::int32_t>(defs_.size());
                    if (!Nodes(Tree::Items, TreeParent(Tree::Items), 0)) return false;
                    itemsEnd_ = static_cast<std::int32_t>(defs_.size());
                    return true;
                case 5:
                    return Nodes(Tree::Schemes, TreeParent(Tree::Schemes), 0);
                case 6:
                    return Batch();
                case 7:
                    return Peek() == '{' && LineParams(0);
                default:
                    return Precision();
            }
        });
        // Nothing but blanks may follow, and the file must have been read to its end.
        return ok && (seen & 2) && !SkipSpace() && !in_.ReadFailed();
    }

    bool Properties() {
        std::wstring name;
        auto key = [&](std::string_view text) { return Decoded(text, name) ? 0 : -1; };
        return Members(key, [&](int) {
            std::string_view v;
            std::wstring value;
            if (!String(v) || !Decoded(v, value)) return false;
            properties_.emplace_back(name, std::move(value));
            return true;
        });
    }

    bool Edition() {
        unsigned seen = 0;
        auto key = [&](std::string_view text) {
            const int bit = text == "plugin" ? 1 : text == "area" ? 2 : 0;
            if (!bit || (seen & static_cast<unsigned>(bit))) return -1;
            seen |= static_cast<unsigned>(bit);
            return bit;
        };
        return Members(key, [&](int bit) {
            std::string_view v;
            if (!String(v) || !Decoded(v, bit == 1 ? plugin_ : area_)) return false;
            (bit == 1 ? hasPlugin_ : hasArea_) = true;
            return true;
        });
    }

    bool Batch() {
        hasBatch_ = true;
        unsigned seen = 0;
        auto key = [&](std::string_view text) {
            const int bit = text == "subProjects" ? 1 : text == "values" ? 2 : 0;
            if (!bit || (seen & static_cast<unsigned>(bit))) return -1;
            seen |= static_cast<unsigned>(bit);
            return bit;
        };
        return Members(key, [&](int bit) {
            return bit == 1 ? Nodes(Tree::Batch, TreeParent(Tree::Batch), 0) : BatchValues();
        });
    }

    // "values": bill id -> sub-project id -> key -> a text or a number. Whether the bills and
    // sub-projects are the file's is checked once every node is read; a repeated key too.
    bool BatchValues() {
        std::uint32_t bill = 0, sub = 0, key = 0;
        auto text = [this](std::uint32_t& into) {
            return [this, &into](std::string_view t) {
                into = BatchText(t);
                return 0;
            };
        };
        return Members(text(bill), [&](int) {
            return Members(text(sub), [&](int) {
                return Members(text(key), [&](int) {
                    BatchValue v{bill, sub, key, CObject()};
                    if (Peek() == '"') {
                        std::string_view raw;
                        std::wstring wide;
                        if (!String(raw) || !Decoded(raw, wide)) return false;
                        v.value = CObject(wide.c_str());
                    } else {
                        Number num;
                        if (!Num(num)) return false;
                        if (num.integer && (num.i < INT_MIN || num.i > INT_MAX)) return false;
                        v.value = num.integer ? CObject(static_cast<int>(num.i)) : CObject(num.d);
                    }
                    values_.push_back(std::move(v));
                    return true;
                });
            });
        });
    }

    // The number of a text of the batch values: equal texts, one number.
    std::uint32_t BatchText(std::string_view raw) {
        auto [it, added] = batchTextIds_.try_emplace(
            std::string(raw), static_cast<std::uint32_t>(batchTexts_.size()));
        if (added) batchTexts_.push_back(&it->first);
        return it->second;
    }

    // The precision settings: the default, the update-all request and the places per quantity
    // type (a type name) and unit. A repeated type and unit is checked once all are read.
    bool Precision() {
        unsigned seen = 0;
        auto key = [&](std::string_view text) {
            const int bit = text == "default"     ? 1
                            : text == "updateAll" ? 2
                            : text == "places"    ? 4
                                                  : 0;
            if (!bit || (seen & static_cast<unsigned>(bit))) return -1;
            seen |= static_cast<unsigned>(bit);
            return bit;
        };
        return Members(key, [&](int bit) {
            if (bit == 1) return Places(precisionDefault_);
            if (bit == 2) return Truth(updateAll_);
            int type = -1;
            auto typeKey = [&](std::string_view text) {
                if (!Decoded(text, wide_)) return -1;
                type = ZjFrondEx::Enum::Text2eQuantityType(wide_.c_str());
                return type < 0 ? -1 : 0;
            };
            return Members(typeKey, [&](int) {
                std::wstring unit;
                auto unitKey = [&](std::string_view text) { return Decoded(text, unit) ? 0 : -1; };
                return Members(unitKey, [&](int) {
                    int places;
                    if (!Places(places)) return false;
                    places_.push_back({type, std::move(unit), places});
                    return true;
                });
            });
        });
    }

    bool Places(int& out) { return Int(out) && host::IsValidPrecision(out); }

    // Hands the "lineParams" object to the line parameters' reader as the parser's events; any
    // fault there is the precise reader's to report.
    bool LineParams(size_t depth) {
        if (depth > kMaxDepth) return false;
        switch (Peek()) {
            case '{': {
                if (!lineParams_.Open(true)) return false;
                auto key = [&](std::string_view text) {
                    return lineParams_.Key(std::string(text)) ? 0 : -1;
                };
                return Members(key, [&](int) { return LineParams(depth + 1); }) &&
                       lineParams_.Close();
            }
            case '[':
                return lineParams_.Open(false) &&
                       Elements([&](size_t) { return LineParams(depth + 1); }) &&
                       lineParams_.Close();
            case '"': {
                std::string_view text;
                return String(text) && lineParams_.Value(std::string(text));
            }
            case 't':
            case 'f': {
                bool truth;
                return Truth(truth) && lineParams_.Value(std::monostate());
            }
            default: {
                Number num;
                if (!Num(num)) return false;  // null too: the precise reader's
                return num.integer ? lineParams_.Value(num.i) : lineParams_.Value(num.d);
            }
        }
    }

    bool Nodes(Tree tree, int parent, size_t depth) {
        // Deeper files are the precise reader's, which does not recurse.
        if (depth > kMaxDepth) return false;
        return Elements([&](size_t slot) {
            return Node(tree, parent, static_cast<std::uint32_t>(slot), depth);
        });
    }

    bool Node(Tree tree, int parent, std::uint32_t slot, size_t depth) {
        if (scratch_nodes_.size() <= depth)
            scratch_nodes_.push_back(std::make_unique<NodeScratch>());
        NodeScratch& n = *scratch_nodes_[depth];
        n.Clear();
        const auto d = static_cast<std::int32_t>(defs_.size());
        defs_.push_back(Def{nullptr, parent, 0});
        auto key = [&](std::string_view text) {
            const unsigned bit = NodeKeyOf(text);
            if (!bit || (n.seen & bit)) return -1;
            if (bit == kRef ? n.seen != 0 : (n.seen & kRef) != 0) return -1;
            n.seen |= bit;
            return static_cast<int>(bit);
        };
        bool ok = Members(key, [&](int bit) {
            switch (static_cast<unsigned>(bit)) {
                case kId:
                    return NonEmptyText(n.id);
                case kType:
                    return Type(n.type);
                case kKind:
                    return Int(n.kind);
                case kFields:
                    return Fields(n);
                case kChildren:
                    return Nodes(tree, d, depth + 1);
                case kProxyOf:
                    return NonEmptyText(n.proxyOf);
                case kList:
                    return Elements([&](size_t) {
                        n.list.emplace_back();
                        return NonEmptyText(n.list.back());
                    });
                case kSubId:
                    return NonEmptyText(n.subId);
                default:
                    return NonEmptyText(n.ref);
            }
        });
        // Children may have used deeper scratch entries, never this one.
        return ok && Finish(*scratch_nodes_[depth], tree, parent, slot, d);
    }

    bool Type(int& type) {
        if (Peek() == '"') {
            std::string_view name;
            if (!String(name) || !Decoded(name, wide_)) return false;
            type = ZjFrondEx::Enum::Text2eQuantityType(wide_.c_str());
        } else if (!Int(type)) {
            return false;
        }
        return type >= 0 && type != eQuantityType::Root && type != eQuantityType::BatchRoot;
    }

    bool Finish(NodeScratch& n, Tree tree, int parent, std::uint32_t slot, std::int32_t d) {
        if (n.seen == kRef) {
            refs_.push_back(Ref{parent, slot, std::move(n.ref)});
            defs_.pop_back();
            return true;
        }
        const bool hasProxyOf = (n.seen & kProxyOf) != 0;
        bool batchProxy = false;
        if (!(n.seen & kId)) return false;
        if (n.seen & kType) {
            if (tree == Tree::Batch && hasProxyOf) return false;
        } else if (tree == Tree::Batch && hasProxyOf) {
            batchProxy = true;
        } else {
            return false;
        }
        if (hasProxyOf && !batchProxy && !IsProxyType(n.type)) return false;
        const bool hasSubId = (n.seen & kSubId) != 0;
        if (hasSubId != (n.type == eQuantityType::SubProject)) return false;

        std::wstring id;
        // A repeated id shows at the end, as fewer ids than nodes in the model.
        if (!Decoded(n.id, id)) return false;
        defs_[static_cast<size_t>(d)].end = static_cast<std::int32_t>(defs_.size());
        // An empty dependent list is the precise reader's.
        if ((n.seen & kList) && n.list.empty()) return false;
        for (std::string& target : n.list) lists_.emplace_back(d, std::move(target));
        if (hasProxyOf) {
            deferred_.push_back(Deferred{d, n.type, n.kind, batchProxy, std::move(id),
                                         std::move(n.proxyOf), std::move(n.fields)});
            return true;
        }
        host::HostModel& model = model_;
        HostNode* made;
        if (n.type == eQuantityType::SubProject) {
            std::wstring subId;
            if (!Decoded(n.subId, subId)) return false;
            // An id the host refuses is the precise reader's to report, with its place.
            if (!host::SubProjectIdFault(subId).empty()) return false;
            made = model.NewSubProject(subId, std::move(id));
            subIds_.insert(std::move(subId));
        } else if (IsProxyType(n.type)) {
            made = model.NewProxy(n.type, nullptr, std::move(id));  // standing for nothing
        } else {
            made = model.NewNode(n.type, std::move(id));
        }
        Fill(made, n.kind, n.fields);
        defs_[static_cast<size_t>(d)].made = made;
        return true;
    }

    void Fill(HostNode* made, int kind, std::vector<std::pair<int, CObject>>& fields) {
        if (kind != 1) made->SetKind(kind);
        model_.ReserveFields(made, fields.size());
        for (auto& [key, value] : fields) made->SetFieldById(key, std::move(value));
    }

    // ---- After the whole text: what needs every node ----

    HostNode* Lookup(const std::string& raw) {
        if (!Decoded(raw, wide_)) return nullptr;
        return model_.FindNode(wide_);
    }

    bool Resolve() {
        if (!Decoded(projectId_, project_) || !MakeProxies()) return false;
        if (model_.IdCount() != model_.Nodes().size()) return false;  // a repeated id
        for (const wchar_t* suffix : {L".items", L".schemes", L".batch"})
            if (model_.FindNode(project_ + suffix)) return false;
        return CheckLists() && CheckRefs() && CheckPlaces() && CheckBatchValues();
    }

    bool CheckPlaces() const {
        for (size_t a = 0; a < places_.size(); ++a)
            for (size_t b = 0; b < a; ++b)
                if (places_[a].type == places_[b].type && places_[a].unit == places_[b].unit)
                    return false;
        return true;
    }

    // Batch values belong to bills of the item tree, name sub-projects of the file and are
    // given once per bill, sub-project and key.
    bool CheckBatchValues() {
        if (values_.empty()) return true;
        // Equal texts have equal numbers: a repeat is a repeated triple of numbers.
        std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> order;
        order.reserve(values_.size());
        for (const BatchValue& v : values_) order.emplace_back(v.bill, v.sub, v.key);
        std::sort(order.begin(), order.end());
        if (std::adjacent_find(order.begin(), order.end()) != order.end()) return false;
        std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>>().swap(order);
        // The item tree's definitions are one run: its list is read at once.
        std::unordered_set<const HostNode*> bills;
        for (std::int32_t d = itemsBegin_; d < itemsEnd_; ++d) {
            HostNode* made = defs_[static_cast<size_t>(d)].made;
            if (made->GetType() == eQuantityType::Bill) bills.insert(made);
        }
        // Each text once: the bill it names, or its decoded text.
        std::vector<HostNode*> billOf(batchTexts_.size(), nullptr);
        std::vector<char> checked(batchTexts_.size(), 0);  // 1 a bill, 2 a sub-project id
        batchWide_.assign(batchTexts_.size(), std::wstring());
        std::vector<char> decoded(batchTexts_.size(), 0);
        auto decode = [&](std::uint32_t t) {
            if (!decoded[t] && !DecodeUtf8(*batchTexts_[t], batchWide_[t])) return false;
            decoded[t] = 1;
            return true;
        };
        for (BatchValue& v : values_) {
            if (!(checked[v.bill] & 1)) {
                billOf[v.bill] = Lookup(*batchTexts_[v.bill]);
                if (!billOf[v.bill] || !bills.count(billOf[v.bill])) return false;
                checked[v.bill] |= 1;
            }
            v.billNode = billOf[v.bill];
            if (!(checked[v.sub] & 2)) {
                if (!decode(v.sub) || !subIds_.count(batchWide_[v.sub])) return false;
                checked[v.sub] |= 2;
            }
            if (!decode(v.key)) return false;
        }
        return true;
    }

    // Proxies in definition order, each after what it stands for, as the precise reader makes
    // them: proxies of one node come in the same order.
    bool MakeProxies() {
        std::sort(deferred_.begin(), deferred_.end(),
                  [](const Deferred& a, const Deferred& b) { return a.def < b.def; });
        std::unordered_map<std::wstring_view, std::int32_t> byId;
        for (size_t k = 0; k < deferred_.size(); ++k)
            byId.emplace(deferred_[k].id, static_cast<std::int32_t>(k));
        for (size_t k = 0; k < deferred_.size(); ++k) {
            Deferred& p = deferred_[k];
            if (!Decoded(p.proxyOf, wide_)) return false;
            auto it = byId.find(wide_);
            if (it != byId.end()) {
                if (it->second == static_cast<std::int32_t>(k)) return false;
                p.target = it->second;
            } else if (!(p.targetNode = model_.FindNode(wide_))) {
                return false;
            }
        }
        std::vector<char> state(deferred_.size(), 0);  // 0 new, 1 on the chain followed, 2 made
        host::HostModel& model = model_;
        for (size_t start = 0; start < deferred_.size(); ++start) {
            std::vector<std::int32_t> chain;
            auto k = static_cast<std::int32_t>(start);
            while (k >= 0 && state[static_cast<size_t>(k)] == 0) {
                state[static_cast<size_t>(k)] = 1;
                chain.push_back(k);
                k = deferred_[static_cast<size_t>(k)].target;
            }
            if (k >= 0 && state[static_cast<size_t>(k)] == 1) return false;  // a circle
            for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
                Deferred& p = deferred_[static_cast<size_t>(*c)];
                HostNode* target =
                    p.target >= 0
                        ? defs_[static_cast<size_t>(deferred_[static_cast<size_t>(p.target)].def)]
                              .made
                        : p.targetNode;
                HostNode* made = p.batchProxy ? model.NewBatchProxy(target, std::move(p.id))
                                              : model.NewProxy(p.type, target, std::move(p.id));
                Fill(made, p.kind, p.fields);
                defs_[static_cast<size_t>(p.def)].made = made;
                state[static_cast<size_t>(*c)] = 2;
            }
        }
        return true;
    }

    bool CheckLists() {
        for (auto& [def, raw] : lists_)
            if (!Lookup(raw)) return false;
        return true;
    }

    // Every reference names a node, and none lists a node below itself: in a cycle of entries,
    // each reference's target holds (or is) the parent of the next reference.
    bool CheckRefs() {
        if (refs_.empty()) return true;
        if (refs_.size() > kMaxRefs) return false;
        std::unordered_map<HostNode*, std::int32_t> targetDef;
        refTargets_.resize(refs_.size());
        for (size_t r = 0; r < refs_.size(); ++r) {
            refTargets_[r] = Lookup(refs_[r].id);
            if (!refTargets_[r]) return false;
            targetDef.emplace(refTargets_[r], -1);
        }
        for (size_t d = 0; d < defs_.size(); ++d) {
            auto it = targetDef.find(defs_[d].made);
            if (it != targetDef.end()) it->second = static_cast<std::int32_t>(d);
        }
        const size_t n = refs_.size();
        auto holds = [&](size_t from, size_t to) {  // from's target holds to's parent
            const std::int32_t t = targetDef[refTargets_[from]];
            const std::int32_t p = refs_[to].parent;
            return p >= 0 && t <= p && p < defs_[static_cast<size_t>(t)].end;
        };
        std::vector<char> state(n, 0);
        std::function<bool(size_t)> acyclic = [&](size_t r) {
            state[r] = 1;
            for (size_t next = 0; next < n; ++next) {
                if (!holds(r, next)) continue;
                if (state[next] == 1 || (state[next] == 0 && !acyclic(next))) return false;
            }
            state[r] = 2;
            return true;
        };
        for (size_t r = 0; r < n; ++r)
            if (state[r] == 0 && !acyclic(r)) return false;
        return true;
    }

    // What only reading needed goes before the tree is built, so that the lists of children
    // take its place.
    void ReleaseReading() {
        std::vector<TextSlot>().swap(texts_);
        std::vector<std::unique_ptr<NodeScratch>>().swap(scratch_nodes_);
        std::vector<Deferred>().swap(deferred_);
        std::string().swap(scratch_);
        in_.Release();
    }

    // Each definition's list of children made as long as it will be: the children of a
    // definition follow it in pre-order, each after the previous one's descendants.
    void ReserveChildren() {
        for (size_t d = 0; d < defs_.size(); ++d) {
            const auto end = static_cast<size_t>(defs_[d].end);
            size_t children = 0;
            for (size_t c = d + 1; c < end; c = static_cast<size_t>(defs_[c].end)) ++children;
            if (children > 0) defs_[d].made->ReserveChildren(children);
        }
    }

    // ---- The project ----

    LoadSummary Build() {
        host::HostModel& model = model_;
        host::HostProject& project = model.AddProject(project_);
        for (auto& [key, value] : properties_) project.page.Set(key, value);
        if (hasPlugin_) model.SetPluginLabel(plugin_);
        if (hasArea_) {
            model.SetAreaLabel(area_);
            // The project's own edition property starts as the area label.
            if (!model.AreaLabel().empty() && !project.page.Values().count(L"地区插件"))
                project.page.Set(L"地区插件", model.AreaLabel());
        }
        // Every project has precision settings: the file's, else the default 2 for everything.
        host::PrecisionSettings& precision = host::MakePrecisionSettings(project);
        precision.SetDefault(precisionDefault_);
        for (const PlacesEntry& p : places_)
            precision.SetEntry(ZjFrondEx::Enum::eQuantityType2Text(p.type).str(), p.unit, p.places);
        precision.SetNeedUpdateAll(updateAll_);
        if (hasBatch_) {
            project.batchRoot = model.NewNode(eQuantityType::BatchRoot, project.id + L".batch");
            project.batchRoot->SetRoot(&project.id);
        }
        lineParams_.Build(project);
        auto parentOf = [&](std::int32_t parent) -> HostNode* {
            if (parent >= 0) return defs_[static_cast<size_t>(parent)].made;
            return parent == TreeParent(Tree::Items)     ? project.itemRoot
                   : parent == TreeParent(Tree::Schemes) ? project.schemeRoot
                                                         : project.batchRoot;
        };
        // Definitions are in pre-order: each parent gets its entries in file order.
        ReserveChildren();
        for (const Def& d : defs_) {
            HostNode* parent = parentOf(d.parent);
            parent->InsertHostChild(parent->GetChildCount(), d.made);
        }
        // Reference entries go to their file index; the entries before it are all in place.
        for (size_t r = 0; r < refs_.size(); ++r)
            parentOf(refs_[r].parent)
                ->InsertHostChild(static_cast<int>(refs_[r].slot), refTargets_[r]);
        for (auto& [def, raw] : lists_)
            defs_[static_cast<size_t>(def)].made->GetChildList(true)->Add(Lookup(raw));
        // A batch project's model, every bill of the item tree enrolled, and its values.
        if (hasBatch_) {
            host::PcModel& batch = host::MakeBatchModel(project);
            for (BatchValue& v : values_)
                batch.TableOf(v.billNode)->Put(batchWide_[v.sub], batchWide_[v.key], v.value);
        }
        return {&project, defs_.size()};
    }

    static constexpr size_t kMaxDepth = 200;
    static constexpr size_t kFewestBytesPerNode = 64;
    static constexpr size_t kUsualBytesPerNode = 200;
    static constexpr size_t kMaxRefs = 1024;
    static constexpr size_t kTextSlots = 1024;
    static constexpr size_t kCachedTextLength = 48;

    struct TextSlot {
        bool used = false;
        bool met = false;  // met again since it came in or last kept its slot
        std::string raw;
        CObject value;
    };

    Input& in_;
    host::HostModel& model_ = host::HostModel::Get();
    std::string scratch_;
    std::wstring wide_;
    std::string projectId_;
    std::wstring project_;
    std::vector<std::pair<std::wstring, std::wstring>> properties_;
    bool hasPlugin_ = false, hasArea_ = false, hasBatch_ = false;
    std::wstring plugin_, area_;
    std::vector<std::unique_ptr<NodeScratch>> scratch_nodes_;
    std::vector<Def> defs_;
    std::vector<Deferred> deferred_;
    std::vector<Ref> refs_;
    std::vector<HostNode*> refTargets_;
    std::vector<std::pair<std::int32_t, std::string>> lists_;
    // A batch value: its bill, sub-project and key as numbers of their texts.
    struct BatchValue {
        std::uint32_t bill, sub, key;
        CObject value;
        HostNode* billNode = nullptr;
    };
    std::vector<BatchValue> values_;
    std::unordered_map<std::string, std::uint32_t> batchTextIds_;
    std::vector<const std::string*> batchTexts_;  // by number, in batchTextIds_
    std::vector<std::wstring> batchWide_;         // by number: decoded, once checked
    std::unordered_set<std::wstring> subIds_;
    std::int32_t itemsBegin_ = 0, itemsEnd_ = 0;
    struct PlacesEntry {
        int type;
        std::wstring unit;
        int places;
    };
    int precisionDefault_ = 2;
    bool updateAll_ = false;
    std::vector<PlacesEntry> places_;
    LineParamsReader lineParams_{JsonPath().Key("lineParams")};
    static constexpr size_t kNoKey = static_cast<size_t>(-1);
    std::unordered_map<std::string, size_t> keys_;
    std::vector<std::pair<std::string, int>> keyOrder_;  // raw text, interned key
    std::vector<size_t> successor_ = std::vector<size_t>(1, kNoKey);
    std::vector<TextSlot> texts_ = std::vector<TextSlot>(kTextSlots);
    const CObject empty_;
    CObject long_;
};

}  // namespace

bool TryLoadEstimateFast(std::string_view text, LoadSummary& loaded) {
    Input in(text);
    return FastReader(in).Run(loaded);
}

bool TryLoadEstimateFileFast(const std::string& path, LoadSummary& loaded, size_t pieceBytes) {
#if defined(_WIN32)
    // By its wide name, in binary mode (no line-end or Ctrl-Z translation).
    const int fd = ::_wopen(FromUtf8(path).c_str(), _O_RDONLY | _O_BINARY);
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    if (fd < 0) return false;
    struct stat st {};
    const size_t size = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
    Input in(fd, pieceBytes, size);
    const bool ok = FastReader(in).Run(loaded);
    ::close(fd);
    return ok;
}

}  // namespace vxhost
