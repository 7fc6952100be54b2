#include "vxhost/estimate.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frond/enums.h"
#include "standin/node_types.h"
#include "vxhost/input_file.h"
#include "vxhost/estimate_fast.h"
#include "vxhost/json_path.h"
#include "standin/batch_model.h"
#include "vxhost/line_params_file.h"
#include "standin/keys.h"
#include "standin/model.h"
#include "standin/precision.h"
#include "standin/sub_project_ids.h"
#include "standin/line_params.h"
#include "standin/utf8.h"
#include "vxhost/progress.h"

namespace vxhost {

namespace {

using json = nlohmann::json;
using host::HostNode;

// Which top-level list a node was read from: items, schemes or batch.subProjects. Children inherit
// it, and it decides the root that parentless nodes are linked to.
enum class Tree { Items, Schemes, Batch };

bool IsProxyType(int type) {
    return type == eQuantityType::SchemeWastageProxy || type == eQuantityType::WastageProxy ||
           type == eQuantityType::BillProxy;
}

std::string Quoted(const std::string& s) {
    return QuotedJson(s);
}

// A field value as read: texts stay UTF-8 in the loader's text store until the build.
struct FieldDef {
    // Fields of many nodes share one copy of a key's name this way, and Make needs just an array
    // access to turn the index into the host's key.
    int key;  // index into the loader's key names
    // Tells which union member holds the value; reading another one would be undefined.
    enum class Kind : std::uint8_t { Text, Int, Double } kind;
    union {
        int i;
        double d;
        // A place in the text store instead of a pointer, because the store moves in memory as it
        // grows.
        struct {
            std::uint32_t offset, length;
        } text;
    };
};

// One batch value of the file: the bill, the sub-project, the key and the value.
struct ValueDef {
    // Bill and sub-project stay texts while reading, since the file may give the values before the
    // nodes they name. CheckBatchValues looks them up once the whole file is known.
    std::string bill;
    std::string sub;
    std::string key;
    // Selects which of i, d and text counts.
    FieldDef::Kind kind;
    int i = 0;
    double d = 0;
    std::string text;
};

// One node of the file, as read and checked before anything is built.
struct NodeDef {
    const std::string* id = nullptr;  // the key of the loader's id map
    Tree tree = Tree::Items;
    int parent = -1;  // index of the parent's definition; -1: the tree's root
    size_t slot = 0;  // index in the parent's list as the file writes it
    int type = -1;
    int kind = 1;
    bool batchProxy = false;
    bool detached = false;  // taken out of its parent's list, as a deleted node is
    bool hasList = false;   // a dependent list, empty or not
    bool hasProxyOf = false;
    std::string proxyOf;
    // Filled in by Resolve, as a proxy may stand in the file before its source; -1 for a node that
    // stands for nothing.
    int target = -1;  // what a proxy stands for
    std::string subId;
    // A half-open range in the reader's fields. One range is enough because a fields object holds
    // plain values only, so no other node's fields can come in between.
    std::uint32_t fieldsBegin = 0, fieldsEnd = 0;
    // The same kind of range in listIds.
    std::uint32_t listBegin = 0, listEnd = 0;
    // Null until Make has built the node, which is also how Make knows what is left to do.
    HostNode* made = nullptr;
};

// A reference entry: a node defined elsewhere, listed once more.
struct RefDef {
    // Tree, parent and slot say where the entry stands; target is the definition it lists, set by
    // Resolve.
    Tree tree;
    int parent;
    size_t slot;
    std::string id;
    int target = -1;
};

// Where the reader is: one frame per open object or list.
enum class Ctx : std::uint8_t {
    Root,
    Properties,
    Edition,
    Batch,
    Nodes,
    Node,
    Fields,
    List,
    Values,          // batch.values: bill id -> ...
    BillValues,      // sub-project id -> ...
    SubValues,       // field key -> value
    Precision,       // the precision settings
    PrecisionTypes,  // their places: quantity type -> units
    PrecisionUnits,  // one type's places: unit -> decimal places
    RootFields,      // the tree roots' own fields: tree name -> fields
};

struct Frame {
    explicit Frame(Ctx c, Tree t = Tree::Items, int n = -1) : ctx(c), tree(t), node(n) {}
    Ctx ctx;
    Tree tree;
    int node;          // Node, Fields, List: the definition; Nodes: the owner (-1 the root)
    size_t count = 0;  // lists: entries begun
    bool haveKey = false;
    bool sawDetached = false;  // lists of nodes: a detached entry was met
    std::string key;           // objects: the current key
    unsigned seen = 0;         // objects: keys met (duplicates are refused)
    int fieldKey = -1;         // Fields: the current key's index
};

// Node keys, as bits of Frame::seen.
constexpr const char* kNodeKeys[] = {"id",      "type", "kind",  "fields", "children",
                                     "proxyOf", "list", "subId", "ref",    "detached"};
enum NodeKey : unsigned {
    kId = 1,
    kType = 2,
    kKind = 4,
    kFields = 8,
    kChildren = 16,
    kProxyOf = 32,
    kList = 64,
    kSubId = 128,
    kRef = 256,
    kDetached = 512
};
constexpr const char* kRootKeys[] = {"version", "id",    "properties", "edition",   "items",
                                     "schemes", "batch", "lineParams", "precision", "rootFields"};
constexpr const char* kTreeNames[] = {"items", "schemes", "batch"};
constexpr const char* kEditionKeys[] = {"plugin", "area"};
constexpr const char* kBatchKeys[] = {"subProjects", "values"};
constexpr const char* kPrecisionKeys[] = {"default", "updateAll", "places"};

// The array's length is deduced, so a longer key list needs no change here. The answer is -1 for
// an unknown key, and Key must test for that before it shifts by the index.
template <size_t N>
int KeyIndex(const char* const (&keys)[N], const std::string& key) {
    for (size_t i = 0; i < N; ++i)
        if (key == keys[i]) return static_cast<int>(i);
    return -1;
}

template <size_t N>
std::string KeyList(const char* const (&keys)[N]) {
    std::string out;
    for (size_t i = 0; i < N; ++i) out += std::string(i ? ", " : "") + keys[i];
    return out;
}

// A failure found while reading: where and what. Reading stops at the first.
struct Failure {
    // For a syntax error the offset gives the place and the path is worked out from it; otherwise
    // the path is given and the offset is looked up.
    JsonPath path;
    std::string message;
    bool syntax = false;
    size_t offset = 0;
};

// Reads the text through the parser's event interface, checking each value as it comes and
// keeping what is needed to build; no document tree is made.
class Reader {
public:
    // Event interface of the parser.
    bool null() { return Scalar(Value{Value::Null}); }
    bool boolean(bool b) {
        Value value{Value::Bool};
        value.b = b;
        return Scalar(value);
    }
    bool number_integer(std::int64_t v) {
        Value value{Value::Int};
        value.i = v;
        return Scalar(value);
    }
    // Clamps instead of casting: 18446744073709551615 cast to a signed number would become -1 and
    // pass as an ordinary integer. As INT64_MAX it fails the later range checks.
    bool number_unsigned(std::uint64_t v) {
        Value value{Value::Int};
        value.i =
            v > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(v);
        return Scalar(value);
    }
    bool number_float(double v, const std::string&) {
        Value value{Value::Float};
        value.d = v;
        return Scalar(value);
    }
    // Hands on the parser's own string, which the handlers below may move from because the event
    // is its last use.
    bool string(std::string& s) {
        Value value{Value::String};
        value.s = &s;
        return Scalar(value);
    }
    // Not reached from JSON text, which has no binary values, but the event interface demands it.
    bool binary(json::binary_t&) { return Fail(Path(true), "unexpected binary value"); }
    bool start_object(std::size_t) { return Open(true); }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(false); }
    bool end_array() { return Close(); }
    bool key(std::string& k) { return Key(k); }
    // Called for broken syntax; when a handler here returns false, the parser just stops. The
    // position counts the characters read, so one less is the offset of the last one.
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) {
        failure_.syntax = true;
        failure_.offset = position > 0 ? position - 1 : 0;
        std::string detail = e.what();
        // Drops the library's prefix up to the colon after "parse error at line ..., column ...",
        // since Throw puts the file, line and column in front itself. If the wording does not
        // match, the whole text is kept.
        size_t at = detail.find("parse error");
        if (at != std::string::npos) at = detail.find(": ", at);
        // The parser quotes what it last read, which may end inside a character.
        failure_.message = ValidUtf8(at == std::string::npos ? detail : detail.substr(at + 2));
        failed_ = true;
        return false;
    }

    bool Failed() const { return failed_; }
    const Failure& GetFailure() const { return failure_; }

    // What was read.
    std::string projectId;
    bool hasProjectId = false;
    std::vector<std::pair<std::string, std::string>> properties;
    bool hasPlugin = false, hasArea = false;
    std::string plugin, area;
    bool hasBatch = false;
    std::vector<ValueDef> values;
    // The precision settings: the default, the update-all request and (type, unit, places).
    struct PlacesDef {
        int type;
        std::string unit;
        int places;
    };
    int precisionDefault = 2;
    bool updateAll = false;
    std::vector<PlacesDef> places;
    std::vector<NodeDef> defs;
    std::vector<RefDef> refs;
    std::unordered_map<std::string, int> ids;
    std::vector<FieldDef> fields;
    std::vector<std::string> keyNames;
    std::string texts;
    std::vector<std::string> listIds;
    // The fields of the item, scheme and batch roots: a range of fields each.
    std::pair<std::uint32_t, std::uint32_t> rootFields[3] = {};
    LineParamsReader lineParams{JsonPath().Key("lineParams")};

private:
    struct Value {
        // One scalar of any kind, so that the event methods can share a single path through
        // Scalar.
        enum Type { Null, Bool, Int, Float, String } type;
        std::int64_t i = 0;
        double d = 0;
        bool b = false;
        std::string* s = nullptr;
    };

    // Keeps the first failure and ignores later ones, so a caller may add a general message after
    // a precise one. The constant false lets a handler return the call directly, which stops the
    // parser.
    bool Fail(JsonPath path, std::string message) {
        if (!failed_) failure_ = {std::move(path), std::move(message)};
        failed_ = true;
        return false;
    }

    // The path of the value being read (withTopKey) or of the innermost open container.
    JsonPath Path(bool withTopKey) const {
        // Each open frame adds one step: its current index for a list, its current key for an
        // object. For the type of the second item the frames give items, 1, type; without the top
        // key the path ends at the node itself.
        JsonPath path;
        for (size_t i = 0; i < frames_.size(); ++i) {
            const Frame& f = frames_[i];
            bool top = i + 1 == frames_.size();
            if (f.ctx == Ctx::Nodes || f.ctx == Ctx::List) {
                // A list with no entry begun has no index yet, so the path ends at the list.
                if (f.count == 0 || (top && !withTopKey)) break;
                path = path.Index(f.count - 1);
            } else {
                if (!f.haveKey || (top && !withTopKey)) break;
                path = path.Key(f.key);
            }
        }
        return path;
    }

    bool Expected(const char* what) { return Fail(Path(true), std::string("expected ") + what); }

    // What a value at the current place must be, for a value of the wrong kind.
    const char* ExpectedAtKey() const {
        const Frame& f = frames_.back();
        const std::string& k = f.key;
        switch (f.ctx) {
            case Ctx::Root:
                if (k == "version") return "an integer";
                if (k == "id") return "a text";
                if (k == "properties") return "an object of texts";
                if (k == "edition" || k == "batch" || k == "precision") return "an object";
                if (k == "lineParams") return "an object of line types";
                if (k == "rootFields") return "an object of trees (items, schemes, batch)";
                return "a list of nodes";
            case Ctx::Properties:
            case Ctx::Edition:
                return "a text";
            case Ctx::Batch:
                if (k == "values")
                    return "an object of bill ids, each an object of sub-project ids, each an "
                           "object of field values";
                return "a list of nodes";
            case Ctx::Values:
                return "an object of sub-project ids, each an object of field values";
            case Ctx::BillValues:
                return "an object of field values";
            case Ctx::SubValues:
                return "a text or a number";
            case Ctx::Node:
                if (k == "type") return "a node type: a number or a type name such as \"消耗量\"";
                if (k == "kind") return "an integer";
                if (k == "detached") return "true or false";
                if (k == "fields") return "an object of field values";
                if (k == "children") return "a list of nodes";
                if (k == "list") return "a list of node ids";
                return "a text";
            case Ctx::Fields:
                return "a text or a number";
            case Ctx::Nodes:
                return "a node (an object)";
            case Ctx::List:
                return "a node id (a text)";
            case Ctx::Precision:
                if (k == "updateAll") return "true or false";
                if (k == "places") return "an object of quantity types";
                return "a number of decimal places (0 to 15)";
            case Ctx::PrecisionTypes:
                return "an object of units";
            case Ctx::PrecisionUnits:
                return "a number of decimal places (0 to 15)";
            case Ctx::RootFields:
                return "an object of field values";
        }
        return "something else";
    }

    // The line parameters' reader takes the events of its object; a fault there is the file's.
    bool Lines(bool ok) {
        // Takes over the sub-reader's path and message, so a fault in the line parameters is
        // reported like one found here.
        return ok || Fail(lineParams.FailurePath(), lineParams.FailureMessage());
    }

    static LineParamsReader::Scalar LineScalar(const Value& v) {
        switch (v.type) {
            case Value::Int:
                return v.i;
            case Value::Float:
                return v.d;
            case Value::String:
                return *v.s;
            // Null and true or false become an empty value; the line parameters' reader decides
            // what to make of it.
            default:
                return std::monostate();
        }
    }

    bool Key(std::string& k) {
        if (lineParams.Active()) return Lines(lineParams.Key(k));
        Frame& f = frames_.back();
        f.key = k;
        f.haveKey = true;
        int bit = -1;
        switch (f.ctx) {
            case Ctx::Root:
                bit = KeyIndex(kRootKeys, k);
                if (bit < 0)
                    return Fail(Path(true),
                                "unknown key; an estimate has the keys " + KeyList(kRootKeys));
                break;
            case Ctx::Edition:
                bit = KeyIndex(kEditionKeys, k);
                if (bit < 0)
                    return Fail(Path(true),
                                "unknown key; the edition has the keys " + KeyList(kEditionKeys));
                break;
            case Ctx::Batch:
                bit = KeyIndex(kBatchKeys, k);
                if (bit < 0)
                    return Fail(Path(true),
                                "unknown key; the batch model has the keys " + KeyList(kBatchKeys));
                break;
            case Ctx::Precision:
                bit = KeyIndex(kPrecisionKeys, k);
                if (bit < 0)
                    return Fail(Path(true), "unknown key; the precision settings have the keys " +
                                                KeyList(kPrecisionKeys));
                break;
            case Ctx::RootFields:
                bit = KeyIndex(kTreeNames, k);
                if (bit < 0)
                    return Fail(Path(true), "unknown key; the trees are " + KeyList(kTreeNames));
                break;
            case Ctx::PrecisionTypes:
                precisionType_ = ZjFrondEx::Enum::Text2eQuantityType(FromUtf8(k).c_str());
                if (precisionType_ < 0)
                    return Fail(Path(true), "unknown quantity type " + Quoted(k));
                return true;
            case Ctx::Node:
                bit = KeyIndex(kNodeKeys, k);
                if (bit < 0)
                    return Fail(Path(true),
                                "unknown key; a node has the keys " + KeyList(kNodeKeys));
                if (k == "ref" ? f.seen != 0 : (f.seen & kRef) != 0)
                    return Fail(Path(false), "a reference entry has only the key \"ref\"");
                break;
            case Ctx::Fields: {
                // Nodes of one kind list their fields in the same order: try the key that
                // followed the previous one before looking it up.
                size_t guess = static_cast<size_t>(lastFieldKey_ + 1);
                if (guess < keyNames.size() && keyNames[guess] == k) {
                    f.fieldKey = lastFieldKey_ = static_cast<int>(guess);
                    return true;
                }
                auto [it, fresh] = keyIndex_.emplace(k, static_cast<int>(keyNames.size()));
                if (fresh) keyNames.push_back(k);
                f.fieldKey = lastFieldKey_ = it->second;
                return true;
            }
            default:
                return true;
        }
        unsigned mask = 1u << bit;
        if (f.seen & mask) return Fail(Path(true), "repeated key");
        f.seen |= mask;
        return true;
    }

    bool Open(bool object) {
        if (lineParams.Active()) return Lines(lineParams.Open(object));
        if (frames_.empty()) {
            if (!object) return Fail(JsonPath(), "expected an estimate (an object)");
            frames_.push_back(Frame(Ctx::Root));
            return true;
        }
        Frame& f = frames_.back();
        const std::string& k = f.key;
        switch (f.ctx) {
            case Ctx::Root:
                if (object && k == "properties") return Push(Frame(Ctx::Properties));
                if (object && k == "edition") return Push(Frame(Ctx::Edition));
                if (object && k == "batch") {
                    hasBatch = true;
                    return Push(Frame(Ctx::Batch));
                }
                if (k == "lineParams") return Lines(lineParams.Open(object));
                if (object && k == "precision") return Push(Frame(Ctx::Precision));
                if (object && k == "rootFields") return Push(Frame(Ctx::RootFields));
                if (!object && k == "items") return Push(Frame(Ctx::Nodes, Tree::Items));
                if (!object && k == "schemes") return Push(Frame(Ctx::Nodes, Tree::Schemes));
                break;
            case Ctx::Batch:
                if (object && k == "values") return Push(Frame(Ctx::Values));
                if (!object && k == "subProjects") return Push(Frame(Ctx::Nodes, Tree::Batch));
                break;
            case Ctx::Values:
                if (object) return Push(Frame(Ctx::BillValues));
                break;
            case Ctx::BillValues:
                if (object) return Push(Frame(Ctx::SubValues));
                break;
            case Ctx::Nodes: {
                ++f.count;
                if (!object) break;
                NodeDef n;
                n.tree = f.tree;
                n.parent = f.node;
                n.slot = f.count - 1;
                defs.push_back(std::move(n));
                return Push(Frame(Ctx::Node, f.tree, static_cast<int>(defs.size()) - 1));
            }
            case Ctx::Node:
                if (object && k == "fields") {
                    defs[static_cast<size_t>(f.node)].fieldsBegin =
                        static_cast<std::uint32_t>(fields.size());
                    return Push(Frame(Ctx::Fields, f.tree, f.node));
                }
                if (!object && k == "children") return Push(Frame(Ctx::Nodes, f.tree, f.node));
                if (!object && k == "list") {
                    defs[static_cast<size_t>(f.node)].hasList = true;
                    defs[static_cast<size_t>(f.node)].listBegin =
                        static_cast<std::uint32_t>(listIds.size());
                    return Push(Frame(Ctx::List, f.tree, f.node));
                }
                break;
            case Ctx::List:
                ++f.count;
                break;
            case Ctx::Precision:
                if (object && k == "places") return Push(Frame(Ctx::PrecisionTypes));
                break;
            case Ctx::PrecisionTypes:
                if (object) return Push(Frame(Ctx::PrecisionUnits));
                break;
            case Ctx::RootFields:
                if (object) {
                    const auto tree = static_cast<size_t>(KeyIndex(kTreeNames, k));
                    rootFields[tree].first = static_cast<std::uint32_t>(fields.size());
                    return Push(Frame(Ctx::Fields, static_cast<Tree>(tree), -1));
                }
                break;
            default:
                break;
        }
        return Expected(ExpectedAtKey());
    }

    bool Push(Frame frame) {
        frames_.push_back(std::move(frame));
        return true;
    }

    bool Close() {
        if (lineParams.Active()) return Lines(lineParams.Close());
        Frame& f = frames_.back();
        bool ok = true;
        switch (f.ctx) {
            case Ctx::Root:
                if (!hasProjectId) ok = Fail(JsonPath(), "an estimate needs the project's \"id\"");
                break;
            case Ctx::Node:
                ok = FinishNode(f);
                break;
            case Ctx::Fields:
                if (f.node < 0)
                    rootFields[static_cast<size_t>(f.tree)].second =
                        static_cast<std::uint32_t>(fields.size());
                else
                    defs[static_cast<size_t>(f.node)].fieldsEnd =
                        static_cast<std::uint32_t>(fields.size());
                break;
            case Ctx::List:
                defs[static_cast<size_t>(f.node)].listEnd =
                    static_cast<std::uint32_t>(listIds.size());
                break;
            default:
                break;
        }
        frames_.pop_back();
        return ok;
    }

    // The checks that need the whole node.
    bool FinishNode(const Frame& f) {
        NodeDef& n = defs[static_cast<size_t>(f.node)];
        auto path = [this] { return Path(false); };  // made only for a message
        Frame& list = frames_[frames_.size() - 2];
        if (list.sawDetached && !n.detached)
            return Fail(path(), "detached entries come after the list's other entries");
        list.sawDetached = n.detached;
        if (f.seen == kRef) {
            refs.push_back({n.tree, n.parent, n.slot, std::move(refId_)});
            defs.pop_back();
            return true;
        }
        if (!(f.seen & kId)) return Fail(path(), "a node needs an \"id\"");
        if (f.seen & kType) {
            if (n.tree == Tree::Batch && n.hasProxyOf)
                return Fail(path().Key("type"),
                            "a batch proxy answers its source's type; leave \"type\" out");
        } else if (n.tree == Tree::Batch && n.hasProxyOf) {
            n.batchProxy = true;
        } else {
            return Fail(path(), "a node needs a \"type\"");
        }
        if (n.hasProxyOf && !n.batchProxy && !IsProxyType(n.type))
            return Fail(
                path().Key("proxyOf"),
                "only proxies (types 513, 516, 517) and batch proxies stand for another node");
        if ((f.seen & kSubId) && n.type != eQuantityType::SubProject)
            return Fail(path().Key("subId"), "only a sub-project (type 770) has a \"subId\"");
        if (!(f.seen & kSubId) && n.type == eQuantityType::SubProject)
            return Fail(path(), "a sub-project (type 770) needs a \"subId\"");
        return true;
    }

    bool Text(const Value& v, bool nonEmpty) {
        if (v.type != Value::String) return Expected("a text");
        if (nonEmpty && v.s->empty()) return Fail(Path(true), "must not be empty");
        return true;
    }

    // Narrows to int only after the range check; 3000000000 is refused instead of wrapping to a
    // negative number.
    bool Integer(const Value& v, int& out) {
        if (v.type != Value::Int) return Expected(ExpectedAtKey());
        if (v.i < INT_MIN || v.i > INT_MAX) return Fail(Path(true), "integer out of range");
        out = static_cast<int>(v.i);
        return true;
    }

    // Places a single value by the innermost frame. A case that breaks instead of returning falls
    // through to the general message for that place.
    bool Scalar(const Value& v) {
        if (lineParams.Active()) return Lines(lineParams.Value(LineScalar(v)));
        // No frame is open when the whole text is a bare value, such as 5 or "x".
        if (frames_.empty()) return Fail(JsonPath(), "expected an estimate (an object)");
        Frame& f = frames_.back();
        const std::string& k = f.key;
        switch (f.ctx) {
            case Ctx::Root:
                // A file without a version is accepted; one that gives a version must give 1.
                if (k == "version") {
                    int version = 0;
                    if (!Integer(v, version)) return false;
                    if (version != 1) return Fail(Path(true), "this program reads version 1");
                    return true;
                }
                if (k == "id") {
                    if (!Text(v, true)) return false;
                    projectId = *v.s;
                    hasProjectId = true;
                    // Refused while reading, before a second project of the same id could be added
                    // to the model.
                    if (host::HostModel::Get().FindProject(FromUtf8(projectId).c_str()))
                        return Fail(Path(true),
                                    "project " + Quoted(projectId) + " is already loaded");
                    return true;
                }
                break;
            case Ctx::Properties:
                if (!Text(v, false)) return false;
                properties.emplace_back(k, std::move(*v.s));
                return true;
            case Ctx::Edition:
                if (!Text(v, false)) return false;
                (k == "plugin" ? hasPlugin : hasArea) = true;
                (k == "plugin" ? plugin : area) = std::move(*v.s);
                return true;
            case Ctx::Nodes:
            case Ctx::List:
                ++f.count;
                // A bare value in a list of nodes is wrong by itself. After a failed Text the
                // general message below is a second one, which Fail ignores.
                if (f.ctx == Ctx::Nodes || !Text(v, true)) break;
                listIds.push_back(std::move(*v.s));
                return true;
            case Ctx::Node:
                return NodeScalar(f, v);
            case Ctx::Fields:
                return FieldScalar(f, v);
            case Ctx::SubValues:
                return ValueScalar(v);
            case Ctx::Precision:
                if (k == "updateAll") {
                    if (v.type != Value::Bool) break;
                    updateAll = v.b;
                    return true;
                }
                if (k == "default") return DecimalPlaces(v, precisionDefault);
                break;
            case Ctx::PrecisionUnits:
                return UnitPlaces(k, v);
            default:
                break;
        }
        return Expected(ExpectedAtKey());
    }

    // A batch value: the three innermost frames hold the bill, the sub-project and the key.
    bool ValueScalar(const Value& v) {
        // For the value 5 under batch.values.B1.S1.数量 the three top keys are B1, S1 and 数量. They
        // are copied, as the frames go on to the next key.
        const size_t n = frames_.size();
        ValueDef value;
        value.bill = frames_[n - 3].key;
        value.sub = frames_[n - 2].key;
        value.key = frames_[n - 1].key;
        value.kind = FieldDef::Kind::Text;
        switch (v.type) {
            case Value::String:
                value.text = std::move(*v.s);
                break;
            case Value::Int:
                if (v.i < INT_MIN || v.i > INT_MAX)
                    return Fail(Path(true),
                                "integer out of range; write it with a fraction or as a text");
                value.kind = FieldDef::Kind::Int;
                value.i = static_cast<int>(v.i);
                break;
            case Value::Float:
                value.kind = FieldDef::Kind::Double;
                value.d = v.d;
                break;
            default:
                return Expected("a text or a number");
        }
        // Compares the whole triple, so a bill may appear in two objects as long as no sub-project
        // and key come twice for it.
        if (!valueKeys_.emplace(value.bill, value.sub, value.key).second)
            return Fail(Path(true), "repeated key");
        values.push_back(std::move(value));
        return true;
    }

    bool DecimalPlaces(const Value& v, int& out) {
        if (!Integer(v, out)) return false;
        if (!host::IsValidPrecision(out))
            return Fail(Path(true),
                        "decimal places go from 0 to " + std::to_string(host::kMaxPrecision));
        return true;
    }

    bool UnitPlaces(const std::string& unit, const Value& v) {
        int n = 0;
        if (!DecimalPlaces(v, n)) return false;
        // Compares the type's number, so the same type written under two accepted names still
        // counts as repeated. The search is linear, which suits a short settings list.
        for (const PlacesDef& p : places)
            if (p.type == precisionType_ && p.unit == unit)
                return Fail(Path(true), "repeated quantity type and unit");
        places.push_back({precisionType_, unit, n});
        return true;
    }

    bool NodeScalar(Frame& f, const Value& v) {
        NodeDef& n = defs[static_cast<size_t>(f.node)];
        const std::string& k = f.key;
        if (k == "id") {
            if (!Text(v, true)) return false;
            auto [it, fresh] = ids.emplace(*v.s, f.node);
            if (!fresh) {
                const NodeDef& first = defs[static_cast<size_t>(it->second)];
                return Fail(Path(true), "duplicate node id " + Quoted(*v.s) + ", first at " +
                                            EntryPath(first.tree, first.parent, first.slot).Text());
            }
            n.id = &it->first;
            if (modelHasNodes_ && host::HostModel::Get().FindNode(FromUtf8(*v.s)))
                return Fail(Path(true), "node id " + Quoted(*v.s) + " is already in use");
            return true;
        }
        if (k == "type") {
            if (v.type == Value::String) {
                n.type = ZjFrondEx::Enum::Text2eQuantityType(FromUtf8(*v.s).c_str());
                if (n.type < 0) return Fail(Path(true), "unknown node type name " + Quoted(*v.s));
            } else {
                if (!Integer(v, n.type)) return false;
                if (n.type < 0) return Fail(Path(true), "a node type is not negative");
            }
            if (n.type == eQuantityType::Root || n.type == eQuantityType::BatchRoot)
                return Fail(Path(true),
                            "type " + std::to_string(n.type) +
                                " is the tree roots' own; the file holds what is below them");
            return true;
        }
        if (k == "kind") return Integer(v, n.kind);
        if (k == "detached") {
            if (v.type != Value::Bool) return Expected("true or false");
            n.detached = v.b;
            return true;
        }
        if (k == "proxyOf") {
            if (!Text(v, true)) return false;
            n.proxyOf = std::move(*v.s);
            n.hasProxyOf = true;
            return true;
        }
        if (k == "subId") {
            if (!Text(v, true)) return false;
            std::wstring fault = host::SubProjectIdFault(FromUtf8(*v.s));
            if (!fault.empty()) return Fail(Path(true), ToUtf8(fault));
            n.subId = std::move(*v.s);
            return true;
        }
        if (k == "ref") {
            if (!Text(v, true)) return false;
            refId_ = std::move(*v.s);
            return true;
        }
        return Expected(ExpectedAtKey());
    }

    bool FieldScalar(const Frame& f, const Value& v) {
        FieldDef field{};
        field.key = f.fieldKey;
        switch (v.type) {
            case Value::String:
                field.kind = FieldDef::Kind::Text;
                // The offset is the store's length before the text is appended, so this must stand
                // ahead of the += below.
                field.text = {static_cast<std::uint32_t>(texts.size()),
                              static_cast<std::uint32_t>(v.s->size())};
                texts += *v.s;
                break;
            case Value::Int:
                // The host's integer values are int. The message names the way out: 3000000000 can
                // be written as 3000000000.0, which arrives as a double, or as a text.
                if (v.i < INT_MIN || v.i > INT_MAX)
                    return Fail(Path(true),
                                "integer out of range; write it with a fraction or as a text");
                field.kind = FieldDef::Kind::Int;
                field.i = static_cast<int>(v.i);
                break;
            case Value::Float:
                field.kind = FieldDef::Kind::Double;
                field.d = v.d;
                break;
            default:
                return Expected("a text or a number");
        }
        fields.push_back(field);
        return true;
    }

public:
    // The path of an entry of a list of nodes, rebuilt from the definitions.
    JsonPath EntryPath(Tree tree, int parent, size_t slot) const {
        // Climbs from the parent to the top and then writes the steps in reverse. An entry at slot
        // 2 below the second item has the slots {1} and becomes items, 1, children, 2. It works
        // after the frames are gone, so Loader can use it for faults found later.
        std::vector<size_t> slots;  // of the ancestors, from the entry upward
        for (int d = parent; d >= 0; d = defs[static_cast<size_t>(d)].parent)
            slots.push_back(defs[static_cast<size_t>(d)].slot);
        JsonPath path = tree == Tree::Items     ? JsonPath().Key("items")
                        : tree == Tree::Schemes ? JsonPath().Key("schemes")
                                                : JsonPath().Key("batch").Key("subProjects");
        for (auto it = slots.rbegin(); it != slots.rend(); ++it)
            path = path.Index(*it).Key("children");
        return path.Index(slot);
    }

private:
    std::vector<Frame> frames_;
    std::set<std::tuple<std::string, std::string, std::string>> valueKeys_;
    std::unordered_map<std::string, int> keyIndex_;
    std::string refId_;
    int lastFieldKey_ = -1;
    int precisionType_ = -1;  // the quantity type whose places are being read
    // Taken once when the reader is made; it holds for the whole reading because the nodes are
    // built afterwards.
    bool modelHasNodes_ = !host::HostModel::Get().Nodes().empty();
    Failure failure_;
    bool failed_ = false;
};

// Must stay a power of two, since the iterator uses it less one as a bit mask.
constexpr size_t kProgressBytes = size_t{1} << 20;
// How many nodes are built between two progress updates.
constexpr size_t kProgressNodes = 4096;

// A character iterator that tells a progress how far the parser has read, once a megabyte.
class ReadingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // The progress must not be null, as ++ calls it without a test; Parse uses this iterator only
    // when there is one.
    ReadingIterator(const char* at, const char* begin, Progress* progress)
        : at_(at), begin_(begin), progress_(progress) {}
    reference operator*() const { return *at_; }
    ReadingIterator& operator++() {
        // The low 20 bits of the distance are zero at 1048576, 2097152 and so on, so the test
        // costs one mask per character.
        if ((static_cast<size_t>(++at_ - begin_) & (kProgressBytes - 1)) == 0)
            progress_->Update(static_cast<std::uint64_t>(at_ - begin_));
        return *this;
    }
    ReadingIterator operator++(int) {
        ReadingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const ReadingIterator& other) const { return at_ == other.at_; }

private:
    const char* at_;
    const char* begin_;
    Progress* progress_;
};

class Loader {
public:
    Loader(std::string_view text, const std::string& file, Progress* progress)
        : text_(text), file_(file), progress_(progress) {}

    // The order matters: Resolve needs the complete lists, and Build trusts the indexes and the
    // absence of circles that Resolve has established.
    LoadSummary Run() {
        // A guess of one node per 256 bytes, which spares rehashing; a wrong guess costs time or
        // memory but changes no result.
        r_.ids.reserve(text_.size() / 256);
        Parse();
        if (r_.Failed()) Throw(r_.GetFailure());
        if (progress_) progress_->Phase("linking");
        Resolve();
        return Build();
    }

private:
    // The parser's return value is not needed, because a fault is recorded in the reader and Run
    // asks for it.
    void Parse() {
        if (!progress_) {
            json::sax_parse(text_.begin(), text_.end(), &r_);
            return;
        }
        progress_->Phase("checking", text_.size(), "bytes");
        const char* begin = text_.data();
        json::sax_parse(ReadingIterator(begin, begin, progress_),
                        ReadingIterator(begin + text_.size(), begin, progress_), &r_);
    }

    [[noreturn]] void Throw(const Failure& f) const {
        std::string where = file_;
        // A fault found by its path is searched for in the text only now, so positions need not be
        // tracked while reading. If the path is not found, the message goes without line and
        // column.
        size_t offset = f.syntax ? f.offset : LocatePath(text_, f.path);
        if (offset != std::string_view::npos) {
            TextPlace place = PlaceOfOffset(text_, offset);
            where += ":" + std::to_string(place.line) + ":" + std::to_string(place.column);
        }
        JsonPath path = f.syntax ? PathAtOffset(text_, offset) : f.path;
        throw EstimateError(where + ": " + path.Text() + ": " +
                            (f.syntax ? "JSON syntax error: " : "") + f.message);
    }

    [[noreturn]] void Fail(JsonPath path, std::string message) const {
        Throw(Failure{std::move(path), std::move(message)});
    }

    JsonPath NodePath(int d) const {
        const NodeDef& n = r_.defs[static_cast<size_t>(d)];
        return r_.EntryPath(n.tree, n.parent, n.slot);
    }

    // The path is the place of the mention, not of the node sought, so the message points at the
    // wrong id.
    int Lookup(const std::string& id, const JsonPath& path) const {
        auto it = r_.ids.find(id);
        if (it == r_.ids.end()) Fail(path, Quoted(id) + " names no node of the file");
        return it->second;
    }

    void Resolve() {
        const auto [begin, end] = r_.rootFields[static_cast<size_t>(Tree::Batch)];
        if (begin != end && !r_.hasBatch)
            Fail(JsonPath().Key("rootFields").Key("batch"),
                 "only a batch project (one with \"batch\") has a batch root");
        for (const char* suffix : {".items", ".schemes", ".batch"}) {
            auto it = r_.ids.find(r_.projectId + suffix);
            if (it != r_.ids.end())
                Fail(NodePath(it->second).Key("id"),
                     "id " + Quoted(it->first) + " is a tree root's");
        }
        for (size_t d = 0; d < r_.defs.size(); ++d) {
            NodeDef& n = r_.defs[d];
            if (n.hasProxyOf) {
                JsonPath pp = NodePath(static_cast<int>(d)).Key("proxyOf");
                n.target = Lookup(n.proxyOf, pp);
                if (n.target == static_cast<int>(d)) Fail(pp, "a proxy cannot stand for itself");
            }
            for (std::uint32_t i = n.listBegin; i < n.listEnd; ++i)
                Lookup(r_.listIds[i],
                       NodePath(static_cast<int>(d)).Key("list").Index(i - n.listBegin));
        }
        for (RefDef& ref : r_.refs)
            ref.target = Lookup(ref.id, r_.EntryPath(ref.tree, ref.parent, ref.slot).Key("ref"));
        CheckProxyChains();
        CheckListingCycles();
        CheckBatchValues();
    }

    // Batch values belong to bills of the item tree and name sub-projects of the file.
    void CheckBatchValues() const {
        // Collected first, since sub-projects and values may come in either order in the file.
        std::set<std::string> subIds;
        for (const NodeDef& n : r_.defs)
            if (n.type == eQuantityType::SubProject) subIds.insert(n.subId);
        const JsonPath values = JsonPath().Key("batch").Key("values");
        for (const ValueDef& v : r_.values) {
            // The node is judged by its tree as well as its type, so a bill read from the schemes
            // is refused.
            const NodeDef& bill = r_.defs[static_cast<size_t>(Lookup(v.bill, values.Key(v.bill)))];
            if (bill.tree != Tree::Items || bill.type != eQuantityType::Bill)
                Fail(values.Key(v.bill),
                     "only a bill item (type 3) of the item tree has batch values");
            if (!subIds.count(v.sub))
                Fail(values.Key(v.bill).Key(v.sub),
                     Quoted(v.sub) + " names no sub-project of the file (a \"subId\")");
        }
    }

    // A proxy may stand for a proxy, but the chain must end at a node that is none.
    void CheckProxyChains() const {
        const auto& defs = r_.defs;
        std::vector<char> state(defs.size(), 0);  // 0 new, 1 on the chain followed, 2 done
        for (size_t start = 0; start < defs.size(); ++start) {
            std::vector<int> chain;
            int d = static_cast<int>(start);
            // Follows the targets until it meets a node without one or a node already visited.
            // With A standing for B and B for A, the walk marks both and returns to A in state 1,
            // which is a circle; a node in state 2 is known to end well.
            while (d >= 0 && state[static_cast<size_t>(d)] == 0) {
                state[static_cast<size_t>(d)] = 1;
                chain.push_back(d);
                d = defs[static_cast<size_t>(d)].target;
            }
            if (d >= 0 && state[static_cast<size_t>(d)] == 1)
                Fail(NodePath(d).Key("proxyOf"), "proxies stand for each other in a circle");
            // Marks the chain as done, so later starts stop at it and no node is followed twice.
            for (int c : chain) state[static_cast<size_t>(c)] = 2;
        }
    }

    // Reference entries must not list a node below itself: tree walks would never end.
    void CheckListingCycles() const {
        // Without reference entries each node has a single place, and a tree of that sort has no
        // circles.
        if (r_.refs.empty()) return;
        const auto& defs = r_.defs;
        // Edges: (child definition, reference index or -1 for a defining entry).
        std::vector<std::vector<std::pair<int, int>>> edges(defs.size());
        for (size_t d = 0; d < defs.size(); ++d)
            if (defs[d].parent >= 0)
                edges[static_cast<size_t>(defs[d].parent)].emplace_back(static_cast<int>(d), -1);
        // Entries directly under a root are left out: a root is listed nowhere, so it cannot be
        // part of a circle.
        for (size_t i = 0; i < r_.refs.size(); ++i)
            if (r_.refs[i].parent >= 0)
                edges[static_cast<size_t>(r_.refs[i].parent)].emplace_back(r_.refs[i].target,
                                                                           static_cast<int>(i));
        // As above, 1 means on the path being followed and 2 finished. The search keeps its own
        // stack, so a deeply nested file cannot exhaust the call stack.
        std::vector<char> state(defs.size(), 0);
        struct Visit {
            int node;
            size_t next;
        };
        for (size_t root = 0; root < defs.size(); ++root) {
            if (state[root] != 0) continue;
            std::vector<Visit> stack{{static_cast<int>(root), 0}};
            state[root] = 1;
            while (!stack.empty()) {
                Visit& v = stack.back();
                const auto& out = edges[static_cast<size_t>(v.node)];
                // No entries are left below this node, so nothing below it leads back to the path.
                if (v.next == out.size()) {
                    state[static_cast<size_t>(v.node)] = 2;
                    stack.pop_back();
                    continue;
                }
                // Advances next before anything is pushed, because the push below may move the
                // stack and leave v dangling.
                auto [child, ref] = out[v.next++];
                // The child is one of its own ancestors. Meeting a child in state 2 is fine: it is
                // listed in two places but not below itself.
                if (state[static_cast<size_t>(child)] == 1) {
                    // Blames the reference entry when the closing step is one, otherwise the
                    // defining entry that led back to the ancestor.
                    JsonPath where = ref >= 0
                                         ? r_.EntryPath(r_.refs[static_cast<size_t>(ref)].tree,
                                                        r_.refs[static_cast<size_t>(ref)].parent,
                                                        r_.refs[static_cast<size_t>(ref)].slot)
                                               .Key("ref")
                                         : NodePath(child);
                    Fail(where, "the entry lists " + Quoted(*defs[static_cast<size_t>(child)].id) +
                                    " below itself");
                }
                if (state[static_cast<size_t>(child)] == 0) {
                    state[static_cast<size_t>(child)] = 1;
                    stack.push_back({child, 0});
                }
            }
        }
    }

    void Make(int d, const std::vector<int>& keyIds) {
        auto& defs = r_.defs;
        // A proxy needs what it stands for first; chains are followed without recursion.
        std::vector<int> chain;
        for (int c = d; c >= 0 && !defs[static_cast<size_t>(c)].made;
             c = defs[static_cast<size_t>(c)].target)
            chain.push_back(c);
        host::HostModel& model = host::HostModel::Get();
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            NodeDef& n = defs[static_cast<size_t>(*it)];
            HostNode* target = n.target >= 0 ? defs[static_cast<size_t>(n.target)].made : nullptr;
            std::wstring id = FromUtf8(*n.id);
            if (n.batchProxy)
                n.made = model.NewBatchProxy(target, std::move(id));
            else if (n.type == eQuantityType::SubProject)
                n.made = model.NewSubProject(FromUtf8(n.subId), std::move(id));
            else if (IsProxyType(n.type))
                n.made = model.NewProxy(n.type, target, std::move(id));
            else
                n.made = model.NewNode(n.type, std::move(id));
            if (n.kind != 1) n.made->SetKind(n.kind);
            SetFields(n.made, n.fieldsBegin, n.fieldsEnd, keyIds);
        }
    }

    void SetFields(HostNode* node, std::uint32_t begin, std::uint32_t end,
                   const std::vector<int>& keyIds) const {
        host::HostModel::Get().ReserveFields(node, end - begin);
        for (std::uint32_t i = begin; i < end; ++i) {
            const FieldDef& f = r_.fields[i];
            int key = keyIds[static_cast<size_t>(f.key)];
            switch (f.kind) {
                case FieldDef::Kind::Text: {
                    std::string_view s(r_.texts.data() + f.text.offset, f.text.length);
                    node->SetFieldById(key, ZjFrondEx::data::CObject(CStringW(FromUtf8(s))));
                    break;
                }
                case FieldDef::Kind::Int:
                    node->SetFieldById(key, ZjFrondEx::data::CObject(f.i));
                    break;
                case FieldDef::Kind::Double:
                    node->SetFieldById(key, ZjFrondEx::data::CObject(f.d));
                    break;
            }
        }
    }

    LoadSummary Build() {
        host::HostModel& model = host::HostModel::Get();
        host::HostProject& project = model.AddProject(FromUtf8(r_.projectId));
        for (auto& [key, value] : r_.properties) project.page.Set(FromUtf8(key), FromUtf8(value));
        if (r_.hasPlugin) model.SetPluginLabel(FromUtf8(r_.plugin));
        if (r_.hasArea) {
            model.SetAreaLabel(FromUtf8(r_.area));
            // The project's own edition property starts as the area label.
            if (!model.AreaLabel().empty() && !project.page.Values().count(L"地区插件"))
                project.page.Set(L"地区插件", model.AreaLabel());
        }
        LoadPrecision(project);
        if (r_.hasBatch) {
            project.batchRoot = model.NewNode(eQuantityType::BatchRoot, project.id + L".batch");
            project.batchRoot->SetRoot(&project.id);
        }
        r_.lineParams.Build(project);
        model.ReserveNodes(r_.defs.size());
        std::vector<int> keyIds;
        keyIds.reserve(r_.keyNames.size());
        for (const std::string& k : r_.keyNames) keyIds.push_back(host::InternKey(FromUtf8(k)));
        auto& defs = r_.defs;
        if (progress_) progress_->Phase("building", defs.size(), "nodes");
        for (size_t d = 0; d < defs.size(); ++d) {
            Make(static_cast<int>(d), keyIds);
            if (progress_ && d % kProgressNodes == 0) progress_->Update(d);
        }
        auto root = [&](Tree tree) -> HostNode* {
            return tree == Tree::Items     ? project.itemRoot
                   : tree == Tree::Schemes ? project.schemeRoot
                                           : project.batchRoot;
        };
        for (Tree tree : {Tree::Items, Tree::Schemes, Tree::Batch}) {
            const auto [begin, end] = r_.rootFields[static_cast<size_t>(tree)];
            if (begin != end) SetFields(root(tree), begin, end, keyIds);
        }
        // Definitions come in pre-order: each parent is listed before its children, and each
        // list is filled in file order.
        for (NodeDef& n : defs) {
            HostNode* parent =
                n.parent < 0 ? root(n.tree) : defs[static_cast<size_t>(n.parent)].made;
            parent->InsertChild(parent->GetChildCount(), n.made);
        }
        // Reference entries go to their file index; the entries before it are all in place.
        for (const RefDef& ref : r_.refs) {
            HostNode* parent =
                ref.parent < 0 ? root(ref.tree) : defs[static_cast<size_t>(ref.parent)].made;
            parent->InsertChild(static_cast<int>(ref.slot),
                                defs[static_cast<size_t>(ref.target)].made);
        }
        // Detached entries, the last of their lists, leave them again: the node keeps its parent
        // and stands out of the tree.
        for (auto it = defs.rbegin(); it != defs.rend(); ++it) {
            if (!it->detached) continue;
            HostNode* parent =
                it->parent < 0 ? root(it->tree) : defs[static_cast<size_t>(it->parent)].made;
            for (int i = parent->GetChildCount() - 1; i >= 0; --i)
                if (parent->GetChild(i) == it->made) {
                    parent->RemoveChild(i);
                    break;
                }
        }
        for (NodeDef& n : defs) {
            if (!n.hasList) continue;
            CVxList<frond::parallel::IParallelNode*>* list = n.made->GetChildList(true);
            for (std::uint32_t i = n.listBegin; i < n.listEnd; ++i)
                list->Add(defs[static_cast<size_t>(r_.ids.at(r_.listIds[i]))].made);
        }
        if (r_.hasBatch) BuildBatchValues(project);
        return {&project, defs.size()};
    }

    // A batch project's model, with every bill of the item tree enrolled, and its values.
    void BuildBatchValues(host::HostProject& project) {
        host::PcModel& batch = host::MakeBatchModel(project);
        for (const ValueDef& v : r_.values) {
            HostNode* bill = r_.defs[static_cast<size_t>(r_.ids.at(v.bill))].made;
            ZjFrondEx::data::CObject value =
                v.kind == FieldDef::Kind::Int ? ZjFrondEx::data::CObject(v.i)
                : v.kind == FieldDef::Kind::Double
                    ? ZjFrondEx::data::CObject(v.d)
                    : ZjFrondEx::data::CObject(CStringW(FromUtf8(v.text)));
            // A detached bill was not in the tree when the model enrolled the bills.
            host::ValueTable* table = batch.TableOf(bill);
            if (!table) table = batch.Enrol(bill);
            table->Put(FromUtf8(v.sub), FromUtf8(v.key), value);
        }
    }

    // Every project has precision settings: the file's, else the default 2 for everything.
    void LoadPrecision(host::HostProject& project) const {
        host::PrecisionSettings& precision = host::MakePrecisionSettings(project);
        precision.SetDefault(r_.precisionDefault);
        // The settings are keyed by the type's text, so the number is turned back into a name. A
        // type written by another accepted name in the file thus ends up under one spelling.
        for (const Reader::PlacesDef& p : r_.places)
            precision.SetEntry(ZjFrondEx::Enum::eQuantityType2Text(p.type).str(), FromUtf8(p.unit),
                               p.places);
        precision.SetNeedUpdateAll(r_.updateAll);
    }

    // A view, so the caller's text must outlive the loader; Throw still searches it after reading
    // is over.
    std::string_view text_;
    std::string file_;
    Progress* progress_;
    Reader r_;
};

}  // namespace

LoadSummary LoadEstimatePrecise(std::string_view text, const std::string& fileName,
                                Progress* progress) {
    return Loader(text, fileName, progress).Run();
}

// The fast loader answers false when it does not load the text. The precise one then reads the
// text from its start and either loads it or throws the message with the place.
LoadSummary LoadEstimate(std::string_view text, const std::string& fileName, Progress* progress) {
    LoadSummary loaded;
    if (TryLoadEstimateFast(text, loaded)) return loaded;
    return LoadEstimatePrecise(text, fileName, progress);
}

LoadSummary LoadEstimateFile(const std::string& path, Progress* progress) {
    if (std::string reason = CannotReadFile(path); !reason.empty())
        throw EstimateError(path + ": " + reason);
    if (progress) progress->Phase("reading and building");
    LoadSummary loaded;
    if (TryLoadEstimateFileFast(path, loaded)) return loaded;
    std::ifstream in(FilePath(path), std::ios::binary);
    if (!in) throw EstimateError(path + ": cannot read the file: " + std::strerror(errno));
    // Read in slices straight into one text, so that a large file shows how far it got.
    std::streamoff size = -1;  // unknown for a pipe
    if (in.seekg(0, std::ios::end)) {
        size = in.tellg();
        in.seekg(0, std::ios::beg);
    }
    in.clear();
    std::string text;
    if (size > 0) text.reserve(static_cast<size_t>(size));
    if (progress)
        progress->Phase("reading", size > 0 ? static_cast<std::uint64_t>(size) : 0, "bytes");
    std::vector<char> slice(kProgressBytes * 8);
    while (in.read(slice.data(), static_cast<std::streamsize>(slice.size())) || in.gcount() > 0) {
        text.append(slice.data(), static_cast<size_t>(in.gcount()));
        if (progress) progress->Update(text.size());
    }
    if (in.bad()) throw EstimateError(path + ": cannot read the file: " + std::strerror(errno));
    return LoadEstimatePrecise(text, path, progress);
}

std::vector<std::pair<std::string, std::vector<std::string>>> EstimateFileKeys() {
    auto list = [](const auto& keys) {
        return std::vector<std::string>(std::begin(keys), std::end(keys));
    };
    auto names = [](const std::vector<std::wstring>& wide) {
        std::vector<std::string> out;
        for (const std::wstring& w : wide) out.push_back(ToUtf8(w));
        return out;
    };
    return {{"estimate", list(kRootKeys)},
            {"node", list(kNodeKeys)},
            {"edition", list(kEditionKeys)},
            {"batch", list(kBatchKeys)},
            {"precision", list(kPrecisionKeys)},
            {"lineParams", names(host::LineTypeNames())},
            {"lineParams row", names(host::LineParamColumns())}};
}

}  // namespace vxhost
