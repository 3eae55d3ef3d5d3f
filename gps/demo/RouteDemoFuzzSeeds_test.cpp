// The routedemo_fuzz corpus (tools/make_fuzz_seeds.py): each seed reads as
// its name promises, so the fuzzer starts from a recorded route, every kind
// of damaged record and a record cut short.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "gps/demo/RouteDemoFile.h"

namespace gps {
namespace {

// Records read, records refused as damaged, and whether the file ended in
// the middle of a record.
struct RouteDemoSeedReads {
    int records = 0;
    int damaged = 0;
    bool cutShort = false;
    bool operator==(const RouteDemoSeedReads&) const = default;
};

void PrintTo(const RouteDemoSeedReads& r, std::ostream* out) {
    *out << "{" << r.records << ", " << r.damaged << ", " << r.cutShort << "}";
}

TEST(RouteDemoFuzzSeeds, EachSeedReadsAsItsNameSays) {
    const std::map<std::string, RouteDemoSeedReads> expected = {
        {"route", {4, 0, false}},
        {"damaged", {2, 7, false}},
        {"cut_short", {1, 0, true}},
        {"empty", {0, 0, false}},
    };
    const std::filesystem::path folder =
        std::filesystem::path(__FILE__).parent_path() / "testdata" / "routedemo_fuzz";
    std::map<std::string, RouteDemoSeedReads> read;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(file.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        RouteDemoSeedReads reads;
        for (std::size_t offset = 0; offset < bytes.size(); offset += kRouteDemoRecordSize) {
            try {
                readRouteDemoRecord(stream);
                ++reads.records;
            } catch (const os::EOFException&) {
                reads.cutShort = true;
            } catch (const os::FormatException&) {
                ++reads.damaged;
            }
        }
        read[file.path().filename().string()] = reads;
    }
    EXPECT_EQ(read, expected);
}

}  // namespace
}  // namespace gps
