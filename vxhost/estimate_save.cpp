#include "vxhost/estimate_save.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "frond/enums.h"
#include "frond/node_views.h"
#include "standin/batch_model.h"
#include "standin/keys.h"
#include "standin/line_params.h"
#include "standin/model.h"
#include "standin/node_types.h"
#include "standin/precision.h"
#include "standin/utf8.h"

namespace vxhost {

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using ZjFrondEx::data::CObject;

constexpr size_t kBufferBytes = size_t{1} << 20;
// Lists of fields, ids and values wrap before this column, as in the sample.
constexpr size_t kWidth = 100;
// Indentation stops growing at this depth, so that a deep tree's text stays about as long as its
// compact form times a constant (as the generator writes it).
constexpr size_t kMaxIndentDepth = 40;

bool IsProxyType(int type) {
    return type == eQuantityType::SchemeWastageProxy || type == eQuantityType::WastageProxy ||
           type == eQuantityType::BillProxy;
}

// The columns UTF-8 text takes at a terminal, near enough: a character of three or four bytes
// (CJK above all) two, any other one.
size_t Characters(std::string_view s) {
    size_t n = 0;
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        n += b >= 0xE0 ? 2 : (b & 0xC0) != 0x80;
    }
    return n;
}

void AppendEscaped(std::string& out, std::uint32_t c) {
    static const char kHex[] = "0123456789abcdef";
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        default:
            out += "\\u00";
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
    }
}

// A JSON text of wide characters: UTF-8, with the escapes JSON requires and no others.
void AppendQuoted(std::string& out, std::wstring_view text) {
    out += '"';
    ForEachUtf8Byte(text, [&out](unsigned char b) {
        if (b < 0x20 || b == '"' || b == '\\')
            AppendEscaped(out, b);
        else
            out += static_cast<char>(b);
    });
    out += '"';
}

void AppendInt(std::string& out, long long v) {
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    out.append(buffer, end);
}

// The shortest text that reads back to the same double, with a fraction or an exponent so that
// it reads back as a double, not an integer. False for a number JSON cannot hold.
bool AppendDouble(std::string& out, double v) {
    if (!std::isfinite(v)) return false;
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    std::string_view text(buffer, static_cast<size_t>(end - buffer));
    out += text;
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
    return true;
}

class Writer {
public:
    Writer(const host::HostProject& project, TextSink& sink, const SaveOptions& options)
        : project_(project), sink_(sink), pretty_(!options.compact) {
        buffer_.reserve(kBufferBytes + 4096);
    }

    void Run() {
        FindOutside();
        Put("{");
        Member(2, "version", "1");
        std::string text;
        AppendQuoted(text, project_.id);
        Member(2, "id", text);
        Properties();
        Edition();
        Tree(2, "items", project_.itemRoot);
        Tree(2, "schemes", project_.schemeRoot);
        if (project_.batchRoot) Batch();
        LineParams();
        Precision();
        RootFields();
        Newline(0);
        Put("}\n");
        Flush();
    }

private:
    // ---- output ----

    void Put(std::string_view s) {
        buffer_ += s;
        if (pretty_) {
            const size_t newline = s.rfind('\n');
            column_ = newline == std::string_view::npos ? column_ + Characters(s)
                                                        : Characters(s.substr(newline + 1));
        }
        if (buffer_.size() >= kBufferBytes) Flush();
    }

    void Flush() {
        if (!buffer_.empty()) sink_.Write(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

    void Newline(size_t column) {
        if (!pretty_) return;
        buffer_ += '\n';
        buffer_.append(column, ' ');
        column_ = column;
    }

    // `"key": ` (`"key":` compact).
    std::string_view KeyOf(const char* key) {
        scratch_.clear();
        scratch_ += '"';
        scratch_ += key;
        scratch_ += pretty_ ? "\": " : "\":";
        return scratch_;
    }

    // A member of the estimate or of an object on its own line: the first without a comma.
    void Member(size_t column, const char* key, std::string_view value) {
        if (!firstMember_) Put(",");
        firstMember_ = false;
        Newline(column);
        Put(KeyOf(key));
        Put(value);
    }

    void BeginMember(size_t column, const char* key) {
        if (!firstMember_) Put(",");
        firstMember_ = false;
        Newline(column);
        Put(KeyOf(key));
    }

    // Entries of an inline object or list, "a, b, c", wrapped before the width at the column
    // where the first entry began.
    class Inline {
    public:
        explicit Inline(Writer& w) : w_(w), wrapAt_(w.column_) {}
        void Entry(std::string_view entry) {
            if (count_++ > 0) {
                // Room for the separator and for what closes the line.
                if (w_.pretty_ && w_.column_ + 2 + Characters(entry) + 2 > kWidth &&
                    w_.column_ > wrapAt_) {
                    w_.Put(",");
                    w_.Newline(wrapAt_);
                } else {
                    w_.Put(w_.pretty_ ? ", " : ",");
                }
            }
            w_.Put(entry);
        }

    private:
        Writer& w_;
        size_t wrapAt_;
        size_t count_ = 0;
    };

    // ---- values ----

    const std::string& QuotedKey(int key) {
        if (static_cast<size_t>(key) >= keys_.size()) keys_.resize(static_cast<size_t>(key) + 1);
        std::string& quoted = keys_[static_cast<size_t>(key)];
        if (quoted.empty()) AppendQuoted(quoted, host::KeyText(key));
        return quoted;
    }

    // The value as the readers read it back: a text, an integer or a double.
    // where names the value's place for the message, made only when needed.
    template <typename Where>
    void AppendValue(std::string& out, const CObject& value, const Where& where) {
        switch (value.GetKind()) {
            case CObject::Kind::Text: {
                const wchar_t* text = value.ToChar();
                AppendQuoted(out, std::wstring_view(text, std::wcslen(text)));
                return;
            }
            case CObject::Kind::Int:
                AppendInt(out, value.ToInt());
                return;
            case CObject::Kind::Double:
                if (!AppendDouble(out, value.ToDouble()))
                    throw SaveError(where() + ": the number " + ToUtf8(value.ToString().str()) +
                                    " cannot be written (an estimate holds finite numbers)");
                return;
        }
    }

    // `"key": value` into entry_.
    template <typename Where>
    void FieldEntry(const std::string& key, const CObject& value, const Where& where) {
        entry_ = key;
        entry_ += pretty_ ? ": " : ":";
        AppendValue(entry_, value, where);
    }

    // ---- the estimate's members ----

    void Properties() {
        BeginMember(2, "properties");
        const auto& values = project_.page.Values();
        if (values.empty()) return Put("{}");
        Put("{");
        bool first = true;
        for (const auto& [key, value] : values) {
            if (!first) Put(",");
            first = false;
            Newline(4);
            entry_.clear();
            AppendQuoted(entry_, key);
            entry_ += pretty_ ? ": " : ":";
            AppendQuoted(entry_, value);
            Put(entry_);
        }
        Newline(2);
        Put("}");
    }

    void Edition() {
        const host::HostModel& model = host::HostModel::Get();
        if (model.PluginLabel().empty() && model.AreaLabel().empty()) return;
        BeginMember(2, "edition");
        Put("{");
        Inline entries(*this);
        for (auto [key, label] :
             {std::pair{"plugin", &model.PluginLabel()}, std::pair{"area", &model.AreaLabel()}}) {
            if (label->empty()) continue;
            entry_ = KeyOf(key);
            AppendQuoted(entry_, *label);
            entries.Entry(entry_);
        }
        Put("}");
    }

    // ---- trees ----

    size_t ColumnOf(size_t base, size_t depth) const {
        return base + 2 * std::min(depth, kMaxIndentDepth);
    }

    // Whether the node stands in one of the project's trees at its own place, listed by its
    // parent up to the root.
    bool Attached(const HostNode* node) const {
        return node->Project() == &project_.id && node->IsAttached();
    }

    // Whether the node is written as a definition somewhere in the file.
    bool Defined(IParallelNode* node) const {
        auto* h = dynamic_cast<HostNode*>(node);
        return h && (Attached(h) || written_.count(h) || outside_.count(h));
    }

    static HostNode* ParentOf(HostNode* node) { return dynamic_cast<HostNode*>(node->GetParent()); }

    // Nodes the trees name (a reference entry, a dependent list, a proxy) whose own place is in
    // none of the trees, as an item taken out of its bill is: each is written as a detached
    // entry of its parent's list, the last of them, with what is below it, so that loading
    // gives the same node, out of the tree under the same parent. One with no parent in the
    // file is written where it is first listed, or else left out.
    void FindOutside() {
        std::vector<HostNode*> scan;
        for (HostNode* root : {project_.itemRoot, project_.schemeRoot, project_.batchRoot})
            if (root) scan.push_back(root);
        // The batch model names the bills that hold values.
        if (host::PcModel* model = host::FindBatchModel(project_.id.c_str()))
            for (host::ValueTable* table : model->Tables())
                if (!table->Values().empty()) Place(table->Bill(), scan, false);
        while (!scan.empty()) {
            HostNode* top = scan.back();
            scan.pop_back();
            Scan(top, scan);
        }
    }

    // The names in the subtree below top (its own places), each placed.
    void Scan(HostNode* top, std::vector<HostNode*>& scan) {
        HostNode* root = top;
        while (HostNode* above = ParentOf(root)) root = above;
        const bool batchTree = root == project_.batchRoot;
        std::vector<HostNode*> stack{top};
        while (!stack.empty()) {
            HostNode* n = stack.back();
            stack.pop_back();
            if (CVxList<IParallelNode*>* list = n->GetChildList(false))
                for (int i = 0; i < list->GetCount(); ++i)
                    Place(dynamic_cast<HostNode*>(list->GetAt(i)), scan, false);
            Place(dynamic_cast<HostNode*>(StandsFor(n, batchTree)), scan, false);
            for (int i = 0; i < n->GetChildCount(); ++i) {
                auto* child = dynamic_cast<HostNode*>(n->GetChild(i));
                if (!child) continue;
                if (child->GetParent() != n)
                    Place(child, scan, true);
                else if (!child->IsShared() || scanned_.insert(child).second)
                    stack.push_back(child);
            }
        }
    }

    void Place(HostNode* n, std::vector<HostNode*>& scan, bool listed) {
        if (!n || Attached(n) || written_.count(n) || outside_.count(n)) return;
        std::vector<HostNode*> chain;
        HostNode* above = n;
        while (above && !Attached(above) && !written_.count(above)) {
            chain.push_back(above);
            above = ParentOf(above);
        }
        if (above) {
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                if (written_.count(*it)) continue;  // below the one above, at its own place
                detachedUnder_[ParentOf(*it)].push_back(*it);
                MarkBelow(*it, written_);
                scan.push_back(*it);
            }
        } else if (listed) {
            MarkBelow(n, outside_);
            outsideRoots_.insert(n);
            scan.push_back(n);
        }
    }

    static void MarkBelow(HostNode* top, std::unordered_set<const HostNode*>& marked) {
        std::vector<HostNode*> stack{top};
        while (!stack.empty()) {
            HostNode* n = stack.back();
            stack.pop_back();
            if (!marked.insert(n).second) continue;
            for (int i = 0; i < n->GetChildCount(); ++i)
                if (auto* child = dynamic_cast<HostNode*>(n->GetChild(i));
                    child && child->GetParent() == n)
                    stack.push_back(child);
        }
    }

    // What a proxy or a batch proxy stands for.
    IParallelNode* StandsFor(HostNode* node, bool batchTree) const {
        if (batchTree) {
            if (auto* proxy = dynamic_cast<model::pc::IParallelProxy*>(node))
                return proxy->GetSourceNode();
        } else if (IsProxyType(node->GetType())) {
            if (auto* proxy = dynamic_cast<model::quantity::IWastageProxy*>(node))
                return proxy->GetRealWastage();
        }
        return nullptr;
    }

    const std::vector<HostNode*>& DetachedBelow(const HostNode* node) const {
        static const std::vector<HostNode*> none;
        auto it = detachedUnder_.find(node);
        return it == detachedUnder_.end() ? none : it->second;
    }

    const std::string& TypeText(int type) {
        auto [it, fresh] = types_.try_emplace(type);
        if (fresh) {
            // The type's name when it reads back as the type, else its number.
            CStringW name = ZjFrondEx::Enum::eQuantityType2Text(type);
            if (!name.str().empty() && ZjFrondEx::Enum::Text2eQuantityType(name) == type &&
                !(name.str()[0] >= L'0' && name.str()[0] <= L'9'))
                AppendQuoted(it->second, name.str());
            else
                AppendInt(it->second, type);
        }
        return it->second;
    }

    std::string NodeName(const HostNode* node) const { return ToUtf8(node->Id()); }

    // The node up to its children: id, type, kind, what it stands for, fields and list.
    void Head(HostNode* node, size_t column, bool batchTree, bool detached) {
        std::string& head = head_;
        head = pretty_ ? "{\"id\": " : "{\"id\":";
        AppendQuoted(head, node->Id());
        const char* comma = pretty_ ? ", " : ",";
        const int type = node->GetType();
        auto* batchProxy = batchTree ? dynamic_cast<model::pc::IParallelProxy*>(node) : nullptr;
        IParallelNode* standsFor = nullptr;
        if (batchProxy) {
            standsFor = batchProxy->GetSourceNode();
        } else {
            head += comma;
            head += KeyOf("type");
            head += TypeText(type);
            if (IsProxyType(type))
                if (auto* proxy = dynamic_cast<model::quantity::IWastageProxy*>(node))
                    standsFor = proxy->GetRealWastage();
        }
        if (node->GetKind() != 1) {
            head += comma;
            head += KeyOf("kind");
            AppendInt(head, node->GetKind());
        }
        if (standsFor) {
            if (Defined(standsFor)) {
                head += comma;
                head += KeyOf("proxyOf");
                AppendQuoted(head, dynamic_cast<HostNode*>(standsFor)->Id());
            } else {
                Note(NodeName(node) + " stands for " + ToUtf8(host::NodeName(standsFor)) +
                     ", which is in none of the trees: saved standing for nothing");
            }
        }
        if (type == eQuantityType::SubProject && !batchProxy)
            if (auto* sub = dynamic_cast<model::pc::ISubProject*>(node)) {
                head += comma;
                head += KeyOf("subId");
                AppendQuoted(head, std::wstring_view(sub->GetSubProjectId()));
            }
        if (detached) {
            head += comma;
            head += KeyOf("detached");
            head += "true";
        }
        Put(head);
        if (!node->Fields().empty()) {
            Put(",");
            Newline(column + 1);
            Put(KeyOf("fields"));
            FieldsObject(node);
        }
        if (CVxList<IParallelNode*>* list = node->GetChildList(false)) {
            Put(",");
            Newline(column + 1);
            Put(KeyOf("list"));
            Put("[");
            Inline entries(*this);
            for (int i = 0; i < list->GetCount(); ++i) {
                IParallelNode* listed = list->GetAt(i);
                if (!Defined(listed)) {
                    Note(NodeName(node) + " lists " + ToUtf8(host::NodeName(listed)) +
                         ", which is in none of the trees: left out of its list");
                    continue;
                }
                entry_.clear();
                AppendQuoted(entry_, dynamic_cast<HostNode*>(listed)->Id());
                entries.Entry(entry_);
            }
            Put("]");
        }
    }

    // {"key": value, ...}, wrapped.
    void FieldsObject(HostNode* node) {
        Put("{");
        Inline entries(*this);
        for (auto field : node->Fields()) {
            const int key = field.first;
            FieldEntry(QuotedKey(key), field.second,
                       [&] { return NodeName(node) + " " + ToUtf8(host::KeyText(key)); });
            entries.Entry(entry_);
        }
        Put("}");
    }

    // Whether the entry of parent's list defines the child here: its own place, the first time.
    bool DefinesHere(HostNode* child, HostNode* parent) {
        if (child->GetParent() != parent) return false;
        if (outsideRoots_.count(child)) return writtenOutside_.insert(child).second;
        if (!child->IsShared()) return true;
        return definedShared_.insert(child).second;
    }

    // A list of nodes: the children of root, each node with what is below it, in pre-order
    // without recursion; after a node's children, those detached from it that the file holds.
    void Tree(size_t column, const char* key, HostNode* root) {
        BeginMember(column, key);
        const bool batchTree = root == project_.batchRoot;
        auto entries = [this](HostNode* node) {
            return static_cast<size_t>(node->GetChildCount()) + DetachedBelow(node).size();
        };
        if (!root || entries(root) == 0) return Put("[]");
        Put("[");
        struct Open {
            HostNode* node;
            size_t next;
            size_t depth;  // of its children
        };
        std::vector<Open> open{{root, 0, 0}};
        const size_t base = column + 2;
        while (!open.empty()) {
            Open& top = open.back();
            if (top.next == entries(top.node)) {
                const size_t depth = top.depth;
                open.pop_back();
                if (open.empty()) {
                    Newline(column);
                    Put("]");
                } else {
                    Newline(ColumnOf(base, depth - 1) + 1);
                    Put("]}");
                }
                continue;
            }
            const size_t index = top.next++;
            if (index > 0) Put(",");
            const size_t depth = top.depth;
            Newline(ColumnOf(base, depth));
            HostNode* parent = top.node;
            const auto count = static_cast<size_t>(parent->GetChildCount());
            const bool detached = index >= count;
            HostNode* child =
                detached ? DetachedBelow(parent)[index - count]
                         : dynamic_cast<HostNode*>(parent->GetChild(static_cast<int>(index)));
            if (!child) {
                Note(NodeName(parent) + " lists a node of no host model: left out");
                Put("{\"ref\": \"\"}");
                continue;
            }
            if (!detached && !DefinesHere(child, parent)) {
                // Listed once more: a reference entry, unless its own place is in no tree.
                if (!outsideRoots_.count(child) || !writtenOutside_.insert(child).second) {
                    head_ = pretty_ ? "{\"ref\": " : "{\"ref\":";
                    AppendQuoted(head_, child->Id());
                    head_ += '}';
                    Put(head_);
                    continue;
                }
                Note(NodeName(child) + " is listed by " + NodeName(parent) +
                     " but stands in none of the trees: saved where it is listed");
            }
            const size_t at = ColumnOf(base, depth);
            Head(child, at, batchTree, detached);
            if (child->GetType() == eQuantityType::Bill && root == project_.itemRoot)
                bills_.push_back(child);
            if (entries(child) == 0) {
                Put("}");
                continue;
            }
            Put(",");
            Newline(at + 1);
            Put(KeyOf("children"));
            Put("[");
            open.push_back({child, 0, depth + 1});
        }
    }

    // ---- the batch model ----

    void Batch() {
        firstMember_ = false;
        BeginMember(2, "batch");
        Put("{");
        firstMember_ = true;
        Tree(4, "subProjects", project_.batchRoot);
        BatchValues();
        firstMember_ = false;
        Newline(2);
        Put("}");
    }

    // The values of the bills the file holds, per bill in tree order, per sub-project id the
    // file's sub-projects have.
    void BatchValues() {
        host::PcModel* model = host::FindBatchModel(project_.id.c_str());
        if (!model) return;
        std::set<std::wstring> subIds;
        for (IParallelNode* sub : model->SubProjects())
            if (auto* s = dynamic_cast<model::pc::ISubProject*>(sub); s && Defined(sub))
                subIds.insert(s->GetSubProjectId());
        std::unordered_set<const HostNode*> withTable, inItemTree(bills_.begin(), bills_.end());
        for (host::ValueTable* table : model->Tables()) {
            if (table->Values().empty()) continue;
            withTable.insert(table->Bill());
            if (!inItemTree.count(table->Bill()))
                Note("the batch values of " + NodeName(table->Bill()) +
                     ", which is no bill of the item tree: left out");
        }
        BeginMember(4, "values");
        Put("{");
        bool first = true;
        for (HostNode* bill : bills_) {
            if (!withTable.count(bill)) continue;
            const host::ValueTable* table = model->TableOf(bill);
            if (!first) Put(",");
            first = false;
            Newline(6);
            head_.clear();
            AppendQuoted(head_, bill->Id());
            head_ += pretty_ ? ": {" : ":{";
            Put(head_);
            Inline subs(*this);
            for (const auto& [sub, values] : table->Values()) {
                if (!subIds.count(sub)) {
                    Note("the batch values of " + NodeName(bill) + " in " + ToUtf8(sub) +
                         ", which no sub-project has: left out");
                    continue;
                }
                std::string entry;
                AppendQuoted(entry, sub);
                entry += pretty_ ? ": {" : ":{";
                bool firstValue = true;
                for (const auto& [key, value] : values) {
                    if (!firstValue) entry += pretty_ ? ", " : ",";
                    firstValue = false;
                    AppendQuoted(entry, key);
                    entry += pretty_ ? ": " : ":";
                    // Captured by name: clang before 16 cannot capture a structured binding.
                    AppendValue(entry, value, [&, &sub = sub, &key = key] {
                        return NodeName(bill) + " @" + ToUtf8(sub) + " " + ToUtf8(key);
                    });
                }
                entry += '}';
                subs.Entry(entry);
            }
            Put("}");
        }
        if (!first) Newline(4);
        Put("}");
    }

    // The fields of the tree roots themselves, when they have any.
    void RootFields() {
        const std::pair<const char*, HostNode*> roots[] = {{"items", project_.itemRoot},
                                                           {"schemes", project_.schemeRoot},
                                                           {"batch", project_.batchRoot}};
        bool first = true;
        for (const auto& [name, root] : roots) {
            if (!root || root->Fields().empty()) continue;
            if (first) {
                BeginMember(2, "rootFields");
                Put("{");
            } else {
                Put(",");
            }
            first = false;
            Newline(4);
            Put(KeyOf(name));
            FieldsObject(root);
        }
        if (first) return;
        Newline(2);
        Put("}");
    }

    // ---- line parameters and precision ----

    void LineParams() {
        const auto& tables = host::LineParams(const_cast<host::HostProject&>(project_)).Tables();
        if (tables.empty()) return;
        BeginMember(2, "lineParams");
        Put("{");
        bool first = true;
        for (const auto& [lineType, table] : tables) {
            if (!first) Put(",");
            first = false;
            Newline(4);
            head_.clear();
            AppendQuoted(head_, LineTypeName(lineType));
            head_ += pretty_ ? ": [" : ":[";
            Put(head_);
            for (int r = 0; r < table->GetRowCount(); ++r) {
                if (r > 0) Put(",");
                Newline(6);
                Put("{");
                Inline cells(*this);
                for (const auto& [column, value] :
                     static_cast<host::LineParamRow*>(table->GetRow(r))->Cells()) {
                    entry_.clear();
                    AppendQuoted(entry_, column);
                    entry_ += pretty_ ? ": " : ":";
                    AppendValue(entry_, value, [&, &lineType = lineType] {
                        return "lineParams " + ToUtf8(LineTypeName(lineType));
                    });
                    cells.Entry(entry_);
                }
                Put("}");
            }
            if (table->GetRowCount() > 0) Newline(4);
            Put("]");
        }
        Newline(2);
        Put("}");
    }

    static std::wstring LineTypeName(int lineType) {
        for (const std::wstring& name : host::LineTypeNames())
            if (host::LineTypeNumber(name) == lineType) return name;
        return std::to_wstring(lineType);
    }

    void Precision() {
        const host::PrecisionSettings* precision = host::FindPrecisionSettings(project_.id.c_str());
        // Without the key a project has the default settings.
        if (!precision || (precision->Default() == 2 && !precision->UpdateAllRequested() &&
                           precision->Entries().empty()))
            return;
        BeginMember(2, "precision");
        Put("{");
        Inline members(*this);
        entry_ = KeyOf("default");
        AppendInt(entry_, precision->Default());
        members.Entry(entry_);
        entry_ = KeyOf("updateAll");
        entry_ += precision->UpdateAllRequested() ? "true" : "false";
        members.Entry(entry_);
        if (!precision->Entries().empty()) {
            // Per type, its units: the table is ordered by type text, then unit.
            std::string places(KeyOf("places"));
            places += '{';
            const std::wstring* type = nullptr;
            for (const auto& [typeUnit, decimals] : precision->Entries()) {
                if (!type || *type != typeUnit.first) {
                    if (type) places += pretty_ ? "}, " : "},";
                    type = &typeUnit.first;
                    AppendQuoted(places, typeUnit.first);
                    places += pretty_ ? ": {" : ":{";
                } else {
                    places += pretty_ ? ", " : ",";
                }
                AppendQuoted(places, typeUnit.second);
                places += pretty_ ? ": " : ":";
                AppendInt(places, decimals);
            }
            places += "}}";
            members.Entry(places);
        }
        Put("}");
    }

public:
    // What the format cannot hold and was left out, or kept another way.
    std::vector<std::string> notes;

private:
    void Note(std::string note) { notes.push_back(std::move(note)); }

    const host::HostProject& project_;
    TextSink& sink_;
    const bool pretty_;
    std::string buffer_;
    size_t column_ = 0;
    bool firstMember_ = true;
    std::string scratch_, entry_, head_;
    std::vector<std::string> keys_;
    std::unordered_map<int, std::string> types_;
    std::unordered_set<const HostNode*> definedShared_;
    std::unordered_map<const HostNode*, std::vector<HostNode*>> detachedUnder_;
    std::unordered_set<const HostNode*> written_;  // detached entries and what is below them
    std::unordered_set<const HostNode*> scanned_;  // shared nodes met at their own place
    std::unordered_set<const HostNode*> outside_, outsideRoots_, writtenOutside_;
    std::vector<HostNode*> bills_;  // bills of the item tree, in tree order
};

class StringSink : public TextSink {
public:
    void Write(const char* data, size_t size) override { text.append(data, size); }
    std::string text;
};

// FNV-1a over the bytes, 64 bits.
class DigestSink : public TextSink {
public:
    void Write(const char* data, size_t size) override {
        for (size_t i = 0; i < size; ++i) {
            digest ^= static_cast<unsigned char>(data[i]);
            digest *= 0x100000001B3ull;
        }
    }
    std::uint64_t digest = 0xCBF29CE484222325ull;
};

}  // namespace

std::vector<std::string> WriteEstimate(const host::HostProject& project, TextSink& sink,
                                       const SaveOptions& options) {
    Writer writer(project, sink, options);
    writer.Run();
    return std::move(writer.notes);
}

std::string EstimateText(const host::HostProject& project, const SaveOptions& options) {
    StringSink sink;
    WriteEstimate(project, sink, options);
    return std::move(sink.text);
}

std::uint64_t EstimateDigest(const host::HostProject& project, const SaveOptions& options) {
    DigestSink sink;
    WriteEstimate(project, sink, options);
    return sink.digest;
}

}  // namespace vxhost
