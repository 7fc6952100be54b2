// The verb table of the session language: one small entry per verb.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/CModifyWstCmd_HYPC.h"
#include "commands/CModifyWstCmd_PW.h"
#include "commands/CPwUpdateTransport.h"
#include "commands/IDeleteWstCmd.h"
#include "os/message_box.h"
#include "solvane/display.h"
#include "standin/dialog_service.h"
#include "frond/enums.h"
#include "standin/node_types.h"
#include "domain/delete_detail_cmd.h"
#include "standin/host_commands.h"
#include "standin/routine_cmd.h"
#include "standin/precision.h"
#include "standin/precision_cmd.h"
#include "services/names.h"
#include "services/quantity_editor.h"
#include "services/scheme_manager.h"
#include "services/project_items.h"
#include "services/precision.h"
#include "services/pc_model.h"
#include "services/project_property.h"
#include "services/project_access.h"
#include "services/command_service.h"
#include "services/revise.h"
#include "services/line_param.h"
#include "standin/services.h"
#include "domain/cost_toolkit.h"
#include "domain/pw_toolkits.h"
#include "domain/formula_toolkit.h"
#include "vxhost/add_verbs.h"
#include "vxhost/batch_verbs.h"
#include "vxhost/fieldargs.h"
#include "vxhost/paste_verbs.h"
#include "vxhost/report.h"
#include "vxhost/revision_report.h"
#include "vxhost/save_verbs.h"
#include "vxhost/session.h"
#include "vxhost/suggest.h"
#include "vxhost/verb_help.h"
#include "vxhost/step_check.h"
#include "standin/model.h"
#include "standin/utf8.h"

namespace vxhost {

namespace {

using ZjFrondEx::cmd::CModifyCmd;

void Help(Session& s, const Step& step) {
    if (step.ArgCount() == 0) return PrintVerbList(s.Out());
    // DidYouMean adds nothing when no verb is near enough, so the message then runs straight on to
    // the hint at the list.
    if (!PrintVerbHelp(s.Out(), step.Arg(0)))
        throw SessionError("no verb \"" + step.Arg(0) + "\"" +
                           DidYouMean(step.Arg(0), VerbNames()) + " (help lists the verbs)");
}

void Show(Session& s, const Step& step) {
    PrintNode(s.Out(), s.NodeArg(step, 0));
    PrintSchemeSigns(s.Out(), s.NodeArg(step, 0));
}

void Revisions(Session& s, const Step& step) {
    // Without an argument the records of the default module are listed; a module name given in the
    // step is widened from UTF-8 first.
    PrintRevisions(s.Out(), s.Project().id,
                   step.ArgCount() == 1 ? FromUtf8(step.Arg(0)) : kRevisionModule);
}

void Tree(Session& s, const Step& step) {
    PrintTree(s.Out(), step.ArgCount() == 0 ? s.Project().itemRoot : s.NodeArg(step, 0));
}

void Set(Session& s, const Step& step) {
    host::HostNode* node = s.NodeArg(step, 0);
    // The key and value pairs start at argument 1, the same index from which StepCheck checks
    // them; the two have to change together.
    s.RunCommand(new CModifyCmd(node, FieldRecords(node, step, 1)));
}

// The plug-in's consumption-item modify command, as the host's view builds it: the industry-batch
// variant in an industry-batch project, with the speciality of the enclosing project item.
void RunModify(Session& s, host::HostNode* node,
               const CSimpleArray<ZjFrondEx::cmd::ModifyDataValue>& records) {
    CStringW speciality = SpecialityOf(node);
    // Modify and Relation both end here, so the choice of command by project kind is made in one
    // place, anew for each step.
    if (CVxPwModelToolkit::IsHyPcBillPrj(&s.Project().page))
        s.RunCommand(new CModifyWstCmd_HYPC(node, records, speciality, nullptr));
    else
        s.RunCommand(new CModifyWstCmd_PW(node, records, speciality, nullptr));
}

void Modify(Session& s, const Step& step) {
    host::HostNode* node = s.NodeArg(step, 0);
    RunModify(s, node, FieldRecords(node, step, 1));
}

void Relation(Session& s, const Step& step) {
    // The same check as in StepCheck, and in the same order, code before node, so a step with both
    // wrong is refused for its code either way.
    CheckRelationCode(step.Arg(1));
    host::HostNode* node = s.NodeArg(step, 0);
    CSimpleArray<ZjFrondEx::cmd::ModifyDataValue> records;
    // The key is the enum's text for field type 131, turned into UTF-8 because FieldRecord takes
    // its words as they stand in a step. The single record then goes the way of modify, as if that
    // key and the code had been typed there.
    records.Add(FieldRecord(node, ToUtf8(ZjFrondEx::Enum::eQuantityFieldType2Text(131).str()),
                            step.Arg(1)));
    RunModify(s, node, records);
}

// The plug-in's delete command, made by key and configured as the host's view does, run inside
// the host's delete proxy command ("qty.cmd.deletewstcmdproxy") as the application runs it, so
// that the observers see which items it removed.
void Delete(Session& s, const Step& step) {
    bool deleteProxies = true;
    std::vector<host::HostNode*> nodes;
    // The option may stand anywhere among the ids. The nodes are collected first, so the plug-in's
    // command is created only once the words have been read.
    for (size_t i = 0; i < step.ArgCount(); ++i) {
        if (step.Arg(i) == "--keep-proxies")
            deleteProxies = false;
        else
            nodes.push_back(s.NodeArg(step, i));
    }
    // The minimum argument count lets "delete --keep-proxies" through, and nodes.front() below
    // needs at least one node.
    if (nodes.empty()) throw SessionError("usage: delete <id> [<id>...] [--keep-proxies]");
    sof::framework::IObject* object = s.Create(L"solvane.commoncmd.deletewstcmd_pw");
    auto* command = dynamic_cast<IDeleteWstCmd*>(object);
    // The cast gives null both for no object and for one that is no IDeleteWstCmd; the delete
    // covers both, since deleting null does nothing.
    if (!command) {
        delete object;
        throw SessionError("the plug-in makes no \"solvane.commoncmd.deletewstcmd_pw\"");
    }
    for (host::HostNode* node : nodes) command->AddNode(node);
    command->SetPropertyPage(common::tool::GetPropPageBase(s.Project().id.c_str()));
    // One speciality serves the whole command: that of the first node named, even when others lie
    // under another project item.
    command->SetPrjSpeType(ZjFrondEx::Enum::Text2ePrjSpeType(SpecialityOf(nodes.front())));
    command->SetDelProxy(deleteProxies);
    // The proxy command hands the configured delete command to its sub-command manager, which
    // then owns it; should it never ask, the command is freed with the proxy.
    auto pending = std::make_shared<std::unique_ptr<frond::commkit::CommandBase>>(command);
    // The holder above is shared because a lambda that held the unique_ptr itself could not be
    // copied. The nodes are listed anew as interface pointers, the type in which the proxy takes
    // them.
    std::vector<frond::parallel::IParallelNode*> items(nodes.begin(), nodes.end());
    s.RunCommand(new host::CDeleteWstCmdProxy(
        std::move(items), [pending](const std::vector<frond::parallel::IParallelNode*>&) {
            // release gives the command away and leaves the holder empty, so the holder does not
            // free it as well; a second call would return null.
            return pending->release();
        }));
}

// The plug-in's site transport update on a consumption item, run by a host command: with the
// command's manager (undoable), or with none (--direct: written straight into the item, nothing
// kept for undo). The loss rate is written too.
void Transport(Session& s, const Step& step) {
    bool direct = false;
    host::HostNode* node = nullptr;
    // The first word that is not the option is the node, a second one is refused; "transport W1
    // --direct" and "transport --direct W1" mean the same.
    for (size_t i = 0; i < step.ArgCount(); ++i) {
        if (step.Arg(i) == "--direct")
            direct = true;
        else if (!node)
            node = s.NodeArg(step, i);
        else
            throw SessionError("usage: transport <id> [--direct]");
    }
    if (!node) throw SessionError("usage: transport <id> [--direct]");
    const CStringW projectId(s.Project().id);
    const CStringW speciality = SpecialityOf(node);
    // The two strings are captured by value, so the function stays usable however long the command
    // keeps it after Transport has returned. Item and manager are passed in at the call, which
    // lets the same function serve both ways of running.
    auto update = [projectId, speciality](frond::parallel::IParallelNode* item,
                                          frond::commkit::CommandManager* manager) {
        pw::CPwUpdateTransport::UpdateTran(item, nullptr, manager, projectId, speciality, L"",
                                           true);
    };
    s.RunCommand(new host::CRoutineCmdProxy(L"vxhost.cmd.transport", node, update, direct));
    // Written after RunCommand has returned, so a command that throws leaves no such line.
    if (direct) s.Out() << "  (written directly: not kept for undo)\n";
}

// The host's own precision command, as its precision dialog runs it: the new decimal places per
// quantity type and unit and, unless told otherwise, the request to update every node; the
// command then runs the plug-in's extension made by key, and the precision observer hears it.
void Precision(Session& s, const Step& step) {
    bool updateAll = true;
    std::vector<std::string> words;
    for (size_t i = 0; i < step.ArgCount(); ++i) {
        if (step.Arg(i) == "--no-update-all")
            updateAll = false;
        else
            words.push_back(step.Arg(i));
    }
    if (words.empty() || words.size() % 3 != 0)
        throw SessionError("usage: precision <type> <unit> <places> [...] [--no-update-all]");
    std::vector<host::PrecisionEdit> edits;
    // The size is a multiple of 3 here, so i + 2 stays in range. The words 消耗量 kg 3 清单 "" 2 make
    // two edits, the second with an empty unit.
    for (size_t i = 0; i < words.size(); i += 3) {
        int type = ZjFrondEx::Enum::Text2eQuantityType(FromUtf8(words[i]).c_str());
        if (type < 0) throw SessionError("unknown quantity type \"" + words[i] + "\"");
        // Going from text to number and back gives the command the enum's own name for the type,
        // whichever accepted spelling was typed. PlacesArg throws on bad places, and as the
        // command is built after the loop, a bad last triple changes nothing.
        edits.push_back({ZjFrondEx::Enum::eQuantityType2Text(type).str(), FromUtf8(words[i + 1]),
                         PlacesArg(words[i + 2])});
    }
    // The callback holds the session by reference, so the command must not call it after the
    // session has ended.
    s.RunCommand(new host::CSetPrecisionCmd(s.Project().id, std::move(edits), updateAll,
                                            [&s](const wchar_t* key) { return s.Create(key); }));
}

void Undo(Session& s, const Step&) {
    s.Undo();
}
void Redo(Session& s, const Step&) {
    s.Redo();
}

void Prop(Session& s, const Step& step) {
    std::wstring key = FromUtf8(step.Arg(0));
    // Value and presence are read before Set overwrites them. The presence is needed because an
    // empty text alone would not tell a property set to "" from a missing one, which is shown as
    // (none).
    std::wstring before = s.Project().page.Get(key);
    bool had = s.Project().page.Values().count(key) > 0;
    // The page is written directly and not through RunCommand; NoteProperty below records the
    // change, old and new value each with a flag for presence.
    s.Project().page.Set(key, FromUtf8(step.Arg(1)));
    s.Out() << "  property " << step.Arg(0) << ": " << (had ? U8(before) : "(none)") << " → "
            << step.Arg(1) << "\n";
    s.NoteProperty({step.Arg(0), {had, U8(before), "text"}, {true, step.Arg(1), "text"}});
}

void Answer(Session& s, const Step& step) {
    int answer = ParseAnswer(step.Arg(0));
    if (answer < 0) throw SessionError("usage: answer yes|no|ok|cancel");
    // The answer waits for the next message box, so this step has to come before the one that
    // opens the box.
    s.QueueAnswer(answer);
}

void Expect(Session& s, const Step& step) {
    // Four words are the batch form and are left to ExpectBatchValue; two ask for the node's place
    // in the tree; the remaining case, three, compares a field.
    if (step.ArgCount() == 4) return ExpectBatchValue(s, step);
    host::HostNode* node = s.NodeArg(step, 0);
    if (step.ArgCount() == 2) {
        const std::string& state = step.Arg(1);
        if (state != "attached" && state != "detached")
            throw SessionError(
                "usage: expect <id> <key> <value>, or expect <id> attached|detached");
        bool attached = node->IsAttached();
        std::string actual = attached ? "attached" : "detached";
        // Noted before the throw, so a failed expectation is recorded too.
        s.NoteExpectation({step.Arg(0), state, state, actual, actual == state});
        if (actual != state)
            throw ExpectationFailed("expect " + step.Arg(0) + " " + state + ": it is " + actual);
        return;
    }
    // A missing field gives an empty actual text, so expecting "" holds for a missing field as for
    // an empty one; shown keeps them apart. The comparison is by text: "8.0" does not match a
    // field that reads "8".
    ZjFrondEx::data::CObject* value = node->GetFieldValue(FromUtf8(step.Arg(1)));
    std::string actual = value ? U8(value->ToString()) : std::string();
    std::string shown = value ? "\"" + actual + "\"" : std::string("(none)");
    s.NoteExpectation(
        {step.Arg(0), step.Arg(1), "\"" + step.Arg(2) + "\"", shown, actual == step.Arg(2)});
    if (actual != step.Arg(2))
        throw ExpectationFailed("expect " + step.Arg(0) + " " + step.Arg(1) + ": expected \"" +
                                step.Arg(2) + "\", actual " + shown);
}

void Quit(Session& s, const Step&) {
    s.Stop();
}

}  // namespace

// The list of verbs, in the order in which the help prints them. An entry holds the name, the
// argument text, the one-line help, the least and greatest argument count (-1 for no limit) and
// the function to run. A new verb also needs a branch in StepCheck::CheckStep, unless the count is
// all there is to check, and an entry in Texts for its long help. The argument text may be empty
// but not null.
const std::vector<Verb>& Verbs() {
    static const std::vector<Verb> verbs = {
        // The plug-in's commands.
        {"modify", "<id> <key> <value> [<key> <value>...]",
         "change a consumption item with CModifyWstCmd_PW (_HYPC in industry-batch projects)", 3,
         -1, Modify},
        {"relation", "<id> <code>",
         "change its relation to the parent (\"关联父级量\") the same way", 2, 2, Relation},
        {"delete", "<id> [<id>...] [--keep-proxies]",
         "delete consumption items with the plug-in's CDeleteWstCmd_PW", 1, -1, Delete},
        {"scheme", "<id> <key> <value> [<key> <value>...]",
         "change a scheme item with CSchemeItemModifyCmd", 3, -1, SchemeItem},
        {"bill", "<id> <sub-ids> <key> <value> [--keep-formula]",
         "change a bill's amount (计算式) or unit (单位) in sub-projects with CBillAmountModifyCmd",
         4, 5, BillAmount},
        {"transport", "<id> [--direct]",
         "site transport: loss rate and packing coefficient from the line parameters", 1, 2,
         Transport},
        // The host's own commands and events.
        {"set", "<id> <key> <value> [<key> <value>...]", "write fields with the host's CModifyCmd",
         3, -1, Set},
        {"addwast", "<parent> <id> <type> [--via <parent2> <proxy>] [<key> <value>...]",
         "add a consumption item (5, 10), or with --via an item under parent2 and its proxy", 3, -1,
         AddWast},
        {"addself", "<parent> <id> <type> [<key> <value>...]",
         "add a self-defined bill, norm item or consumption item (3, 4, 5)", 3, -1, AddSelf},
        {"addscheme", "<parent> <id> <type> [<key> <value>...]",
         "add an item (5, 10) to a scheme or scheme item, or a scheme item (514)", 3, -1,
         AddScheme},
        {"additem", "<parent> <id> [--at <index>] [<key> <value>...]",
         "add a project item under the item root or a project item", 2, -1, AddItem},
        {"modifyitem", "<id> <key> <value> [<key> <value>...]",
         "write fields with the host's project-item modify command", 3, -1, ModifyItem},
        {"copy", "<id>...", "copy nodes with what is below them to the host's clipboard", 1, -1,
         CopyStep},
        {"paste", "<target-id>", "paste the clipboard under the target (\"qty.cmd.paste\")", 1, 1,
         PasteStep},
        {"coverpaste", "<target-id>...", "cover the targets with the clipboard's nodes", 1, -1,
         CoverPasteStep},
        {"select", "[<id>]", "select the node in the project list (nothing without an id)", 0, 1,
         SelectStep},
        {"precision", "<type> <unit> <places> [...] [--no-update-all]",
         "change decimal places with the host's precision command", 3, -1, Precision},
        {"undo", "", "undo the last command", 0, 0, Undo},
        {"redo", "", "redo the last undone command", 0, 0, Redo},
        {"prop", "<key> <value>", "set a property of the project", 2, 2, Prop},
        {"answer", "yes|no|ok|cancel", "the answer for the next message box", 1, 1, Answer},
        // Looking and checking.
        {"show", "<id>", "print a node and its fields", 1, 1, Show},
        {"tree", "[<id>]", "print a subtree (the item tree without an id)", 0, 1, Tree},
        {"revisions", "[<module>]", "print the revision records (module 配网工程量修订)", 0, 1,
         Revisions},
        {"expect", "<id> <key> <value>",
         "stop unless the field reads the value (also: attached|detached; @<sub-id> <key> "
         "<value> for a batch value)",
         2, 4, Expect},
        {"save", "[<file>]", "write the estimate (to the file it came from without one)", 0, 1,
         SaveStep},
        {"help", "[<verb>]", "list the verbs, or explain one with an example", 0, 1, Help},
        {"quit", "", "end the session", 0, 0, Quit},
    };
    // The table is built on the first call and handed out as const, so references to its entries
    // stay valid until the program ends.
    return verbs;
}

}  // namespace vxhost
