// The transaction ids of the cloud synchronisation's requests.  An id whose
// request timed out, or that was in use when the engine was turned off, is
// retired for good: a late reply to it can then never pass for the reply to
// a newer request.
#pragma once

#include <cstdint>

#include "base/collections/BitSet.h"
#include "base/threads/Mutex.h"

namespace services {

class TransactionIdPool {
public:
    static constexpr std::uint32_t kInitialSize = 32;

    TransactionIdPool();

    // The first id from the last one handed out on that is neither in use
    // nor retired; when every id is taken the pool doubles and hands out the
    // first new one.
    std::int32_t allocate();
    // UnknownTransactionIdException when the id is not in use.
    void release(std::int32_t id);
    // release, then never handed out again.
    void retire(std::int32_t id);
    // Every id in use becomes the retired set (earlier retired ids are
    // free again) and none stays in use.
    void retireAll();
    bool inUse(std::int32_t id);
    bool isRetired(std::int32_t id);
    // The ids the pool covers.
    std::uint32_t size();

private:
    bool inUseLocked(std::int32_t id) const;
    bool retiredLocked(std::uint32_t id) const;
    void releaseLocked(std::int32_t id);

    os::Mutex lock_;
    std::uint32_t next_ = 0;
    os::BitSet inUse_;
    os::BitSet retired_;
};

}  // namespace services
