// The model's index of nodes by id: open addressing over the nodes themselves, so that an id is
// stored once (in its node) and a lookup allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "frond/api.h"

namespace host {

class HostNode;

class HOST_API NodeIndex {
public:
    // The node with that id, or null.
    HostNode* Find(std::wstring_view id) const;
    // Enters the node under its id; a node entered before under the same id is replaced.
    void Insert(HostNode* node);
    // Takes the node out when it is the one entered under its id.
    void Erase(HostNode* node);
    void Reserve(std::size_t count);
    // How many ids it holds.
    std::size_t Size() const { return count_; }

private:
    static std::size_t HashOf(std::wstring_view id);
    // A slot's tag: a few bits of its node's hash, so that most probes compare no ids.
    static std::uint8_t TagOf(std::size_t hash) { return static_cast<std::uint8_t>(hash >> 56); }
    std::size_t SlotOf(std::wstring_view id, std::size_t hash) const;
    std::size_t SlotOf(const HostNode* node, std::size_t hash) const;
    // At most three quarters of the slots in use: the tags keep the longer probes cheap.
    static bool Fits(std::size_t count, std::size_t capacity) { return count * 4 <= capacity * 3; }
    void Grow(std::size_t capacity);

    std::vector<HostNode*> slots_;  // null: free; a power of two long, at most 3/4 full
    std::vector<std::uint8_t> tags_;
    std::size_t count_ = 0;
};

}  // namespace host
