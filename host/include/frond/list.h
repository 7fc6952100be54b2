// The host's ordered containers: node lists, text lists and record arrays.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <vector>

// The host's ordered array: out-of-range access is an array-bounds failure (std::out_of_range).
template <typename T>
class CVxList {
public:
    CVxList() = default;
    CVxList(std::initializer_list<T> items) : items_(items) {}

    // Answers the new item's index, which is the count before the call: 0 for the first item.
    int Add(const T& item) {
        items_.push_back(item);
        return static_cast<int>(items_.size()) - 1;
    }
    int GetCount() const { return static_cast<int>(items_.size()); }
    int GetSize() const { return GetCount(); }
    bool IsEmpty() const { return items_.empty(); }
    // The reference points into the vector's storage, so an Add or InsertAt that reallocates
    // leaves it dangling.
    T& GetAt(int i) { return items_.at(Checked(i)); }
    const T& GetAt(int i) const { return items_.at(Checked(i)); }
    T& operator[](int i) { return GetAt(i); }
    const T& operator[](int i) const { return GetAt(i); }
    // Compares with ==, so a list of pointers matches by address; among duplicates the lowest
    // index wins.
    int Find(const T& item) const {
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i] == item) return static_cast<int>(i);
        return -1;
    }
    void RemoveAt(int i) { items_.erase(items_.begin() + static_cast<long>(Checked(i))); }
    void InsertAt(int i, const T& item) {
        // Checked would refuse an index equal to the count, which is valid here and appends: with
        // 3 items, 3 appends and 4 throws.
        if (i < 0 || i > GetCount()) throw std::out_of_range("CVxList index");
        items_.insert(items_.begin() + i, item);
    }
    // Items that are raw pointers are only dropped; the objects they point to are not deleted.
    void RemoveAll() { items_.clear(); }

private:
    size_t Checked(int i) const {
        if (i < 0 || static_cast<size_t>(i) >= items_.size())
            throw std::out_of_range("CVxList index");
        return static_cast<size_t>(i);
    }
    std::vector<T> items_;
};

// An ordered array of copies.
template <typename T>
class CSimpleArray {
public:
    CSimpleArray() = default;
    CSimpleArray(std::initializer_list<T> items) : items_(items) {}
    // Answers true whenever it returns, not the index as CVxList::Add does; a failed allocation
    // throws.
    bool Add(const T& item) {
        items_.push_back(item);
        return true;
    }
    int GetSize() const { return static_cast<int>(items_.size()); }
    T& operator[](int i) { return items_.at(Checked(i)); }
    const T& operator[](int i) const { return items_.at(Checked(i)); }
    void RemoveAll() { items_.clear(); }
    // A bad index answers false and changes nothing, whereas operator[] throws for it. Later items
    // move down by one.
    bool RemoveAt(int i) {
        if (i < 0 || i >= GetSize()) return false;
        items_.erase(items_.begin() + i);
        return true;
    }

private:
    size_t Checked(int i) const {
        if (i < 0 || static_cast<size_t>(i) >= items_.size())
            throw std::out_of_range("CSimpleArray index");
        return static_cast<size_t>(i);
    }
    std::vector<T> items_;
};
