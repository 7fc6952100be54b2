// Run-time type tests of nodes for the stand-in's loops over many nodes.
#pragma once

#include <cstddef>
#include <typeinfo>

#include "frond/node.h"

namespace host {

// dynamic_cast<To*>(node), remembered per class of node: within objects of one class a part
// always lies at the same place, so after the first node of a class the test is a look-up in a
// short table instead of a search of the class hierarchy. Each thread keeps its own table.
template <typename To>
To* NodeCast(frond::parallel::IParallelNode* node) {
    if (!node) return nullptr;
    struct Entry {
        const std::type_info* type;
        std::ptrdiff_t offset;  // of the part in the whole object; -1: no such part
    };
    constexpr int kEntries = 16;
    thread_local Entry entries[kEntries];
    thread_local int used = 0;
    const std::type_info* type = &typeid(*node);
    char* whole = static_cast<char*>(dynamic_cast<void*>(node));
    for (int i = 0; i < used; ++i)
        if (entries[i].type == type)
            return entries[i].offset < 0 ? nullptr
                                         : reinterpret_cast<To*>(whole + entries[i].offset);
    To* part = dynamic_cast<To*>(node);
    if (used < kEntries)
        entries[used++] = {type, part ? reinterpret_cast<char*>(part) - whole : -1};
    return part;
}

}  // namespace host
