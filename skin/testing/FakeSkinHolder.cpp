#include "skin/testing/FakeSkinHolder.h"

#include <memory>

#include "base/streams/Stream.h"

namespace skin::testing {

FakeSkinHolder::FakeSkinHolder()
    : reload_([this](graphics::SkinProvider& provider) {
          const std::unique_ptr<os::InputStream> file(provider.openSkinFile(!night_));
          return file && file->size() > 0;
      }) {}

bool FakeSkinHolder::reload(graphics::SkinProvider& provider) {
    ++reloads_;
    return reload_ ? reload_(provider) : false;
}

ScopedSkinHolder::ScopedSkinHolder() : previous_(graphics::SkinHolderSeam::current()) {
    graphics::SkinHolderSeam::setCurrent(&holder_);
}

ScopedSkinHolder::~ScopedSkinHolder() { graphics::SkinHolderSeam::setCurrent(previous_); }

}  // namespace skin::testing
