// The nmeaparser_fuzz corpus (tools/make_fuzz_seeds.py): each seed, read
// whole with the reading its first byte chooses, hands over the sentences
// its name promises, so the fuzzer starts from inputs that reach every
// decoder and the damaged forms around them.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "base/streams/MemoryStreams.h"
#include "gps/NmeaParser.h"

namespace gps {
namespace {

class NmeaSeedCounter : public NmeaSentenceHandler {
public:
    void onGga(const NmeaGga&) override { ++counts["GGA"]; }
    void onGll(const NmeaGll&) override { ++counts["GLL"]; }
    void onGsa(const NmeaGsa&) override { ++counts["GSA"]; }
    void onGst(const NmeaGst&) override { ++counts["GST"]; }
    void onGsv(const NmeaGsv&) override { ++counts["GSV"]; }
    void onRmc(const NmeaRmc&) override { ++counts["RMC"]; }
    void onVtg(const NmeaVtg&) override { ++counts["VTG"]; }
    void onZcd(const NmeaZcd&) override { ++counts["ZCD"]; }
    void onZda(const NmeaZda&) override { ++counts["ZDA"]; }
    void onHdg(const NmeaHdg&) override { ++counts["HDG"]; }
    void onMmf(const NmeaMmf&) override { ++counts["MMF"]; }
    void onDpt(const NmeaDpt&) override { ++counts["DPT"]; }
    void onDbt(const NmeaDbt&) override { ++counts["DBT"]; }
    void onMtw(const NmeaMtw&) override { ++counts["MTW"]; }
    void onGarminAltitude(const NmeaGarminAltitude&) override { ++counts["GRMZ"]; }
    void onGarminErrors(const NmeaGarminErrors&) override { ++counts["GRME"]; }
    void onGarminDatum(const NmeaGarminDatum&) override { ++counts["GRMM"]; }

    std::map<std::string, int> counts;
};

using NmeaSeedCounts = std::map<std::string, int>;

TEST(NmeaParserFuzzSeeds, EachSeedDecodesWhatItsNameSays) {
    const NmeaSeedCounts epoch = {{"GGA", 1}, {"GSA", 1}, {"GSV", 2}, {"RMC", 1},
                                  {"VTG", 1}, {"ZDA", 1}, {"GST", 1}};
    const std::map<std::string, NmeaSeedCounts> expected = {
        {"epoch_one_chunk", epoch},
        {"epoch_in_pieces", epoch},
        {"epoch_strict_pieces", epoch},
        {"line_feeds_only", epoch},
        {"multi_gnss", {{"GGA", 1}, {"GSA", 1}, {"GSV", 4}, {"RMC", 1}, {"GLL", 1}}},
        // The MMF of talker GP is no known sentence.
        {"marine", {{"HDG", 1}, {"DPT", 1}, {"DBT", 1}, {"MTW", 1}, {"ZCD", 1}, {"MMF", 1}}},
        // Nor is the Garmin T sentence.
        {"garmin", {{"GRMZ", 1}, {"GRME", 1}, {"GRMM", 2}}},
        // Only the last sentence survives the damage before it.
        {"damaged", {{"GLL", 1}}},
        {"lengths", {{"GLL", 1}}},
        // Leniently the malformed fields are left out; a FixedInt too long
        // and two letters in a Char field drop their sentences either way.
        {"fields_lenient", {{"GGA", 2}, {"GSA", 1}, {"GSV", 2}, {"RMC", 1}, {"ZDA", 1}}},
        {"fields_strict", {{"GGA", 1}, {"GSA", 1}, {"GSV", 1}, {"RMC", 1}}},
    };
    const std::filesystem::path folder =
        std::filesystem::path(__FILE__).parent_path() / "testdata" / "nmeaparser_fuzz";
    std::map<std::string, NmeaSeedCounts> read;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(file.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << file.path();
        NmeaSeedCounter counter;
        NmeaPendingBuffer pending;
        os::CMemoryInputStream chunk(bytes.data() + 1, static_cast<std::uint32_t>(bytes.size() - 1));
        NmeaParser::feed(&counter, chunk, pending, (bytes[0] & 1) != 0);
        read[file.path().filename().string()] = counter.counts;
    }
    EXPECT_EQ(read, expected);
}

}  // namespace
}  // namespace gps
