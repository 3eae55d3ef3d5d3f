#include "platform/MemoryStatus.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>

namespace platform {
namespace {

TEST(MemoryStatus, FiguresAreConsistent) {
    const MemoryStatus status = queryMemoryStatus();
    EXPECT_GT(status.totalPhysical, 0u);
    EXPECT_GT(status.availablePhysical, 0u);
    EXPECT_LE(status.availablePhysical, status.totalPhysical);
    EXPECT_GT(status.availableVirtual, 0u);
    EXPECT_LT(status.availableVirtual, status.totalVirtual);
}

TEST(MemoryStatus, AddressSpaceLimitBoundsTheVirtualFigures) {
    // In a child, so the limit does not reach the rest of the tests (and the
    // sanitizers' shadow memory does not have to fit in it).
    EXPECT_EXIT(
        {
            struct rlimit limit;
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = std::uint64_t(1) << 46;
            if (setrlimit(RLIMIT_AS, &limit) != 0) std::exit(0);
            const MemoryStatus status = queryMemoryStatus();
            std::exit(status.totalVirtual == (std::uint64_t(1) << 46) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace platform
