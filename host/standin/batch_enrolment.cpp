/*
 * Enrols bills in the batch model of their project and withdraws them again, for a command's
 * execution, undo and redo. Each public function changes the model first and then tells the open
 * journal, if there is one, how to reverse the step.
 */
#include "standin/batch_enrolment.h"

#include <string>

#include "standin/batch_model.h"
#include "standin/model.h"

using frond::parallel::IParallelNode;

namespace host {

namespace {

// Null when the bill is null or its project has no batch model; Enrol and Withdraw then do
// nothing.
PcModel* ModelOf(IParallelNode* bill) {
    return bill ? FindBatchModel(bill->GetProjectId()) : nullptr;
}

void Enrol(IParallelNode* bill) {
    if (PcModel* model = ModelOf(bill)) model->Enrol(bill);
}

void Withdraw(IParallelNode* bill) {
    if (PcModel* model = ModelOf(bill)) model->Withdraw(bill);
}

// Lists the change and how to take it back when a journal is open.
void Journaled(IParallelNode* bill, bool enrolled) {
    // The callbacks use the plain Enrol and Withdraw, so a rollback makes no new journal entries.
    // They hold the bare bill pointer, so the node must live as long as the journal may run them.
    Journal* journal = HostModel::Get().ActiveJournal();
    if (!journal) return;
    std::wstring text = NodeName(bill) + (enrolled ? L" enrolled in the batch model"
                                                   : L" withdrawn from the batch model");
    if (enrolled)
        journal->OnExternal([bill] { Withdraw(bill); }, std::move(text));
    else
        journal->OnExternal([bill] { Enrol(bill); }, std::move(text));
}

}  // namespace

std::vector<IParallelNode*> EnrolNewBills(const std::vector<IParallelNode*>& nodes) {
    std::vector<IParallelNode*> enrolled;
    for (IParallelNode* node : nodes) {
        PcModel* model = ModelOf(node);
        // The order matters: TableOf also finds withdrawn tables, so a bill enrolled before is
        // skipped and not claimed by this command, and Enrol answers null for nodes that aren't
        // bills. For nodes a, b, a the second a is skipped.
        if (!model || model->TableOf(node) || !model->Enrol(node)) continue;
        Journaled(node, true);
        enrolled.push_back(node);
    }
    return enrolled;
}

void WithdrawBills(const std::vector<IParallelNode*>& bills) {
    // Runs backwards, mirroring the order of enrolment.
    for (auto it = bills.rbegin(); it != bills.rend(); ++it) {
        Withdraw(*it);
        Journaled(*it, false);
    }
}

void EnrolBillsAgain(const std::vector<IParallelNode*>& bills) {
    for (IParallelNode* bill : bills) {
        Enrol(bill);
        Journaled(bill, true);
    }
}

}  // namespace host
