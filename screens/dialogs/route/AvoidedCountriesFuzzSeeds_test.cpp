// The avoided_countries_fuzz corpus: a stored list on the first line, then
// one operation a line ("+XX" add, "-XX" remove, "?XX" look up): the lists
// the dialog and the prompt write, a trailing blank, codes found inside
// longer ones, an empty and a blank list, a long list, damaged text.
// ORVALIS_WRITE_FUZZ_SEEDS=1 writes the corpus afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"

namespace screens {
namespace {

std::vector<std::uint8_t> countrySeed(const std::string& text) { return {text.begin(), text.end()}; }

TEST(AvoidedCountriesFuzzSeeds, CommittedSeedsAreTheStoredListsAndTheirEdits) {
    std::string many;
    for (char a = 'A'; a <= 'Z'; ++a)
        for (char b : {'A', 'E', 'R'}) many += std::string(" ") + a + b;
    const map::testing::FuzzSeeds seeds = {
        {"two_codes", countrySeed(" DE FR\n+AT\n-DE\n?FR\n+DE")},
        {"trailing_blank", countrySeed(" FR DE\n-DE\n+AT\n-FR")},
        {"substrings", countrySeed(" DEU\n-DE\n+DE\n+EU\n-U")},
        {"only_blank", countrySeed(" \n-\n+\n- \n+  ")},
        {"empty_list", countrySeed("\n+DE\n+DE\n-DE\n-DE")},
        {"long", countrySeed(many + "\n-AE\n-ZR\n+DE\n-FR\n?AT")},
        {"damaged", {0xC3, 0x28, ' ', 'D', 'E', 0xFF, 0x0A, '+', 0xE2, 0x82, 0x0A, '-', 0xF0, 0x9F}},
        {"no_operations", countrySeed(" AT DE FR")},
        {"empty", {}},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "avoided_countries_fuzz", seeds);
}

}  // namespace
}  // namespace screens
