// A skin holder for tests of package loading, until the skin object has its
// own: it counts reloads and releases and answers reloads with a settable
// function.
#pragma once

#include <functional>
#include <utility>

#include "graphics/skin/SkinProvider.h"

namespace skin::testing {

class FakeSkinHolder : public graphics::SkinHolderSeam {
public:
    using Reload = std::function<bool(graphics::SkinProvider&)>;

    // The default reload holds a skin when the provider opens a non-empty
    // skin file of the wanted variant (day, or night after setNight(true)).
    FakeSkinHolder();

    bool reload(graphics::SkinProvider& provider) override;
    void release() override { ++releases_; }
    bool isNight() const override { return night_; }

    void setNight(bool night) { night_ = night; }
    void setReload(Reload reload) { reload_ = std::move(reload); }
    // Reloads through the real skin file parser: a skin is held when the
    // variant's file parses; a parser exception means none.
    void useParser();
    int reloads() const { return reloads_; }
    int releases() const { return releases_; }

private:
    Reload reload_;
    bool night_ = false;
    int reloads_ = 0;
    int releases_ = 0;
};

// Installs a new FakeSkinHolder as the current holder for its lifetime, then
// puts back the holder that was current before.
class ScopedSkinHolder {
public:
    ScopedSkinHolder();
    ~ScopedSkinHolder();
    ScopedSkinHolder(const ScopedSkinHolder&) = delete;
    ScopedSkinHolder& operator=(const ScopedSkinHolder&) = delete;
    FakeSkinHolder& holder() { return holder_; }

private:
    graphics::SkinHolderSeam* previous_;
    FakeSkinHolder holder_;
};

}  // namespace skin::testing
