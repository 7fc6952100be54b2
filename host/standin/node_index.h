// The model's index of nodes by id: open addressing over the nodes themselves, so that an id is
// stored once (in its node) and a lookup allocates nothing.
#pragma once

#include <cstddef>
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

private:
    std::size_t SlotOf(std::wstring_view id) const;
    void Grow(std::size_t capacity);

    std::vector<HostNode*> slots_;  // null: free; a power of two long, at most half full
    std::size_t count_ = 0;
};

}  // namespace host
