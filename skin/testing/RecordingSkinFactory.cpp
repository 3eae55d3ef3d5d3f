/*
 * Registers itself as the current factory on construction and keeps what create is handed, for a
 * test to read back.
 */
#include "skin/testing/RecordingSkinFactory.h"

#include <utility>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/FakeSkin.h"

namespace skin::testing {

RecordingSkinFactory::RecordingSkinFactory() : previous_(graphics::SkinFactory::current()) {
    graphics::SkinFactory::setCurrent(this);
}

RecordingSkinFactory::~RecordingSkinFactory() {
    // Restores only while this factory is still current, so one installed later is not displaced.
    if (graphics::SkinFactory::current() == this) graphics::SkinFactory::setCurrent(previous_);
}

os::RefPtr<graphics::SkinServices> RecordingSkinFactory::create(graphics::SkinProvider& provider,
                                                                graphics::SkinData& data) {
    ++calls_;
    provider_ = &provider;
    // Leaves data unmoved and received_ at its earlier record, though the call is already counted
    // and the provider noted.
    if (outOfMemory_) return nullptr;
    received_ = std::move(data);
    auto skin = os::RefPtr<graphics::testing::FakeSkin>::adopt(new graphics::testing::FakeSkin);
    return os::RefPtr<graphics::SkinServices>(skin.get());
}

}  // namespace skin::testing
