// The stored-entry fuzz corpus (tools/make_fuzz_seeds.py): each seed reads
// back as its name promises, so the fuzzer starts from texts that pass every
// step of the reading and from one that fails early.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "app/modules/GpsReceiverSettings.h"
#include "base/text/Encoding.h"
#include "gps/serial/ComGpsSource.h"

namespace gps {
namespace {

TEST(ComDetectedFuzzSeeds, EverySeedReadsAsItsNameSays) {
    const std::filesystem::path folder =
        std::filesystem::path(__FILE__).parent_path() / "testdata" / "comdetected_fuzz";
    struct Case {
        const char* seed;
        bool reads;
        std::int32_t port;
        std::int32_t bitRate;
        std::uint8_t aggressive;
        std::size_t nameLength;
    } const cases[] = {
        {"passive", true, 3, 4800, 0, 9},     {"display_form", true, 1, 57600, 1, 11},
        {"stored_list", true, 2, 9600, 1, 9}, {"long_name", true, 7, 38400, 0, 63},
        {"broken", false, -1, -1, 1, 0},
    };
    app::GpsReceiverSettings settings;
    ComGpsSource source(settings);
    for (const Case& c : cases) {
        std::ifstream in(folder / c.seed, std::ios::binary);
        ASSERT_TRUE(in) << c.seed;
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        GpsSourceConfig config;
        EXPECT_EQ(c.reads, source.parseDetected(os::fromUtf8(bytes.data(), bytes.size()), config)) << c.seed;
        EXPECT_EQ(c.port, config.port) << c.seed;
        EXPECT_EQ(c.bitRate, config.bitRate) << c.seed;
        EXPECT_EQ(c.aggressive, config.aggressive) << c.seed;
        EXPECT_EQ(c.nameLength, std::u16string(config.protocolName).size()) << c.seed;
    }
}

}  // namespace
}  // namespace gps
