// The plug-in framework's loggers.
#pragma once

#include <string>
#include "frond/api.h"

namespace sof::framework {

// A named logger; levels are numbers (3 for routine messages).
class HOST_API Logger {
public:
    explicit Logger(std::wstring name) : name_(std::move(name)) {}
    void log(int level, const wchar_t* text);
    // "%1" and "%2" are replaced in one left-to-right pass, without rescanning.
    void log(int level, const wchar_t* format, const wchar_t* a1);
    void log(int level, const wchar_t* format, const wchar_t* a1, const wchar_t* a2);
    const std::wstring& name() const { return name_; }

private:
    std::wstring name_;
};

// Hands out the loggers.
class HOST_API LoggerFactory {
public:
    // One logger per name, made on first request.
    static Logger& getLogger(const wchar_t* name);
};

}  // namespace sof::framework
