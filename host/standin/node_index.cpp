#include "standin/node_index.h"

#include <functional>

#include "standin/model.h"

namespace host {

namespace {

std::size_t HashOf(std::wstring_view id) {
    return std::hash<std::wstring_view>{}(id);
}

}  // namespace

// The slot holding the id, or the free slot where it would go.
std::size_t NodeIndex::SlotOf(std::wstring_view id) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = HashOf(id) & mask;
    while (slots_[i] && slots_[i]->Id() != id) i = (i + 1) & mask;
    return i;
}

HostNode* NodeIndex::Find(std::wstring_view id) const {
    return slots_.empty() ? nullptr : slots_[SlotOf(id)];
}

void NodeIndex::Insert(HostNode* node) {
    if ((count_ + 1) * 2 > slots_.size()) Grow(slots_.empty() ? 16 : slots_.size() * 2);
    HostNode*& slot = slots_[SlotOf(node->Id())];
    if (!slot) ++count_;
    slot = node;
}

void NodeIndex::Erase(HostNode* node) {
    if (slots_.empty()) return;
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = SlotOf(node->Id());
    if (slots_[hole] != node) return;
    slots_[hole] = nullptr;
    --count_;
    // Moves back the entries after the hole that could not sit in their own slot because of it.
    for (std::size_t i = (hole + 1) & mask; slots_[i]; i = (i + 1) & mask) {
        const std::size_t home = HashOf(slots_[i]->Id()) & mask;
        const bool beforeHole = ((i - home) & mask) >= ((i - hole) & mask);
        if (beforeHole) {
            slots_[hole] = slots_[i];
            slots_[i] = nullptr;
            hole = i;
        }
    }
}

void NodeIndex::Reserve(std::size_t count) {
    std::size_t capacity = slots_.empty() ? 16 : slots_.size();
    while (count * 2 > capacity) capacity *= 2;
    if (capacity > slots_.size()) Grow(capacity);
}

void NodeIndex::Grow(std::size_t capacity) {
    std::vector<HostNode*> old(capacity, nullptr);
    old.swap(slots_);
    for (HostNode* n : old)
        if (n) slots_[SlotOf(n->Id())] = n;
}

}  // namespace host
