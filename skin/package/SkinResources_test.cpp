/*
 * Drives SkinResources over packages that a builder makes in memory and a temporary device root
 * holds on disk. A typical test writes a package, takes a new object from fresh(), calls
 * switchSkin and reads files back by image number; the result is 2 after a load, 1 when package
 * and screen are already loaded and 0 on failure. A successful full load leaves an index cache
 * file, and several tests then hide a required image without changing the package's size or time,
 * so that a later success can only come from the cache. A second fixture repeats loads with the
 * real skin parser, over damaged archives and skin files.
 */
#include <sys/stat.h>

#include <fcntl.h>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/streams/FileStreams.h"
#include "base/streams/Stream.h"
#include "base/system/Checksums.h"
#include "base/testing/TempDeviceRoot.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "skin/package/SkinResources.h"
#include "skin/testing/FakeSkinHolder.h"
#include "skin/testing/HostileZip.h"
#include "skin/testing/SkinPackageBuilder.h"
#include "skin/testing/SkinTextWriter.h"
#include "skin/testing/ZipStoreWriter.h"

namespace skin {
namespace {

using graphics::ScreenTriple;
using graphics::SkinImageBlock;
using testing::RegisteredImages;
using testing::SkinPackageBuilder;

// Matches the default folder of completePackage() and the default screen of cacheHost(); the tests
// also spell "800x480x32" out, so all of these change together.
constexpr ScreenTriple kWide{800, 480, 32};
const os::String kPackage(u"\\Program\\Orvalis.ys2");
const os::String kCache(u"\\Cache");

// An image number is this value plus the slot in the block's table, which is how the tests below
// form their numbers.
std::int32_t first(SkinImageBlock block) { return graphics::skinImageBlockFirst(block); }

// findRegistered gives a place in the registered list, not an image number, so the number is taken
// from the descriptor at that place. An unknown name gives -1.
std::int32_t idOf(const char16_t* name) {
    std::u16string n(name);
    std::int32_t at = graphics::ImageSpec::findRegistered(n.data(), static_cast<std::uint32_t>(n.size()));
    return at < 0 ? -1 : graphics::ImageSpec::ms_registeredImages[static_cast<std::uint32_t>(at)]->named.id;
}

std::string readAll(os::InputStream* stream) {
    std::unique_ptr<os::InputStream> owned(stream);
    if (!owned) return "<none>";
    std::string out;
    // The byte is held in 32 bits so that the negative end mark cannot be confused with a byte
    // such as 0xFF.
    for (std::int32_t c; (c = owned->readByte()) >= 0;) out += static_cast<char>(c);
    return out;
}

// A complete package at one sized folder: every required image, the four
// textures and the root files.
SkinPackageBuilder completePackage(const std::string& folder = "800x480x32") {
    SkinPackageBuilder b;
    b.resolution(folder)
        .registeredImages(folder, RegisteredImages::Required)
        .images(folder, SkinPackageBuilder::requiredTextures());
    return b;
}

class SkinPackage : public ::testing::Test {
protected:
    void SetUp() override {
        root_.makeFolder("Program");
        root_.makeFolder("Cache");
    }
    // Each call destroys the object of the call before, so references from earlier calls dangle
    // unless the test moved resources_ out first. The new object has no index in memory and must
    // get one from the package or the cache file.
    SkinResources& fresh() {
        resources_ = std::make_unique<SkinResources>();
        resources_->setCacheFolder(kCache);
        return *resources_;
    }
    void write(const SkinPackageBuilder& b) { put("Program/Orvalis.ys2", b.bytes()); }
    // Through the program's own writer, so that its block cache forgets the
    // file's old bytes.
    void put(const std::string& relative, const std::string& bytes) {
        // Turns "Program/Orvalis.ys2" into "\Program\Orvalis.ys2". The characters are widened one
        // by one, so the path must be plain ASCII.
        std::string device = "\\" + relative;
        std::replace(device.begin(), device.end(), '/', '\\');
        testing::writeDeviceFile(std::u16string(device.begin(), device.end()).c_str(), bytes);
    }
    // Builds the name without SkinResources::cacheFileName, so a change of the naming there shows
    // up here as a missing file. The screen 800x480x32 gives "Cache/Orvalis.ys2.800x480x32.cache".
    std::string cacheHost(const ScreenTriple& s = kWide) const {
        std::string name = "Cache/Orvalis.ys2." + std::to_string(s.width) + "x" + std::to_string(s.height) +
                           "x" + std::to_string(s.depth) + ".cache";
        return name;
    }
    // Renames one required image in the central directory in place (same
    // length) and keeps the package's time, so only the index can tell.
    void hideRequiredImageKeepingTime() {
        std::string bytes = root_.readFile("Program/Orvalis.ys2");
        // A zip keeps its central directory after the entries, so the last occurrence of the name
        // is the directory's, while the copy in the local header stays as it was.
        std::size_t at = bytes.rfind("ds_warning.png");
        ASSERT_NE(at, std::string::npos);
        // Offset 9 is the "g", so the directory now lists "ds_warninh.png", which is no longer the
        // required name.
        bytes[at + 9] = 'h';
        // The times must be taken before put() writes the file, since writing moves them; they are
        // set back afterwards. A failing ASSERT here leaves only this helper, not the test that
        // called it.
        struct stat st {};
        ASSERT_EQ(stat(root_.hostOf("Program/Orvalis.ys2").c_str(), &st), 0);
        put("Program/Orvalis.ys2", bytes);
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, root_.hostOf("Program/Orvalis.ys2").c_str(), times, 0), 0);
    }
    void setTime(std::int64_t seconds) {
        struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, root_.hostOf("Program/Orvalis.ys2").c_str(), times, 0), 0);
    }

    // Members are destroyed in reverse order: the resources go first, while the skin holder and
    // the files on disk still exist.
    os::testing::TempDeviceRoot root_;
    testing::ScopedSkinHolder holder_;
    std::unique_ptr<SkinResources> resources_;
};

// Two sized folders, a night folder, the scalable folder and a folder that
// is no resolution; numbered families and names the rules must ignore.
TEST_F(SkinPackage, ClassifiesFoldersAndFileNames) {
    SkinPackageBuilder b = completePackage();
    b.resolution("480x800x32").resolution("svg").resolution("800x480x32", true);
    b.skinFiles("svg", "svg day", "svg night").skinFiles("800x480x32", "wide day", "wide night");
    b.file("800x480x32", "poi12.png", "day-poi").file("800x480x32", "poi_bg-12.png", "bg");
    b.file("800x480x32/night", "poi12.png", "night-poi-12");
    // Mixes names that get a slot with names outside their family's range, and gives the _p
    // balloon before the plain one, so that a slot cannot depend on the order of arrival.
    b.images("800x480x32", {"poi_balloon-15003_p.png", "poi_balloon-15003.png", "poi_group-15001.png",
                            "wp0.png", "tex0.png", "pm_warn_47.png", "pm_warn_46.png", "poi_group-14999.png",
                            "wp2.png", "pmevent_5.png", "map_elements3.png"});
    b.file("800x480x32", "flag_RU.vgpb", "flag");
    b.file("480x800x32", "ds_warning.png", "from the tall folder");
    b.file("480x800x32", "np_bk_dlg.png", "only tall");
    b.file("icons", "weather_provider_logo_small.png", "not a resolution");
    b.file("icons", "poi77.png", "poi in any folder");
    write(b);

    SkinResources& r = fresh();
    ASSERT_EQ(r.switchSkin(kPackage, kWide, false), 2);

    const auto& res = r.resolutionEntries();
    // The entries stand in rank order, not in the order the builder was given them: svg was added
    // last and comes first, then the folder that equals the screen, then the turned one. "icons"
    // gets no entry.
    ASSERT_EQ(res.size(), 3u);
    EXPECT_EQ(res[0]->width, 0);
    EXPECT_EQ(res[1]->width, 800);
    EXPECT_EQ(res[1]->height, 480);
    EXPECT_EQ(res[2]->width, 480);
    for (const auto& e : res) EXPECT_EQ(e->selected, 1);
    ScreenTriple primary;
    // The svg entry ranks first but has no size, so the primary resolution is the first sized
    // folder, and the list below has two entries rather than three.
    ASSERT_TRUE(r.primaryResolution(primary));
    EXPECT_EQ(primary, kWide);
    os::Vector<ScreenTriple> sized;
    ASSERT_TRUE(r.resolutions(sized));
    EXPECT_EQ(sized.size(), 2u);

    // POI numbers come from every folder; icon slots follow them.
    const os::Vector<std::int32_t>& poi = r.poiNumbers();
    ASSERT_EQ(poi.size(), 2u);
    EXPECT_EQ(poi[0], 12);
    EXPECT_EQ(poi[1], 77);
    EXPECT_EQ(readAll(r.openFile(first(SkinImageBlock::Poi) + 0)), "day-poi");
    EXPECT_EQ(readAll(r.openFile(first(SkinImageBlock::PoiBg) + 0)), "bg");
    EXPECT_FALSE(r.hasImage(first(SkinImageBlock::Poi) + 1))
        << "poi77 lies in a folder that is no resolution";
    // No reload follows the change of mode: the holder's mode counts at the moment a file is
    // opened, and the same image number then leads to the night variant.
    holder_.holder().setNight(true);
    EXPECT_EQ(readAll(r.openFile(first(SkinImageBlock::Poi) + 0)), "night-poi-12");
    EXPECT_EQ(readAll(r.openFile(first(SkinImageBlock::PoiBg) + 0)), "bg")
        << "no night variant: the day file";
    holder_.holder().setNight(false);

    const std::string png = SkinPackageBuilder::tinyPng();
    // Balloon 15003 takes slot 6 and its _p file slot 7, which is two slots for each number
    // counted from 15000: (15003 - 15000) * 2 = 6, plus 1 for _p.
    EXPECT_EQ(readAll(r.openFile(first(SkinImageBlock::PoiBalloon) + 7)), png);
    EXPECT_EQ(readAll(r.openFile(first(SkinImageBlock::PoiBalloon) + 6)), png);
    EXPECT_EQ(readAll(r.openFile(first(SkinImageBlock::PoiGroup) + 1)), png);
    EXPECT_TRUE(r.hasImage(first(SkinImageBlock::PmWarn) + 46));
    // Families differ in where they start counting: wp2 sits in slot 1 and map_elements3 in slot
    // 2, as these count from one, while pmevent_5 sits in slot 5.
    EXPECT_TRUE(r.hasImage(first(SkinImageBlock::Wp) + 1));
    EXPECT_TRUE(r.hasImage(first(SkinImageBlock::PmEvent) + 5));
    EXPECT_TRUE(r.hasImage(first(SkinImageBlock::MapElements) + 2));
    const ImageIndex& index = *r.index();
    EXPECT_EQ(index.poiGroups.size(), 2u) << "poi_group-14999 is below the family's first number";
    EXPECT_EQ(index.waypoints.size(), 2u) << "wp0 has no slot";
    EXPECT_EQ(index.warnings.size(), 47u);
    EXPECT_FALSE(index.textures[0].present()) << "tex1 was never given";

    // The better folder wins whatever the package order; the other serves
    // what only it has.
    EXPECT_EQ(readAll(r.openFile(idOf(u"ds_warning.png"))), png);
    EXPECT_EQ(readAll(r.openFile(idOf(u"np_bk_dlg.png"))), "only tall");
    // For named images the image number is itself the slot. The stored index 2 is the place of
    // 480x800x32 in resolutionEntries(), so it holds only as long as that order does.
    EXPECT_EQ(index.named[static_cast<std::size_t>(idOf(u"np_bk_dlg.png"))].resolutionIndex, 2);
    EXPECT_FALSE(r.hasImage(idOf(u"weather_provider_logo_small.png")));
    // A name registered for several images fills each of their slots.
    int bodies = 0;
    // The matches are counted because the check inside the loop would pass unnoticed if no
    // descriptor had this name.
    for (const graphics::ImageSpec* descriptor : graphics::ImageSpec::ms_registeredImages) {
        if (os::String(descriptor->named.name).equals(u"mb_message_body.png")) {
            ++bodies;
            EXPECT_TRUE(r.hasImage(descriptor->named.id));
        }
    }
    EXPECT_EQ(bodies, 4);
    EXPECT_FALSE(r.hasImage(graphics::ImageSpec::noImage().named.id));

    // The result is a slot in the flag table, to be added to the block's first number before
    // opening the file. Letter case does not matter, and an unknown code gives -1.
    EXPECT_GE(r.findFlag(u"RU"), 0);
    EXPECT_EQ(r.findFlag(u"RU"), r.findFlag(u"ru"));
    EXPECT_EQ(r.findFlag(u"xx"), -1);

    // The skin files come from the first selected folder that has them.
    EXPECT_EQ(readAll(r.openSkinFile(true)), "svg day");
    EXPECT_EQ(readAll(r.openSkinFile(false)), "svg night");
    EXPECT_NE(readAll(r.openRootFile(u"Font.ttf")), "<none>");
    EXPECT_EQ(readAll(r.openRootFile(u"missing.ttf")), "<none>");
    // The name is a prefix and n counts the matching layouts from zero. One layout starts with
    // "alpha", so n = 1 finds nothing, while the empty prefix matches them all.
    EXPECT_NE(readAll(r.openKeyboardLayout(u"alpha", 0)), "<none>");
    EXPECT_EQ(readAll(r.openKeyboardLayout(u"alpha", 1)), "<none>");
    EXPECT_NE(readAll(r.openKeyboardLayout(u"", 1)), "<none>") << "the second file of the prefix: other";
}

TEST_F(SkinPackage, FolderNamesReadAsResolutions) {
    SkinResources& r = fresh();
    // The first call appends an entry and the second finds it again, because only the part before
    // the slash counts. For the scalable folder a name that merely begins with "svg" is enough.
    EXPECT_EQ(r.findResolution(u"800x480x16/icons"), 0);
    EXPECT_EQ(r.findResolution(u"800x480x16"), 0);
    EXPECT_EQ(r.findResolution(u"svg_extra"), 1);
    EXPECT_EQ(r.findResolution(u"svg"), 1);
    // Names that are refused must not leave an entry behind, which the count of two below
    // confirms: one number too few, a plain word, and a width that does not fit in 32 bits.
    EXPECT_EQ(r.findResolution(u"icons"), -1);
    EXPECT_EQ(r.findResolution(u"800x480"), -1);
    EXPECT_EQ(r.findResolution(u"99999999999x1x1"), -1);
    ASSERT_EQ(r.resolutionEntries().size(), 2u);
    EXPECT_EQ(r.resolutionEntries()[0]->depth, 16);
}

// A night folder's subfolder is no night folder: its files are day files.
TEST_F(SkinPackage, OnlyAFolderEndingInNightHoldsNightFiles) {
    SkinPackageBuilder b = completePackage();
    b.file("800x480x32/night/icons", "poi5.png", "deep");
    write(b);
    SkinResources& r = fresh();
    ASSERT_EQ(r.switchSkin(kPackage, kWide, false), 2);
    holder_.holder().setNight(true);
    // The skin is in night mode, yet the file comes back through the day entry, since poi5 has no
    // night variant. It is the package's only POI number and so has slot 0.
    EXPECT_EQ(readAll(r.openFile(first(SkinImageBlock::Poi))), "deep");
    EXPECT_FALSE(r.index()->poiIcons[0].night);
}

TEST_F(SkinPackage, LoadResults) {
    // The change is a plain function pointer, so the lambdas in the table cannot capture anything.
    struct Case {
        const char* what;
        void (*change)(SkinPackageBuilder&);
        ScreenTriple screen;
        int result;
    };
    // Together these fix what a full load demands: the root files, the required images and the
    // textures must be there with a size above 0, a night variant does not stand in for a missing
    // day file, and some folder must suit the screen.
    const Case cases[] = {
        {"complete", [](SkinPackageBuilder&) {}, kWide, 2},
        {"sky.y3o missing", [](SkinPackageBuilder& b) { b.without("sky.y3o"); }, kWide, 0},
        {"sky.y3o empty", [](SkinPackageBuilder& b) { b.rootFile("sky.y3o", ""); }, kWide, 0},
        {"FontBD.ttf missing", [](SkinPackageBuilder& b) { b.without("FontBD.ttf"); }, kWide, 0},
        {"required image missing", [](SkinPackageBuilder& b) { b.without("800x480x32/ds_warning.png"); },
         kWide, 0},
        {"optional image missing", [](SkinPackageBuilder& b) { b.without("800x480x32/np_bk_dlg.png"); },
         kWide, 2},
        {"tex17 missing", [](SkinPackageBuilder& b) { b.without("800x480x32/tex17.png"); }, kWide, 0},
        {"required image only in a night folder",
         [](SkinPackageBuilder& b) {
             b.without("800x480x32/ds_warning.png").image("800x480x32/night", "ds_warning.png");
         },
         kWide, 0},
        {"no folder fits the screen", [](SkinPackageBuilder&) {}, {640, 400, 32}, 0},
        {"the day skin file empty", [](SkinPackageBuilder& b) { b.skinFiles("800x480x32", "", "night"); },
         kWide, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkinPackageBuilder b = completePackage();
        c.change(b);
        write(b);
        SkinResources& r = fresh();
        EXPECT_EQ(r.switchSkin(kPackage, c.screen, false), c.result);
        // The package path follows the result: it is set after a load and empty after a failure.
        EXPECT_EQ(r.packagePath().isEmpty(), c.result == 0);
    }
}

TEST_F(SkinPackage, WithoutAPackageOrAHolderNothingLoads) {
    SkinResources& r = fresh();
    EXPECT_EQ(r.switchSkin(kPackage, kWide, false), 0);
    EXPECT_EQ(r.switchPackage(kPackage), 0) << "no index yet";
    EXPECT_EQ(readAll(r.openRootFile(u"Font.ttf")), "<none>");
    put("Program/Orvalis.ys2", "not a zip");
    EXPECT_EQ(r.switchSkin(kPackage, kWide, false), 0);

    write(completePackage());
    // The holder is shared by the whole process, so it is put back at the end. The check in
    // between is an EXPECT, which lets the test run on to that line even when it fails.
    graphics::SkinHolderSeam* held = graphics::SkinHolderSeam::current();
    graphics::SkinHolderSeam::setCurrent(nullptr);
    EXPECT_EQ(fresh().switchSkin(kPackage, kWide, false), 0);
    graphics::SkinHolderSeam::setCurrent(held);
}

TEST_F(SkinPackage, SwitchingAgainWithTheSamePackageAndScreenChangesNothing) {
    write(completePackage());
    SkinResources& r = fresh();
    // The callbacks hold references to these locals, while the object lives on in the fixture, so
    // nothing may switch skins after the test body ends.
    int resets = 0, changes = 0;
    r.setKeyboardReset([&] { ++resets; });
    r.setSkinChanged([&] { ++changes; });
    ASSERT_EQ(r.switchSkin(kPackage, kWide, true), 2);
    EXPECT_TRUE(r.splashOnly());
    EXPECT_TRUE(r.hasImage(idOf(u"splash_bg.png")));
    EXPECT_FALSE(r.hasImage(idOf(u"ds_warning.png"))) << "the splash pass indexes splash images only";
    EXPECT_EQ(holder_.holder().reloads(), 0);
    EXPECT_FALSE(root_.existsOnHost(cacheHost()));

    // Package and screen are the same as before, but only the splash images were indexed, so this
    // counts as a real load and returns 2. Only the call after it finds nothing to do and returns
    // 1.
    ASSERT_EQ(r.switchSkin(kPackage, kWide, false), 2);
    EXPECT_TRUE(r.hasImage(idOf(u"ds_warning.png")));
    EXPECT_EQ(resets, 1) << "the package changed only once";
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(r.switchSkin(kPackage, kWide, false), 1);
    EXPECT_EQ(r.reloadForScreen(kWide), 1);
    EXPECT_EQ(changes, 2);
    // The holder reloads once, for the full load; neither the splash pass nor the calls that
    // returned 1 reach it.
    EXPECT_EQ(holder_.holder().reloads(), 1);
}

TEST_F(SkinPackage, TheSplashPassTakesSizedFoldersOnly) {
    SkinPackageBuilder b = completePackage();
    // Leaves the only splash_bg.png in the svg folder. A full load ranks that folder first, but
    // the splash pass must not use it, so the load fails.
    b.without("800x480x32/splash_bg.png").resolution("svg").image("svg", "splash_bg.png");
    write(b);
    EXPECT_EQ(fresh().switchSkin(kPackage, kWide, true), 0);
}

TEST_F(SkinPackage, TheCacheFileReplacesTheBuild) {
    write(completePackage());
    SkinResources& built = fresh();
    ASSERT_EQ(built.switchSkin(kPackage, kWide, false), 2);
    ASSERT_TRUE(root_.existsOnHost(cacheHost()));
    EXPECT_TRUE(SkinResources::cacheFileName(kPackage, kWide).equals(u"Orvalis.ys2.800x480x32.cache"));
    // Moving the owner out keeps the built object alive across the next fresh(), so that both
    // indexes can be compared. The local name hides the function first() for the rest of this
    // test.
    std::unique_ptr<SkinResources> first = std::move(resources_);

    hideRequiredImageKeepingTime();
    SkinResources& cached = fresh();
    ASSERT_EQ(cached.switchSkin(kPackage, kWide, false), 2) << "the index came from the cache";
    const ImageIndex& a = *first->index();
    const ImageIndex& c = *cached.index();
    EXPECT_EQ(c.screen, kWide);
    // Compares slot by slot, including the offset of the file's data; a night variant is compared
    // only by whether there is one.
    auto same = [](const std::vector<SkinEntry>& x, const std::vector<SkinEntry>& y) {
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (x[i].size != y[i].size || x[i].localHeaderOffset != y[i].localHeaderOffset ||
                x[i].resolutionIndex != y[i].resolutionIndex || bool(x[i].night) != bool(y[i].night) ||
                !x[i].name.equals(y[i].name))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(same(a.named, c.named));
    EXPECT_TRUE(same(a.warnings, c.warnings));
    EXPECT_TRUE(same(a.textures, c.textures));
    EXPECT_TRUE(same(a.flags, c.flags));
    EXPECT_TRUE(same(first->rootEntries(), cached.rootEntries()));
    EXPECT_EQ(cached.resolutionEntries().size(), first->resolutionEntries().size());
    // The hidden image still opens, because the cached entry carries its own offset and size, and
    // the renaming moved no bytes in the package.
    EXPECT_EQ(readAll(cached.openFile(idOf(u"ds_warning.png"))), SkinPackageBuilder::tinyPng());
    EXPECT_NE(readAll(cached.openSkinFile(true)), "<none>");
    EXPECT_NE(readAll(cached.openKeyboardLayout(u"alpha", 0)), "<none>");

    // An empty file is no valid cache, so this forces a rebuild without removing the file.
    put(cacheHost(), "");
    EXPECT_EQ(fresh().switchSkin(kPackage, kWide, false), 0)
        << "without the cache the hidden image is missing";
}

TEST_F(SkinPackage, TheCacheFileIsRefusedWhenThePackageOrScreenDiffers) {
    // Each case loads the package, hides a required image and changes one
    // thing: a refused cache means a rebuild, which misses the image.
    constexpr ScreenTriple kTall{480, 800, 32};
    struct Case {
        const char* what;
        int change;  // 0 time, 1 size, 2 screen
    };
    for (const Case& c : {Case{"time", 0}, Case{"size", 1}, Case{"another screen", 2}}) {
        SCOPED_TRACE(c.what);
        write(completePackage());
        // A fixed time lets each case move exactly one thing: the time by one second, the size at
        // an equal time, or the screen with both left alone.
        setTime(1700000000);
        ASSERT_EQ(fresh().switchSkin(kPackage, kWide, false), 2);
        ScreenTriple screen = kWide;
        if (c.change == 0) {
            hideRequiredImageKeepingTime();
            setTime(1700000001);
        } else if (c.change == 1) {
            // Leaving an image out shortens the package; the time is then set back so that only
            // the size tells the two packages apart.
            write(SkinPackageBuilder(completePackage()).without("800x480x32/ds_warning.png"));
            setTime(1700000000);
        } else {
            // The package keeps its size and time, but the tall screen has a cache name of its
            // own, for which no file exists. The failed load must not write one either.
            hideRequiredImageKeepingTime();
            screen = kTall;
        }
        EXPECT_EQ(fresh().switchSkin(kPackage, screen, false), 0);
        if (c.change == 2) {
            EXPECT_FALSE(root_.existsOnHost(cacheHost(kTall)));
            EXPECT_EQ(fresh().switchSkin(kPackage, kWide, false), 2)
                << "the other screen's cache still serves";
        }
    }
}

TEST_F(SkinPackage, ADamagedCacheFileIsRebuilt) {
    struct Case {
        const char* what;
        void (*damage)(std::string&);
    };
    // Numbers in the file are little-endian. Offset 24 lies in the last field of the 28-byte
    // header, and offset 31 is the top byte of the first count after it, so 0x7f there makes a
    // count of at least 2130706432, far more than the file can hold.
    const Case cases[] = {
        {"version 3", [](std::string& f) { f[0] = 3; }},
        {"size field off by one", [](std::string& f) { f[4] = static_cast<char>(f[4] + 1); }},
        {"cut short", [](std::string& f) { f.resize(f.size() / 2); }},
        {"a byte too many", [](std::string& f) { f += '\0'; }},
        {"another image set", [](std::string& f) { f[24] = static_cast<char>(~f[24]); }},
        {"a count beyond the bytes left", [](std::string& f) { f[31] = '\x7f'; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the package that the previous round altered, with the same time, so that every
        // round starts from equal conditions.
        write(completePackage());
        setTime(1700000000);
        ASSERT_EQ(fresh().switchSkin(kPackage, kWide, false), 2);
        std::string good = root_.readFile(cacheHost());
        std::string bad = good;
        c.damage(bad);
        put(cacheHost(), bad);
        ASSERT_EQ(fresh().switchSkin(kPackage, kWide, false), 2);
        // Equality byte for byte also requires that building the same package twice writes the
        // same file.
        EXPECT_EQ(root_.readFile(cacheHost()), good) << "rebuilt and written again";
        // The load above would also have returned 2 had the damaged file been accepted. With a
        // required image hidden a rebuild cannot succeed, so 0 shows that the file was refused.
        put(cacheHost(), bad);
        hideRequiredImageKeepingTime();
        EXPECT_EQ(fresh().switchSkin(kPackage, kWide, false), 0) << "the damaged cache was not used";
    }
}

// Flags are looked up by halving: a cache file whose flag table is out of
// order (damaged, or not written by us) must still find every flag.
TEST_F(SkinPackage, FlagsOfACacheOutOfOrderAreStillFound) {
    SkinPackageBuilder b = completePackage();
    b.file("800x480x32", "flag_de.vgpb", "german").file("800x480x32", "flag_ru.vgpb", "russian");
    write(b);
    ASSERT_EQ(fresh().switchSkin(kPackage, kWide, false), 2);
    // Swapping the two codes in the names leaves each entry's data where it
    // was: "de" now names the Russian file and stands second.
    std::string file = root_.readFile(cacheHost());
    // Names in the cache are UTF-16 with the low byte first. The lengths are given because the
    // literals contain zero bytes, at which a plain C string would end.
    const std::string de("d\0e\0", 4), ru("r\0u\0", 4);
    // The underscore and the dot around the code keep the search from hitting the same two letters
    // elsewhere. The replacement starts 2 bytes later, past the underscore, and keeps the length,
    // so all other fields stay in place.
    const std::size_t atDe = file.find(std::string("_\0", 2) + de + std::string(".\0", 2));
    const std::size_t atRu = file.find(std::string("_\0", 2) + ru + std::string(".\0", 2));
    ASSERT_NE(atDe, std::string::npos);
    ASSERT_NE(atRu, std::string::npos);
    file.replace(atDe + 2, 4, ru);
    file.replace(atRu + 2, 4, de);
    put(cacheHost(), file);

    SkinResources& r = fresh();
    ASSERT_EQ(r.switchSkin(kPackage, kWide, false), 2);
    const std::int32_t deAt = r.findFlag(u"DE");
    const std::int32_t ruAt = r.findFlag(u"ru");
    ASSERT_GE(deAt, 0);
    ASSERT_GE(ruAt, 0);
    EXPECT_EQ(readAll(r.openFile(first(SkinImageBlock::Flag) + deAt)), "russian")
        << "the index came from the cache";
    EXPECT_EQ(readAll(r.openFile(first(SkinImageBlock::Flag) + ruAt)), "german");
}

// Root files and POI numbers are found by halving too: root files of a cache out of order
// are sorted again, and POI numbers out of order make the cache not ours (it is rebuilt).
TEST_F(SkinPackage, RootFilesAndPoiNumbersOfACacheAreNotTakenOnTrust) {
    SkinPackageBuilder b = completePackage();
    b.rootFile("alpha.ttf", "first").rootFile("beta.ttf", "second");
    b.file("800x480x32", "poi12.png", "twelve").file("800x480x32", "poi30.png", "thirty");
    write(b);
    ASSERT_EQ(fresh().switchSkin(kPackage, kWide, false), 2);
    const std::string good = root_.readFile(cacheHost());

    std::string renamed = good;
    const std::size_t at = renamed.find(std::string("a\0l\0p\0h\0a\0", 10));
    ASSERT_NE(at, std::string::npos);
    renamed[at] = 'z';  // "zlpha.ttf" now stands before "beta.ttf" in the file
    put(cacheHost(), renamed);
    SkinResources& r = fresh();
    ASSERT_EQ(r.switchSkin(kPackage, kWide, false), 2);
    // A rebuild would have written the file anew with the name "alpha.ttf", so unchanged bytes
    // show that the cache was accepted.
    EXPECT_EQ(root_.readFile(cacheHost()), renamed) << "the cache was used, not rebuilt";
    EXPECT_EQ(readAll(r.openRootFile(u"beta.ttf")), "second");
    EXPECT_EQ(readAll(r.openRootFile(u"zlpha.ttf")), "first");

    // The POI numbers follow the 28-byte header and their count.
    std::string swapped = good;
    // Bytes 28 to 31 hold the count 2, bytes 32 to 35 the number 12 (0x0c) and bytes 36 to 39 the
    // number 30 (0x1e). Swapping the last eight bytes gives 30, 12. The place of a number is also
    // its slot in the icon tables, so the order carries meaning.
    ASSERT_EQ(swapped.substr(28, 12), std::string("\x02\0\0\0\x0c\0\0\0\x1e\0\0\0", 12));
    swapped.replace(32, 8, std::string("\x1e\0\0\0\x0c\0\0\0", 8));
    put(cacheHost(), swapped);
    SkinResources& again = fresh();
    ASSERT_EQ(again.switchSkin(kPackage, kWide, false), 2);
    EXPECT_EQ(root_.readFile(cacheHost()), good) << "rebuilt and written again";
    EXPECT_EQ(readAll(again.openFile(first(SkinImageBlock::Poi) + 1)), "thirty");
}

TEST_F(SkinPackage, ACacheThatCannotBeWrittenLeavesNoFile) {
    // Replaces the pause after a failed open with one that does nothing, so the test does not
    // wait. The setting is static, hence the old function is kept and put back below.
    os::FileWriter::PauseFunction pause = os::FileWriter::setOpenFailurePause([](std::uint32_t) {});
    write(completePackage());
    SkinResources& r = fresh();
    // Overrides the folder that fresh() has set. The load must still return 2, since the cache is
    // only an aid for the next start.
    r.setCacheFolder(u"\\NoSuchFolder");
    EXPECT_EQ(r.switchSkin(kPackage, kWide, false), 2);
    EXPECT_FALSE(root_.existsOnHost("NoSuchFolder"));
    os::FileWriter::setOpenFailurePause(pause);

    // The final name is taken by a folder: the written file cannot replace it.
    root_.makeFolder(cacheHost());
    // A folder with something in it cannot be replaced by renaming a file over it. The content is
    // first written under the name with ".new" added, and that file must be gone afterwards.
    root_.writeFile(cacheHost() + "/keep", "x");
    EXPECT_EQ(fresh().switchSkin(kPackage, kWide, false), 2);
    EXPECT_FALSE(root_.existsOnHost(cacheHost() + ".new"));
}

// The folder is the application's choice: until it makes one, no cache
// file is written anywhere, and one lying in the content root is not read.
TEST_F(SkinPackage, WithoutACacheFolderNoCacheFileIsWrittenOrRead) {
    write(completePackage());
    root_.makeFolder("OrvalisContent");
    // Built directly, because fresh() would set a cache folder.
    SkinResources unset;
    EXPECT_TRUE(unset.cacheFolder().isEmpty());
    ASSERT_EQ(unset.switchSkin(kPackage, kWide, false), 2);
    const std::string name = "Orvalis.ys2.800x480x32.cache";
    for (const char* folder : {"", "OrvalisContent/", "Program/", "Cache/"})
        EXPECT_FALSE(root_.existsOnHost(folder + name)) << folder;

    // A good cache file in the old fixed place is left alone: the hidden
    // image is missing, so only a cache could have made the load succeed.
    ASSERT_EQ(fresh().switchSkin(kPackage, kWide, false), 2);
    put("OrvalisContent/" + name, root_.readFile(cacheHost()));
    hideRequiredImageKeepingTime();
    SkinResources again;
    EXPECT_EQ(again.switchSkin(kPackage, kWide, false), 0);
}

TEST_F(SkinPackage, ImageSetChecksumCoversSortedNamesAndBlocks) {
    std::vector<std::u16string> names;
    // The names are copied and sorted here, so the result does not depend on whether a
    // SkinResources has already sorted the program's list. The descriptor that stands for no image
    // is left out.
    for (const graphics::ImageSpec* descriptor : graphics::ImageSpec::ms_registeredImages)
        if (descriptor != &graphics::ImageSpec::noImage()) names.emplace_back(descriptor->named.name);
    std::sort(names.begin(), names.end());
    std::string bytes;
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i));
    };
    // The names follow each other without separator or end mark, two bytes per character with the
    // low byte first.
    for (const auto& n : names)
        for (char16_t c : n) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
    // The order of the blocks is part of the checksum. PmWarn is not among them.
    for (SkinImageBlock b :
         {SkinImageBlock::PoiGroup, SkinImageBlock::Poi, SkinImageBlock::PoiBalloon, SkinImageBlock::PoiBg,
          SkinImageBlock::Wp, SkinImageBlock::PmEvent, SkinImageBlock::Flag, SkinImageBlock::Lanes,
          SkinImageBlock::Texture, SkinImageBlock::MapElements})
        put32(static_cast<std::uint32_t>(first(b)));
    EXPECT_EQ(SkinResources::imageSetChecksum(),
              os::crc32(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    // Pins the number itself: a shift of the blocks would change both sides of the comparison
    // above alike and pass there.
    EXPECT_EQ(first(SkinImageBlock::PoiGroup), 1725);
}

TEST_F(SkinPackage, TheDumpNamesFolderAndImage) {
    SkinPackageBuilder b = completePackage();
    b.resolution("svg").file("svg", "np_bk_kbrd.png", "vector");
    write(b);
    SkinResources& r = fresh();
    ASSERT_EQ(r.switchSkin(kPackage, kWide, false), 2);
    r.writeImageIndex(u"\\index.txt");
    std::string dump = root_.readFile("index.txt");
    EXPECT_NE(dump.find("800x480x32/ds_warning.png\n"), std::string::npos);
    // The svg folder appears by its stored size, 0x0x0, not by its name.
    EXPECT_NE(dump.find("0x0x0/np_bk_kbrd.png\n"), std::string::npos);
    EXPECT_EQ(dump.find("np_bk_dlg.png"), std::string::npos);
    // The expected count goes by descriptor, so a required name registered for several images
    // counts once for each, and an empty name does not count.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'),
              std::count_if(graphics::ImageSpec::ms_registeredImages.begin(),
                            graphics::ImageSpec::ms_registeredImages.end(),
                            [](const graphics::ImageSpec* s) {
                                return s->named.required && s->named.name[0];
                            }) +
                  1);
}

}  // namespace
}  // namespace skin

namespace skin {
namespace {

// The holder runs the real skin file parser over the package's day file.
class HostilePackages : public SkinPackage {
protected:
    void SetUp() override {
        SkinPackage::SetUp();
        holder_.holder().useParser();
    }
    // Swaps in skin files from the text writer, which the parser accepts, so a failure in the
    // tests below comes from the damage they add.
    static SkinPackageBuilder parsable() {
        SkinPackageBuilder b = completePackage();
        testing::SkinTextOptions night;
        night.night = true;
        b.skinFiles("800x480x32", testing::writeSkinFile(), testing::writeSkinFile(night));
        b.images("800x480x32", {"poi3.png", "poi5.png"});
        return b;
    }
};

TEST_F(HostilePackages, LiesOfTheArchiveLoadNothing) {
    SkinPackageBuilder b = parsable();
    write(b);
    ASSERT_EQ(fresh().switchSkin(kPackage, kWide, false), 2)
        << "the truthful package loads through the parser";

    testing::ZipStoreWriter zip = b.writer();
    // The search has no end condition of its own and relies on the package holding this entry,
    // which parsable() puts there.
    std::size_t day = 0;
    while (zip.entryName(day) != "800x480x32/day.skin") ++day;
    struct Expect {
        testing::ZipLie lie;
        int result;
    };
    // The lies that leave every entry readable (a count the walk stops short
    // of, one more entry, a method that is not looked at) load; every other
    // one loads nothing.
    const Expect expected[] = {
        {testing::ZipLie::DirectoryBeyondTheEnd, 0},
        {testing::ZipLie::LocalHeaderBeyondTheEnd, 0},
        {testing::ZipLie::HugeDeclaredSize, 0},
        {testing::ZipLie::EntryCountBeyondTheEnd, 2},
        {testing::ZipLie::LongName, 2},
        {testing::ZipLie::Deflated, 2},
        {testing::ZipLie::CutInTheDirectory, 0},
        {testing::ZipLie::CutInTheEntry, 0},
    };
    std::vector<testing::HostileZip> lies = testing::everyLie(zip, day);
    // Stops the test before expected is indexed past its end. A new kind of damage needs a row in
    // that table, at the same position.
    ASSERT_EQ(lies.size(), std::size(expected));
    for (std::size_t i = 0; i < lies.size(); ++i) {
        SCOPED_TRACE(lies[i].what);
        ASSERT_EQ(lies[i].lie, expected[i].lie);
        put("Program/Orvalis.ys2", lies[i].bytes);
        // A round that loads writes a cache file; emptying it makes the next round read the
        // archive itself.
        put(cacheHost(), "");
        SkinResources& r = fresh();
        EXPECT_EQ(r.switchSkin(kPackage, kWide, false), expected[i].result);
        EXPECT_EQ(r.packagePath().isEmpty(), expected[i].result == 0);
    }
}

TEST_F(HostilePackages, SkinFilesThatAreNoSkinLoadNothing) {
    std::string noise(64 * 1024, '\0');
    std::uint32_t seed = 12345;
    for (char& c : noise) {
        // A fixed seed gives the same noise on every run. The top byte is used because the low
        // bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    struct Case {
        const char* what;
        std::string day;
    };
    const Case cases[] = {
        {"random bytes", noise},
        {"one line of 100 MB", std::string(100u << 20, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkinPackageBuilder b = parsable();
        // The night file stays valid, so the failure can only come from the day file.
        b.skinFiles("800x480x32", c.day, testing::writeSkinFile());
        write(b);
        SkinResources& r = fresh();
        EXPECT_EQ(r.switchSkin(kPackage, kWide, false), 0);
        EXPECT_TRUE(r.packagePath().isEmpty());
    }
}

}  // namespace
}  // namespace skin
