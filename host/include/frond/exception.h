// The exception that abandons a command.
#pragma once

#include <exception>
#include <string>
#include "frond/api.h"

namespace frond {

// Thrown to abandon a command; the top-level manager rolls its changes back.
class HOST_API Exception : public std::exception {
public:
    Exception(const wchar_t* message, const wchar_t* detail = L"")
        : message_(message ? message : L""), detail_(detail ? detail : L"") {}
    const char* what() const noexcept override;
    const wchar_t* GetMessage() const { return message_.c_str(); }
    const wchar_t* GetDetail() const { return detail_.c_str(); }

private:
    std::wstring message_;
    std::wstring detail_;
    mutable std::string utf8_;
};

class HOST_API ExpParam : public Exception {
public:
    using Exception::Exception;
};

}  // namespace frond
