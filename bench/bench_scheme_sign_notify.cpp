// The scheme sign notify's revision marking on a command that touches many foreign nodes: the
// foreign list and the pruning of a record list in which every other record is dropped.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "frame/object_creator.h"
#include "frond/command_base.h"
#include "frond/revise_event.h"
#include "notify/CPwSchemeModifySignCmdNotify.h"
#include "standin/model.h"
#include "standin/revisions.h"

namespace {

using frond::parallel::IParallelNode;

// The same module name is used for adding the records and for fetching their list, so both must
// pass this constant to meet in one list.
constexpr const wchar_t* kModule = L"配网工程量修订";

// A modification of the nodes it lists (each twice) that tells the analysis no records.
class TouchCmd : public ZjFrondEx::cmd::CommandBaseEx, public ZjFrondEx::cmd::ReviseEventBase {
public:
    explicit TouchCmd(const std::vector<IParallelNode*>& nodes) : ReviseEventBase(2, this) {
        for (int pass = 0; pass < 2; ++pass)
            for (IParallelNode* n : nodes) dealt_.Add(n);
    }
    // Left empty because the benchmark never runs the command; it only hands it to the notify as
    // one already executed.
    void ExecuteCommand() override {}
    CVxList<IParallelNode*>* GetDealNodeList() override { return &dealt_; }

private:
    CVxList<IParallelNode*> dealt_;
};

// Builds n foreign items under a bill and n kept nodes under a scheme, with one revision record
// for each, then times only the notify's handling of the finished command.
void BM_RevisionMarkingOfForeignNodes(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    host::HostModel::Reset();
    host::HostModel& model = host::HostModel::Get();
    host::HostProject& project = model.AddProject(L"P1");
    project.page.Set(L"启用修订", L"1");
    host::HostNode* bill = model.NewNode(3);
    project.itemRoot->InsertChild(0, bill);
    host::HostNode* scheme = model.NewNode(512);
    project.schemeRoot->InsertChild(0, scheme);

    std::vector<IParallelNode*> foreign;
    std::vector<IReviseRecord*> records;
    // Dropped and kept records alternate, so removals are spread over the whole list. With n =
    // 1024 the list starts with 2048 records and must end with 1024.
    for (int i = 0; i < n; ++i) {
        host::HostNode* item = model.NewNode(5);
        bill->InsertChild(i, item);
        foreign.push_back(item);
        host::HostNode* kept = model.NewNode(514);
        scheme->InsertChild(i, kept);
        records.push_back(host::AddReviseRecord(L"P1", kModule, item, L"导线的数量由“1”更改为“2”"));
        records.push_back(host::AddReviseRecord(L"P1", kModule, kept, L"新增"));
    }
    CVxList<IReviseRecord*>* live = host::ReviseRecordsOf(L"P1", kModule);

    std::unique_ptr<sof::framework::IObject> object(
        createObject(L"solvane.ui.PwSchemeModifySignCmdNotify"));
    auto* notify = dynamic_cast<CPwSchemeModifySignCmdNotify*>(object.get());
    notify->SetNotifyParam({L"工程ID", L"P1"});
    TouchCmd command(foreign);
    for (auto _ : state) {
        state.PauseTiming();
        // The timed call prunes this list, so it is refilled from the saved pointers before each
        // round; otherwise later rounds would find nothing left to drop.
        live->RemoveAll();
        for (IReviseRecord* r : records) live->Add(r);
        model.ClearCalls();
        state.ResumeTiming();
        notify->CommandExecuteComplate(&command);
    }
    if (live->GetCount() != n) state.SkipWithError("the foreign records were not all dropped");
    state.SetComplexityN(n);
}
// Runs n = 1024, 4096, 16384 and 65536, enough points for the complexity fit to tell linear growth
// from quadratic.
BENCHMARK(BM_RevisionMarkingOfForeignNodes)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
