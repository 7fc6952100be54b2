// Text the program prints is valid UTF-8: bytes that are no part of a well-formed UTF-8
// sequence are shown as "\xff".
#pragma once

#include <streambuf>
#include <string>
#include <string_view>

namespace vxhost {

// The offset of the first byte that is no part of a well-formed UTF-8 sequence (overlong forms,
// surrogates and code points past U+10FFFF are none); npos for valid text. A sequence cut off at
// the end counts as ill-formed.
size_t InvalidUtf8At(std::string_view text);
// The text with each such byte written as "\xNN".
std::string Printable(std::string_view text);

// Passes what is written on to another stream buffer with each ill-formed byte written as
// "\xNN". A sequence cut at the end of one write waits for the next (a flush keeps it), so that
// text written piecewise passes as it was; the destructor writes out what still waits.
class Utf8OutBuffer : public std::streambuf {
public:
    explicit Utf8OutBuffer(std::streambuf* to) : to_(to) {}
    ~Utf8OutBuffer() override;
    Utf8OutBuffer(const Utf8OutBuffer&) = delete;
    Utf8OutBuffer& operator=(const Utf8OutBuffer&) = delete;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void Pass(std::string_view text);
    std::streambuf* to_;
    std::string waiting_;  // the start of a sequence that may go on in the next write
};

}  // namespace vxhost
