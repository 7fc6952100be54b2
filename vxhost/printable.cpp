#include "vxhost/printable.h"

namespace vxhost {

namespace {

// The length of the well-formed sequence at text[at], 0 when the byte starts none; -1 when the
// text ends inside a sequence that is well-formed so far.
int SequenceAt(std::string_view text, size_t at) {
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if (at + i >= text.size()) return -1;
        const unsigned char c = byte(at + i);
        const bool fits = i == 1 ? c >= low && c <= high : c >= 0x80 && c <= 0xBF;
        if (!fits) return 0;
    }
    return length;
}

void AppendEscaped(std::string& out, unsigned char byte) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
}

}  // namespace

size_t InvalidUtf8At(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const int length = SequenceAt(text, at);
        if (length <= 0) return at;
        at += static_cast<size_t>(length);
    }
    return std::string_view::npos;
}

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const int length = SequenceAt(text, at);
        if (length <= 0) {
            AppendEscaped(out, static_cast<unsigned char>(text[at++]));
        } else {
            out.append(text.substr(at, static_cast<size_t>(length)));
            at += static_cast<size_t>(length);
        }
    }
    return out;
}

Utf8OutBuffer::~Utf8OutBuffer() {
    if (waiting_.empty()) return;
    std::string out = Printable(waiting_);
    to_->sputn(out.data(), static_cast<std::streamsize>(out.size()));
    to_->pubsync();
}

void Utf8OutBuffer::Pass(std::string_view text) {
    // The usual case, valid text with nothing waiting, goes on unchanged.
    size_t bad = waiting_.empty() ? InvalidUtf8At(text) : 0;
    if (bad == std::string_view::npos) {
        to_->sputn(text.data(), static_cast<std::streamsize>(text.size()));
        return;
    }
    std::string all = waiting_;
    all.append(text);
    waiting_.clear();
    std::string out;
    for (size_t at = 0; at < all.size();) {
        const int length = SequenceAt(all, at);
        if (length < 0) {
            waiting_ = all.substr(at);
            break;
        }
        if (length == 0) {
            AppendEscaped(out, static_cast<unsigned char>(all[at++]));
        } else {
            out.append(all, at, static_cast<size_t>(length));
            at += static_cast<size_t>(length);
        }
    }
    to_->sputn(out.data(), static_cast<std::streamsize>(out.size()));
}

Utf8OutBuffer::int_type Utf8OutBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    Pass(std::string_view(&ch, 1));
    return c;
}

std::streamsize Utf8OutBuffer::xsputn(const char* s, std::streamsize n) {
    Pass(std::string_view(s, static_cast<size_t>(n)));
    return n;
}

int Utf8OutBuffer::sync() {
    return to_->pubsync();
}

}  // namespace vxhost
