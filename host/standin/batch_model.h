// The stand-in's batch models: per batch project, the value tables of its enrolled bills, and the
// batch model service. Fixtures (tests, the host program) make a project a batch project through
// MakeBatchModel; the library reaches the models only through IPcModelService.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/batch_model.h"
#include "services/pc_model.h"
#include "standin/journal.h"
#include "standin/model.h"

namespace host {

// A bill's values per sub-project id and key. Writes are journaled and recorded ("SetValue",
// "RemoveValue" with {id, key[, value text]} and the bill).
class HOST_API ValueTable : public model::pc::IValueTable, public JournaledValues {
public:
    explicit ValueTable(HostNode* bill) : bill_(bill) {}

    ZjFrondEx::data::CObject* GetValue(const wchar_t* subPrjId, const wchar_t* key) override;
    void SetValue(const wchar_t* subPrjId, const wchar_t* key,
                  const ZjFrondEx::data::CObject& value) override;
    void RemoveValue(const wchar_t* subPrjId, const wchar_t* key) override;
    int GetOnlySubPrjId(const wchar_t* key, CStringW& out) override;

    const ZjFrondEx::data::CObject* Held(const std::wstring& row,
                                         const std::wstring& key) const override;
    void Restore(const std::wstring& row, const std::wstring& key,
                 const ZjFrondEx::data::CObject* value) override;
    HostNode* Owner() const override { return bill_; }

    HostNode* Bill() const { return bill_; }
    // Sub-project id -> key -> value, ids and keys in ordinal order.
    using Rows = std::map<std::wstring, std::map<std::wstring, ZjFrondEx::data::CObject>>;
    const Rows& Values() const { return rows_; }
    // Stores without journal or call log (loaders).
    void Put(const std::wstring& subPrjId, const std::wstring& key,
             const ZjFrondEx::data::CObject& value);

private:
    HostNode* bill_;
    Rows rows_;
};

// The batch model of one project.
class HOST_API PcModel : public model::pc::IPcModel {
public:
    explicit PcModel(HostProject& project) : project_(project) {}

    model::pc::IValueTable* GetValueTable(frond::parallel::IParallelNode* bill) override;

    HostProject& Project() const { return project_; }
    // Gives a bill of this project a value table (once); null for a node that is no bill.
    ValueTable* Enrol(frond::parallel::IParallelNode* bill);
    // Marks a bill as having no table: GetValueTable answers null for it from now on.
    void Withdraw(frond::parallel::IParallelNode* bill);
    // The table of a bill, withdrawn or not; null when it was never enrolled.
    ValueTable* TableOf(frond::parallel::IParallelNode* bill) const;
    // The tables that GetValueTable answers, in enrolment order.
    std::vector<ValueTable*> Tables() const;
    // The sub-project nodes (770) below the batch root, in pre-order.
    std::vector<frond::parallel::IParallelNode*> SubProjects() const;
    // The sub-project node of an id, or null.
    frond::parallel::IParallelNode* SubProject(const std::wstring& subPrjId) const;

private:
    struct Slot {
        std::unique_ptr<ValueTable> table;
        bool withdrawn = false;
    };
    HostProject& project_;
    std::unordered_map<frond::parallel::IParallelNode*, Slot> slots_;
    std::vector<frond::parallel::IParallelNode*> order_;
};

// Makes the project a batch project: its batch root (when it has none) and its model, with every
// bill of the item tree enrolled. Idempotent: answers the existing model.
HOST_API PcModel& MakeBatchModel(HostProject& project);
// The project's batch model, or null.
HOST_API PcModel* FindBatchModel(const wchar_t* projectId);
// The batch model service registered as "service_pcmodelservice".
HOST_API IPcModelService& BatchModelService();

// The amount the batch model keeps for a sub-project id under "数量" in the table of the bill, as
// a number; false when the bill's project has no batch model, the id names none of its
// sub-projects, or the bill has no table or no such value.
HOST_API bool SubProjectAmount(const wchar_t* subPrjId, frond::parallel::IParallelNode* bill,
                               double& amount);

// A text of the project's batch values, one line per table ("B1 S1 数量=3#2"), tables in enrolment
// order, sub-projects in batch-tree order then others; "" without a model. Equal texts mean
// equal batch values.
HOST_API std::wstring DescribeBatchValues(const HostProject& project);

}  // namespace host
