// The speedcam_file_index_fuzz corpus: indexes as the server writes them,
// and the damaged and hostile ones the reader refuses or whose names it
// drops.
#include <gtest/gtest.h>

#include "map/testing/FuzzSeeds.h"
#include "warnings/database/SpeedcamFileBytes_test.h"

namespace warnings {
namespace {

TEST(SpeedcamFileIndexFuzzSeeds, TheCommittedCorpusIsWhatTheBytesMakeNow) {
    using testing::indexFile;
    testing::FileBytes cut = indexFile(4, {{"DE/cams.ysc", "DE", 1, 2, 100}});
    // The list ends inside its last entry; the head still fits the bytes.
    cut.resize(cut.size() - 3);
    for (int i = 0; i < 4; ++i) cut[8 + i] = static_cast<std::uint8_t>(cut.size() >> (8 * i));
    map::testing::FuzzSeeds seeds = {
        {"two_maps", indexFile(4, {{"DE/cams.ysc", "DE", 1, 2, 100}, {"FR/nord.ysc", "FR", 3, 4, 200}})},
        {"empty_list", indexFile(1, {})},
        {"hostile_names",
         indexFile(2, {{"../up.ysc", "X", 0, 0, 1}, {"a b.ysc", "X", 0, 0, 1}, {"x.YSC", "X", 0, 0, 1}})},
        {"length_differs", indexFile(4, {{"cams.ysc", "", 0, 0, 1}}, 5)},
        {"other_magic", indexFile(4, {{"cams.ysc", "", 0, 0, 1}}, 0, 0x31697379u)},
        {"cut_list", cut},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "speedcam_file_index_fuzz", seeds);
}

}  // namespace
}  // namespace warnings
