// A map from node to a small value, for snapshots of many nodes: open addressing in one array,
// so that filling it allocates only when it grows and a look-up touches one or two slots.
// Internal to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vxpw {

template <typename Value>
class NodeTable {
public:
    // Forgets every entry; the room stays for the next snapshot.
    void Clear() {
        for (Slot& slot : slots_) slot = Slot();
        size_ = 0;
    }

    // The entry of a node (not null), made with a default value when there is none.
    Value& operator[](const void* node) {
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        Slot& slot = slots_[Place(node)];
        if (!slot.key) {
            slot.key = node;
            ++size_;
        }
        return slot.value;
    }

    // The entry of a node, or null.
    const Value* Find(const void* node) const {
        if (slots_.empty() || !node) return nullptr;
        const Slot& slot = slots_[Place(node)];
        return slot.key ? &slot.value : nullptr;
    }
    bool Contains(const void* node) const { return Find(node) != nullptr; }
    size_t Size() const { return size_; }

private:
    struct Slot {
        const void* key = nullptr;
        Value value{};
    };

    // The node's slot, or the empty one where it would go (the table is never full).
    size_t Place(const void* node) const {
        const size_t mask = slots_.size() - 1;
        size_t i = static_cast<size_t>(
                       (reinterpret_cast<std::uintptr_t>(node) * 0x9E3779B97F4A7C15ull) >> 32) &
                   mask;
        while (slots_[i].key && slots_[i].key != node) i = (i + 1) & mask;
        return i;
    }

    void Grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.resize(old.empty() ? 64 : old.size() * 2);
        for (const Slot& slot : old)
            if (slot.key) slots_[Place(slot.key)] = slot;
    }

    std::vector<Slot> slots_;
    size_t size_ = 0;
};

}  // namespace vxpw
