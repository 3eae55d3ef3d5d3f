/*
 * Checks by reference counts that the slot holds its own reference to the installed skin, that
 * nested scopes put the earlier skin back, and that clearing the slot can destroy the skin.
 */
#include <gtest/gtest.h>

#include "graphics/skin/SkinServices.h"
#include "graphics/testing/FakeSkin.h"

namespace graphics {
namespace {

TEST(SkinServices, CurrentSkinIsCountedAndRestored) {
    ASSERT_EQ(SkinServices::current(), nullptr);
    {
        testing::ScopedSkin outer;
        EXPECT_EQ(SkinServices::current().get(), &outer.skin());
        {
            testing::ScopedSkin inner;
            EXPECT_EQ(SkinServices::current().get(), &inner.skin());
            // The scope's own reference and the installed one.
            EXPECT_EQ(inner.skin().refCount(), 2);
            EXPECT_EQ(outer.skin().refCount(), 2);  // its scope, and inner's saved one
        }
        EXPECT_EQ(SkinServices::current().get(), &outer.skin());
        // Still 2, but made up differently: inner's saved reference is gone and the slot holds
        // outer again.
        EXPECT_EQ(outer.skin().refCount(), 2);
        SkinServices::setCurrent(nullptr);
        EXPECT_EQ(SkinServices::current(), nullptr);
        EXPECT_EQ(outer.skin().refCount(), 1);
    }
    EXPECT_EQ(SkinServices::current(), nullptr);
}

TEST(SkinServices, TheSlotsReferenceKeepsTheSkinAliveUntilCleared) {
    struct Watched final : testing::FakeSkin {
        explicit Watched(bool& gone) : gone_(gone) {}
        ~Watched() override { gone_ = true; }
        bool& gone_;
    };
    // Declared ahead of creator because the skin's destructor writes through gone_, so the flag
    // must outlive it.
    bool gone = false;
    auto creator = os::RefPtr<SkinServices>::adopt(new Watched(gone));
    SkinServices::setCurrent(creator.get());
    EXPECT_EQ(creator->refCount(), 2);
    // Takes the count from 2 to 1, leaving the slot's reference alone to keep the skin alive.
    creator = nullptr;
    EXPECT_FALSE(gone);
    EXPECT_EQ(SkinServices::current()->refCount(), 2);  // the slot's and the returned copy's
    SkinServices::setCurrent(nullptr);
    EXPECT_TRUE(gone);
    EXPECT_EQ(SkinServices::current(), nullptr);
}

}  // namespace
}  // namespace graphics
