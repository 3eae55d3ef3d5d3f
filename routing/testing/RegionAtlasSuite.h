// A test suite over one region atlas, written once for the whole suite
// (writing it takes most of a second under the sanitizers), with fresh
// settings around every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "app/testing/FreshSettings.h"
#include "routing/testing/RegionAtlas.h"

namespace routing::testing {

template <bool kWithOverview>
class RegionAtlasSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { made_ = new WrittenRegionAtlas(kWithOverview); }
    static void TearDownTestSuite() {
        delete made_;
        made_ = nullptr;
    }
    // A suite's own SetUp calls this first and returns on a fatal failure.
    void SetUp() override {
        app::testing::freshSettings();
        ASSERT_NE(made_->atlas, nullptr);
    }
    void TearDown() override { app::testing::dropSettings(); }

    const map::demo::Model& model() const { return made_->region->model; }
    const map::demo::TownGraph& town(std::uint32_t t) const { return made_->region->roads.towns[t]; }

    static inline WrittenRegionAtlas* made_ = nullptr;
};

}  // namespace routing::testing
