// The host's critical section.
#pragma once

#include <mutex>

#include "frond/api.h"

namespace frond::commkit {

// A recursive lock that counts its acquisitions.
class HOST_API CCriticalSectionHandle {
public:
    void Lock() {
        mutex_.lock();
        ++acquisitions_;
    }
    void Unlock() { mutex_.unlock(); }
    long Acquisitions() const { return acquisitions_; }

private:
    std::recursive_mutex mutex_;
    long acquisitions_ = 0;
};

}  // namespace frond::commkit
