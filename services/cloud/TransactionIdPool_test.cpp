/*
 * Checks the pool's hand-out order, its growth and the two ways of retiring ids, each on a fresh
 * pool. The expected ids depend on the search position left by earlier calls, so the order of
 * calls within a test matters.
 */
#include "services/cloud/TransactionIdPool.h"

#include <gtest/gtest.h>

#include "services/transport/NetMessages.h"

namespace services {
namespace {

TEST(TransactionIdPoolTest, HandsOutEveryFreeIdThenDoublesToSixtyFour) {
    TransactionIdPool pool;
    for (std::int32_t id = 0; id < 32; ++id) ASSERT_EQ(pool.allocate(), id);
    EXPECT_EQ(pool.size(), 32u);
    EXPECT_EQ(pool.allocate(), 32);
    EXPECT_EQ(pool.size(), 64u);
    EXPECT_TRUE(pool.inUse(32));
    EXPECT_EQ(pool.allocate(), 33);

    // The search goes on from where it stands: a released id comes again
    // only once the ids after it are taken.
    pool.release(5);
    EXPECT_FALSE(pool.inUse(5));
    for (std::int32_t id = 34; id < 64; ++id) ASSERT_EQ(pool.allocate(), id);
    // The search wraps from 63 to 0, passes 0 to 4, which are still in use, and stops at 5, so the
    // pool need not grow.
    EXPECT_EQ(pool.allocate(), 5);
    EXPECT_EQ(pool.size(), 64u);
}

TEST(TransactionIdPoolTest, RetiredIdsCountAsTakenAndAreNeverHandedOutAgain) {
    TransactionIdPool pool;
    for (std::int32_t id = 0; id < 32; ++id) pool.allocate();
    for (std::int32_t id = 0; id < 32; ++id) pool.retire(id);
    EXPECT_TRUE(pool.isRetired(7));
    EXPECT_FALSE(pool.inUse(7));
    EXPECT_EQ(pool.allocate(), 32);
    EXPECT_EQ(pool.size(), 64u);
    // Retiring already took the id out of use, so a second release fails.
    EXPECT_THROW(pool.release(7), UnknownTransactionIdException);
}

TEST(TransactionIdPoolTest, RetireAllRetiresWhatIsInUseAndFreesWhatWasRetiredBefore) {
    TransactionIdPool pool;
    pool.allocate();  // 0
    pool.allocate();  // 1
    pool.allocate();  // 2
    pool.retire(0);
    pool.release(2);
    // Only 1 is still in use here, so the retired set changes from 0 alone to 1 alone.
    pool.retireAll();
    EXPECT_FALSE(pool.isRetired(0));
    EXPECT_TRUE(pool.isRetired(1));
    EXPECT_FALSE(pool.inUse(1));
    // Next stands on 2, which is free.
    EXPECT_EQ(pool.allocate(), 2);
}

TEST(TransactionIdPoolTest, IdsOutsideThePoolOrNotInUseAreUnknown) {
    TransactionIdPool pool;
    pool.allocate();
    // A negative id, one inside the pool but never handed out, the first past its end, and one far
    // beyond.
    for (std::int32_t id : {-1, 1, 32, 1000}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(pool.inUse(id));
        EXPECT_THROW(pool.release(id), UnknownTransactionIdException);
        EXPECT_THROW(pool.retire(id), UnknownTransactionIdException);
    }
    try {
        pool.release(9);
        FAIL();
    } catch (const UnknownTransactionIdException& e) {
        EXPECT_TRUE(e.messageText().equals(os::String(u"UnknownTransactionIdException(transaction_id 9)")));
    }
}

}  // namespace
}  // namespace services
