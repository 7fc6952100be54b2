#include "standin/node_storage.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>

namespace host {

void* NodeArena::Allocate(std::size_t bytes, std::size_t alignment) {
    auto at = reinterpret_cast<std::uintptr_t>(next_);
    at = (at + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    if (!next_ || at + bytes > reinterpret_cast<std::uintptr_t>(end_)) {
        const std::size_t size = std::max(nextBlock_, bytes + alignment);
        blocks_.emplace_back(
            new std::max_align_t[(size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)]);
        next_ = reinterpret_cast<char*>(blocks_.back().get());
        end_ = next_ + size;
        nextBlock_ = std::min(nextBlock_ * 2, kLargestBlock);
        at = reinterpret_cast<std::uintptr_t>(next_);
        at = (at + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    }
    next_ = reinterpret_cast<char*>(at + bytes);
    return reinterpret_cast<void*>(at);
}

void NodeArena::ExpectBytes(std::size_t bytes) {
    nextBlock_ = std::max(nextBlock_, std::min(bytes, kLargestBlock * 16));
}

void NodeArena::Clear() {
    blocks_.clear();
    next_ = end_ = nullptr;
    nextBlock_ = kFirstBlock;
}

bool CompactId::Narrow(std::wstring_view id) {
    return std::all_of(id.begin(), id.end(),
                       [](wchar_t c) { return static_cast<std::uint32_t>(c) < 0x80; });
}

void CompactId::Own(std::wstring_view id) {
    Release();
    Store(id, id.empty() ? nullptr : ::operator new(BytesFor(id)), true);
}

void CompactId::Place(std::wstring_view id, NodeArena& arena) {
    Release();
    Store(id, id.empty() ? nullptr : arena.Allocate(BytesFor(id), alignof(wchar_t)), false);
}

void CompactId::Store(std::wstring_view id, void* memory, bool owned) {
    text_ = memory;
    owned_ = owned && memory;
    length_ = static_cast<std::uint32_t>(id.size());
    wide_ = !Narrow(id);
    if (wide_) {
        std::memcpy(memory, id.data(), id.size() * sizeof(wchar_t));
    } else {
        char* out = static_cast<char*>(memory);
        for (std::size_t i = 0; i < id.size(); ++i) out[i] = static_cast<char>(id[i]);
    }
}

void CompactId::Release() noexcept {
    if (owned_) ::operator delete(const_cast<void*>(text_));
    text_ = nullptr;
    length_ = 0;
    owned_ = false;
    wide_ = false;
}

std::wstring CompactId::Text() const {
    if (wide_) return std::wstring(static_cast<const wchar_t*>(text_), length_);
    const char* in = static_cast<const char*>(text_);
    return std::wstring(in, in + length_);
}

bool CompactId::Equals(std::wstring_view id) const {
    if (id.size() != length_) return false;
    if (wide_) return std::wmemcmp(static_cast<const wchar_t*>(text_), id.data(), length_) == 0;
    const char* in = static_cast<const char*>(text_);
    for (std::uint32_t i = 0; i < length_; ++i)
        if (static_cast<wchar_t>(in[i]) != id[i]) return false;
    return true;
}

bool CompactId::Equals(const CompactId& other) const {
    // A wide id has a character beyond ASCII, so it never equals a narrow one.
    if (length_ != other.length_ || wide_ != other.wide_) return false;
    return length_ == 0 ||
           std::memcmp(text_, other.text_, wide_ ? length_ * sizeof(wchar_t) : length_) == 0;
}

namespace {

// FNV-1a over the characters, then mixed so that the high bits (the index's tags) vary too.
template <typename Char>
std::size_t HashChars(const Char* p, std::size_t n) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ static_cast<std::uint32_t>(p[i])) * 1099511628211ull;
    h ^= h >> 32;
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

}  // namespace

std::size_t CompactId::Hash() const {
    return wide_ ? HashChars(static_cast<const wchar_t*>(text_), length_)
                 : HashChars(static_cast<const unsigned char*>(text_), length_);
}

std::size_t CompactId::HashOf(std::wstring_view id) {
    return HashChars(id.data(), id.size());
}

}  // namespace host
