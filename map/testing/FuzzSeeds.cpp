/*
 * Checks a seed folder on disk against the seeds a test makes, writing them first on request, then
 * comparing bytes and looking for stray files.
 */
#include "map/testing/FuzzSeeds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace map::testing {

void expectCommittedFuzzSeeds(const std::string& sourceFile, const std::string& target,
                              const FuzzSeeds& seeds) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(sourceFile).parent_path() / "testdata" / target;
    // Writing replaces files but deletes none, and the checks below still run, so a renamed seed's
    // old file is reported even now.
    if (std::getenv("ORVALIS_WRITE_FUZZ_SEEDS")) {
        fs::create_directories(folder);
        for (const auto& [name, bytes] : seeds)
            std::ofstream(folder / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::set<std::string> names;
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.insert(name).second) << "two seeds of one name";
        std::ifstream in(folder / name, std::ios::binary);
        // Leaves the function at the first missing seed; later seeds and stray files are not
        // looked at in that run.
        ASSERT_TRUE(in) << "missing seed in " << folder << ": run with ORVALIS_WRITE_FUZZ_SEEDS=1";
        const std::vector<std::uint8_t> onDisk{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(onDisk, bytes) << "a stale seed: run with ORVALIS_WRITE_FUZZ_SEEDS=1";
    }
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_TRUE(names.count(entry.path().filename().string()))
            << entry.path() << " is no seed the writer makes: remove it";
}

}  // namespace map::testing
