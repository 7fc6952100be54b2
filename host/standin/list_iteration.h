// Range-for over the host's lists, for the stand-in's own code and its tests (the platform's
// lists are walked by index).
#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

#include "frond/list.h"

namespace host::detail {

// Walks a list through its index operator, first to last.
template <typename List>
class IndexIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using difference_type = std::ptrdiff_t;

    IndexIterator(List* list, int index) : list_(list), index_(index) {}
    decltype(auto) operator*() const { return (*list_)[index_]; }
    IndexIterator& operator++() {
        ++index_;
        return *this;
    }
    bool operator==(const IndexIterator& other) const { return index_ == other.index_; }
    bool operator!=(const IndexIterator& other) const { return index_ != other.index_; }

private:
    List* list_;
    int index_;
};

}  // namespace host::detail

template <typename T>
host::detail::IndexIterator<CVxList<T>> begin(CVxList<T>& l) {
    return {&l, 0};
}
template <typename T>
host::detail::IndexIterator<CVxList<T>> end(CVxList<T>& l) {
    return {&l, l.GetCount()};
}
template <typename T>
host::detail::IndexIterator<const CVxList<T>> begin(const CVxList<T>& l) {
    return {&l, 0};
}
template <typename T>
host::detail::IndexIterator<const CVxList<T>> end(const CVxList<T>& l) {
    return {&l, l.GetCount()};
}
template <typename T>
host::detail::IndexIterator<CSimpleArray<T>> begin(CSimpleArray<T>& l) {
    return {&l, 0};
}
template <typename T>
host::detail::IndexIterator<CSimpleArray<T>> end(CSimpleArray<T>& l) {
    return {&l, l.GetSize()};
}
template <typename T>
host::detail::IndexIterator<const CSimpleArray<T>> begin(const CSimpleArray<T>& l) {
    return {&l, 0};
}
template <typename T>
host::detail::IndexIterator<const CSimpleArray<T>> end(const CSimpleArray<T>& l) {
    return {&l, l.GetSize()};
}

namespace host {

// The list's entries as a vector, first to last.
template <typename T>
std::vector<T> ToVector(const CVxList<T>& list) {
    std::vector<T> out;
    out.reserve(static_cast<size_t>(list.GetCount()));
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(list[i]);
    return out;
}

}  // namespace host
