// The host's reference-counted pointer.
#pragma once

#include <memory>

namespace frond {

// A reference-counted pointer whose sole owner may take the object back with release().
template <typename T>
class share_ptr {
public:
    share_ptr() = default;
    // Takes ownership of p.
    explicit share_ptr(T* p) : released_(std::make_shared<bool>(false)) {
        auto flag = released_;
        ptr_ = std::shared_ptr<T>(p, [flag](T* q) {
            if (!*flag) delete q;
        });
    }
    // Shares ownership of an existing pointer (a null flag means it can never be released).
    share_ptr(std::shared_ptr<T> p, std::shared_ptr<bool> flag)
        : ptr_(std::move(p)), released_(std::move(flag)) {}

    T* get() const { return ptr_.get(); }
    T* operator->() const { return ptr_.get(); }
    T& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    void reset() {
        ptr_.reset();
        released_.reset();
    }
    // Gives a solely owned object to the caller; null when shared or not releasable.
    T* release() {
        if (!ptr_ || !released_ || ptr_.use_count() != 1) return nullptr;
        *released_ = true;
        T* p = ptr_.get();
        reset();
        return p;
    }
    const std::shared_ptr<T>& shared() const { return ptr_; }
    const std::shared_ptr<bool>& flag() const { return released_; }

private:
    std::shared_ptr<T> ptr_;
    std::shared_ptr<bool> released_;
};

template <typename U, typename T>
share_ptr<U> dynamic_pointer_cast(const share_ptr<T>& p) {
    auto cast = std::dynamic_pointer_cast<U>(p.shared());
    if (!cast) return share_ptr<U>();
    return share_ptr<U>(cast, p.flag());
}

}  // namespace frond
