// Storage of the model's nodes: an arena that hands out memory in blocks and takes it back only
// as a whole, and a node's id kept compactly (one byte a character when every character is
// ASCII, else the wide characters), in the arena or owned by the node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frond/api.h"

namespace host {

class HOST_API NodeArena {
public:
    // Memory for that many bytes at that alignment (at most 16), valid until Clear or the end of
    // the arena. Nothing placed in it is destroyed by the arena.
    void* Allocate(std::size_t bytes, std::size_t alignment);
    // Makes the next block at least that large (loaders that know about how much they need).
    void ExpectBytes(std::size_t bytes);
    // Gives every block back.
    void Clear();

private:
    static constexpr std::size_t kFirstBlock = 4096;
    static constexpr std::size_t kLargestBlock = std::size_t{1} << 20;
    std::vector<std::unique_ptr<std::max_align_t[]>> blocks_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::size_t nextBlock_ = kFirstBlock;
};

class HOST_API CompactId {
public:
    CompactId() = default;
    CompactId(const CompactId&) = delete;
    CompactId& operator=(const CompactId&) = delete;
    ~CompactId() { Release(); }

    // Keeps the id in memory of its own.
    void Own(std::wstring_view id);
    // Keeps the id in the arena.
    void Place(std::wstring_view id, NodeArena& arena);

    std::wstring Text() const;
    bool Empty() const { return length_ == 0; }
    bool Equals(std::wstring_view id) const;
    bool Equals(const CompactId& other) const;
    // The hash of the characters, the same for both forms.
    std::size_t Hash() const;
    static std::size_t HashOf(std::wstring_view id);

private:
    static bool Narrow(std::wstring_view id);
    static std::size_t BytesFor(std::wstring_view id) {
        return Narrow(id) ? id.size() : id.size() * sizeof(wchar_t);
    }
    void Store(std::wstring_view id, void* memory, bool owned);
    void Release() noexcept;

    const void* text_ = nullptr;
    std::uint32_t length_ = 0;
    bool wide_ = false;
    bool owned_ = false;
};

}  // namespace host
