// The fuzz targets' seed corpora are written by the map file writer; a test
// holds each committed corpus to what the writer makes now, so the seeds can
// always be made again and never drift from the formats.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace map::testing {

using FuzzSeeds = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

// Compares the folder testdata/<target>/ beside sourceFile (the test's
// __FILE__) with the seeds: every seed is there with these bytes and nothing
// else is.  With ORVALIS_WRITE_FUZZ_SEEDS set, the folder is written first.
void expectCommittedFuzzSeeds(const std::string& sourceFile, const std::string& target,
                              const FuzzSeeds& seeds);

}  // namespace map::testing
