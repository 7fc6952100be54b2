// Edit latency and scaling: the plug-in's commands on generated estimates of 10,000, 100,000
// and (with VXPW_BENCH_1M=1) 1,000,000 nodes, run and undone through the host's command manager
// with every observer the plug-in makes attached as the host program attaches them. Each cost is
// also given in bare walks of the same item tree, timed in the same iterations; the scaling rows
// divide the cost at 1M by the cost at 100k, beside the bare walk's own ratio. The hostile rows
// run the same commands on a deep chain of consumption items (50,000 and 100,000 levels) and on a
// bill of many children (100,000 and 200,000), and divide the larger size's cost by the smaller's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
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
#include "tests/hostile_trees.h"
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
    // The estimate's name in the rows: "10k", "deep50k", ...
    std::string key;
    int items = 0;
    size_t nodes = 0;
    host::HostProject* project = nullptr;
    NullBuffer nothing;
    std::ostream out{&nothing};
    std::unique_ptr<vxhost::Session> session;
    std::vector<std::string> observerNames;
    std::vector<double> observerTime;
    std::vector<std::unique_ptr<TimedObserver>> timed;
    // The edited item: in a generated estimate the first consumption item of a locked bill in
    // the middle of the project, with nine levels of items below it.
    host::HostNode* item = nullptr;
    // What the other edits name: the locked bill, the project item, the clipboard lines of the
    // paste and the cover paste and the node the paste goes under.
    std::string bill;
    std::string projectItem;
    std::string copyForPaste;
    std::string pasteTarget;
    std::string copyForCover;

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

// How to make an estimate and find what the edits name in it.
struct Shape {
    std::string key;
    int items = 0;
    std::function<std::string()> text;
    std::function<void(Loaded&)> name;
};

Loaded& Estimate(const Shape& shape) {
    std::unique_ptr<Loaded>& slot = Current();
    ModelReset();
    if (slot && slot->key == shape.key && !ModelReset()) return *slot;
    // A session whose model is gone is left alone: its observers and views went with the model.
    if (ModelReset()) (void)slot.release();
    slot.reset();
    host::HostModel::Reset();
    ModelReset() = false;
    auto l = std::make_unique<Loaded>();
    l->key = shape.key;
    l->items = shape.items;
    vxhost::LoadSummary summary;
    {
        std::string text = shape.text();
        summary = vxhost::LoadEstimate(text, "bench.json");
    }
    l->nodes = summary.nodes;
    l->project = summary.project;
    l->session = std::make_unique<vxhost::Session>(*l->project, &createObject, l->out, l->out);
    Interpose(*l);
    shape.name(*l);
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

// A fresh id for an added node at every run (an undone node keeps its id in the model), of a
// form neither estimate uses (the hostile ones have a norm item N1).
std::string NewId() {
    static int next = 0;
    return "NEW" + std::to_string(++next);
}

std::string ItemId(Loaded& l) {
    return ToUtf8(std::wstring(l.item->Id()));
}

// The generated estimate of a size: the locked bill in the middle, its first consumption item;
// ten bills after it pasted into its project item, the one after it covering it.
void NameGenerated(Loaded& l) {
    const Names n = NamesOf(l);
    host::HostNode* bill = host::HostModel::Get().FindNode(FromUtf8(n.Bill()));
    l.item = bill ? dynamic_cast<host::HostNode*>(bill->GetChild(0)) : nullptr;
    l.bill = n.Bill();
    l.projectItem = n.Item();
    l.copyForPaste = "copy";
    for (int i = 1; i <= 10; ++i) l.copyForPaste.append(" ").append(n.Bill(i));
    l.pasteTarget = n.Item();
    l.copyForCover = "copy " + n.Bill(1);
}

Shape Generated(int items) {
    return {SizeName(items), items, [items] { return vxhost::GenerateEstimate(Options(items)); },
            NameGenerated};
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

std::string CopyForPaste(Loaded& l) {
    return l.copyForPaste;
}

std::string CopyForCover(Loaded& l) {
    return l.copyForCover;
}

const EditLines kEdits[] = {
    {"relation", NoSetup, [](Loaded& l) { return "relation " + ItemId(l) + " 0"; }},
    {"content", NoSetup, [](Loaded& l) { return "modify " + ItemId(l) + " 含量 0.35"; }},
    {"delete", NoSetup, [](Loaded& l) { return "delete " + ItemId(l); }},
    {"scheme", NoSetup, [](Loaded&) { return std::string("scheme SX1 含量 2"); }},
    {"transport", NoSetup, [](Loaded& l) { return "transport " + ItemId(l); }},
    {"bill_amount", NoSetup, [](Loaded& l) { return "bill " + l.bill + " S1 计算式 12"; }},
    {"bill_unit", NoSetup, [](Loaded& l) { return "bill " + l.bill + " S1 单位 100m"; }},
    {"set", NoSetup, [](Loaded& l) { return "set " + ItemId(l) + " 市场价 12.5"; }},
    {"addwast", NoSetup,
     [](Loaded& l) { return "addwast " + l.bill + " " + NewId() + " 5 名称 材料"; }},
    {"addself", NoSetup,
     [](Loaded& l) { return "addself " + l.bill + " " + NewId() + " 消耗量 名称 材料"; }},
    {"addscheme", NoSetup, [](Loaded&) { return "addscheme S1 " + NewId() + " 5 名称 材料"; }},
    {"additem", NoSetup,
     [](Loaded& l) { return "additem " + l.projectItem + " " + NewId() + " 名称 新项目"; }},
    {"modifyitem", NoSetup,
     [](Loaded& l) { return "modifyitem " + l.projectItem + " 名称 新项目"; }},
    {"paste", CopyForPaste, [](Loaded& l) { return "paste " + l.pasteTarget; }},
    {"coverpaste", CopyForCover, [](Loaded& l) { return "coverpaste " + l.bill; }},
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
std::map<std::string, std::map<std::string, std::vector<Measured>>>& Results() {
    static std::map<std::string, std::map<std::string, std::vector<Measured>>> results;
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

void Walk(benchmark::State& state, const Shape& shape) {
    Loaded& l = Estimate(shape);
    double total = 0;
    for (auto _ : state) {
        double t = TimeWalk(l);
        total += t;
        state.SetIterationTime(t);
    }
    state.counters["nodes"] = static_cast<double>(l.nodes);
    Measured m;
    m.walk = total / static_cast<double>(state.iterations());
    Results()["walk"][shape.key].push_back(m);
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
void Edit(benchmark::State& state, const EditLines& edit, const Shape& shape) {
    Loaded& l = Estimate(shape);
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
    Measured& m = Results()[name][shape.key].emplace_back();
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

// Cost at the larger size divided by cost at the smaller, measured earlier in the same run
// (medians of the repetitions).
void Scaling(benchmark::State& state, const std::string& name, const std::string& smaller,
             const std::string& larger) {
    auto& byName = Results()[name];
    auto small = byName.find(smaller);
    auto large = byName.find(larger);
    for (auto _ : state) state.SetIterationTime(1e-9);
    if (small == byName.end() || large == byName.end()) {
        state.SkipWithError(
            ("needs the " + smaller + " and " + larger + " rows of this run").c_str());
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

bool WithHostile() {
    const char* v = std::getenv("VXPW_BENCH_HOSTILE");
    return v && *v && std::string(v) != "0";
}

// The hostile estimates: the edited item is the middle of the chain (half the chain below it)
// or of the bill's children, the bill the locked bill B1 that holds them, the project item I1.
// A leaf (deep) or the first item (wide) is pasted into B1; the small bill B2 covers B1.
void NameHostile(Loaded& l, int item, const std::string& pasted) {
    l.item = host::HostModel::Get().FindNode(L"W" + std::to_wstring(item));
    l.bill = "B1";
    l.projectItem = "I1";
    l.copyForPaste = "copy " + pasted;
    l.pasteTarget = "B1";
    l.copyForCover = "copy B2";
}

Shape Deep(int depth) {
    return {"deep" + std::to_string(depth / 1000) + "k", 0,
            [depth] {
                return vxtest::DeepEstimate(depth, {1, depth / 2, depth});
            },
            [depth](Loaded& l) { NameHostile(l, depth / 2, "V4"); }};
}

Shape Wide(int width) {
    return {"wide" + std::to_string(width / 1000) + "k", 0,
            [width] {
                return vxtest::WideEstimate(width, {1, width / 4, width / 2});
            },
            [width](Loaded& l) { NameHostile(l, width / 4, "W1"); }};
}

void RegisterRows(const std::string& group, const Shape& shape) {
    benchmark::RegisterBenchmark((group + "/walk/" + shape.key).c_str(),
                                 [shape](benchmark::State& s) { Walk(s, shape); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    for (const EditLines& edit : kEdits) {
        benchmark::RegisterBenchmark(
            (group + "/" + std::string(edit.name) + "/" + shape.key).c_str(),
            [&edit, shape](benchmark::State& s) { Edit(s, edit, shape); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

void RegisterScaling(const std::string& group, const std::string& smaller,
                     const std::string& larger) {
    std::vector<std::string> names{"walk"};
    for (const EditLines& edit : kEdits) names.push_back(edit.name);
    for (const std::string& name : names)
        benchmark::RegisterBenchmark(
            (group + "/" + name).c_str(),
            [name, smaller, larger](benchmark::State& s) { Scaling(s, name, smaller, larger); })
            ->UseManualTime()
            ->Iterations(1);
}

bool Register() {
    std::vector<int> sizes{kItems10k, kItems100k};
    if (WithMillion()) sizes.push_back(kItems1M);
    for (int items : sizes) RegisterRows("EditLatency", Generated(items));
    if (WithMillion()) RegisterScaling("EditScaling", SizeName(kItems100k), SizeName(kItems1M));
    if (WithHostile()) {
        const Shape shapes[] = {Deep(50000), Deep(100000), Wide(100000), Wide(200000)};
        for (const Shape& shape : shapes) RegisterRows("EditHostile", shape);
        RegisterScaling("EditHostileScaling/deep", shapes[0].key, shapes[1].key);
        RegisterScaling("EditHostileScaling/wide", shapes[2].key, shapes[3].key);
    }
    return true;
}

const bool registered = Register();

}  // namespace
