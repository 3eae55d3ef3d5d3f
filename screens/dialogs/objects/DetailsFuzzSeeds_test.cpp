// The detailsproperties_fuzz corpus: the property lines of a hotel with its
// ratings and links, of a shop with several phone numbers, and damaged ones
// (numbers out of range, foreign schemes, long affixes, no lines at all).
// ORVALIS_WRITE_FUZZ_SEEDS=1 writes the corpus afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"

namespace screens {
namespace {

std::vector<std::uint8_t> detailsSeed(const std::string& text) { return {text.begin(), text.end()}; }

TEST(DetailsFuzzSeeds, CommittedSeedsAreTheCardsPropertyLines) {
    const map::testing::FuzzSeeds seeds = {
        {"hotel",
         detailsSeed("OBJECT_ID=77\nSTARS_RATING_ID=4\nREVIEW_RATING_ID=8.6\nREVIEW_VOICES_ID=125\n"
                     "BOOKING_URL_ID=https://book.example.org/77\nONLINE_DESCRIPTION_ID=<b>Rooms</b>")},
        {"shop",
         detailsSeed("PHONE_ID= +49 30 1234 , 030-5678,,\nFAX_ID=030 9\nWEBPAGE_ID=shop.example.org:8080/x\n"
                     "EMAIL_ID=mailto:shop@example.org")},
        {"out_of_range", detailsSeed("STARS_RATING_ID=6\nREVIEW_RATING_ID=1e39\nREVIEW_VOICES_ID=-1\n"
                                     "OBJECT_ID=99999999999")},
        {"schemes", detailsSeed("WEBPAGE_ID=javascript:alert(1)\nBOOKING_URL_ID=file:/etc/passwd\n"
                                "EMAIL_ID=HTTPS://a.org")},
        {"affixes", detailsSeed("SUFFIX=0123456789abcdef\nSEPARATOR=;;;;;;;;;;;;\nPHONE_ID=1\nFAX_ID=2")},
        {"score_edges", detailsSeed("REVIEW_RATING_ID=10.0\nREVIEW_VOICES_ID=0")},
        {"empty", {}},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "detailsproperties_fuzz", seeds);
}

}  // namespace
}  // namespace screens
