#include "vxhost/report.h"

#include <utility>
#include <vector>

#include "frond/enums.h"
#include "vxhost/batch_report.h"
#include "standin/node_types.h"
#include "standin/journal.h"
#include "standin/model.h"
#include "standin/utf8.h"
#include "vxhost/terminal.h"

namespace vxhost {

using frond::parallel::IParallelNode;
using host::HostNode;
using ZjFrondEx::data::CObject;

std::string U8(const std::wstring& text) {
    return ToUtf8(text);
}
std::string U8(const CStringW& text) {
    return ToUtf8(text.str());
}

std::string ValueText(const CObject& value) {
    std::string s = U8(value.ToString());
    // An empty text is shown as two quote marks, so it cannot be mistaken for a missing value,
    // which ShownValue prints as (none).
    return s.empty() ? "\"\"" : s;
}

const char* KindName(CObject::Kind kind) {
    switch (kind) {
        case CObject::Kind::Text:
            return "text";
        case CObject::Kind::Int:
            return "integer";
        case CObject::Kind::Double:
            return "double";
    }
    return "?";
}

std::string TypeText(int type) {
    return U8(ZjFrondEx::Enum::eQuantityType2Text(type)) + " (" + std::to_string(type) + ")";
}

// Tries the wastage proxy first, so a node that implemented both interfaces would answer with its
// real wastage.
IParallelNode* StandsFor(HostNode* node) {
    if (auto* p = dynamic_cast<model::quantity::IWastageProxy*>(node)) return p->GetRealWastage();
    if (auto* p = dynamic_cast<model::pc::IParallelProxy*>(node)) return p->GetSourceNode();
    return nullptr;
}

namespace {

std::string Id(IParallelNode* node) {
    return U8(host::NodeName(node));
}

// Looks at the node's type alone and does not ask for the target. It must name the same interfaces
// as StandsFor, or a new sort of proxy would be printed without what it stands for.
bool IsProxy(HostNode* node) {
    return dynamic_cast<model::quantity::IWastageProxy*>(node) ||
           dynamic_cast<model::pc::IParallelProxy*>(node);
}

std::string NodeLine(HostNode* node) {
    std::string line = Id(node) + " " + U8(ZjFrondEx::Enum::eQuantityType2Text(node->GetType()));
    if (IsProxy(node)) line += " → " + Id(StandsFor(node));
    if (node->IsDetached()) line += " [detached]";
    for (auto& [key, value] : node->SortedFields()) line += " " + U8(key) + "=" + ValueText(value);
    return line;
}

}  // namespace

namespace {

// Writes text in a colour when colouring.
struct Painted {
    const char* colour;
    // Held by reference: the string must live until the output expression ends, which a temporary
    // made in the same statement does.
    const std::string& text;
    bool on;
};
std::ostream& operator<<(std::ostream& out, const Painted& p) {
    if (!p.on) return out << p.text;
    return out << p.colour << p.text << sgr::kReset;
}

std::string ShownValue(bool present, const CObject& value) {
    return present ? ValueText(value) : "(none)";
}

}  // namespace

int PrintChanges(std::ostream& out, const host::Journal& journal, bool colour) {
    return PrintChanges(out, journal, {{"", 0, journal.Size()}}, colour);
}

namespace {

int PrintFieldChanges(std::ostream& out, const std::vector<host::FieldChange>& changes,
                      bool colour) {
    static const std::string arrow = " → ";
    for (const host::FieldChange& c : changes) {
        std::string before = ShownValue(c.hadOld, c.oldValue);
        std::string after = ShownValue(c.hasNew, c.newValue);
        // Only the kind changed: the same text on both sides would not say what did.
        if (c.hadOld && c.hasNew && before == after) {
            before += std::string(" (") + KindName(c.oldValue.GetKind()) + ")";
            after += std::string(" (") + KindName(c.newValue.GetKind()) + ")";
        }
        out << "  " << Painted{sgr::kNode, Id(c.node), colour} << "  " << U8(c.key) << ": "
            << Painted{c.hadOld ? sgr::kOld : sgr::kFaint, before, colour}
            << Painted{sgr::kFaint, arrow, colour}
            << Painted{c.hasNew ? sgr::kNew : sgr::kFaint, after, colour} << "\n";
    }
    return static_cast<int>(changes.size());
}

int PrintStructureChanges(std::ostream& out, const host::Journal& journal, bool colour) {
    int lines = 0;
    for (const host::StructureChange& c : journal.StructureChanges()) {
        static const std::string added = "added under ", removed = "removed from ";
        out << "  " << Painted{sgr::kNode, Id(c.node), colour} << "  "
            << Painted{c.added ? sgr::kNew : sgr::kOld, c.added ? added : removed, colour}
            << Id(c.node->GetParent()) << "\n";
        ++lines;
    }
    return lines;
}

int PrintExternalChanges(std::ostream& out, const host::Journal& journal) {
    for (const std::wstring& text : journal.ExternalChanges()) out << "  " << U8(text) << "\n";
    return static_cast<int>(journal.ExternalChanges().size());
}

}  // namespace

int PrintChanges(std::ostream& out, const host::Journal& journal,
                 const std::vector<JournalPart>& parts, bool colour) {
    int lines = 0;
    const bool hasOthers =
        !journal.StructureChanges().empty() || !journal.ExternalChanges().empty();
    bool othersShown = false;
    const std::string* lastWriter = nullptr;
    for (const JournalPart& part : parts) {
        const bool command = part.writer.empty();
        std::vector<host::FieldChange> fields = journal.FieldChangesIn(part.from, part.to);
        std::vector<host::ValueChange> values = journal.ValueChangesIn(part.from, part.to);
        const bool others = command && !othersShown && hasOthers;
        if (fields.empty() && values.empty() && !others) continue;
        if (!lastWriter ? !command : *lastWriter != part.writer) {
            std::string heading =
                command ? "  written by the command:" : "  repaired by " + part.writer + ":";
            out << Painted{sgr::kFaint, heading, colour} << "\n";
        }
        lastWriter = &part.writer;
        lines += PrintFieldChanges(out, fields, colour);
        if (others) lines += PrintStructureChanges(out, journal, colour);
        lines += PrintValueChanges(out, values);
        if (others) lines += PrintExternalChanges(out, journal);
        othersShown = othersShown || others;
    }
    if (!othersShown)
        lines += PrintStructureChanges(out, journal, colour) + PrintExternalChanges(out, journal);
    return lines;
}

void PrintNode(std::ostream& out, HostNode* node) {
    out << "  " << Id(node) << "  " << TypeText(node->GetType());
    if (IParallelNode* parent = node->GetParent()) out << ", under " << Id(parent);
    if (node->IsDetached()) out << " [detached]";
    if (node->GetKind() != 1) out << ", kind " << node->GetKind();
    out << "\n";
    // The proxy, sub-project and list lines appear only for nodes that have such a part, so an
    // ordinary node goes straight from its heading to its fields.
    if (IsProxy(node)) out << "    stands for " << Id(StandsFor(node)) << "\n";
    if (auto* sub = dynamic_cast<model::pc::ISubProject*>(node))
        out << "    sub-project " << U8(std::wstring(sub->GetSubProjectId())) << "\n";
    for (auto& [key, value] : node->SortedFields())
        out << "    " << U8(key) << " = " << ValueText(value) << " (" << KindName(value.GetKind())
            << ")\n";
    if (auto* list = node->GetChildList(false)) {
        out << "    list:";
        for (IParallelNode* n : *list) out << " " << Id(n);
        out << "\n";
    }
    PrintBatchValues(out, node);
}

void PrintTree(std::ostream& out, HostNode* node) {
    struct Item {
        HostNode* node;
        int depth;
        bool reference;
    };
    const std::string deepest(static_cast<size_t>(kTreeIndentLevels) * 2, ' ');
    bool toldOfCap = false;
    std::vector<Item> stack{{node, 0, false}};
    while (!stack.empty()) {
        Item item = stack.back();
        stack.pop_back();
        if (item.depth <= kTreeIndentLevels) {
            out << "  " << std::string(static_cast<size_t>(item.depth) * 2, ' ');
        } else {
            // Indenting every level would make the text of a deep tree grow with the square of
            // its depth; below the cap each line names its level instead.
            if (!toldOfCap)
                out << "  " << deepest << "(levels below " << kTreeIndentLevels
                    << " are not indented further; each line names its level)\n";
            toldOfCap = true;
            out << "  " << deepest << "[" << item.depth << "] ";
        }
        if (item.reference) {
            out << Id(item.node) << " (reference entry)\n";
            continue;
        }
        out << NodeLine(item.node) << "\n";
        for (int i = item.node->GetChildCount() - 1; i >= 0; --i) {
            auto* child = dynamic_cast<HostNode*>(item.node->GetChild(i));
            if (child) stack.push_back({child, item.depth + 1, child->GetParent() != item.node});
        }
    }
}

// The match is exact and minds the case: "yes" is known, "Yes" gives -1. The session's prompt asks
// again on a negative result.
int ParseAnswer(const std::string& word) {
    static const std::pair<const char*, int> names[] = {
        {"yes", IDYES}, {"no", IDNO}, {"ok", IDOK}, {"cancel", IDCANCEL}};
    for (auto& [name, answer] : names)
        if (word == name) return answer;
    return -1;
}

std::string AnswerName(int answer) {
    switch (answer) {
        case IDYES:
            return "yes";
        case IDNO:
            return "no";
        case IDOK:
            return "ok";
        case IDCANCEL:
            return "cancel";
    }
    // An id without a word of its own is still shown, as its number.
    return std::to_string(answer);
}

bool BoxTakes(unsigned buttons, int answer) {
    switch (buttons) {
        case MB_OKCANCEL:
            return answer == IDOK || answer == IDCANCEL;
        case MB_YESNOCANCEL:
            return answer == IDYES || answer == IDNO || answer == IDCANCEL;
        case MB_YESNO:
            return answer == IDYES || answer == IDNO;
        default:
            return answer == IDOK;
    }
}

const char* ButtonsName(unsigned buttons) {
    switch (buttons) {
        case MB_OKCANCEL:
            return "ok/cancel";
        case MB_YESNOCANCEL:
            return "yes/no/cancel";
        case MB_YESNO:
            return "yes/no";
        default:
            return "ok";
    }
}

// The last argument says where the answer came from; the session passes "given", "answered" or
// "default".
void PrintBox(std::ostream& out, const host::ShownBox& box, const char* how) {
    out << "  box " << U8(box.caption) << ": " << U8(box.text) << " [" << ButtonsName(box.buttons)
        << "] → " << AnswerName(box.answer) << " (" << how << ")\n";
}

}  // namespace vxhost
