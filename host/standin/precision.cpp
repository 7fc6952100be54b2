/*
 * Keeps precision settings per project id and answers decimal-place queries from them. A setter
 * compares with the current value, hands the journal of a running command a closure that puts the
 * old value back, then writes. Those closures change the members directly, so putting back makes
 * no new journal entry. The service looks the project up on each call and keeps no state of its
 * own.
 */
#include "standin/precision.h"

#include <memory>
#include <unordered_map>

#include "standin/journal.h"

namespace host {

namespace {

using Settings = std::unordered_map<std::wstring, std::unique_ptr<PrecisionSettings>>;

// Built on first use, so it is ready even for calls made during static initialisation. References
// to settings stay valid as the map grows, but not past a model reset, which clears it.
Settings& TheSettings() {
    static Settings settings;
    return settings;
}

// The settings go with the host model they belong to.
const bool kResetWithModel = (HostModel::OnReset([] { TheSettings().clear(); }), true);

std::wstring PlacesText(std::optional<int> places) {
    return places ? std::to_wstring(*places) : L"(none)";
}

std::wstring OnOff(bool on) {
    return on ? L"on" : L"off";
}

// Enters a settings write into the journal of the running command, with what puts it back.
void Journaled(std::function<void()> undo, std::wstring description) {
    // With no command running there is no journal, and the write simply stands.
    if (Journal* j = HostModel::Get().ActiveJournal())
        j->OnExternal(std::move(undo), std::move(description));
}

class PrecisionMgrService : public IPrecisionMgrService {
public:
    IPrjPrecision* GetPrjPrecision(const wchar_t* projectId) override {
        return FindPrecisionSettings(projectId);
    }
    int GetPrecision(const wchar_t* projectId, const wchar_t* typeText,
                     const wchar_t* unit) override {
        const PrecisionSettings* s = FindPrecisionSettings(projectId);
        // Without settings the answer is 2, the default a new PrecisionSettings starts with; null
        // texts count as empty.
        return s ? s->Decimals(typeText ? typeText : L"", unit ? unit : L"") : 2;
    }
};

}  // namespace

void PrecisionSettings::SetNeedUpdateAll(bool need) {
    // Recorded before the comparison, so a request that changes nothing still shows in the record.
    HostModel::Get().Record(L"SetNeedUpdateAll", {OnOff(need)});
    if (need == needUpdateAll_) return;
    bool before = needUpdateAll_;
    Journaled([this, before] { needUpdateAll_ = before; },
              L"precision update-all: " + OnOff(before) + L" → " + OnOff(need));
    needUpdateAll_ = need;
}

int PrecisionSettings::Decimals(const std::wstring& typeText, const std::wstring& unit) const {
    // With entries (T, kg)=3 and (T, "")=4, kg gives 3, m gives 4, and a type without entries
    // gives the default.
    if (std::optional<int> exact = Entry(typeText, unit)) return *exact;
    if (std::optional<int> forType = Entry(typeText, L"")) return *forType;
    return default_;
}

std::optional<int> PrecisionSettings::Entry(const std::wstring& typeText,
                                            const std::wstring& unit) const {
    auto it = table_.find({typeText, unit});
    if (it == table_.end()) return std::nullopt;
    return it->second;
}

void PrecisionSettings::SetEntry(const std::wstring& typeText, const std::wstring& unit,
                                 std::optional<int> places) {
    std::optional<int> before = Entry(typeText, unit);
    if (before == places) return;
    // Captures the texts by value because the journal may call it after SetEntry has returned. A
    // value of nothing erases the entry, so undoing an addition leaves none behind.
    auto put = [this, typeText, unit](std::optional<int> value) {
        if (value)
            table_[{typeText, unit}] = *value;
        else
            table_.erase({typeText, unit});
    };
    Journaled([put, before] { put(before); }, L"precision " + typeText + L" \"" + unit + L"\": " +
                                                  PlacesText(before) + L" → " + PlacesText(places));
    put(places);
}

void PrecisionSettings::SetPrecision(const std::wstring& typeText, const std::wstring& unit,
                                     int places) {
    SetEntry(typeText, unit, places);
    // Requested even when the entry already had that value and SetEntry returned early.
    SetNeedUpdateAll(true);
}

void PrecisionSettings::SetDefault(int places) {
    if (places == default_) return;
    int before = default_;
    Journaled([this, before] { default_ = before; },
              L"precision default: " + std::to_wstring(before) + L" → " + std::to_wstring(places));
    default_ = places;
}

PrecisionSettings& MakePrecisionSettings(HostProject& project) {
    // Indexing makes an empty slot for a new project id; settings already there are kept as they
    // are.
    std::unique_ptr<PrecisionSettings>& slot = TheSettings()[project.id];
    if (!slot) slot = std::make_unique<PrecisionSettings>();
    return *slot;
}

PrecisionSettings* FindPrecisionSettings(const wchar_t* projectId) {
    if (!projectId || !*projectId) return nullptr;
    auto it = TheSettings().find(projectId);
    return it == TheSettings().end() ? nullptr : it->second.get();
}

std::wstring DescribePrecision(const HostProject& project) {
    const PrecisionSettings* s = FindPrecisionSettings(project.id.c_str());
    if (!s) return L"";
    std::wstring out = L"precision default=" + std::to_wstring(s->Default()) + L" update-all=" +
                       OnOff(s->UpdateAllRequested());
    // The map walks in key order, so the order in which entries were set doesn't affect the text.
    for (const auto& [entry, places] : s->Entries())
        out += L" " + entry.first + L"/" + entry.second + L"=" + std::to_wstring(places);
    return out + L"\n";
}

IPrecisionMgrService& PrecisionService() {
    static PrecisionMgrService service;
    return service;
}

}  // namespace host
