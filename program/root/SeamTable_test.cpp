// Every seam of the table is filled once the whole program has started, and
// those the navigator's end takes back are empty again after the run.
#include "program/root/SeamTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "program/testing/DrivenRun.h"

namespace program {
namespace {

using testing::Verdict;

void checkFilled(Verdict& verdict) {
    testing::onApplication(
        [&] {
            for (const SeamRow& row : seamTable())
                verdict.check(row.filled(), std::string(row.seam) + " is not filled (installed by " +
                                                row.installedBy + ")");
        },
        "the seams");
}

void checkEmptiedAtEnd(Verdict& verdict) {
    for (const SeamRow& row : seamTable())
        if (row.emptiedAtEnd)
            verdict.check(!row.filled(), std::string(row.seam) + " is still filled after the run");
}

TEST(SeamTable, TheRunningProgramFillsEverySeamAndItsEndEmptiesThemAgain) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(testing::runDriven(ORVALIS_DEFAULT_SKIN, checkFilled, checkEmptiedAtEnd)),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace program
