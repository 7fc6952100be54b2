/*
 * Lets an estimate be edited through JSON requests while a Session does the work on its own
 * thread. A request is checked against the model and turned into one session line; Hand passes
 * that line to Source::Read, where the session thread waits, and sleeps until the step ends or a
 * message box needs an answer. phase_, input_ and box_ carry this exchange under mutex_, and
 * changed_ signals each turn. While the session is parked in Read, the requesting thread may read
 * the model. NoteStep then updates the history, the unsaved flag and the replay script, and
 * StepResult answers with the affected rows.
 */
#include "vxhost/editor.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "frond/enums.h"
#include "standin/dialog_service.h"
#include "standin/node_types.h"
#include "standin/utf8.h"
#include "vxhost/lineedit.h"
#include "vxhost/record_json.h"
#include "vxhost/report.h"
#include "vxhost/save_verbs.h"

namespace vxhost {

using json = nlohmann::ordered_json;
using host::HostNode;

namespace {

// How the cells of a node are edited, by its kind and its tree.
enum class EditKind { None, Wastage, SchemeWastage, SchemeItem, Bill, ProjectItem };

// Climbs until the parent is null or no HostNode, so a node without a parent is its own root.
// Callers compare the result with the project's roots by pointer to learn which tree the node is
// in.
HostNode* TreeRoot(HostNode* node) {
    HostNode* at = node;
    while (auto* parent = dynamic_cast<HostNode*>(at->GetParent())) at = parent;
    return at;
}

// The same type is edited differently by tree: a consumption item is Wastage under the item root
// and SchemeWastage under the scheme root. Nodes of the batch tree, and of a tree taken out of the
// project, come out as None.
EditKind KindIn(HostNode* node, HostNode* root, const host::HostProject& project) {
    int type = node->GetType();
    if (root == project.itemRoot) {
        if (host::IsWastageType(type)) return EditKind::Wastage;
        if (type == eQuantityType::Bill) return EditKind::Bill;
        if (type == eQuantityType::ProjectItem) return EditKind::ProjectItem;
    } else if (root == project.schemeRoot) {
        if (host::IsWastageType(type) || type == eQuantityType::SchemeWastageProxy)
            return EditKind::SchemeWastage;
        if (type == eQuantityType::SchemeItem) return EditKind::SchemeItem;
    }
    return EditKind::None;
}

// One list serves two ends: EditLine refuses keys outside it, and RowJson sends it as the cells
// that can be edited. A key added here therefore also needs a verb in EditLine that accepts it.
// The lists are static, so the returned reference stays valid.
const std::vector<std::string>& KeysOf(EditKind kind) {
    static const std::vector<std::string> none,
        wastage = {"编码", "名称",   "单位",   "含量",   "计算式",
                   "数量", "市场价", "预算价", "供货方", "关联父级量"},
        schemeWastage = {"编码", "名称",   "单位",   "含量",  "计算式",
                         "数量", "市场价", "预算价", "供货方"},
        bill = {"编码", "名称", "单位", "计算式", "数量", "项目特征"}, named = {"编码", "名称"};
    switch (kind) {
        case EditKind::Wastage:
            return wastage;
        case EditKind::SchemeWastage:
            return schemeWastage;
        case EditKind::Bill:
            return bill;
        case EditKind::ProjectItem:
        case EditKind::SchemeItem:
            return named;
        case EditKind::None:
            break;
    }
    return none;
}

std::string TypeName(int type) {
    return U8(ZjFrondEx::Enum::eQuantityType2Text(type));
}

std::string Described(HostNode* node) {
    return U8(node->Id()) + " (" + TypeName(node->GetType()) + ")";
}

// ---- reading a request ----

const json& Member(const json& request, const char* name) {
    // The result refers into the request and is valid as long as the request is.
    auto it = request.find(name);
    if (it == request.end()) throw RequestError(std::string("the request has no \"") + name + "\"");
    return *it;
}

std::string Text(const json& request, const char* name) {
    const json& value = Member(request, name);
    if (!value.is_string()) throw RequestError(std::string("\"") + name + "\" must be a text");
    return value.get<std::string>();
}

// Members other than the ones the operation takes are refused, so that a misspelt one does not
// pass unnoticed.
void OnlyMembers(const json& request, std::initializer_list<const char*> names) {
    for (auto& [key, value] : request.items()) {
        // "op" passes in every request, also in those for Answer and Children, which do not read
        // it.
        bool known = key == "op";
        for (const char* name : names) known = known || key == name;
        if (!known) throw RequestError("\"" + key + "\" is no member of this request");
    }
}

HostNode* Node(const std::string& id) {
    HostNode* node = host::HostModel::Get().FindNode(FromUtf8(id));
    if (!node) throw RequestError("no node \"" + id + "\"");
    return node;
}

// A node that stands in a tree of the project, as an edit needs it.
HostNode* AttachedNode(const std::string& id, host::HostProject& project) {
    HostNode* node = Node(id);
    // FindNode can also return a node that a step has taken out of the tree, so being found is not
    // enough for an edit.
    if (!node->IsAttached()) throw RequestError(id + " is no longer in the tree");
    HostNode* root = TreeRoot(node);
    // A root the project lacks is null and matches nothing here, as root is at least the node
    // itself.
    if (root != project.itemRoot && root != project.schemeRoot && root != project.batchRoot)
        throw RequestError(id + " is no node of project " + U8(project.id));
    return node;
}

std::vector<HostNode*> NodeList(const json& request, const char* name, host::HostProject& project) {
    const json& ids = Member(request, name);
    if (!ids.is_array() || ids.empty())
        throw RequestError(std::string("\"") + name + "\" must be a list of node ids, not empty");
    std::vector<HostNode*> nodes;
    for (const json& id : ids) {
        if (!id.is_string()) throw RequestError(std::string("\"") + name + "\" holds node ids");
        HostNode* node = AttachedNode(id.get<std::string>(), project);
        // A repeated id would put the same node into the verb's line twice, so ["W1", "W1"] is
        // refused as a whole.
        if (std::find(nodes.begin(), nodes.end(), node) != nodes.end())
            throw RequestError(id.get<std::string>() + " is named twice");
        nodes.push_back(node);
    }
    return nodes;
}

bool IsRoot(const HostNode* node, const host::HostProject& project) {
    return node == project.itemRoot || node == project.schemeRoot || node == project.batchRoot;
}

// A value goes into one session line: it holds no line break or other control character.
void CheckValue(const std::string& value) {
    // The unsigned type matters: as signed chars the bytes of Chinese text would be negative, fall
    // below 0x20 and be refused.
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7f)
            throw RequestError("a value is one line of text: it holds no line break or tab");
}

std::string Line(std::initializer_list<std::string> words) {
    std::string line;
    // Every word goes through SessionWord, so spaces and empty texts survive: the words modify,
    // W1, 单位 and an empty value give modify W1 单位 "".
    for (const std::string& word : words) line += (line.empty() ? "" : " ") + SessionWord(word);
    return line;
}

// The verb is written as it is, since the callers pass plain literals; the ids are quoted where
// needed.
std::string NodeWords(const std::string& verb, const std::vector<HostNode*>& nodes) {
    std::string line = verb;
    for (HostNode* node : nodes) line += " " + SessionWord(U8(node->Id()));
    return line;
}

std::string EditLine(const json& request, host::HostProject& project) {
    OnlyMembers(request, {"node", "key", "value"});
    std::string id = Text(request, "node"), key = Text(request, "key"),
                value = Text(request, "value");
    HostNode* node = AttachedNode(id, project);
    CheckValue(value);
    // The kind picks both the permitted keys and the verb, so it is settled before the key is
    // looked at.
    EditKind kind = KindIn(node, TreeRoot(node), project);
    if (kind == EditKind::None) throw RequestError(Described(node) + " is not edited here");
    const auto& keys = KeysOf(kind);
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
        throw RequestError("the field " + key + " of " + Described(node) + " is not edited here");
    switch (kind) {
        case EditKind::Wastage:
            // This cell is not written as a key and value but has a verb of its own: the value 1
            // for W1 gives "relation W1 1". The value is not judged here; the verb does that.
            if (key == "关联父级量") return Line({"relation", id, value});
            return Line({"modify", id, key, value});
        case EditKind::SchemeWastage:
            return Line({"scheme", id, key, value});
        case EditKind::Bill:
            // In a batch project a new unit rescales the bill's amount in every sub-project.
            if (project.batchRoot && key == "单位") {
                // The bill verb also takes the option --keep-formula, so a unit that looks like an
                // option is refused. rfind with position 0 tests just the start of the text.
                if (value.rfind("--", 0) == 0)
                    throw RequestError("a unit does not start with \"--\"");
                // The empty second word is the list of sub-projects: none is named, and
                // SessionWord writes it as "" so that the key keeps its place.
                return Line({"bill", id, "", key, value});
            }
            return Line({"modifyitem", id, key, value});
        // Project items and scheme items end here; None was refused above.
        default:
            return Line({"modifyitem", id, key, value});
    }
}

std::string DeleteLine(const json& request, host::HostProject& project) {
    OnlyMembers(request, {"nodes", "keepProxies"});
    std::vector<HostNode*> nodes = NodeList(request, "nodes", project);
    // All nodes are checked before a line exists, so one unsuitable node in the list means that
    // nothing is deleted.
    for (HostNode* node : nodes) {
        int type = node->GetType();
        bool item = host::IsWastageType(type) || type == eQuantityType::WastageProxy;
        if (!item || TreeRoot(node) != project.itemRoot)
            throw RequestError(Described(node) +
                               ": only consumption items of the item tree and their proxies are "
                               "deleted here");
    }
    std::string line = NodeWords("delete", nodes);
    // Leaving keepProxies out means the same as false: the line carries no option.
    if (request.contains("keepProxies")) {
        const json& keep = request["keepProxies"];
        if (!keep.is_boolean()) throw RequestError("\"keepProxies\" must be true or false");
        if (keep.get<bool>()) line += " --keep-proxies";
    }
    return line;
}

std::string CopyLine(const json& request, host::HostProject& project) {
    OnlyMembers(request, {"nodes"});
    std::vector<HostNode*> nodes = NodeList(request, "nodes", project);
    for (HostNode* node : nodes)
        if (IsRoot(node, project)) throw RequestError("a tree's root is not copied");
    return NodeWords("copy", nodes);
}

std::string PasteLine(const json& request, host::HostProject& project) {
    OnlyMembers(request, {"target"});
    HostNode* target = AttachedNode(Text(request, "target"), project);
    // The item root and the scheme root remain possible targets, although copy and coverpaste
    // refuse roots.
    if (TreeRoot(target) == project.batchRoot)
        throw RequestError("nothing is pasted into the batch tree");
    return Line({"paste", U8(target->Id())});
}

std::string CoverPasteLine(const json& request, host::HostProject& project) {
    OnlyMembers(request, {"targets"});
    std::vector<HostNode*> targets = NodeList(request, "targets", project);
    for (HostNode* node : targets)
        if (IsRoot(node, project)) throw RequestError("a tree's root is not covered");
    return NodeWords("coverpaste", targets);
}

int TypeArg(const json& value) {
    if (value.is_number_integer()) {
        // The type table names a type it does not know by its number ("类型9999").
        long long number = value.get<long long>();
        // The comparison with the original number catches values that do not fit an int:
        // 4294967301 may narrow to 5, which differs from it, and is refused instead of being taken
        // as type 5.
        int type = static_cast<int>(number);
        if (type == number && TypeName(type) != "类型" + std::to_string(type)) return type;
    } else if (value.is_string()) {
        int type = ZjFrondEx::Enum::Text2eQuantityType(FromUtf8(value.get<std::string>()).c_str());
        // A negative number is the lookup's sign for a name it does not know.
        if (type >= 0) return type;
    } else {
        throw RequestError("\"type\" must be a type number or name");
    }
    throw RequestError("unknown node type " + value.dump());
}

// The first of prefix1, prefix2, ... that names no node yet.
std::string FreshId(const std::string& prefix) {
    // With W1 and W3 present the answer for "W" is W2. An id still known to the model counts as
    // taken even if its node has left the tree.
    for (int n = 1;; ++n) {
        std::string id = prefix + std::to_string(n);
        if (!host::HostModel::Get().FindNode(FromUtf8(id))) return id;
    }
}

std::string AddLine(const json& request, host::HostProject& project) {
    OnlyMembers(request, {"parent", "type"});
    HostNode* parent = AttachedNode(Text(request, "parent"), project);
    int type = TypeArg(Member(request, "type"));
    HostNode* root = TreeRoot(parent);
    int under = parent->GetType();
    std::string at = U8(parent->Id()), typeName = TypeName(type);
    // These two types share their rules for parents below; each other type has a rule of its own.
    bool wastage = type == eQuantityType::Wastage || type == eQuantityType::OtherCost;
    if (root == project.itemRoot) {
        // Project items may stand under the item root or inside one another, whereas bills need a
        // project item as parent and are refused directly under the root.
        bool itemLevel = parent == project.itemRoot || under == eQuantityType::ProjectItem;
        if (type == eQuantityType::ProjectItem && itemLevel)
            return Line({"additem", at, FreshId("I")});
        if (type == eQuantityType::Bill && under == eQuantityType::ProjectItem)
            return Line({"addself", at, FreshId("B"), typeName});
        if (type == eQuantityType::Ration && under == eQuantityType::Bill)
            return Line({"addself", at, FreshId("R"), typeName});
        if (wastage && (under == eQuantityType::Bill || under == eQuantityType::ProjectItem ||
                        under == eQuantityType::Ration || host::IsWastageType(under)))
            return Line({"addwast", at, FreshId("W"), typeName});
    } else if (root == project.schemeRoot) {
        // Scheme items go under a scheme alone, while consumption items are also accepted under a
        // scheme item. A parent in the batch tree matches neither branch and reaches the error at
        // the end.
        if (type == eQuantityType::SchemeItem && under == eQuantityType::Scheme)
            return Line({"addscheme", at, FreshId("SI"), typeName});
        if (wastage && (under == eQuantityType::Scheme || under == eQuantityType::SchemeItem))
            return Line({"addscheme", at, FreshId("W"), typeName});
    }
    // Combinations not listed above are refused here, before any line reaches the session.
    throw RequestError("a " + typeName + " is not added under " + Described(parent) + " here");
}

// ---- answering ----

json RowJson(HostNode* node, HostNode* root, host::HostProject& project, bool reference);

// The children of a node as the grid lists them: reference entries marked, nodes taken out of
// the tree left out.
json KidsJson(HostNode* node, HostNode* root, host::HostProject& project) {
    json kids = json::array();
    for (int i = 0; i < node->GetChildCount(); ++i) {
        auto* child = dynamic_cast<HostNode*>(node->GetChild(i));
        if (!child) continue;
        // A node can be listed among the children of a node that is not its parent. Such an entry
        // is a reference: it is sent in short form, and its own detached state does not hide it.
        bool reference = child->GetParent() != node;
        if (!reference && child->IsDetached()) continue;
        kids.push_back(RowJson(child, root, project, reference));
    }
    return kids;
}

// Counts by the same rule KidsJson lists by. The two must change together, or the number a row
// announces would differ from the children sent for it.
int ListedChildren(HostNode* node) {
    int count = 0;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        auto* child = dynamic_cast<HostNode*>(node->GetChild(i));
        if (child && (child->GetParent() != node || !child->IsDetached())) ++count;
    }
    return count;
}

json RowJson(HostNode* node, HostNode* root, host::HostProject& project, bool reference) {
    json row = {{"id", U8(node->Id())}, {"t", node->GetType()}, {"tn", TypeName(node->GetType())}};
    // A reference gets just its id, type and mark; its fields are sent with the row under its real
    // parent.
    if (reference) {
        row["ref"] = true;
        return row;
    }
    row["n"] = ListedChildren(node);
    if (auto* target = StandsFor(node)) row["of"] = U8(host::NodeName(target));
    // Happens when a step took the node out, as a delete does: StepResult still sends a row for
    // it, marked so that the page can tell.
    if (!node->IsAttached()) row["gone"] = true;
    json f = json::object();
    // Each field is a pair of text and kind, the form in which a step's changes give their values
    // too.
    for (auto& [key, value] : node->SortedFields())
        f[U8(key)] = json::array({U8(value.ToString()), KindName(value.GetKind())});
    row["f"] = std::move(f);
    // A node outside the tree gets an empty list, in line with AttachedNode, which would refuse
    // the edit.
    row["e"] =
        node->IsAttached() ? KeysOf(KindIn(node, root, project)) : std::vector<std::string>();
    return row;
}

json BoxJson(const host::ShownBox& box) {
    return {{"caption", U8(box.caption)},
            {"text", U8(box.text)},
            {"buttons", ButtonsName(box.buttons)},
            {"default", AnswerName(box.defaultAnswer)}};
}

// Whether the box offers the answer.
bool Offers(const host::ShownBox& box, const std::string& answer) {
    // Slashes around both texts make this match whole names: in "/yes/no/" the answer "no" is
    // found and "ye" is not. It relies on ButtonsName separating the names with slashes.
    std::string buttons = std::string("/") + ButtonsName(box.buttons) + "/";
    return buttons.find("/" + answer + "/") != std::string::npos;
}

// One step as the editor page reads it: its line and outcome, each change with the value before
// and after ([text, kind], null for none), the moves, boxes and other changes, what it printed.
json StepJson(const RecordedStep& step) {
    json changes = json::array();
    for (const auto& c : step.changes)
        changes.push_back({{"node", c.node},
                           {"key", c.key},
                           {"before", ValueJson(c.before)},
                           {"after", ValueJson(c.after)}});
    return {{"line", step.line},
            {"text", step.text},
            {"outcome", OutcomeName(step.outcome)},
            {"message", step.message},
            {"changes", std::move(changes)},
            {"moves", MovesJson(step)},
            {"external", step.external},
            {"boxes", BoxesJson(step)},
            {"view", step.view},
            {"output", step.output}};
}

class DiscardBuffer : public std::streambuf {
protected:
    // Reporting success for every character keeps the stream in a good state. A step's output is
    // not lost by this, because the answer takes it from the recorded step.
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// How long a request waits for a step that another request started. Hand, which waits for its own
// step, has no such limit.
constexpr auto kStepWait = std::chrono::seconds(60);

}  // namespace

std::string SessionWord(const std::string& word) {
    // A "#" matters just at the start of a word, while a blank, quote or backslash forces quoting
    // anywhere. The text 5" pipe becomes "5\" pipe", and an empty word becomes "". Line breaks are
    // not handled here; CheckValue refuses them in values.
    bool plain = !word.empty() && word[0] != '#' && word[0] != '"' &&
                 word.find_first_of(" \t\"\\") == std::string::npos;
    if (plain) return word;
    std::string quoted = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// Checks and builds text without changing the model, so a request refused here has had no effect.
std::string StepLine(const nlohmann::ordered_json& request, host::HostProject& project) {
    if (!request.is_object()) throw RequestError("a request is a JSON object");
    std::string op = Text(request, "op");
    if (op == "edit") return EditLine(request, project);
    if (op == "delete") return DeleteLine(request, project);
    if (op == "copy") return CopyLine(request, project);
    if (op == "paste") return PasteLine(request, project);
    if (op == "coverpaste") return CoverPasteLine(request, project);
    if (op == "add") return AddLine(request, project);
    // Saving writes the estimate back to its own file: a request names no other.
    if (op == "undo" || op == "redo" || op == "save") {
        OnlyMembers(request, {});
        return op;
    }
    throw RequestError("unknown operation \"" + op + "\"");
}

std::vector<std::string> EditableKeys(host::HostNode* node, host::HostProject& project) {
    return KeysOf(KindIn(node, TreeRoot(node), project));
}

// The session's line source: each read hands the session the next request's line (or the
// answer to a box) and lets the request see what the step did.
class Editor::Source : public LineSource {
public:
    explicit Source(Editor& editor) : editor_(editor) {}
    // Runs on the session's thread. Returning false tells the session that there is no more input,
    // which is how closing the editor ends it.
    bool Read(const std::string&, std::string& line, bool remember) override {
        std::unique_lock<std::mutex> lock(editor_.mutex_);
        if (editor_.phase_ == Phase::Closed) return false;
        // remember is false when the session reads the answer to a box instead of a step, and this
        // tells the two kinds of waiting apart.
        editor_.phase_ = remember ? Phase::Idle : Phase::Asking;
        editor_.changed_.notify_all();
        // The condition is tested again after each wake-up, since changed_ also signals events
        // meant for other waiters.
        editor_.changed_.wait(
            lock, [this] { return editor_.input_.has_value() || editor_.phase_ == Phase::Closed; });
        if (editor_.phase_ == Phase::Closed) return false;
        line = std::move(*editor_.input_);
        // Moving the text out leaves the optional filled, so without this reset the next Read
        // would return at once with a stale line. The phase needs no change: Hand has already set
        // it to Running.
        editor_.input_.reset();
        return true;
    }
    // Hand sends box_ as soon as the phase turns to Asking, so the box has to be stored before the
    // session reads its answer.
    void Showing(const host::ShownBox& box) override {
        std::lock_guard<std::mutex> lock(editor_.mutex_);
        editor_.box_ = box;
    }

private:
    Editor& editor_;
};

Editor::Editor(host::HostProject& project, CreateObjectFn create, EditorInfo info,
               std::ostream* log)
    : project_(project),
      info_(std::move(info)),
      log_(log),
      source_(std::make_unique<Source>(*this)) {
    // Has to exist before the thread starts, because RunSession passes it to the session.
    record_ = std::make_unique<SessionRecord>(project_);
    thread_ = std::thread([this, create] { RunSession(create); });
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns when the session waits for its first line or has ended, so the first request does
    // not meet a half-built session.
    changed_.wait(lock, [this] { return phase_ != Phase::Running; });
}

Editor::~Editor() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A session waiting in Read wakes and gets false; one in the middle of a step sees Closed
        // at its next Read. The join therefore lasts until the running step is done.
        phase_ = Phase::Closed;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Editor::RunSession(CreateObjectFn create) {
    DiscardBuffer discard;
    std::ostream out(&discard), err(&discard);
    {
        Session session(project_, create, out, err);
        session.SetRecord(record_.get());
        // The session's saving, back to the estimate's file, as at the prompt.
        Saving saving(project_, info_.estimate, std::string(), SaveOptions{}, false);
        session.SetSaving(&saving);
        {
            // Set before the first Read, so NoteStep finds a session whenever a step has finished.
            std::lock_guard<std::mutex> lock(mutex_);
            session_ = &session;
        }
        session.RunInteractive(*source_);
        // Clears the pointer while the session still exists. The guard is the last local of this
        // block, so it is released first, before the session is destroyed and before the mutex is
        // locked again below.
        std::lock_guard<std::mutex> lock(mutex_);
        session_ = nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    phase_ = Phase::Closed;
    // Wakes requests that are still waiting; they find Closed and throw BusyError.
    changed_.notify_all();
}

// Expects the lock to be held. After a normal return the phase is Idle or Asking, the session is
// parked in Read, and the model may be read while the lock is kept.
void Editor::WaitForSession(std::unique_lock<std::mutex>& lock) {
    if (!changed_.wait_for(lock, kStepWait, [this] { return phase_ != Phase::Running; }))
        throw BusyError("another step is still running");
    if (phase_ == Phase::Closed) throw BusyError("the editor has stopped");
}

json Editor::Hand(std::unique_lock<std::mutex>& lock, const std::string& text) {
    input_ = text;
    // Must be set before the wait: with the old Idle still in place the condition would hold at
    // once, and the result of the previous step would be returned.
    phase_ = Phase::Running;
    changed_.notify_all();
    changed_.wait(lock, [this] { return phase_ != Phase::Running; });
    // The step is not finished yet. line_ and answers_ stay as they are, and the Answer call that
    // completes the step returns its result.
    if (phase_ == Phase::Asking) return {{"box", BoxJson(box_)}};
    if (phase_ == Phase::Closed) throw BusyError("the editor has stopped");
    return StepResult();
}

json Editor::Do(const json& request) {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitForSession(lock);
    // While a box is open the session would read a new line as the box's answer, so steps are
    // refused until Answer has been called.
    if (phase_ == Phase::Asking)
        throw BusyError("a message box waits for its answer: " + U8(box_.text));
    // If this throws, input_ and line_ are untouched and the session goes on waiting for the next
    // request.
    std::string line = StepLine(request, project_);
    line_ = line;
    answers_.clear();
    return Hand(lock, line);
}

json Editor::Answer(const json& request) {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitForSession(lock);
    if (!request.is_object()) throw RequestError("a request is a JSON object");
    OnlyMembers(request, {"answer"});
    std::string answer = Text(request, "answer");
    if (phase_ != Phase::Asking) throw RequestError("no message box waits for an answer");
    // Two tests: the word has to be an answer the session knows, and one this box offers. A
    // refused answer leaves the box open for another try.
    if (ParseAnswer(answer) < 0 || !Offers(box_, answer))
        throw RequestError("the box's buttons are " + std::string(ButtonsName(box_.buttons)) +
                           ", not \"" + answer + "\"");
    // One step can show several boxes; their answers are collected in the order given.
    answers_.push_back(answer);
    return Hand(lock, answer);
}

// Called once for each finished step, with the lock held. It relies on line_ and answers_ still
// belonging to that step.
void Editor::NoteStep(const RecordedStep& step) {
    if (log_) *log_ << "[" << step.line << "] " << line_ << "\n" << step.output << std::flush;
    // Saving is left out of the session file: a replay saves where its own run says.
    bool save = line_ == "save";
    if (step.outcome != StepOutcome::Error && !save) {
        // In the script the answers stand before the step that asks for them: a delete confirmed
        // with yes is written as "answer yes" and then the delete line. A step that failed leaves
        // neither.
        for (const std::string& answer : answers_) script_.push_back("answer " + answer);
        script_.push_back(line_);
    }
    // A save that did not finish as Done keeps the estimate marked as unsaved.
    if (save && step.outcome == StepOutcome::Done) dirty_ = false;
    int undo = session_->Manager().GetCount(), redo = session_->Manager().RedoCount();
    // Undo and redo move the border between done and undone commands but keep the labels, so the
    // list is not rebuilt for them.
    bool moved = line_ == "undo" || line_ == "redo";
    if (!moved && (undo != undoCount_ || redo != redoCount_)) {
        // A new command: the undone ones are gone, the new one is the newest done.
        labels_.resize(std::min(labels_.size(), static_cast<size_t>(undoCount_)));
        while (labels_.size() < static_cast<size_t>(undo)) labels_.push_back(line_);
    }
    // Holds the rule History depends on: there are exactly as many labels as done and undone
    // commands together. Commands without a known line get the placeholder.
    labels_.resize(static_cast<size_t>(undo + redo), "(command)");
    undoCount_ = undo;
    redoCount_ = redo;
    // Looks at the changes and not at the outcome, so a failed step that altered something still
    // counts as unsaved.
    if (!step.changes.empty() || !step.moves.empty()) dirty_ = true;
}

// Does not wait for the session: during a running step it answers at once with the state before
// that step's result was noted.
bool Editor::Unsaved() {
    std::lock_guard<std::mutex> lock(mutex_);
    return dirty_;
}

json Editor::History() const {
    json done = json::array(), undone = json::array();
    // The first undoCount_ labels are the done commands, oldest first, and the rest are the undone
    // ones. Labels A, B, C with a count of 2 give done A, B and undone C.
    for (size_t i = 0; i < labels_.size(); ++i)
        (i < static_cast<size_t>(undoCount_) ? done : undone).push_back(labels_[i]);
    return {{"done", std::move(done)}, {"undone", std::move(undone)}};
}

json Editor::StepResult() {
    // The step just finished is the newest in the record. Hand calls this after the phase has
    // returned to Idle, so the record is not growing meanwhile.
    const RecordedStep& step = record_->Steps().back();
    NoteStep(step);
    json rows = json::object(), kids = json::object();
    auto fresh = [&](const std::string& id) {
        // A node with several changed fields gets one row, built from the model as it is after the
        // step.
        if (rows.contains(id)) return;
        HostNode* node = host::HostModel::Get().FindNode(FromUtf8(id));
        if (!node) return;
        json row = RowJson(node, TreeRoot(node), project_, false);
        // The rows above it, from its root down, for the grid to open on the way to it.
        json up = json::array();
        // Each ancestor is inserted at the front, so the climb from the node upwards yields a list
        // that begins with the root.
        for (auto* p = dynamic_cast<HostNode*>(node->GetParent()); p;
             p = dynamic_cast<HostNode*>(p->GetParent()))
            up.insert(up.begin(), U8(p->Id()));
        row["up"] = std::move(up);
        rows[id] = std::move(row);
    };
    for (const RecordedChange& c : step.changes) fresh(c.node);
    for (const RecordedMove& m : step.moves) {
        fresh(m.node);
        fresh(m.parent);
        // The list of children is built once per parent, however many nodes moved there, and shows
        // the state after the whole step.
        if (kids.contains(m.parent)) continue;
        if (HostNode* parent = host::HostModel::Get().FindNode(FromUtf8(m.parent)))
            kids[m.parent] = KidsJson(parent, TreeRoot(parent), project_);
    }
    json result = {{"step", StepJson(step)},
                   {"rows", std::move(rows)},
                   {"kids", std::move(kids)},
                   {"history", History()},
                   {"dirty", dirty_}};
    // The rows and history are sent along with the error, because a step can change fields before
    // it fails.
    if (step.outcome == StepOutcome::Error) result["error"] = step.message;
    return result;
}

json Editor::State() {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitForSession(lock);
    json roots = json::array(), kids = json::object(), open = json::array();
    // A small estimate is sent with all its levels. For a larger one each root comes with its
    // direct children, and Children supplies further levels on request.
    bool whole = info_.nodes <= kOpenWholeUpTo;
    for (HostNode* root : {project_.itemRoot, project_.schemeRoot, project_.batchRoot}) {
        // A project need not have all three trees.
        if (!root) continue;
        roots.push_back(RowJson(root, root, project_, false));
        std::vector<HostNode*> stack{root};
        while (!stack.empty()) {
            HostNode* node = stack.back();
            stack.pop_back();
            std::string id = U8(node->Id());
            kids[id] = KidsJson(node, root, project_);
            open.push_back(id);
            if (!whole) continue;
            // Pushed from last to first, so that the stack gives the children back in their listed
            // order and "open" runs from top to bottom.
            for (int i = node->GetChildCount() - 1; i >= 0; --i) {
                auto* child = dynamic_cast<HostNode*>(node->GetChild(i));
                // References are not followed, as their children are listed under the real parent;
                // this also keeps a node from being visited twice. Nodes without listed children
                // need no entry.
                if (child && child->GetParent() == node && !child->IsDetached() &&
                    ListedChildren(child) > 0)
                    stack.push_back(child);
            }
        }
    }
    json state = {{"project", U8(project_.id)}, {"estimate", info_.estimate},
                  {"nodes", info_.nodes},       {"roots", std::move(roots)},
                  {"kids", std::move(kids)},    {"open", std::move(open)},
                  {"history", History()},       {"dirty", dirty_},
                  {"steps", script_.size()}};
    // A page loaded while a box is open gets the box too, so that it can still be answered.
    if (phase_ == Phase::Asking) state["box"] = BoxJson(box_);
    return state;
}

json Editor::Children(const json& request) {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitForSession(lock);
    if (!request.is_object()) throw RequestError("a request is a JSON object");
    OnlyMembers(request, {"nodes"});
    const json& ids = Member(request, "nodes");
    if (!ids.is_array()) throw RequestError("\"nodes\" must be a list of node ids");
    json kids = json::object();
    for (const json& id : ids) {
        if (!id.is_string()) throw RequestError("\"nodes\" holds node ids");
        // Existence is enough here: unlike an edit, this also accepts nodes that have left the
        // tree, and an empty list gives an empty result.
        HostNode* node = Node(id.get<std::string>());
        kids[id.get<std::string>()] = KidsJson(node, TreeRoot(node), project_);
    }
    return {{"kids", std::move(kids)}};
}

std::string Editor::SessionText() {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitForSession(lock);
    if (phase_ == Phase::Asking) throw BusyError("a message box waits for its answer");
    std::ostringstream text;
    // Without a slash find_last_of gives npos, and adding 1 wraps to 0, so the whole name is kept.
    std::string name = info_.estimate.substr(info_.estimate.find_last_of('/') + 1);
    text << "# Edits made with vxhost serve on " << name << "; replay them with\n"
         << "#   vxhost run " << name << " THIS-FILE\n";
    for (const std::string& line : script_) text << line << "\n";
    // The state the edits reached: every field they changed and every node they moved, so that
    // a replay that comes elsewhere stops at the first difference.
    std::vector<std::pair<std::string, std::string>> cells;
    // Shared by fields and moves: a moved node is entered with an empty key, so W1 can appear once
    // as moved and once for each changed field.
    std::set<std::pair<std::string, std::string>> seen;
    std::vector<std::string> moved;
    for (const RecordedStep& step : record_->Steps()) {
        // Failed steps are not in the script, so their changes are not what a replay should be
        // measured by.
        if (step.outcome == StepOutcome::Error) continue;
        // Just the place is noted, in the order first touched. The value is read from the model
        // below, so a field changed from 1 to 2 and then to 3 gives one expectation, with 3.
        for (const RecordedChange& c : step.changes)
            if (seen.insert({c.node, c.key}).second) cells.push_back({c.node, c.key});
        for (const RecordedMove& m : step.moves)
            if (seen.insert({m.node, ""}).second) moved.push_back(m.node);
    }
    if (!cells.empty() || !moved.empty()) text << "\n# the state the edits reached\n";
    for (const std::string& id : moved)
        if (HostNode* node = host::HostModel::Get().FindNode(FromUtf8(id)))
            text << Line({"expect", id, node->IsAttached() ? "attached" : "detached"}) << "\n";
    for (auto& [id, key] : cells) {
        HostNode* node = host::HostModel::Get().FindNode(FromUtf8(id));
        if (!node) continue;
        ZjFrondEx::data::CObject* value = node->GetFieldValue(FromUtf8(key));
        // A field without a value is written as "", which is how expect states that there is none.
        std::string shown = value ? U8(value->ToString()) : std::string();
        // A session line cannot hold a line break, so a field whose text has one, or another
        // control character, gets no expectation.
        bool oneLine =
            std::none_of(shown.begin(), shown.end(), [](unsigned char c) { return c < 0x20; });
        if (oneLine) text << Line({"expect", id, key, shown}) << "\n";
    }
    return text.str();
}

}  // namespace vxhost
