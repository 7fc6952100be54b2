// The stand-in's precision settings, one per project that has them, and the precision manager
// service. Fixtures (tests, the host program's loader) give a project its settings through
// MakePrecisionSettings; the library reaches them only through IPrecisionMgrService.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "services/precision.h"
#include "standin/model.h"

namespace host {

// Decimal places by (quantity type text, unit), a default, and the update-all request. Writes
// made while a top-level command runs enter its journal (as host-side changes with their undo),
// so that an abandoned command leaves the settings as they were. SetNeedUpdateAll is recorded
// ("SetNeedUpdateAll" {on|off}).
class HOST_API PrecisionSettings : public IPrjPrecision {
public:
    // (type text, unit) -> decimal places.
    using Table = std::map<std::pair<std::wstring, std::wstring>, int>;

    bool NeedUpdateAll() override { return needUpdateAll_; }
    bool UpdateAllRequested() const { return needUpdateAll_; }
    void SetNeedUpdateAll(bool need) override;

    // (type, unit), else (type, ""), else the default.
    int Decimals(const std::wstring& typeText, const std::wstring& unit) const;
    // The entry for exactly that type and unit, if there is one.
    std::optional<int> Entry(const std::wstring& typeText, const std::wstring& unit) const;
    // Sets (or with nothing removes) the entry, leaving the request as it is.
    void SetEntry(const std::wstring& typeText, const std::wstring& unit,
                  std::optional<int> places);
    // A change of the precision as the application's dialog makes it: the entry, and the request
    // to update every node.
    void SetPrecision(const std::wstring& typeText, const std::wstring& unit, int places);
    int Default() const { return default_; }
    void SetDefault(int places);
    const Table& Entries() const { return table_; }

private:
    Table table_;
    int default_ = 2;
    bool needUpdateAll_ = false;
};

// The decimal places a precision takes: 0 to 15.
inline constexpr int kMaxPrecision = 15;
inline bool IsValidPrecision(int places) {
    return places >= 0 && places <= kMaxPrecision;
}

// Gives the project precision settings (default 2, no entries, no request) when it has none;
// answers them.
HOST_API PrecisionSettings& MakePrecisionSettings(HostProject& project);
// The project's settings, or null.
HOST_API PrecisionSettings* FindPrecisionSettings(const wchar_t* projectId);
// A text of the project's settings ("precision default=2 update-all=off 消耗量/kg=3"); "" without
// settings. Equal texts mean equal settings.
HOST_API std::wstring DescribePrecision(const HostProject& project);
// The precision manager service registered as "service_PrecisionManager".
HOST_API IPrecisionMgrService& PrecisionService();

}  // namespace host
