// The skin holder: which skin file a selection loads, what a reload keeps,
// that a skin that fails to load never replaces the held one, and the
// installed holder as the package's seam and the current skin services.
#include "render/draw/SkinHolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "graphics/skin/SkinServices.h"
#include "render/draw/Skin.h"
#include "render/testing/SkinFilesProvider.h"

namespace render {
namespace {

using testing::SkinFilesProvider;

class SkinHolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Either font missing makes every load fail, so the tests stop here with the cause instead
        // of failing later.
        ASSERT_FALSE(provider_.regularFont.empty() || provider_.boldFont.empty())
            << "fonts-dejavu-core is missing: run scripts/setup.sh";
        SkinObjectFactory::install();
    }
    // Runs before the fixture's members are destroyed, so a skin in holder_ is still held when the
    // factory is uninstalled.
    void TearDown() override { SkinObjectFactory::uninstall(); }

    // Declared before holder_ and so destroyed after it: the holder keeps a plain pointer to the
    // provider of its last load.
    SkinFilesProvider provider_;
    SkinHolder holder_;
};

TEST_F(SkinHolderTest, SelectingTheHeldVariantChangesNothingAndTheOtherReloads) {
    EXPECT_EQ(holder_.variant(), SkinHolder::kDay) << "day at start";
    int flushes = 0;
    // The callback refers to a local while holder_ outlives the test body. That works because only
    // select runs it, not release or the destructor.
    holder_.setVariantChanged([&] { ++flushes; });
    ASSERT_TRUE(holder_.reload(provider_));
    const os::RefPtr<Skin> day = holder_.skin();
    ASSERT_NE(day, nullptr);
    // One entry for each skin file opened: true for the day file, false for the night file.
    EXPECT_EQ(provider_.skinFilesOpened, std::vector<bool>{true});
    EXPECT_EQ(graphics::SkinServices::current().get(), day.get()) << "the held skin is the current skin";

    // Starts as the opposite of the expected answer, so the false below must have been written by
    // select.
    bool changed = true;
    EXPECT_TRUE(holder_.select(provider_, SkinHolder::kDay, &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(holder_.skin(), day);
    EXPECT_EQ(provider_.skinFilesOpened.size(), 1u) << "no file read for the held variant";
    EXPECT_EQ(flushes, 0);

    // The variant goes from 1 to 0, which turns day pictures into night ones, so the callback runs
    // once, before the file is read.
    EXPECT_TRUE(holder_.select(provider_, SkinHolder::kNight, &changed));
    EXPECT_TRUE(changed);
    EXPECT_NE(holder_.skin(), day);
    EXPECT_TRUE(holder_.isNight());
    EXPECT_EQ(provider_.skinFilesOpened, (std::vector<bool>{true, false})) << "variant 0 reads night.skin";
    EXPECT_EQ(graphics::SkinServices::current().get(), holder_.skin().get());
    EXPECT_EQ(day->refCount(), 1) << "only this test keeps the day skin now";
    EXPECT_EQ(flushes, 1) << "the day pictures went before the night skin was built";

    // Without the out flag; any variant but 0 is the day's.
    EXPECT_TRUE(holder_.select(provider_, SkinHolder::kNight));
    // 7 differs from the held 0, so the day file is read, and night turns to day, so the callback
    // runs a second time. The select before it asked for the held variant and did neither.
    EXPECT_TRUE(holder_.select(provider_, 7));
    EXPECT_FALSE(holder_.isNight());
    EXPECT_EQ(provider_.skinFilesOpened, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(flushes, 2);
}

TEST_F(SkinHolderTest, AReloadKeepsTheDayBackgroundChoice) {
    ASSERT_TRUE(holder_.reload(provider_));
    EXPECT_FALSE(holder_.skin()->useDayBackground()) << "off at start";
    // Each choice differs from the one before it, and the first from the initial false, so a stale
    // or default value cannot pass.
    for (const bool choice : {true, false, true}) {
        // Set on the skin alone. The holder copies it at the start of the next reload, before the
        // new skin is built, and then applies it to that skin.
        holder_.skin()->setUseDayBackground(choice);
        const os::RefPtr<Skin> before = holder_.skin();
        // Goes to the other variant each time, since selecting the held one would return early and
        // keep the same skin.
        ASSERT_TRUE(holder_.select(provider_, holder_.isNight() ? SkinHolder::kDay : SkinHolder::kNight));
        ASSERT_NE(holder_.skin(), before);
        EXPECT_EQ(holder_.skin()->useDayBackground(), choice);
        EXPECT_EQ(holder_.savedDayBackground(), choice);
    }
}

// Each way a skin can fail to load, first at start (no skin is held) and
// then when switching to the night variant (the day skin stays).
TEST_F(SkinHolderTest, ASkinThatFailsToLoadNeverReplacesTheHeldOne) {
    // night tells which of the two skin files to break. The font cases ignore it, as the provider
    // has one pair of fonts for both variants.
    struct Case {
        const char* name;
        void (*breakIt)(SkinFilesProvider&, bool night);
    };
    const Case cases[] = {
        {"no skin file", [](SkinFilesProvider& p, bool night) { (night ? p.night : p.day).clear(); }},
        {"a skin file the parser refuses",
         [](SkinFilesProvider& p, bool night) {
             (night ? p.night : p.day) = "Orvalis Skin Version 2\nnonsense\n";
         }},
        {"no regular font", [](SkinFilesProvider& p, bool) { p.regularFont.clear(); }},
        {"no bold font", [](SkinFilesProvider& p, bool) { p.boldFont.clear(); }},
        {"a damaged font", [](SkinFilesProvider& p, bool) { p.regularFont = "not a font at all"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Each case gets its own provider and holder, so no breakage carries over, and the
            // holder of the case before has already cleared the current skin.
            SkinFilesProvider provider;
            // A new holder starts on the day variant, so it is the day file that must be broken.
            c.breakIt(provider, false);
            SkinHolder holder;
            // loadSkin only builds and returns a skin. It turns the stream, parser and font
            // exceptions into null, and reload then returns before it touches the held skin.
            EXPECT_EQ(holder.loadSkin(provider), nullptr);
            EXPECT_FALSE(holder.reload(provider));
            EXPECT_EQ(holder.skin(), nullptr);
            EXPECT_FALSE(holder.isLoaded());
            EXPECT_EQ(graphics::SkinServices::current(), nullptr);
        }
        {
            SkinFilesProvider provider;
            SkinHolder holder;
            ASSERT_TRUE(holder.reload(provider));
            const os::RefPtr<Skin> day = holder.skin();
            holder.skin()->setUseDayBackground(true);
            // Broken only after the day skin has loaded, because the font cases would stop that
            // load as well.
            c.breakIt(provider, true);
            int flushes = 0;
            holder.setVariantChanged([&] { ++flushes; });
            bool changed = false;
            // The callback runs once on turning to night and again when the failed load puts
            // variant 1 back. changed stays true although the call fails: it says that a reload
            // was tried, not that it worked.
            EXPECT_FALSE(holder.select(provider, SkinHolder::kNight, &changed));
            EXPECT_TRUE(changed);
            EXPECT_EQ(flushes, 2) << "the night pictures of the failed load go too";
            EXPECT_EQ(holder.skin(), day) << "the map keeps a skin to draw with";
            EXPECT_TRUE(holder.skin()->useDayBackground());
            EXPECT_FALSE(holder.isNight()) << "the variant stays the held skin's";
            EXPECT_EQ(graphics::SkinServices::current().get(), day.get());
        }
    }
}

TEST_F(SkinHolderTest, AnEmptySkinFileStreamLoadsNothing) {
    class EmptyStreams final : public SkinFilesProvider {
    public:
        // A new stream on each call, because loadSkin takes ownership and deletes it. A stream of
        // size 0 is refused before the parser sees it, just as a null one is.
        os::InputStream* openSkinFile(bool) override { return new os::CMemoryInputStream("", 0); }
    };
    EmptyStreams provider;
    EXPECT_EQ(holder_.loadSkin(provider), nullptr);
    EXPECT_FALSE(holder_.reload(provider));
}

TEST_F(SkinHolderTest, TheInstalledHolderIsThePackagesSeamUntilItGoes) {
    // Whatever seam was there before the test must be back at the end: inner remembers outer, and
    // outer remembers this one.
    graphics::SkinHolderSeam* const before = graphics::SkinHolderSeam::current();
    {
        SkinHolder outer;
        outer.install();
        EXPECT_EQ(SkinHolder::instance(), &outer);
        EXPECT_EQ(graphics::SkinHolderSeam::current(), &outer);
        {
            SkinHolder inner;
            inner.install();
            EXPECT_EQ(SkinHolder::instance(), &inner);
            // Called through the seam, as the skin package does it, so the load must reach the
            // innermost holder and leave outer empty.
            ASSERT_TRUE(graphics::SkinHolderSeam::current()->reload(provider_));
            EXPECT_TRUE(inner.isLoaded());
            EXPECT_FALSE(outer.isLoaded());
        }
        // The destructor uninstalls first, then clears the current skin because it is its own.
        // outer never loaded one, so there is none to bring back.
        EXPECT_EQ(graphics::SkinServices::current(), nullptr) << "the holder's skin went with it";
        EXPECT_EQ(graphics::SkinHolderSeam::current(), &outer);
        EXPECT_EQ(SkinHolder::instance(), &outer);
        // The destructor of outer calls uninstall again, which then does nothing because the
        // holder is no longer marked as installed.
        outer.uninstall();
        EXPECT_EQ(SkinHolder::instance(), nullptr);
    }
    EXPECT_EQ(graphics::SkinHolderSeam::current(), before);
}

TEST_F(SkinHolderTest, ClosingThePackageDropsItsSkin) {
    ASSERT_TRUE(holder_.reload(provider_));
    holder_.skin()->setUseDayBackground(true);
    EXPECT_EQ(holder_.showVariant(true), ui::SkinVariants::kAlreadyShown);
    // Saves the day-background choice before it drops the skin, and forgets the provider, but
    // leaves the variant at day.
    holder_.release();
    EXPECT_FALSE(holder_.isLoaded());
    EXPECT_EQ(graphics::SkinServices::current(), nullptr);
    // Nothing to show a variant from until the next package loads.
    EXPECT_EQ(holder_.showVariant(false), ui::SkinVariants::kFailed);
    // No skin is held now, so this reload has no flag to read and keeps the saved one, which it
    // gives to the new skin. It also sets the provider again, so showVariant works once more.
    ASSERT_TRUE(holder_.reload(provider_));
    EXPECT_TRUE(holder_.skin()->useDayBackground()) << "the choice outlives the package";
    EXPECT_EQ(holder_.showVariant(false), ui::SkinVariants::kSwitched);
    EXPECT_FALSE(holder_.isDayShown());
}

}  // namespace
}  // namespace render
