// Every line the host's loggers wrote.
#pragma once

#include <mutex>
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
// file named by VX_STANDIN_LOG_FILE. Lines may come from any thread (a DLL's thread attach and
// detach notifications run on the thread concerned): adding, counting and clearing take a lock.
// Lines() is read where no other thread logs (after the threads have ended).
class HOST_API LogJournal {
public:
    static LogJournal& Get();
    void Add(const std::wstring& logger, int level, const std::wstring& text);
    const std::vector<LogLine>& Lines() const { return lines_; }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }
    // How often getLogger was asked for a name.
    int LoggerRequests(const std::wstring& name) const;
    void CountRequest(const std::wstring& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++requests_[name];
    }

private:
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
    std::unordered_map<std::wstring, int> requests_;
};

}  // namespace host
