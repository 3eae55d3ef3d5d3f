// The receivers' fuzz corpora (tools/make_fuzz_seeds.py): each seed, read in
// one piece with the reading its first byte chooses, gives the fixes and
// satellites its name promises, so the fuzzers start from streams that reach
// every decoder, the publication rules and the damaged forms around them.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "gps/receiver/GpsReceiver.h"
#include "gps/receiver/NmeaReceiver.h"
#include "gps/receiver/SirfReceiver.h"
#include "gps/testing/ReceiverHarness.h"

namespace gps {
namespace {

// Complete fixes, position updates, and the satellites of the last report
// (-1: none).
using ReceiverSeedOutcome = std::tuple<std::size_t, std::size_t, int>;

std::map<std::string, ReceiverSeedOutcome> readReceiverSeeds(const char* target,
                                                             std::unique_ptr<GpsReceiver> (*create)()) {
    const std::filesystem::path folder = std::filesystem::path(__FILE__).parent_path() / "testdata" / target;
    std::map<std::string, ReceiverSeedOutcome> read;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(file.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(bytes.empty()) << file.path();
        if (bytes.empty()) continue;
        testing::ReceiverHarness h(create);
        h.receiver->setDetectOnly((bytes[0] & 1) != 0);
        EXPECT_TRUE(h.receiver->open());
        h.feed(bytes.substr(1));
        h.deliver();
        const int satellites = h.complete.satelliteReports.empty()
                                   ? -1
                                   : static_cast<int>(h.complete.satelliteReports.back().size());
        read[file.path().filename().string()] = {h.complete.fixes.size(),
                                                 h.everything.fixes.size() - h.complete.fixes.size(),
                                                 satellites};
    }
    return read;
}

TEST(ReceiverFuzzSeeds, NmeaSeedsGiveWhatTheirNamesSay) {
    const std::map<std::string, ReceiverSeedOutcome> expected = {
        // Four epochs: the fourth waits for a successor.
        {"drive_one_chunk", {3, 4, 3}},
        {"drive_in_pieces", {3, 4, 3}},
        {"detect_only", {0, 0, -1}},
        {"invalid_epochs", {3, 1, 3}},
        {"midnight", {2, 1, 3}},
        {"multi_gnss", {1, 1, 10}},
        {"marine", {1, 1, -1}},
        // The damaged GGA is lost; the rest of its epoch is not.
        {"garbage", {1, 2, 3}},
    };
    EXPECT_EQ(readReceiverSeeds("nmeareceiver_fuzz", &NmeaReceiver::create), expected);
}

TEST(ReceiverFuzzSeeds, SirfSeedsGiveWhatTheirNamesSay) {
    const std::map<std::string, ReceiverSeedOutcome> expected = {
        {"navigation_one_chunk", {3, 0, 3}},
        {"navigation_in_pieces", {3, 0, 3}},
        {"detect_only", {0, 0, -1}},
        // Mode 0 gives the empty fix.
        {"modes", {5, 0, -1}},
        // Only the frame behind the spoilt ones is navigation data; the cut
        // tracker message reports no satellite.
        {"damaged", {1, 0, 0}},
    };
    EXPECT_EQ(readReceiverSeeds("sirfreceiver_fuzz", &SirfReceiver::create), expected);
}

}  // namespace
}  // namespace gps
