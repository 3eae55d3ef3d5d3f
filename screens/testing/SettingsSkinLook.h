// The default skin's look fixture over fresh settings: the settings are
// fresh before the skin is installed, which reads them, and dropped after it
// is taken down.
#pragma once

#include <cstdint>

#include "app/testing/FreshSettings.h"
#include "render/testing/DefaultMapSkinLook.h"

namespace screens::testing {

class SettingsSkinLook : public render::testing::DefaultMapSkinLook {
protected:
    // The default skin's path is the tests' own definition.
    SettingsSkinLook(std::int32_t width, std::int32_t height)
        : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, width, height) {}

    void SetUp() override {
        app::testing::freshSettings();
        DefaultMapSkinLook::SetUp();
    }
    void TearDown() override {
        DefaultMapSkinLook::TearDown();
        app::testing::dropSettings();
    }
};

}  // namespace screens::testing
