#include "vxhost/batch_verbs.h"

#include "commands/CBillAmountModifyCmd.h"
#include "commands/CSchemeItemModifyCmd.h"
#include "frond/node_views.h"
#include "standin/batch_model.h"
#include "standin/utf8.h"
#include "vxhost/batch_report.h"
#include "vxhost/fieldargs.h"

namespace vxhost {

namespace {

// The id texts of the named sub-projects, owned by their nodes (the command keeps the pointers).
CVxList<const wchar_t*> SubProjectIds(Session& s, const std::string& names) {
    // Splits at commas: "S1,S2" gives S1 from 0 to 2, then start becomes 3 and the rest is S2. A
    // trailing comma leaves an empty last name, which is looked up like the others.
    CVxList<const wchar_t*> ids;
    if (names.empty()) return ids;
    host::PcModel* model = host::FindBatchModel(s.Project().id.c_str());
    size_t start = 0;
    while (start <= names.size()) {
        size_t comma = names.find(',', start);
        std::string name =
            names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        auto* sub = model ? dynamic_cast<model::pc::ISubProject*>(model->SubProject(FromUtf8(name)))
                          : nullptr;
        if (!sub)
            throw SessionError("no sub-project \"" + name + "\"" +
                               (model ? "" : " (the project is no batch project)"));
        ids.Add(sub->GetSubProjectId());
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return ids;
}

}  // namespace

void SchemeItem(Session& s, const Step& step) {
    host::HostNode* node = s.NodeArg(step, 0);
    s.RunCommand(new CSchemeItemModifyCmd(node, FieldRecords(node, step, 1)));
}

// Four arguments leave the formula update on; a fifth must be the flag, and is checked before the
// bill is looked up.
void BillAmount(Session& s, const Step& step) {
    bool updateFormula = true;
    if (step.ArgCount() == 5) {
        if (step.Arg(4) != "--keep-formula")
            throw SessionError("usage: bill <id> <sub-ids> <key> <value> [--keep-formula]");
        updateFormula = false;
    }
    host::HostNode* bill = s.NodeArg(step, 0);
    CVxList<const wchar_t*> ids = SubProjectIds(s, step.Arg(1));
    s.RunCommand(new CBillAmountModifyCmd(bill, ids, FieldRecord(bill, step.Arg(2), step.Arg(3)),
                                          updateFormula));
}

void ExpectBatchValue(Session& s, const Step& step) {
    host::HostNode* bill = s.NodeArg(step, 0);
    const std::string& sub = step.Arg(1);
    if (sub.size() < 2 || sub[0] != '@')
        throw SessionError("usage: expect <id> @<sub-id> <key> <value>");
    std::string actual;
    bool present = BatchValueText(bill, FromUtf8(sub.substr(1)), FromUtf8(step.Arg(2)), actual);
    std::string shown = present ? "\"" + actual + "\"" : std::string("(none)");
    // Counted and marked in the report as the field expectations are.
    s.NoteExpectation({step.Arg(0), sub + " " + step.Arg(2), "\"" + step.Arg(3) + "\"", shown,
                       actual == step.Arg(3)});
    if (actual != step.Arg(3))
        throw ExpectationFailed("expect " + step.Arg(0) + " " + sub + " " + step.Arg(2) +
                                ": expected \"" + step.Arg(3) + "\", actual " + shown);
}

}  // namespace vxhost
