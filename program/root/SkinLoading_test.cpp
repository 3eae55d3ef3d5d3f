// The navigator's skin loading: where it looks for a package, what it says
// when there is none, the screen it loads the skin for, the turn of the
// screen, and when it shows the splash.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/base/Splash.h"
#include "app/core/AppListener.h"
#include "app/testing/HostFakes.h"
#include "base/files/Path.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "graphics/skin/SkinData.h"
#include "graphics/skin/SkinProvider.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/RichTextDocument.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "program/root/Subsystems.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinHolder.h"
#include "settings/Settings.h"
#include "skin/testing/SkinPackageBuilder.h"
#include "ui/core/Toolkit.h"
#include "ui/daynight/DayNight.h"
#include "ui/keyboard/KeyboardLayout.h"
#include "ui/keyboard/KeyboardLayoutSet.h"
#include "ui/testing/FakeDialogTimers.h"

namespace program {
namespace {

const std::string& defaultPackage() {
    static const std::string bytes = [] {
        std::ifstream in(ORVALIS_DEFAULT_SKIN, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }();
    return bytes;
}

// A device root with its program folder, the window layer's fakes for a
// screen of the size and format, and a navigator over them.
struct World {
    explicit World(std::int32_t width = 800, std::int32_t height = 480,
                   std::int32_t format = app::Display::kFormat32)
        : nativeWindow(width, height),
          display(nativeWindow, {width, height, 160}, format),
          platform(&display) {
        root.makeFolder("Program");
        os::Path::setApplicationFolder(os::Path(u"\\Program"));
        settings::Settings::instance().Skin.set(u"");
        navigator.emplace(subsystems);
    }
    ~World() {
        navigator.reset();
        settings::Settings::instance().Skin.set(u"");
        os::Path::setApplicationFolder(os::Path());
    }

    // The package that the skin now serves; empty for none.
    std::string loadedPackage() const {
        graphics::SkinProvider* provider = ui::Toolkit::skinProvider();
        return provider != nullptr ? os::toUtf8String(provider->packagePath()) : std::string();
    }

    os::testing::TempDeviceRoot root;
    app::testing::FakeNativeWindow nativeWindow;
    app::testing::FakeDisplay display;
    app::testing::FakePlatformWindow platform;
    ProgramSubsystems subsystems;
    std::optional<Navigator> navigator;
};

class SkinLoading : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(defaultPackage().empty()) << "no package at " << ORVALIS_DEFAULT_SKIN;
    }
};

TEST_F(SkinLoading, NoPackageAnywhereSaysSoInTheErrorBoxAndFails) {
    World world;
    EXPECT_FALSE(world.navigator->loadSkin(true));
    ASSERT_EQ(world.platform.boxes.size(), 1u);
    EXPECT_EQ(world.platform.boxes[0].second,
              u"Failed to open Skin Orvalis.ys2 due to errors. Please, reinstall the application.");
    EXPECT_EQ(ui::Toolkit::imageCache(), nullptr) << "no half-loaded skin is installed";
    EXPECT_EQ(graphics::SkinServices::current().get(), nullptr);
}

// The Skin setting's package first; when it does not open, "Orvalis.ys2" in
// the content root's Skins folder, then in the program folder.  The setting
// follows the package that opened.
TEST_F(SkinLoading, FallsBackFromTheSettingToTheSkinsFolderToTheProgramFolder) {
    struct Case {
        const char* name;
        const char16_t* setting;
        const char* settingFile;  // null: no file there; "" a broken one
        const char* skinsFolder;  // the same for \OrvalisContent\Skins\Orvalis.ys2
        const char* programFolder;
        const char* expected;
    };
    const char* good = "good";
    const Case cases[] = {
        {"setting opens", u"\\Mine\\Other.ys2", good, good, good, "\\Mine\\Other.ys2"},
        {"setting broken", u"\\Mine\\Other.ys2", "", good, good, "\\OrvalisContent\\Skins\\Orvalis.ys2"},
        {"setting missing", u"\\Mine\\Other.ys2", nullptr, good, good,
         "\\OrvalisContent\\Skins\\Orvalis.ys2"},
        {"setting empty", u"", nullptr, good, good, "\\OrvalisContent\\Skins\\Orvalis.ys2"},
        {"skins folder broken", u"\\Mine\\Other.ys2", "", "", good, "\\Program\\Orvalis.ys2"},
        {"program folder only", u"", nullptr, nullptr, good, "\\Program\\Orvalis.ys2"},
    };
    const auto place = [](const char16_t* path, const char* what) {
        if (what == nullptr) return;
        skin::testing::writeDeviceFile(path, *what == 0 ? std::string("not a zip") : defaultPackage());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.root.makeFolder("Mine");
        world.root.makeFolder("OrvalisContent");
        world.root.makeFolder("OrvalisContent/Skins");
        place(u"\\Mine\\Other.ys2", c.settingFile);
        place(u"\\OrvalisContent\\Skins\\Orvalis.ys2", c.skinsFolder);
        place(u"\\Program\\Orvalis.ys2", c.programFolder);
        settings::Settings::instance().Skin.set(c.setting);

        ASSERT_TRUE(world.navigator->loadSkin(true));
        EXPECT_TRUE(world.platform.boxes.empty());
        EXPECT_EQ(world.loadedPackage(), c.expected);
        EXPECT_EQ(os::toUtf8String(settings::Settings::instance().Skin.get()), c.expected);
    }
}

// The splash pass serves the splash pictures only; the full pass installs
// the skin the widgets draw with, chosen by the colour depth of the display.
TEST_F(SkinLoading, TheFullPassInstallsTheSkinForTheDisplaysColourDepth) {
    struct Case {
        std::int32_t format;
        graphics::ScreenTriple expected;
    };
    for (const Case& c :
         {Case{app::Display::kFormat32, {800, 480, 32}}, Case{app::Display::kFormat565, {800, 480, 16}}}) {
        SCOPED_TRACE(c.format);
        World world(800, 480, c.format);
        skin::testing::writeDeviceFile(u"\\Program\\Orvalis.ys2", defaultPackage());
        ASSERT_TRUE(world.navigator->loadSkin(true));
        EXPECT_NE(ui::Toolkit::imageCache(), nullptr);
        EXPECT_EQ(graphics::SkinServices::current().get(), nullptr) << "no fonts after the splash pass";

        ASSERT_TRUE(world.navigator->loadSkin(false));
        ASSERT_NE(graphics::SkinServices::current().get(), nullptr);
        EXPECT_NE(graphics::SkinServices::current()->font(2), nullptr);
        graphics::ScreenTriple chosen;
        ASSERT_TRUE(ui::Toolkit::skinProvider()->primaryResolution(chosen));
        EXPECT_EQ(chosen, c.expected);
    }
    EXPECT_EQ(ui::Toolkit::imageCache(), nullptr) << "the navigator takes its skin with it";
    EXPECT_EQ(graphics::SkinServices::current().get(), nullptr);
}

// The program draws with the map's skin object: the one holder installed at
// start-up builds it from the package through the skin object's factory,
// and the day and night switch the program makes switches that holder.
TEST_F(SkinLoading, TheProgramsSkinServicesAreTheMapsSkinObjectOfThePackage) {
    const std::int32_t savedMode = settings::Settings::instance().NightMode.get();
    ui::testing::FakeDialogTimers timers;
    {
        World world;
        skin::testing::writeDeviceFile(u"\\Program\\Orvalis.ys2", defaultPackage());
        ASSERT_TRUE(world.navigator->loadSkin(false));
        ASSERT_NE(render::SkinHolder::instance(), nullptr);
        const os::RefPtr<render::Skin> skin = render::SkinHolder::instance()->skin();
        ASSERT_NE(skin, nullptr);
        EXPECT_EQ(graphics::SkinServices::current().get(), skin.get())
            << "the holder's skin is not the current one";
        EXPECT_EQ(graphics::SkinHolderSeam::current(), render::SkinHolder::instance());
        EXPECT_EQ(&skin->provider(), ui::Toolkit::skinProvider());
        EXPECT_GT(skin->polylineStyles()->entryCount(), 0u) << "the map styles of the default skin";
        EXPECT_NE(skin->font(render::Skin::kDefaultFontId), nullptr);

        settings::Settings::instance().NightMode.set(ui::DayNight::kModeDay);
        const std::unique_ptr<app::Service> dayNight =
            world.subsystems.service(ServiceId::DayNightSwitch, *world.navigator);
        ASSERT_NE(ui::DayNight::current(), nullptr);
        ASSERT_TRUE(ui::DayNight::current()->update());
        ASSERT_TRUE(ui::DayNight::current()->setMode(ui::DayNight::kModeNight));
        EXPECT_TRUE(render::SkinHolder::instance()->isNight());
        const os::RefPtr<render::Skin> night = render::SkinHolder::instance()->skin();
        EXPECT_NE(night, skin) << "the night skin did not replace the day skin";
        EXPECT_EQ(graphics::SkinServices::current().get(), night.get());
        EXPECT_NE(night->colour(0), skin->colour(0));
    }
    settings::Settings::instance().NightMode.set(savedMode);
    EXPECT_EQ(render::SkinHolder::instance(), nullptr) << "the navigator takes its holder with it";
    EXPECT_EQ(graphics::SkinServices::current().get(), nullptr);
    EXPECT_EQ(graphics::SkinFactory::current(), nullptr);
}

// Rich texts are parsed from the first skin pass on: before it a markup
// text shows as it is.
TEST_F(SkinLoading, TheSkinPassInstallsTheMarkupParser) {
    graphics::setMarkupParser(nullptr);
    World world;
    skin::testing::writeDeviceFile(u"\\Program\\Orvalis.ys2", defaultPackage());
    graphics::RichTextDocument document;
    graphics::parseMarkup(u"a<b>b</b>", document);
    EXPECT_EQ(os::toUtf8String(document.text), "a<b>b</b>");
    ASSERT_TRUE(world.navigator->loadSkin(true));
    graphics::parseMarkup(u"a<b>b</b>", document);
    EXPECT_EQ(os::toUtf8String(document.text), "ab");
    ASSERT_EQ(document.bold.starts.size(), 1u);
    ASSERT_EQ(document.bold.ends.size(), 1u);
    EXPECT_EQ(document.bold.starts[0], 1);
    EXPECT_EQ(document.bold.ends[0], 2);
}

class SkinChanges final : public app::AppListener {
public:
    void onSkinChanged() override { ++count; }
    std::int32_t count = 0;
};

// A turn of the screen swaps the mode's width and height and loads the
// skin's other resolution; the same size again changes nothing.
TEST_F(SkinLoading, ATurnOfTheScreenSwapsTheModeAndLoadsTheOtherResolution) {
    World world;
    skin::testing::writeDeviceFile(u"\\Program\\Orvalis.ys2", defaultPackage());
    Navigator& navigator = *world.navigator;
    navigator.setScreenMode(800, 480, 32);
    ASSERT_TRUE(navigator.loadSkin(false));
    SkinChanges changes;

    navigator.onScreenSizeChanged({480, 800});
    EXPECT_EQ(navigator.screenWidth(), 480);
    EXPECT_EQ(navigator.screenHeight(), 800);
    EXPECT_EQ(navigator.screenScale(), 32);
    graphics::ScreenTriple chosen;
    ASSERT_TRUE(ui::Toolkit::skinProvider()->primaryResolution(chosen));
    EXPECT_EQ(chosen, (graphics::ScreenTriple{480, 800, 32}));
    EXPECT_EQ(changes.count, 1);
    EXPECT_NE(graphics::SkinServices::current()->font(2), nullptr);

    navigator.onScreenSizeChanged({480, 800});
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(navigator.screenWidth(), 480);

    navigator.onScreenSizeChanged({800, 480});
    ASSERT_TRUE(ui::Toolkit::skinProvider()->primaryResolution(chosen));
    EXPECT_EQ(chosen, (graphics::ScreenTriple{800, 480, 32}));
    EXPECT_EQ(changes.count, 2);
}

// A new size that keeps the orientation goes to the global screen-mode
// record only: the application's mode, and with it the skin's resolution,
// stay; a turn from there swaps the mode that was kept.
TEST_F(SkinLoading, AResizeThatKeepsTheOrientationMovesOnlyTheGlobalRecord) {
    World world;
    skin::testing::writeDeviceFile(u"\\Program\\Orvalis.ys2", defaultPackage());
    Navigator& navigator = *world.navigator;
    navigator.setScreenMode(800, 480, 32);
    ASSERT_TRUE(navigator.loadSkin(false));
    SkinChanges changes;
    graphics::ScreenTriple chosen;

    navigator.onScreenSizeChanged({1024, 600});
    EXPECT_EQ(app::screenMode().width, 1024);
    EXPECT_EQ(app::screenMode().height, 600);
    EXPECT_EQ(navigator.screenWidth(), 800);
    EXPECT_EQ(navigator.screenHeight(), 480);
    EXPECT_EQ(changes.count, 0);
    ASSERT_TRUE(ui::Toolkit::skinProvider()->primaryResolution(chosen));
    EXPECT_EQ(chosen, (graphics::ScreenTriple{800, 480, 32}));

    // The size the global record holds already: nothing, though the mode differs.
    navigator.onScreenSizeChanged({1024, 600});
    EXPECT_EQ(changes.count, 0);

    navigator.onScreenSizeChanged({600, 1024});
    EXPECT_EQ(app::screenMode().width, 600);
    EXPECT_EQ(navigator.screenWidth(), 480);
    EXPECT_EQ(navigator.screenHeight(), 800);
    EXPECT_EQ(changes.count, 1);
    ASSERT_TRUE(ui::Toolkit::skinProvider()->primaryResolution(chosen));
    EXPECT_EQ(chosen, (graphics::ScreenTriple{480, 800, 32}));
}

// The keyboards read their layouts from the navigator's set, which reads
// them from the loaded skin; a switch to another package drops them, so
// that they are read again from it.
TEST_F(SkinLoading, TheKeyboardLayoutsComeFromTheLoadedSkin) {
    World world;
    skin::testing::writeDeviceFile(u"\\Program\\Orvalis.ys2", defaultPackage());
    skin::testing::writeDeviceFile(u"\\Program\\Other.ys2", defaultPackage());
    Navigator& navigator = *world.navigator;
    navigator.setScreenMode(800, 480, 32);
    ASSERT_TRUE(navigator.loadSkin(false));
    auto* layouts = dynamic_cast<ui::KeyboardLayoutSet*>(navigator.keyboardLayouts());
    ASSERT_NE(layouts, nullptr);
    EXPECT_EQ(navigator.keyboardLayouts(), layouts) << "made once";
    EXPECT_EQ(&ui::KeyboardLayoutSet::current(), layouts);
    layouts->load(ui::KeyboardLayout::kAlphabetic);
    const std::int32_t alphabetic = layouts->count(ui::KeyboardLayout::kAlphabetic);
    EXPECT_GT(alphabetic, 0) << "the default skin's layouts were not read";

    // The same package again keeps them.
    ASSERT_TRUE(navigator.loadSkin(false));
    EXPECT_EQ(layouts->count(ui::KeyboardLayout::kAlphabetic), alphabetic);

    settings::Settings::instance().Skin.set(u"\\Program\\Other.ys2");
    ASSERT_TRUE(navigator.loadSkin(false));
    EXPECT_EQ(world.loadedPackage(), "\\Program\\Other.ys2");
    EXPECT_EQ(layouts->count(ui::KeyboardLayout::kAlphabetic), 0) << "the left package's layouts stayed";
    layouts->load(ui::KeyboardLayout::kAlphabetic);
    EXPECT_EQ(layouts->count(ui::KeyboardLayout::kAlphabetic), alphabetic);
}

// The program's settings made afresh over the navigator, so that their
// changes reach the listeners when the navigator's messages are pumped;
// dropped before the navigator goes, so that the next ones are made
// without it, as the other tests have them.
struct LiveSettings {
    explicit LiveSettings(Navigator& navigator) : navigator_(navigator) {
        navigator_.host().start();
        drop();
        os::SettingsRegistry::instance().open(os::Path(), 0);
        settings::Settings::instance();
    }
    ~LiveSettings() { drop(); }
    LiveSettings(const LiveSettings&) = delete;
    LiveSettings& operator=(const LiveSettings&) = delete;

    void deliver() { app::testing::pumpAll(navigator_.host().pump()); }

private:
    static void drop() {
        settings::Settings::destroyInstance();
        os::SettingsRegistry::destroyInstance();
    }
    Navigator& navigator_;
};

// A change of the Skin setting loads the chosen package once: the skin's
// only listener is the one the online start builds, and start-up's own
// loads listen to nothing.
TEST_F(SkinLoading, AChangeOfTheSkinSettingReloadsTheSkinOnce) {
    World world;
    skin::testing::writeDeviceFile(u"\\Program\\Orvalis.ys2", defaultPackage());
    world.root.makeFolder("Mine");
    skin::testing::writeDeviceFile(u"\\Mine\\Second.ys2", defaultPackage());
    Navigator& navigator = *world.navigator;
    {
        LiveSettings live(navigator);
        ASSERT_TRUE(navigator.loadSkin(true));
        ASSERT_TRUE(navigator.loadSkin(false));
        SkinChanges changes;

        settings::Settings::instance().Skin.set(u"\\Mine\\Second.ys2");
        live.deliver();
        EXPECT_EQ(changes.count, 0) << "nothing listens before the online start";

        navigator.createSettingListeners();
        settings::Settings::instance().Skin.set(u"\\Program\\Orvalis.ys2");
        live.deliver();
        EXPECT_EQ(changes.count, 1);
        EXPECT_EQ(world.loadedPackage(), "\\Program\\Orvalis.ys2");
    }
}

// No splash for a start in the background or without messages.
TEST_F(SkinLoading, TheSplashShowsUnlessStartedInTheBackgroundOrWithoutMessages) {
    struct Case {
        const char16_t* option;
        bool shown;
    };
    for (const Case& c :
         {Case{nullptr, true}, Case{u"-StartInBG", false}, Case{u"--SuppressMessages", false}}) {
        SCOPED_TRACE(c.shown);
        World world;
        os::Vector<os::String> arguments;
        if (c.option != nullptr) arguments.pushBack(c.option);
        world.navigator->parseCommandLine(arguments);
        world.navigator->createSplash();
        EXPECT_EQ(world.navigator->splash() != nullptr, c.shown);
        EXPECT_EQ(world.navigator->isSplashActive(), c.shown);
    }
}

}  // namespace
}  // namespace program
