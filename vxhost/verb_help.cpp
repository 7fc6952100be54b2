/*
 * Prints the help of the session language by joining two tables: the verb table, which gives a
 * verb's usage and one-line help, and the map in Texts, which adds a longer explanation and
 * example lines. PrintVerbList walks the verb table alone, PrintVerbHelp uses both, and
 * VerbExample reads just the map. The verb's name is the link, so an entry whose key is spelt
 * differently from its verb is not shown by PrintVerbHelp.
 */
#include "vxhost/verb_help.h"

#include <map>

#include "vxhost/session.h"

namespace vxhost {

namespace {

// The members are bare pointers to string literals, so nothing is copied or freed. Newlines inside
// a text are the line breaks of the printed help; the indent is added when printing and does not
// belong in the text.
struct VerbText {
    const char* more;     // what the one-line help leaves out
    const char* example;  // session lines
};

// Keyed by verb; a test checks that every verb of the verb table has its entry.
const std::map<std::string, VerbText>& Texts() {
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid. The map is const, so look-ups go through find and cannot add an entry.
    static const std::map<std::string, VerbText> texts = {
        {"modify",
         {"Fields of a consumption item (or its proxy) by key and value. A new content or formula\n"
          "recomputes the amount, a new amount the items below. <key>:flag, <key>:number or\n"
          "<key>:text choose the kind of the value.",
          "modify W2 含量 20\nmodify W1 含量 3 供货方 甲供"}},
        {"relation",
         {"The item's \"关联父级量\" through the same command: 1 counts the content per unit of\n"
          "the parent's amount, 0 as a total; content, formula and multi-formula follow.",
          "relation W1 0"}},
        {"delete",
         {"The plug-in's delete command, made by key, inside the host's delete proxy command;\n"
          "proxies of the deleted items go too unless --keep-proxies.",
          "delete W4\ndelete W4 W5 --keep-proxies"}},
        {"scheme",
         {"Fields of a scheme item (a consumption item or proxy below a scheme): a new amount\n"
          "flows down, a unit sets the unit weight.",
          "scheme SW1 数量 3"}},
        {"bill",
         {"A bill of a batch project: key 计算式 stores the amount for the one sub-project\n"
          "named, 单位 changes the unit and rescales every sub-project's amount. <sub-ids> is\n"
          "comma-separated (\"\" for none); the bill's formula follows the sub-project sum\n"
          "unless --keep-formula.",
          "bill B1 S1 计算式 12.5\nbill B1 \"\" 单位 m --keep-formula"}},
        {"transport",
         {"The plug-in's site transport update of a consumption item (packing coefficient and\n"
          "loss rate from the line parameters), undoable; --direct writes it at once, nothing\n"
          "kept for undo.",
          "transport W1\ntransport W1 --direct"}},
        {"set",
         {"Fields through the host's plain CModifyCmd, on any node.", "set B1 名称 \"新名称\""}},
        {"addwast",
         {"A consumption item (type 5 or 10) through the host's add command; with --via the\n"
          "item goes under <parent2> and a proxy <proxy> for it under <parent>.",
          "addwast B1 W9 消耗量 名称 水泥 含量 2\naddwast B2 W10 5 --via B1 X10"}},
        {"addself",
         {"A self-defined bill, norm item or consumption item (3, 4, 5); the observers complete\n"
          "it (a bill follows the bill-code rule \"清单编码规则\").",
          "addself I1 B9 清单 编码 010101003001 名称 自定义清单"}},
        {"addscheme",
         {"An item (5, 10) under a scheme or a scheme item, or a scheme item (514) under a\n"
          "scheme, through the host's scheme add command.",
          "addscheme S1 SI9 514 编码 KD001"}},
        {"additem",
         {"A project item under the item root or a project item; --at puts it at that index\n"
          "among the parent's children.",
          "additem I1 I9 名称 拆除工程 --at 0"}},
        {"modifyitem",
         {"Fields through the host's project-item modify command; the bill codes are signed\n"
          "after it, and in an industry-batch bill project a bill's \"子工程数量\" goes into the\n"
          "batch model.",
          "modifyitem B1 子工程数量 S1_80,S2_70"}},
        {"copy",
         {"The nodes with everything below them, as they are now, become the clipboard's newest\n"
          "item.",
          "copy W1 W2"}},
        {"paste",
         {"Copies of the clipboard's nodes appended under the target (ids B1~1, B1~2, ...); the\n"
          "after-paste observer repairs them.",
          "copy W1\npaste B2"}},
        {"coverpaste",
         {"Each target takes the fields of a clipboard node and copies of its children.",
          "copy B1\ncoverpaste B2"}},
        {"select",
         {"The node selected in the project list, which a paste into an industry-batch project\n"
          "reads; nothing selected without an id.",
          "select SP1\nselect"}},
        {"precision",
         {"The host's precision command: decimal places (0 to 15) per quantity type and unit\n"
          "(\"\" for the type's other units), and unless --no-update-all the request to update\n"
          "every node; the precision observer then rounds the amounts.",
          "precision 消耗量 kg 3\nprecision 清单 \"\" 2 --no-update-all"}},
        {"undo", {"The host command manager's undo of the newest command.", "undo"}},
        {"redo", {"The host command manager's redo of the newest undone command.", "redo"}},
        {"prop", {"A property of the project's property page (a text).", "prop 清单编码规则 0"}},
        {"answer",
         {"The answer for the next message box; without one a box takes its default button\n"
          "(or is asked at the prompt in --interactive).",
          "answer yes\nmodify W2 含量 20"}},
        {"show",
         {"A node with its fields and their kinds; a bill of a batch project also with its\n"
          "values per sub-project, a scheme with its signs.",
          "show W1"}},
        {"tree",
         {"A subtree, one line per node (the item tree without an id; the roots are P.items,\n"
          "P.schemes and P.batch for a project P).",
          "tree\ntree P1.schemes"}},
        {"revisions",
         {"The project's revision records of the module: node, description, \"LastEditTag\".",
          "revisions"}},
        {"expect",
         {"Stops the run with status 1 unless the field reads the value (the text the host reads:\n"
          "a double as 8 or 0.3333333333, an absent field as \"\"); attached|detached checks the\n"
          "node's place in the tree; @<sub-id> <key> <value> a bill's batch value.",
          "expect W1 数量 8\nexpect W4 detached\nexpect B1 @S1 数量 2.5"}},
        {"save",
         {"Writes the estimate: to the file given, else where the run saves it (--save, "
          "--in-place, or the estimate's own file at the prompt).",
          "save\nsave edited.json"}},
        {"help", {"The verb list, or what one verb does with an example.", "help\nhelp modify"}},
        {"quit", {"Ends the session; the lines after it are not read.", "quit"}},
    };
    return texts;
}

std::string Usage(const Verb& v) {
    // args may be empty but not null, as its first character is read. An empty one adds no
    // trailing blank, so "undo" stays "undo".
    return std::string(v.name) + (*v.args ? " " + std::string(v.args) : "");
}

}  // namespace

void PrintVerbList(std::ostream& out) {
    for (const Verb& v : Verbs()) {
        std::string usage = Usage(v);
        // Pads the usage to 46 bytes so that the help texts line up: "undo" gets 42 blanks,
        // modify's usage of 44 bytes gets 2, and modifyitem's 48 bytes get the single blank that
        // keeps the columns apart. The size is tested first because 46 - size would wrap for a
        // longer usage. Bytes equal columns as long as the usages stay ASCII.
        out << "  " << usage << std::string(usage.size() < 46 ? 46 - usage.size() : 1, ' ')
            << v.help << "\n";
    }
}

bool PrintVerbHelp(std::ostream& out, const std::string& verb) {
    const Verb* v = FindVerb(verb);
    // Nothing has been written at this point, so the caller is free to give its own message; Help
    // turns the false into an error with a suggestion.
    if (!v) return false;
    // The full stop is added here, so the help texts in the verb table end without one.
    out << "  " << Usage(*v) << "\n\n  " << v->help << ".\n";
    auto it = Texts().find(verb);
    // A verb without an entry is still a known verb: its usage and one-line help are out already,
    // and the result is true.
    if (it == Texts().end()) return true;
    // Writes a text line by line behind the indent. For "help\nhelp modify" the first pass finds
    // the break at 4 and writes "help", then start is 5 and the rest goes out as the last line.
    auto indented = [&out](const std::string& text, const char* indent) {
        size_t start = 0;
        // An empty text writes nothing, and a break at the very end adds no empty line.
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // Without a further break end is npos; end - start is then larger than what is left,
            // and substr stops at the end of the text.
            out << indent << text.substr(start, end - start) << "\n";
            if (end == std::string::npos) break;
            start = end + 1;
        }
    };
    indented(it->second.more, "  ");
    out << "\n  Example:\n";
    indented(it->second.example, "    ");
    return true;
}

// The lines come back without the indent that PrintVerbHelp adds, still separated by their
// newlines, as a string of the caller's own.
std::string VerbExample(const std::string& verb) {
    auto it = Texts().find(verb);
    return it == Texts().end() ? std::string() : it->second.example;
}

}  // namespace vxhost
