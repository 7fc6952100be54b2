// A node's fields as the stand-in stores them: interned key and value, in entry order, in one
// block of memory (the values, then the keys), so that a field costs its value and its key and
// no padding between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "frond/object.h"
#include "standin/node_storage.h"

namespace host {

class FieldList {
public:
    using CObject = ZjFrondEx::data::CObject;

    // An entry as read: its key and its value in place.
    template <typename Value>
    struct Entry {
        int first;
        Value& second;
    };

    template <typename Value>
    class Iterator {
    public:
        Iterator(Value* values, const int* keys, std::uint32_t index)
            : values_(values), keys_(keys), index_(index) {}
        Entry<Value> operator*() const { return {keys_[index_], values_[index_]}; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }
        bool operator!=(const Iterator& other) const { return index_ != other.index_; }

    private:
        Value* values_;
        const int* keys_;
        std::uint32_t index_;
    };

    FieldList() = default;
    FieldList(const FieldList& other) {
        reserve(other.size_);
        for (std::uint32_t i = 0; i < other.size_; ++i)
            Add(other.Keys()[i], CObject(other.Values()[i]));
    }
    FieldList(FieldList&& other) noexcept
        : block_(std::exchange(other.block_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    FieldList& operator=(FieldList other) noexcept {
        std::swap(block_, other.block_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    ~FieldList() { Free(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Room for that many fields, exactly, when there is less.
    void reserve(std::size_t count) {
        if (count > Capacity()) Grow(static_cast<std::uint32_t>(count));
    }
    // Room for that many fields in the arena's memory, which is never given back (an empty list;
    // when it grows beyond, it moves to memory of its own).
    void ReserveIn(std::size_t count, NodeArena& arena) {
        if (size_ != 0 || count <= Capacity()) return reserve(count);
        Free();
        block_ = arena.Allocate(count * kEntryBytes, alignof(CObject));
        capacity_ = static_cast<std::uint32_t>(count) | kBorrowed;
    }

    CObject* Find(int key) {
        const std::uint32_t i = IndexOf(key);
        return i < size_ ? Values() + i : nullptr;
    }
    const CObject* Find(int key) const {
        const std::uint32_t i = IndexOf(key);
        return i < size_ ? Values() + i : nullptr;
    }
    // Appends an entry (the key is not looked for).
    void Add(int key, CObject&& value) {
        if (size_ == Capacity()) Grow(Capacity() < 2 ? 2 : Capacity() * 2);
        new (Values() + size_) CObject(std::move(value));
        Keys()[size_] = key;
        ++size_;
    }
    // Removes the first entry of the key, the others keeping their order.
    void Erase(int key) {
        std::uint32_t i = IndexOf(key);
        if (i == size_) return;
        CObject* values = Values();
        int* keys = Keys();
        for (; i + 1 < size_; ++i) {
            values[i] = std::move(values[i + 1]);
            keys[i] = keys[i + 1];
        }
        values[--size_].~CObject();
    }

    Iterator<CObject> begin() { return {Values(), Keys(), 0}; }
    Iterator<CObject> end() { return {Values(), Keys(), size_}; }
    Iterator<const CObject> begin() const { return {Values(), Keys(), 0}; }
    Iterator<const CObject> end() const { return {Values(), Keys(), size_}; }

    // The entries as pairs, in order.
    std::vector<std::pair<int, CObject>> ToVector() const {
        std::vector<std::pair<int, CObject>> out;
        out.reserve(size_);
        for (const auto& [key, value] : *this) out.emplace_back(key, value);
        return out;
    }

private:
    static constexpr std::size_t kEntryBytes = sizeof(CObject) + sizeof(int);
    // In capacity_: the block is the arena's.
    static constexpr std::uint32_t kBorrowed = std::uint32_t{1} << 31;

    std::uint32_t Capacity() const { return capacity_ & ~kBorrowed; }

    CObject* Values() const { return static_cast<CObject*>(block_); }
    // The index of the key's first entry, or the size.
    std::uint32_t IndexOf(int key) const {
        const int* keys = Keys();
        std::uint32_t i = 0;
        while (i < size_ && keys[i] != key) ++i;
        return i;
    }
    int* Keys() const { return reinterpret_cast<int*>(Values() + Capacity()); }

    void Grow(std::uint32_t capacity) {
        void* block = ::operator new(capacity* kEntryBytes);
        auto* values = static_cast<CObject*>(block);
        auto* keys = reinterpret_cast<int*>(values + capacity);
        for (std::uint32_t i = 0; i < size_; ++i) {
            new (values + i) CObject(std::move(Values()[i]));
            keys[i] = Keys()[i];
        }
        const std::uint32_t size = size_;
        Free();
        block_ = block;
        size_ = size;
        capacity_ = capacity;
    }

    void Free() noexcept {
        for (std::uint32_t i = 0; i < size_; ++i) Values()[i].~CObject();
        if (!(capacity_ & kBorrowed)) ::operator delete(block_);
        block_ = nullptr;
        size_ = 0;
        capacity_ = 0;
    }

    void* block_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
};

}  // namespace host
