/*
 * Flattens the host model into a map of text entries and uses it to compare a project before
 * saving with what loading its text gives back. SavedState starts from StateOfAll and adds what
 * that state leaves out, such as the exact bits of doubles and what each proxy stands for.
 * SaveAndLoad writes the project, takes one state, resets the model, loads the text and takes the
 * second. Both states are read from the one global model, so that order must stay.
 */
#include "tests/save_roundtrip.h"

#include <cstdint>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "frond/node_views.h"
#include "standin/batch_model.h"
#include "standin/line_params.h"
#include "standin/model.h"
#include "standin/precision.h"
#include "standin/utf8.h"
#include "vxhost/estimate.h"
#include "vxhost/estimate_fast.h"

namespace vxtest {

namespace {

using ZjFrondEx::data::CObject;

// Keeps apart doubles that print alike but differ in the last bit, and 0.0 from -0.0; 1.0 gives
// 3ff0000000000000. The leading zeros give every value 16 digits.
std::string Bits(double d) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    std::ostringstream out;
    out << std::hex << std::setw(16) << std::setfill('0') << bits;
    return out.str();
}

// The kind's number after "#" keeps a text "5" apart from a number that prints as 5.
std::string CellText(const CObject& value) {
    std::string text =
        ToUtf8(value.ToString().str()) + "#" + std::to_string(static_cast<int>(value.GetKind()));
    if (value.GetKind() == CObject::Kind::Double) text += " " + Bits(value.ToDouble());
    return text;
}

class StringSink : public vxhost::TextSink {
public:
    void Write(const char* data, size_t size) override { text.append(data, size); }
    std::string text;
};

}  // namespace

ProjectState SavedState() {
    ProjectState state = StateOfAll();
    host::HostModel& model = host::HostModel::Get();
    for (const auto& node : model.Nodes()) {
        // Only nodes that StateOfAll has an "@" entry for get more entries, so the additions bring
        // in no node of their own.
        if (!node->Project() || !state.count(ToUtf8(node->Id()) + "\t@")) continue;
        const std::string id = ToUtf8(node->Id());
        for (const auto& [key, value] : node->SortedFields())
            if (value.GetKind() == CObject::Kind::Double)
                state[id + "\t." + ToUtf8(key) + " bits"] = Bits(value.ToDouble());
        // Stays null for a node that is no proxy, which then gets no entry; a proxy whose target
        // is lost in loading shows up as a missing entry.
        frond::parallel::IParallelNode* of = nullptr;
        if (auto* p = dynamic_cast<model::quantity::IWastageProxy*>(node.get()))
            of = p->GetRealWastage();
        if (auto* p = dynamic_cast<model::pc::IParallelProxy*>(node.get())) of = p->GetSourceNode();
        if (of) state[id + "\tstands for"] = ToUtf8(host::NodeName(of));
        if (auto* s = dynamic_cast<model::pc::ISubProject*>(node.get()))
            state[id + "\tsub-project id"] = ToUtf8(s->GetSubProjectId());
    }
    state["(model)\tedition"] = ToUtf8(model.PluginLabel()) + " / " + ToUtf8(model.AreaLabel());
    for (const auto& p : model.Projects()) {
        const std::string project = "(" + ToUtf8(p->id) + ")\t";
        for (const auto& [key, value] : p->page.Values())
            state[project + "property " + ToUtf8(key)] = ToUtf8(value);
        state[project + "precision"] = ToUtf8(host::DescribePrecision(*p));
        for (const auto& [type, table] : host::LineParams(*p).Tables()) {
            // The row count is an entry of its own, so an empty table ("0") still differs from a
            // table that is gone.
            state[project + "line " + std::to_string(type)] = std::to_string(table->GetRowCount());
            for (int r = 0; r < table->GetRowCount(); ++r) {
                std::string cells;
                for (const auto& [column, value] :
                     static_cast<host::LineParamRow*>(table->GetRow(r))->Cells())
                    cells += ToUtf8(column) + "=" + CellText(value) + ";";
                state[project + "line " + std::to_string(type) + " " + std::to_string(r)] = cells;
            }
        }
        // A project without a batch model adds nothing here.
        if (host::PcModel* batch = host::FindBatchModel(p->id.c_str()))
            for (host::ValueTable* table : batch->Tables())
                for (const auto& [sub, values] : table->Values())
                    for (const auto& [key, value] : values)
                        if (value.GetKind() == CObject::Kind::Double)
                            state[ToUtf8(table->Bill()->Id()) + "\tbatch " + ToUtf8(sub) + " " +
                                  ToUtf8(key) + " bits"] = Bits(value.ToDouble());
    }
    return state;
}

RoundTrip SaveAndLoad(const host::HostProject& project, const vxhost::SaveOptions& options) {
    RoundTrip trip;
    StringSink sink;
    trip.notes = vxhost::WriteEstimate(project, sink, options);
    trip.text = std::move(sink.text);
    // Must come before the reset, since SavedState reads the global model and not the project
    // passed in.
    trip.before = SavedState();
    host::HostModel::Reset();
    vxhost::LoadSummary loaded;
    // When the fast reader declines, the precise one reads the same text from its start and its
    // summary replaces this one.
    trip.fast = vxhost::TryLoadEstimateFast(trip.text, loaded);
    if (!trip.fast) loaded = vxhost::LoadEstimatePrecise(trip.text, "saved.json");
    trip.after = SavedState();
    // Written with the same options as the first text, so the two texts can be compared directly.
    trip.again = vxhost::EstimateText(*loaded.project, options);
    return trip;
}

}  // namespace vxtest
