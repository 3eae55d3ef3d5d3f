// The small OpenStreetMap extracts Debian ships in documentation, which the
// import's tests read where they are installed (scripts/setup.sh installs
// their packages; nothing derived from them is kept in the tree): two street
// extracts of osmnx's, and osmium-tool's city boundary without a single road.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace map::demo::testing {

inline constexpr const char* kStreetExtracts[] = {
    "/usr/share/doc/python-osmnx-doc/examples/tests/input_data/West-Oakland.osm.bz2",
    "/usr/share/doc/python-osmnx-doc/examples/tests/input_data/planet_10.068,48.135_10.071,48.137.osm",
};
inline constexpr const char* kBoundaryExtract =
    "/usr/share/doc/osmium-tool/examples/extract-example-config/karlsruhe.osm.bz2";

// Fails the test, naming what to run, when an extract is not installed.
inline ::testing::AssertionResult extractInstalled(const std::string& path) {
    if (std::filesystem::exists(path)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << " is missing: bash scripts/setup.sh installs it";
}

}  // namespace map::demo::testing
