#include "standin/node_index.h"

#include <functional>

#include "standin/model.h"

namespace host {

std::size_t NodeIndex::HashOf(std::wstring_view id) {
    return CompactId::HashOf(id);
}

// The slot holding the id, or the free slot where it would go.
std::size_t NodeIndex::SlotOf(std::wstring_view id, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint8_t tag = TagOf(hash);
    std::size_t i = hash & mask;
    while (slots_[i] && (tags_[i] != tag || !slots_[i]->StoredId().Equals(id))) i = (i + 1) & mask;
    return i;
}

// The same for a node's own id.
std::size_t NodeIndex::SlotOf(const HostNode* node, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint8_t tag = TagOf(hash);
    const CompactId& id = node->StoredId();
    std::size_t i = hash & mask;
    while (slots_[i] && (tags_[i] != tag || !slots_[i]->StoredId().Equals(id))) i = (i + 1) & mask;
    return i;
}

HostNode* NodeIndex::Find(std::wstring_view id) const {
    return slots_.empty() ? nullptr : slots_[SlotOf(id, HashOf(id))];
}

void NodeIndex::Insert(HostNode* node) {
    if (!Fits(count_ + 1, slots_.size())) Grow(slots_.empty() ? 16 : slots_.size() * 2);
    const std::size_t hash = node->StoredId().Hash();
    const std::size_t i = SlotOf(node, hash);
    if (!slots_[i]) ++count_;
    slots_[i] = node;
    tags_[i] = TagOf(hash);
}

void NodeIndex::Erase(HostNode* node) {
    if (slots_.empty()) return;
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = SlotOf(node, node->StoredId().Hash());
    if (slots_[hole] != node) return;
    slots_[hole] = nullptr;
    --count_;
    // Moves back the entries after the hole that could not sit in their own slot because of it.
    for (std::size_t i = (hole + 1) & mask; slots_[i]; i = (i + 1) & mask) {
        const std::size_t home = slots_[i]->StoredId().Hash() & mask;
        const bool beforeHole = ((i - home) & mask) >= ((i - hole) & mask);
        if (beforeHole) {
            slots_[hole] = slots_[i];
            tags_[hole] = tags_[i];
            slots_[i] = nullptr;
            hole = i;
        }
    }
}

void NodeIndex::Reserve(std::size_t count) {
    std::size_t capacity = slots_.empty() ? 16 : slots_.size();
    while (!Fits(count, capacity)) capacity *= 2;
    if (capacity > slots_.size()) Grow(capacity);
}

void NodeIndex::Grow(std::size_t capacity) {
    std::vector<HostNode*> old(capacity, nullptr);
    old.swap(slots_);
    tags_.assign(capacity, 0);
    const std::size_t mask = capacity - 1;
    for (HostNode* n : old) {
        if (!n) continue;
        const std::size_t hash = n->StoredId().Hash();
        std::size_t i = hash & mask;
        while (slots_[i]) i = (i + 1) & mask;
        slots_[i] = n;
        tags_[i] = TagOf(hash);
    }
}

}  // namespace host
