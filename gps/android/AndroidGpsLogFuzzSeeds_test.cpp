// The androidgpslog_fuzz corpus (tools/make_fuzz_seeds.py): each seed, read
// with the demo settings its first byte chooses, gives the events its name
// promises, so the fuzzer starts from inputs that reach every line kind, all
// three position forms, the start skip and the damaged forms around them.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/FreshSettings.h"
#include "base/streams/MemoryStreams.h"
#include "gps/android/AndroidGpsLogReader.h"
#include "settings/Settings.h"

namespace gps {
namespace {

// Positions, satellites and status lines, and the delays summed.
struct AndroidSeedEvents {
    int positions = 0;
    int satellites = 0;
    int statuses = 0;
    std::int64_t delays = 0;
    bool operator==(const AndroidSeedEvents&) const = default;
};

void PrintTo(const AndroidSeedEvents& e, std::ostream* out) {
    *out << "{" << e.positions << ", " << e.satellites << ", " << e.statuses << ", " << e.delays << "}";
}

TEST(AndroidGpsLogFuzzSeeds, EachSeedGivesTheEventsItsNameSays) {
    const std::map<std::string, AndroidSeedEvents> expected = {
        // At half the pauses: the group of four satellites waits once, for
        // 203 ms after the Today line; then the positions a second apart.
        {"drive", {3, 4, 1, 203 / 2 + 797 / 2 + 500 + 500}},
        {"forms", {5, 0, 0, 4000}},
        {"damaged", {0, 0, 1, 0}},
        {"start_half", {0, 0, 100, 0}},
    };
    const std::filesystem::path folder =
        std::filesystem::path(__FILE__).parent_path() / "testdata" / "androidgpslog_fuzz";
    std::map<std::string, AndroidSeedEvents> read;
    app::testing::freshSettings();
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(file.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << file.path();
        const auto first = static_cast<std::uint8_t>(bytes[0]);
        settings::Settings::instance().GpsDemoSpeed.set(first & 7);
        settings::Settings::instance().GpsDemoStart.set((first >> 3) * 5);
        AndroidGpsLogReader reader;
        reader.open(
            std::make_unique<os::CMemoryInputStream>(bytes.data() + 1, std::uint32_t(bytes.size() - 1)));
        AndroidSeedEvents events;
        std::int64_t delay = 0;
        for (std::int32_t result = reader.next(delay); result != AndroidGpsLogReader::kEnd;
             result = reader.next(delay)) {
            events.positions += result == AndroidGpsLogReader::kPosition;
            events.satellites += result == AndroidGpsLogReader::kSatellite;
            events.statuses += result == AndroidGpsLogReader::kStatus;
            events.delays += delay;
        }
        read[file.path().filename().string()] = events;
    }
    app::testing::dropSettings();
    EXPECT_EQ(read, expected);
}

}  // namespace
}  // namespace gps
