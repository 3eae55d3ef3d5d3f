/*
 * Checks that overviewTileDescription accepts one well-formed plan and throws
 * std::invalid_argument for copies of it that each have one part spoiled.
 */
#include "mapwriter/OverviewTileWriter.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace map::writer {
namespace {

TEST(OverviewTileWriter, PlansOutOfOrderOrBeyondTheKeySpaceAreRefused) {
    OverviewTilePlan good;
    good.members = {3, 8};
    good.crossings = {{0, 1, 10, 10}};
    good.elements = {{1, {0}, {1}}, {4, {1}, {}}};
    EXPECT_NO_THROW(overviewTileDescription(good));

    struct Case {
        const char* what;
        OverviewTilePlan plan;
    };
    Case cases[] = {{"members out of order", good},        {"a member twice", good},
                    {"a member too large", good},          {"a crossing to no member", good},
                    {"elements out of order", good},       {"an element too large", good},
                    {"an element reaches no member", good}};
    cases[0].plan.members = {8, 3};
    cases[1].plan.members = {3, 3};
    // The limit itself is the smallest id that fits() refuses.
    cases[2].plan.members = {3, (1u << 23) - 2};
    // Crossings use indexes, not ids: with two members, 2 is the first index out of range.
    cases[3].plan.crossings = {{0, 2, 10, 10}};
    // The order is checked before the links, so elements that reach no member are refused too.
    cases[4].plan.elements = {{4, {}, {}}, {1, {}, {}}};
    cases[5].plan.elements = {{(1u << 23) - 2, {}, {}}};
    cases[6].plan.elements = {{1, {2}, {}}};
    for (const Case& c : cases)
        EXPECT_THROW(overviewTileDescription(c.plan), std::invalid_argument) << c.what;
}

}  // namespace
}  // namespace map::writer
