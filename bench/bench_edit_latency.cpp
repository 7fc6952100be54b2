// Edit latency and scaling: the plug-in's commands on generated estimates of 10,000, 100,000
// and (with VXPW_BENCH_1M=1) 1,000,000 nodes, run and undone through the host's command manager
// with every observer the plug-in makes attached as the host program attaches them. Each cost is
// also given in bare walks of the same item tree, timed in the same iterations; the scaling rows
// divide the cost at 1M by the cost at 100k, beside the bare walk's own ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "domain/tree_tools.h"
#include "services/project_property.h"
#include "frame/object_creator.h"
#include "frond/enums.h"
#include "frond/tree.h"
#include "standin/dialog_service.h"
#include "standin/host_commands.h"
#include "standin/model.h"
#include "standin/utf8.h"
#include "vxhost/estimate.h"
#include "vxhost/fieldargs.h"
#include "vxhost/generate.h"
#include "vxhost/session.h"

namespace {

using Clock = std::chrono::steady_clock;
using frond::commkit::CommandBase;
using frond::commkit::CommandCompleteNotify;
using frond::parallel::IParallelNode;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Project items of the generator's 100-bill, 10-by-10 layout: about 10,100 nodes each.
constexpr int kItems10k = 1;
constexpr int kItems100k = 10;
constexpr int kItems1M = 100;

std::string SizeName(int items) {
    return items == kItems10k ? "10k" : items == kItems100k ? "100k" : "1M";
}

// The generator's defaults (every fourth bill locked, every fifth item owner-supplied) at a
// size: proxies and schemes grow with the project.
vxhost::GenerateOptions Options(int items) {
    vxhost::GenerateOptions o;
    o.items = items;
    o.bills = 100;
    o.wastes = 10;
    o.depth = 10;
    o.proxies = 10 * items;
    o.schemes = 2 * items;
    // Two sub-projects of the frame-batch bill mode, for the bill amount and unit commands (the
    // consumption-item modify stays CModifyWstCmd_PW).
    o.subProjects = 2;
    o.batchMode = "框招批次清单";
    o.compact = true;
    return o;
}

// Swallows what the session would print.
class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// Times the observer it stands in for: each event's time goes to its owner's tally.
class TimedObserver : public CommandCompleteNotify {
public:
    TimedObserver(CommandCompleteNotify* inner, double* tally) : inner_(inner), tally_(tally) {}
    void CommandPreComplate(CommandBase* c) override {
        Time([&] { inner_->CommandPreComplate(c); });
    }
    void CommandExecuteComplate(CommandBase* c) override {
        Time([&] { inner_->CommandExecuteComplate(c); });
    }
    void CommandUndoComplate(CommandBase* c) override {
        Time([&] { inner_->CommandUndoComplate(c); });
    }
    void CommandRedoComplate(CommandBase* c) override {
        Time([&] { inner_->CommandRedoComplate(c); });
    }

private:
    template <typename F>
    void Time(F&& f) {
        Clock::time_point start = Clock::now();
        f();
        *tally_ += Seconds(start, Clock::now());
    }
    CommandCompleteNotify* inner_;
    double* tally_;
};

// The short name of an observer by its registration key: the part after the last dot.
std::string ShortName(const std::string& key) {
    size_t dot = key.rfind('.');
    return dot == std::string::npos ? key : key.substr(dot + 1);
}

// One generated estimate in the host model with a session on it: the observers made by the
// plug-in's factory, attached through timing stand-ins in the session's order.
struct Loaded {
    int items = 0;
    size_t nodes = 0;
    host::HostProject* project = nullptr;
    NullBuffer nothing;
    std::ostream out{&nothing};
    std::unique_ptr<vxhost::Session> session;
    std::vector<std::string> observerNames;
    std::vector<double> observerTime;
    std::vector<std::unique_ptr<TimedObserver>> timed;
    // The edited item: the first consumption item of a locked bill in the middle of the
    // project, with nine levels of items below it.
    host::HostNode* item = nullptr;

    ~Loaded() {
        session.reset();
        host::HostModel::Reset();
    }
};

// Never destroyed: the host's own statics may be gone at exit.
std::unique_ptr<Loaded>& Current() {
    static auto* loaded = new std::unique_ptr<Loaded>();
    return *loaded;
}

void Interpose(Loaded& l) {
    host::HostCommandManager& manager = l.session->Manager();
    const auto& objects = l.session->ObserverObjects();
    const auto& filters = l.session->ObserverFilters();
    l.observerNames.clear();
    for (const std::string& key : l.session->Observers()) l.observerNames.push_back(ShortName(key));
    l.observerTime.assign(objects.size(), 0.0);
    for (size_t i = 0; i < objects.size(); ++i)
        manager.DetachNotify(dynamic_cast<CommandCompleteNotify*>(objects[i]));
    for (size_t i = 0; i < objects.size(); ++i) {
        l.timed.push_back(std::make_unique<TimedObserver>(
            dynamic_cast<CommandCompleteNotify*>(objects[i]), &l.observerTime[i]));
        manager.AttachNotify(l.timed.back().get(), filters[i].c_str());
    }
}

// Set when the host model starts over: an estimate loaded before is gone with it (other
// benchmarks of the program reset the model too).
bool& ModelReset() {
    static bool reset = false;
    static const bool hooked = [] {
        host::HostModel::OnReset([] { ModelReset() = true; });
        return true;
    }();
    (void)hooked;
    return reset;
}

Loaded& Estimate(int items) {
    std::unique_ptr<Loaded>& slot = Current();
    ModelReset();
    if (slot && slot->items == items && !ModelReset()) return *slot;
    // A session whose model is gone is left alone: its observers and views went with the model.
    if (ModelReset()) (void)slot.release();
    slot.reset();
    host::HostModel::Reset();
    ModelReset() = false;
    auto l = std::make_unique<Loaded>();
    l->items = items;
    vxhost::LoadSummary summary;
    {
        std::string text = vxhost::GenerateEstimate(Options(items));
        summary = vxhost::LoadEstimate(text, "bench.json");
    }
    l->nodes = summary.nodes;
    l->project = summary.project;
    l->session = std::make_unique<vxhost::Session>(*l->project, &createObject, l->out, l->out);
    Interpose(*l);
    int bills = 100 * items;
    int locked = (bills / 2) / 4 * 4;
    host::HostNode* bill = host::HostModel::Get().FindNode(L"B" + std::to_wstring(locked));
    l->item = dynamic_cast<host::HostNode*>(bill->GetChild(0));
    slot = std::move(l);
    return *slot;
}

// The bare walk: every node of the item tree through the host's enumerator.
double TimeWalk(Loaded& l) {
    Clock::time_point start = Clock::now();
    CVxList<IParallelNode*> all;
    ZjFrondEx::commkit::CDataTree::GetEnumerator(
        all, l.project->itemRoot, &common::filter::CFilterFun::AllFilter, nullptr, true);
    benchmark::DoNotOptimize(all.GetCount());
    return Seconds(start, Clock::now());
}

// --- the edits: session lines, as the host program reads them ---

// The ids the edits name, at one size: the locked bill in the middle of the project, its first
// consumption item, its project item, the bills after it.
struct Names {
    int bill = 0;
    int item = 0;
    std::string Bill(int offset = 0) const { return Id('B', bill + offset); }
    std::string Item() const { return Id('I', item); }
    static std::string Id(char letter, int number) {
        std::string id(1, letter);
        return id.append(std::to_string(number));
    }
};

Names NamesOf(const Loaded& l) {
    Names n;
    n.bill = (100 * l.items / 2) / 4 * 4;
    n.item = (n.bill - 1) / 100 + 1;
    return n;
}

// A fresh id for an added node at every run (an undone node keeps its id in the model).
std::string NewId() {
    static int next = 0;
    return Names::Id('N', ++next);
}

std::string ItemId(Loaded& l) {
    return ToUtf8(std::wstring(l.item->Id()));
}

struct EditLines {
    const char* name;
    // Run once before the row (untimed): what the edit needs, such as the clipboard.
    std::string (*setup)(Loaded&);
    std::string (*line)(Loaded&);
};

std::string NoSetup(Loaded&) {
    return "";
}

// Ten bills after the edited one: about 1,010 nodes with their proxies.
std::string CopyTenBills(Loaded& l) {
    std::string line = "copy";
    for (int i = 1; i <= 10; ++i) line.append(" ").append(NamesOf(l).Bill(i));
    return line;
}

std::string CopyOneBill(Loaded& l) {
    return "copy " + NamesOf(l).Bill(1);
}

const EditLines kEdits[] = {
    {"relation", NoSetup, [](Loaded& l) { return "relation " + ItemId(l) + " 0"; }},
    {"content", NoSetup, [](Loaded& l) { return "modify " + ItemId(l) + " 含量 0.35"; }},
    {"delete", NoSetup, [](Loaded& l) { return "delete " + ItemId(l); }},
    {"scheme", NoSetup, [](Loaded&) { return std::string("scheme SX1 含量 2"); }},
    {"transport", NoSetup, [](Loaded& l) { return "transport " + ItemId(l); }},
    {"bill_amount", NoSetup,
     [](Loaded& l) { return "bill " + NamesOf(l).Bill() + " S1 计算式 12"; }},
    {"bill_unit", NoSetup, [](Loaded& l) { return "bill " + NamesOf(l).Bill() + " S1 单位 100m"; }},
    {"set", NoSetup, [](Loaded& l) { return "set " + ItemId(l) + " 市场价 12.5"; }},
    {"addwast", NoSetup,
     [](Loaded& l) { return "addwast " + NamesOf(l).Bill() + " " + NewId() + " 5 名称 材料"; }},
    {"addself", NoSetup,
     [](Loaded& l) {
         return "addself " + NamesOf(l).Bill() + " " + NewId() + " 消耗量 名称 材料";
     }},
    {"addscheme", NoSetup, [](Loaded&) { return "addscheme S1 " + NewId() + " 5 名称 材料"; }},
    {"additem", NoSetup,
     [](Loaded& l) { return "additem " + NamesOf(l).Item() + " " + NewId() + " 名称 新项目"; }},
    {"modifyitem", NoSetup,
     [](Loaded& l) { return "modifyitem " + NamesOf(l).Item() + " 名称 新项目"; }},
    {"paste", CopyTenBills, [](Loaded& l) { return "paste " + NamesOf(l).Item(); }},
    {"coverpaste", CopyOneBill, [](Loaded& l) { return "coverpaste " + NamesOf(l).Bill(); }},
    {"precision", NoSetup, [](Loaded&) { return std::string("precision 消耗量 kg 4"); }},
};

bool Detailed();

// What one size measured, for the scaling rows.
struct Measured {
    double walk = 0;
    double execute = 0;
    double undo = 0;
    std::vector<double> observers;
};

// Every repetition of a row, by edit and size.
std::map<std::string, std::map<int, std::vector<Measured>>>& Results() {
    static std::map<std::string, std::map<int, std::vector<Measured>>> results;
    return results;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The median of each measure over the repetitions of a row.
Measured MedianOf(const std::vector<Measured>& runs) {
    auto median = [&runs](auto field) {
        std::vector<double> v;
        for (const Measured& m : runs) v.push_back(field(m));
        return Median(v);
    };
    Measured out;
    out.walk = median([](const Measured& m) { return m.walk; });
    out.execute = median([](const Measured& m) { return m.execute; });
    out.undo = median([](const Measured& m) { return m.undo; });
    for (size_t i = 0; !runs.empty() && i < runs.front().observers.size(); ++i)
        out.observers.push_back(median([i](const Measured& m) { return m.observers[i]; }));
    return out;
}

void SkipUnlessLoaded(benchmark::State& state, Loaded& l) {
    if (!l.item) state.SkipWithError("the edited item is missing");
}

void Walk(benchmark::State& state, int items) {
    Loaded& l = Estimate(items);
    double total = 0;
    for (auto _ : state) {
        double t = TimeWalk(l);
        total += t;
        state.SetIterationTime(t);
    }
    state.counters["nodes"] = static_cast<double>(l.nodes);
    Measured m;
    m.walk = total / static_cast<double>(state.iterations());
    Results()["walk"][items].push_back(m);
}

// Runs a session line; false when it failed or its command was abandoned.
bool Run(Loaded& l, const std::string& line) {
    try {
        l.session->RunLine(line, 1);
    } catch (const std::exception&) {
        return false;
    }
    return l.session->Manager().LastError().empty();
}

// Each iteration runs the edit's line and an undo through the session, which lists the changes
// of each (into nothing); a bare walk is timed after each.
void Edit(benchmark::State& state, const EditLines& edit, int items) {
    Loaded& l = Estimate(items);
    SkipUnlessLoaded(state, l);
    host::HostCommandManager& manager = l.session->Manager();
    const std::string setup = edit.setup(l);
    if (!setup.empty() && !Run(l, setup)) state.SkipWithError(("cannot run " + setup).c_str());
    // Once before timing: the first run asks the owner-supplied question, fills caches.
    if (!Run(l, edit.line(l)) || manager.GetCount() == 0)
        state.SkipWithError(("the edit was abandoned: " + edit.line(l)).c_str());
    Run(l, "undo");
    manager.Clear();
    double walk = 0, execute = 0, undo = 0;
    std::fill(l.observerTime.begin(), l.observerTime.end(), 0.0);
    const std::string name = edit.name;
    for (auto _ : state) {
        const std::string line = edit.line(l);
        Clock::time_point t0 = Clock::now();
        bool ran = Run(l, line);
        Clock::time_point t1 = Clock::now();
        ran = Run(l, "undo") && ran;
        Clock::time_point t2 = Clock::now();
        if (!ran) state.SkipWithError("the edit was abandoned");
        execute += Seconds(t0, t1);
        undo += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t2));
        manager.Clear();
        host::HostModel::Get().ClearCalls();
        host::DialogService::Get().Clear();
        walk += TimeWalk(l);
    }
    const double n = static_cast<double>(state.iterations());
    Measured& m = Results()[name][items].emplace_back();
    m.walk = walk / n;
    m.execute = execute / n;
    m.undo = undo / n;
    m.observers.clear();
    double observers = 0;
    for (size_t i = 0; i < l.observerTime.size(); ++i) {
        m.observers.push_back(l.observerTime[i] / n);
        observers += l.observerTime[i];
        if (Detailed()) state.counters[l.observerNames[i]] = l.observerTime[i] / walk;
    }
    state.counters["exec_walks"] = execute / walk;
    state.counters["undo_walks"] = undo / walk;
    state.counters["observer_walks"] = observers / walk;
    state.counters["nodes"] = static_cast<double>(l.nodes);
}

// Cost at 1M divided by cost at 100k, measured earlier in the same run (medians of the
// repetitions).
void Scaling(benchmark::State& state, const std::string& name) {
    auto& byName = Results()[name];
    auto small = byName.find(kItems100k);
    auto large = byName.find(kItems1M);
    for (auto _ : state) state.SetIterationTime(1e-9);
    if (small == byName.end() || large == byName.end()) {
        state.SkipWithError("needs the 100k and 1M rows of this run (VXPW_BENCH_1M=1)");
        return;
    }
    const Measured s = MedianOf(small->second);
    const Measured g = MedianOf(large->second);
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    state.counters["walk_ratio"] = ratio(g.walk, s.walk);
    if (name == "walk") return;
    state.counters["ratio"] = ratio(g.execute + g.undo, s.execute + s.undo);
    state.counters["exec_ratio"] = ratio(g.execute, s.execute);
    state.counters["undo_ratio"] = ratio(g.undo, s.undo);
    Loaded& l = *Current();
    for (size_t i = 0; i < g.observers.size() && i < s.observers.size(); ++i)
        state.counters[l.observerNames[i]] = ratio(g.observers[i], s.observers[i]);
}

bool Detailed() {
    const char* v = std::getenv("VXPW_BENCH_OBSERVERS");
    return v && *v && std::string(v) != "0";
}

bool WithMillion() {
    const char* v = std::getenv("VXPW_BENCH_1M");
    return v && *v && std::string(v) != "0";
}

bool Register() {
    std::vector<int> sizes{kItems10k, kItems100k};
    if (WithMillion()) sizes.push_back(kItems1M);
    for (int items : sizes) {
        const std::string size = SizeName(items);
        benchmark::RegisterBenchmark(("EditLatency/walk/" + size).c_str(),
                                     [items](benchmark::State& s) { Walk(s, items); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        for (const EditLines& edit : kEdits) {
            benchmark::RegisterBenchmark(
                ("EditLatency/" + std::string(edit.name) + "/" + size).c_str(),
                [&edit, items](benchmark::State& s) { Edit(s, edit, items); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    if (WithMillion()) {
        std::vector<std::string> names{"walk"};
        for (const EditLines& edit : kEdits) names.push_back(edit.name);
        for (const std::string& name : names)
            benchmark::RegisterBenchmark(("EditScaling/" + name).c_str(),
                                         [name](benchmark::State& s) { Scaling(s, name); })
                ->UseManualTime()
                ->Iterations(1);
    }
    return true;
}

const bool registered = Register();

}  // namespace
