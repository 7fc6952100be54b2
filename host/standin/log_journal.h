// Every line the host's loggers wrote.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "frond/api.h"

namespace host {

struct HOST_API LogLine {
    std::wstring logger;
    int level;
    std::wstring text;
};

// Every logged line, all levels; also written to stderr when VX_STANDIN_LOG is set and to the
// file named by VX_STANDIN_LOG_FILE.
class HOST_API LogJournal {
public:
    static LogJournal& Get();
    void Add(const std::wstring& logger, int level, const std::wstring& text);
    const std::vector<LogLine>& Lines() const { return lines_; }
    void Clear() { lines_.clear(); }
    // How often getLogger was asked for a name.
    int LoggerRequests(const std::wstring& name) const;
    void CountRequest(const std::wstring& name) { ++requests_[name]; }

private:
    std::vector<LogLine> lines_;
    std::unordered_map<std::wstring, int> requests_;
};

}  // namespace host
