/*
 * Runs a stored function on each reload and, through the scoped class, swaps a fake in as the
 * current holder. Both built-in functions own the stream they open and read the night flag when
 * called, so setNight also takes effect after they are chosen.
 */
#include "skin/testing/FakeSkinHolder.h"

#include <memory>

#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "graphics/skin/SkinData.h"
#include "skin/skinfile/SkinFileParser.h"

namespace skin::testing {

FakeSkinHolder::FakeSkinHolder()
    : reload_([this](graphics::SkinProvider& provider) {
          const std::unique_ptr<os::InputStream> file(provider.openSkinFile(!night_));
          return file && file->size() > 0;
      }) {}

bool FakeSkinHolder::reload(graphics::SkinProvider& provider) {
    ++reloads_;
    // An empty function, as setReload(nullptr) leaves behind, answers false where calling it would
    // throw std::bad_function_call; the reload is counted either way.
    return reload_ ? reload_(provider) : false;
}

void FakeSkinHolder::useParser() {
    reload_ = [this](graphics::SkinProvider& provider) {
        const std::unique_ptr<os::InputStream> file(provider.openSkinFile(!night_));
        if (!file) return false;
        try {
            graphics::SkinData data;
            SkinFileParser(*file, provider.poiNumbers()).parseInto(data);
            return true;
        } catch (const os::Exception&) {
            return false;
        }
    };
}

ScopedSkinHolder::ScopedSkinHolder() : previous_(graphics::SkinHolderSeam::current()) {
    graphics::SkinHolderSeam::setCurrent(&holder_);
}

ScopedSkinHolder::~ScopedSkinHolder() { graphics::SkinHolderSeam::setCurrent(previous_); }

}  // namespace skin::testing
