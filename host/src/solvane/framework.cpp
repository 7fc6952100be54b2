#include <memory>
#include <unordered_map>

#include "solvane/logger.h"
#include "solvane/object.h"

#include "standin/log_journal.h"
#include "standin/utf8.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace sof::framework {

const char* SOFException::what() const noexcept {
    // The converted text is kept in the exception, so the returned pointer stays good only until
    // the next call or the exception's end.
    utf8_ = ToUtf8(message_);
    return utf8_.c_str();
}

namespace {

std::wstring Substitute(const wchar_t* format, const wchar_t* a1, const wchar_t* a2) {
    std::wstring out;
    for (const wchar_t* p = format ? format : L""; *p; ++p) {
        // Other percent signs are copied as they are, and inserted arguments are not scanned
        // again. "%1: %2 %3" with "x" and null gives "x:  %3".
        if (p[0] == L'%' && (p[1] == L'1' || p[1] == L'2')) {
            const wchar_t* arg = p[1] == L'1' ? a1 : a2;
            out += arg ? arg : L"";
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

void Logger::log(int level, const wchar_t* text) {
    // This overload does no substitution, so a %1 in the text is logged literally.
    host::LogJournal::Get().Add(name_, level, text ? text : L"");
}

void Logger::log(int level, const wchar_t* format, const wchar_t* a1) {
    host::LogJournal::Get().Add(name_, level, Substitute(format, a1, nullptr));
}

void Logger::log(int level, const wchar_t* format, const wchar_t* a1, const wchar_t* a2) {
    host::LogJournal::Get().Add(name_, level, Substitute(format, a1, a2));
}

Logger& LoggerFactory::getLogger(const wchar_t* name) {
    static auto* loggers = new std::unordered_map<std::wstring, std::unique_ptr<Logger>>();
    // Asked from any thread (a DLL's thread notifications log on their own thread).
    static std::mutex lock;
    std::wstring key = name ? name : L"";
    host::LogJournal::Get().CountRequest(key);
    std::lock_guard<std::mutex> guard(lock);
    auto& slot = (*loggers)[key];
    if (!slot) slot = std::make_unique<Logger>(key);
    return *slot;
}

}  // namespace sof::framework
