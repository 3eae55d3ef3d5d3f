// The tripexport_fuzz corpus, assembled byte by byte: a short drive, a drive
// whose middle fix lost its position fix (a new GPX segment), a record of
// another kind in the middle, a cut record, the extremes of the coordinates
// and seconds, a stream of its version alone and one of another version.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "map/testing/FuzzSeeds.h"

namespace tracks {
namespace {

using ExportSeed = std::vector<std::uint8_t>;

void exportSeedWord(ExportSeed& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

ExportSeed exportSeedRecord(std::int32_t x, std::int32_t y, std::uint32_t seconds, std::uint8_t mode) {
    ExportSeed r{0xFF};
    exportSeedWord(r, static_cast<std::uint32_t>(x));
    exportSeedWord(r, static_cast<std::uint32_t>(y));
    exportSeedWord(r, 0);
    exportSeedWord(r, 2305);
    exportSeedWord(r, seconds);
    exportSeedWord(r, 512);
    r.insert(r.end(), {12, 18, 8, mode});
    return r;
}

ExportSeed exportSeedStream(std::uint32_t version, const std::vector<ExportSeed>& records) {
    ExportSeed s;
    exportSeedWord(s, version);
    for (const ExportSeed& r : records) s.insert(s.end(), r.begin(), r.end());
    return s;
}

std::vector<ExportSeed> exportSeedDrive() {
    std::vector<ExportSeed> drive;
    for (std::int32_t i = 0; i < 3; ++i) {
        drive.push_back(exportSeedRecord(0x00A40000 + 300 * i, 0x011C0000 + 200 * i,
                                         1715077230u + static_cast<std::uint32_t>(i), 3));
    }
    return drive;
}

map::testing::FuzzSeeds tripExportSeeds() {
    std::vector<ExportSeed> lost = exportSeedDrive();
    lost[1].back() = 0;
    std::vector<ExportSeed> otherKind = exportSeedDrive();
    otherKind[1][0] = 0x01;
    ExportSeed cut = exportSeedStream(1, exportSeedDrive());
    cut.resize(cut.size() - 11);
    return {
        {"drive", exportSeedStream(1, exportSeedDrive())},
        {"position_lost_midway", exportSeedStream(1, lost)},
        {"record_of_another_kind", exportSeedStream(1, otherKind)},
        {"cut_record", cut},
        {"extremes", exportSeedStream(1, {exportSeedRecord(-0x7FFFFFFF - 1, 0x7FFFFFFF, 0, 255),
                                          exportSeedRecord(0x7FFFFFFF, -0x7FFFFFFF - 1, 0xFFFFFFFFu, 255)})},
        {"version_only", exportSeedStream(1, {})},
        {"version_two", exportSeedStream(2, exportSeedDrive())},
    };
}

TEST(TripExportFuzzSeedsTest, CommittedSeedsMatchTheirBuilder) {
    map::testing::expectCommittedFuzzSeeds(__FILE__, "tripexport_fuzz", tripExportSeeds());
}

}  // namespace
}  // namespace tracks
