// The program as a user starts it: runProgram with the program's own subsystems,
// headless on SDL's offscreen driver at 800 x 480, in a child process of its
// own (the run takes the process's signals, SDL and device root).  A driver
// thread plays the user: it waits for the main window, sends SDL input, asks
// the application thread what it needs to know and reads back the frame the
// window presented; then it ends the run as a termination signal would.
#include "program/root/ProgramSeams.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/core/Application.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "app/fixdispatch/FixFacts.h"
#include "app/fixdispatch/GpsFix.h"
#include "app/host/ApplicationHost.h"
#include "app/modules/ComPorts.h"
#include "app/window/MainPlatformWindow.h"
#include "app/window/MainWindow.h"
#include "app/window/WindowClassInfo.h"
#include "base/datetime/DateTime.h"
#include "base/system/ApplicationSeam.h"
#include "base/system/Functor.h"
#include "base/system/Geo.h"
#include "base/testing/TempFolder.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "base/text/Units.h"
#include "gps/controller/GpsController.h"
#include "gps/pipeline/FixHistory.h"
#include "gps/pipeline/GpsFixProcessor.h"
#include "gps/pipeline/LastPositionStore.h"
#include "gps/serial/DeviceComPorts.h"
#include "graphics/display/SdlDibPresenter.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/pictures/SpeedSignImages.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "map/sections/RoadSpatialIndex.h"
#include "map/sections/RoutingTileData.h"
#include "net/requests/InstallationIdentifier.h"
#include "platform/SdlPresenter.h"
#include "platform/testing/SdlInjection.h"
#include "platform/testing/SoftwareGL.h"
#include "program/glue/GpsSettingsWiring.h"
#include "program/glue/GpsWiring.h"
#include "program/glue/NavigatorMapServices.h"
#include "program/glue/WindowGLScene.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSetup.h"
#include "program/testing/DrivenRun.h"
#include "render/draw/GLMapRenderer.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinHolder.h"
#include "render/frame/FrameSeams.h"
#include "routing/graph/MapRoadIndex.h"
#include "routing/graph/RoutingJams.h"
#include "routing/graph/TileGridIndex.h"
#include "routing/multimap/adapters/AtlasRouteHookImpl.h"
#include "routing/multimap/data/AtlasRoutingSource.h"
#include "routing/route/MapRouteHook.h"
#include "screens/dialogs/SettingRows.h"
#include "screens/dialogs/filepicker/FileDlg.h"
#include "screens/dialogs/objects/ObjectDetailsDlg.h"
#include "screens/dialogs/route/AtlasCountries.h"
#include "screens/gauges/GaugeRegistry.h"
#include "screens/gps/GpsSettingsPage.h"
#include "screens/mapscreen/MapCommandIds.h"
#include "screens/mapscreen/MapControlsLayer.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/mapscreen/controls/OnMapControlFactory.h"
#include "screens/mapscreen/controls/RouteGaugePanels.h"
#include "screens/mapscreen/controls/StatusButtons.h"
#include "screens/mapscreen/mapcontrol/MapControlServices.h"
#include "screens/mapscreen/mapcontrol/MapPointDlg.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/mapscreen/pages/KeyActionServices.h"
#include "screens/mapscreen/route/ActiveRoute.h"
#include "screens/mapscreen/route/MapRoutePainters.h"
#include "screens/mapscreen/route/RoutePointList.h"
#include "screens/mapscreen/route/RouteStatusPanel.h"
#include "screens/mapscreen/services/SearchScreens.h"
#include "screens/search/SearchHistoryDlg.h"
#include "screens/search/SearchSeams.h"
#include "screens/settings/OnlineServicesPage.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "screens/settings/SettingsRowRegistry.h"
#include "screens/settings/TrafficOptionsRow.h"
#include "screens/voice/SoundPage.h"
#include "settings/Settings.h"
#include "skin/package/SkinResources.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/KeyBindings.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/dialogs/msgbox/MsgBox.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/lists/ListRowHelpers.h"
#include "ui/settings/PageRows.h"

namespace program {
namespace {

using namespace std::chrono_literals;

using testing::giveUp;
using testing::kPatience;
using testing::onApplication;
using testing::runDriven;
using testing::Verdict;
using testing::waitOnApplication;
using testing::Work;

// These follow the driven run's own size, so a frame read back here has the size of the window the
// run opened. At 800 x 480 with four bytes per pixel that makes 1,536,000 bytes, and the offsets
// in presented, sameIn and saveLook are reckoned from these two numbers.
constexpr std::int32_t kWidth = testing::kRunWidth;
constexpr std::int32_t kHeight = testing::kRunHeight;
// The contrast and brightness belonging to the driven run. checkEverySeam expects the GL scene to
// report exactly these two values, so they have to change together with what the run puts into its
// settings.
constexpr std::int64_t kContrast = testing::kRunContrast;
constexpr std::int64_t kBrightness = testing::kRunBrightness;
// Where program/e2e/orvalis_e2e.py taps the quit question's "No"
// (QUIT_NO_BUTTON): the middle of the button.
constexpr std::int32_t kQuitNoButton[2] = {548, 265};

// --- The window's side ------------------------------------------------------------------------

std::uint32_t windowId() { return app::MainPlatformWindow::instance()->description().window().id(); }

// A refused event is noted in the verdict and the test goes on. The wait that follows the input
// then shows by its own message which reaction stayed away.
void push(Verdict& verdict, bool accepted) { verdict.check(accepted, "SDL refused an event"); }

// Press and release go out at the same point, one directly after the other, so the pair makes a
// click on whatever lies there and not a drag. The call returns once both events are pushed. The
// effect comes later, and callers have to wait for it.
void tap(Verdict& verdict, std::int32_t x, std::int32_t y) {
    using platform::testing::Button;
    push(verdict, platform::testing::pushButton(windowId(), Button::Primary, true, x, y));
    push(verdict, platform::testing::pushButton(windowId(), Button::Primary, false, x, y));
}

// Sends the key down and then up again, so that no key stays held for the steps that follow. As
// with tap, the reaction is not awaited here.
void key(Verdict& verdict, const char* name) {
    push(verdict, platform::testing::pushKey(windowId(), name, true, false));
    push(verdict, platform::testing::pushKey(windowId(), name, false, false));
}

// The frame the window presented last, read back from SDL on the window
// thread: R, G, B, A per pixel.
std::vector<std::uint8_t> presented() {
    // Reading a frame takes two hops: the application thread names the main window, then the
    // window thread reads the pixels. Both hand their result back through locals captured by
    // reference, so each call has to be finished before the next statement uses them. The driver
    // thread itself touches neither the navigator nor the presenter.
    app::NativeWindow* native = nullptr;
    onApplication([&] { native = Navigator::instance()->host().mainWindow(); }, "the main window");
    // Rows lie without padding, so one row is 800 * 4 = 3200 bytes, the same pitch readBack is
    // given below. The cast makes the whole product std::size_t.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
    bool read = false;
    app::MainPlatformWindow::instance()->callOnWindowThread([&] {
        // The cast gives null both for a missing window and for one of another class. In either
        // case the presenter stays null, read stays false, and the run ends at giveUp instead of
        // comparing an empty buffer.
        auto* window = dynamic_cast<app::MainWindow*>(native);
        graphics::SdlDibPresenter* presenter = window != nullptr ? window->windowPresenter() : nullptr;
        read = presenter != nullptr && presenter->window().readBack(rgba.data(), kWidth * 4);
    });
    // A buffer that was not filled still holds zeros, and two of those would compare equal and
    // pass for a settled screen. That is why a failed read ends the run here.
    if (!read) giveUp("a frame that can be read back");
    return rgba;
}

// Compares the bytes of two frames within r, alpha included. The rectangle is half open: x1 and y1
// are the first column and row outside it. Nothing is clipped, so r must lie inside the frame, and
// both buffers must have the full frame size. A rectangle without rows counts as equal.
bool sameIn(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, const ui::Rect& r) {
    for (std::int32_t y = r.y0; y < r.y1; ++y) {
        // Byte offset of the row's first compared pixel. For y = 265 and x0 = 500 it is (265 * 800
        // + 500) * 4 = 850,000. A rectangle 100 pixels wide then compares 400 bytes from there.
        const std::size_t row = (static_cast<std::size_t>(y) * kWidth + r.x0) * 4;
        const std::size_t bytes = static_cast<std::size_t>(r.x1 - r.x0) * 4;
        if (!std::equal(a.begin() + row, a.begin() + row + bytes, b.begin() + row)) return false;
    }
    return true;
}

// The presented frame once it holds still.
std::vector<std::uint8_t> settledFrame() {
    // Two readings taken 200 ms apart must be equal in the whole frame, so a change anywhere on
    // the screen, not just under the question, starts the comparison anew against the newer frame.
    // Fifty rounds give the screen at least ten seconds.
    std::vector<std::uint8_t> last = presented();
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(200ms);
        std::vector<std::uint8_t> now = presented();
        if (now == last) return now;
        last = std::move(now);
    }
    // This function returns a frame but has no return statement after this call, so it relies on
    // giveUp not coming back.
    giveUp("the screen to hold still");
}

// Writes the frame out as a picture for a person to look at; no check depends on it. Alpha, the
// fourth byte of each pixel, is dropped. The channels go through color::make by name, so the byte
// order of the read-back frame and that of the painter's pixels need not agree.
void saveLook(const std::vector<std::uint8_t>& rgba, const char* name) {
    graphics::Painter page(graphics::Argb32, kWidth, kHeight);
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x) {
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4];
            *page.target->pixel32(x, y) = graphics::color::make(p[0], p[1], p[2]);
        }
    graphics::testing::saveForLooking(page, name);
}

// --- The tests --------------------------------------------------------------------------------

// The user taps "No" on the quit question: the question goes, and the
// window shows what lay under it without being covered and uncovered first.
void tapNoOnTheQuitQuestion(Verdict& verdict) {
    // Escape on the main window is what brings up the quit question. The rest of this test depends
    // on it: without the question the wait below runs out.
    key(verdict, "Escape");
    ui::Rect box;
    // The condition is asked again until it holds, and it runs on the application thread, where
    // the dialog may be looked at. It has to cope with the moments before the question is up:
    // another window on top, or a question whose second button does not exist yet, just means
    // asking again.
    waitOnApplication(
        [&] {
            auto* question = dynamic_cast<ui::QuestionMsgBox*>(Navigator::instance()->topWindow());
            if (question == nullptr || question->secondButton() == nullptr) return false;
            // The bounds are copied out before the name is compared, so box may for a while hold
            // the button of a different question. That does no harm: the wait ends in the very
            // pass where the name matches, and that pass has just written box afresh.
            box = question->secondButton()->bounds();
            return question->name() == u"QuitPromptMsgBox";
        },
        "the quit question");
    // An empty box would make the later comparison worthless, because sameIn calls two frames
    // equal when there is nothing to compare. A box beyond the right or bottom edge would lead its
    // reads outside the frame.
    verdict.check(box.x1 > box.x0 && box.y1 > box.y0 && box.x1 <= kWidth && box.y1 <= kHeight,
                  "the button lies on the screen");
    // The tap point is a fixed pair of numbers shared with the end-to-end script, while the
    // button's place comes from the skin's layout. A layout change that moves the button away from
    // (548, 265) fails here with the new bounds in the message, which are what is needed to choose
    // a new point for both places.
    verdict.check(box.x0 <= kQuitNoButton[0] && kQuitNoButton[0] < box.x1 && box.y0 <= kQuitNoButton[1] &&
                      kQuitNoButton[1] < box.y1,
                  "the end-to-end run's tap point lies on the button (" + std::to_string(box.x0) + ", " +
                      std::to_string(box.y0) + ") - (" + std::to_string(box.x1) + ", " +
                      std::to_string(box.y1) + ")");
    // The picture before the tap must be a settled one. If the question were still being drawn,
    // its own late frames would differ from this one and be taken for the effect of the tap.
    const std::vector<std::uint8_t> before = settledFrame();
    saveLook(before, "program_tap_before");

    tap(verdict, kQuitNoButton[0], kQuitNoButton[1]);
    // This waits for the question to leave the window stack, which says nothing yet about the
    // screen. The frame without it may be presented later, and that is what the loop below looks
    // for.
    waitOnApplication(
        [] { return dynamic_cast<ui::QuestionMsgBox*>(Navigator::instance()->topWindow()) == nullptr; },
        "the question to close");
    // Nothing else covers or uncovers the window: only the tap's own update
    // request can bring the new picture.
    std::vector<std::uint8_t> after = presented();
    // Looks just at the button's rectangle, so a change elsewhere on the map does not count as the
    // question going away. The loop ends at the first difference, or after 50 rounds of 100 ms,
    // about five seconds, in which case the check below fails.
    for (int i = 0; i < 50 && sameIn(before, after, box); ++i) {
        std::this_thread::sleep_for(100ms);
        after = presented();
    }
    saveLook(after, "program_tap_after");
    verdict.check(!sameIn(before, after, box), "the window still shows the question after the tap");
}

// The test body runs in a child process and judges it by its exit code. The driver function's
// findings reach the test framework solely as what runDriven returns.
TEST(ProgramRun, ATapOnAnAnswerChangesThePresentedFrame) {
    // In this style the child starts the test binary anew and runs just this test up to the
    // statement, instead of going on from a fork of the parent. The run starts threads and takes
    // over process-wide state, so it needs that fresh start.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit turns the result of runDriven into the child's exit code, and zero is the one
    // value that passes. The empty pattern places no demand on what the child prints to its error
    // output.
    EXPECT_EXIT(std::exit(runDriven(ORVALIS_DEFAULT_SKIN, tapNoOnTheQuitQuestion)),
                ::testing::ExitedWithCode(0), "");
}

// A plain dialog over the main window that counts its frames, for the
// update seams.  An update draws only windows that changed: the test marks
// it changed before each request.
class FrameCounter final : public ui::StdDlg {
public:
    FrameCounter() : StdDlg(os::TrText{u"Frames", nullptr}, true, true, false, false) {}
    // The flag is added to the dialog's own judgement and does not replace it, so the frames the
    // dialog needs for itself, such as the first one, are still drawn and counted. This is why the
    // test lets the count settle before it measures.
    bool needsRepaint(const os::Rect& rect) override { return changed || StdDlg::needsRepaint(rect); }
    void paint(graphics::Painter& painter) override {
        StdDlg::paint(painter);
        // The mark is cleared once a frame has used it, so one mark does not make the dialog ask
        // for repaints for good. Without this, settled() might not find a count that holds still.
        changed = false;
        ++frames;
    }
    // Painting raises this count while the driver thread reads it without going through the
    // application thread, hence the atomic. The flag below is a plain bool because the test sets
    // it in work handed to the application thread.
    std::atomic<int> frames{0};
    bool changed = false;
};

// A registered message, as a posted deferred message reaches it.
class Arrivals final : public os::Functor {
public:
    // The arguments are not looked at: the test wants to know that the message arrives, not what
    // it carries.
    void invoke(std::int32_t, std::intptr_t) override { ++count; }
    std::atomic<int> count{0};
};

// Runs through the seams in stages over one running program, so each stage must leave the program
// as the next expects it: settings put back, dialogs closed, the map on top again. Looks at
// program state go through onApplication or waitOnApplication. Work that blocks until a dialog
// closes is posted instead, with a promise that tells when it has ended.
void checkEverySeam(Verdict& verdict) {
    // Those that come with the skin package.
    onApplication(
        [&] {
            render::SkinHolder* holder = render::SkinHolder::instance();
            const os::RefPtr<render::Skin> skin = holder != nullptr ? holder->skin() : nullptr;
            // It is the identity of the objects that matters, not that both exist. Two equal skins
            // in two places would part ways at the next change of skin.
            verdict.check(skin != nullptr && graphics::SkinServices::current().get() == skin.get(),
                          "the skin services are the map's skin object the holder holds");
            verdict.check(holder != nullptr && graphics::SkinHolderSeam::current() == holder,
                          "the installed skin holder is the package's seam");
            auto* resources = dynamic_cast<skin::SkinResources*>(ui::Toolkit::skinProvider());
            verdict.check(resources != nullptr, "the toolkit's skin provider is the package");
            // The failed checks above have already been noted. Leaving here just keeps the
            // following lines from following a null pointer.
            if (skin == nullptr || resources == nullptr) return;
            verdict.check(&skin->provider() == resources, "the skin object was built from the package");
            verdict.check(ui::Toolkit::imageCache() != nullptr, "the toolkit's image cache");
            verdict.check(dynamic_cast<ui::WidgetFrames*>(graphics::FrameServices::current()) != nullptr,
                          "the widget frames are the frame services");
            verdict.check(resources->cacheFolder().equals(app::ContentFolders::root().text()),
                          "the skin index cache lies in the content root");
        },
        "the skin's seams");
    bool cached = false;
    // Any file ending in .cache directly in the content folder will do; its name is not looked at
    // and subfolders are not entered. The iterator throws if the folder itself does not exist.
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(std::getenv("ORVALIS_ROOT")) / "OrvalisContent"))
        cached = cached || entry.path().extension() == ".cache";
    verdict.check(cached, "the start-up wrote the skin index cache into the content root");

    // The installation's identifier: made at this first start, kept beside
    // the settings, and what the application hands the online services.
    {
        std::ifstream kept(std::filesystem::path(std::getenv("ORVALIS_ROOT")) / "Settings" /
                           "installation.id");
        std::string text;
        // Takes the first line without its line end, so a newline at the end of the file does not
        // disturb the comparison. If the file is missing, text stays empty, and the message of the
        // check below then shows empty quotes.
        std::getline(kept, text);
        std::array<std::uint8_t, 32> identifier{};
        onApplication([&] { identifier = app::Application::deviceIdentifier(); }, "the device identifier");
        verdict.check(identifier != std::array<std::uint8_t, 32>{},
                      "the application has a device identifier");
        verdict.check(text == os::toUtf8String(net::identifierText(identifier)),
                      "the device identifier is the one kept in the settings folder (\"" + text + "\")");
    }

    // A skin that loads, by any switch, drops the pictures of the one before.
    onApplication(
        [&] {
            auto* resources = dynamic_cast<skin::SkinResources*>(ui::Toolkit::skinProvider());
            if (resources == nullptr || ui::Toolkit::imageCache() == nullptr) return;
            graphics::ImageCache& cache = *ui::Toolkit::imageCache();
            // Puts at least one picture into the cache. Without it the count of zero after the
            // switch would prove nothing, since the cache might have been empty all along.
            cache.getBitmap(graphics::img::kDlgTitle);
            verdict.check(cache.bitmapCount() > 0, "a picture is cached");
            const os::String package = resources->packagePath();
            // The same package is loaded again with width and height exchanged, 480 x 800 instead
            // of 800 x 480. That makes it a real switch without a second skin being needed. The
            // result 2 is what this call is expected to return for it.
            verdict.check(resources->switchSkin(package, {kHeight, kWidth, 32}, false) == 2,
                          "the package switches to the turned screen");
            verdict.check(cache.bitmapCount() == 0, "the skin's switch flushed the image cache");
            // Back to the run's real screen size, because the checks and dialogs that follow are
            // laid out and tapped at 800 x 480.
            resources->switchSkin(package, {kWidth, kHeight, 32}, false);
        },
        "the skin's change notice");

    // The named skin colours of list rows, the key bindings, the flag of the
    // start-up's end and the GL scene's window.
    onApplication(
        [&] {
            const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
            graphics::ImageSpec box;
            // Asks for the box by the colour's name and compares it with one built by hand from
            // the skin's colour number 2, used for both ends of the gradient. The box is 10 x 10
            // in both. A name that is not resolved through the skin gives a different box as soon
            // as its colour differs.
            ui::SkinStyles::boxSpec(u"TextColor", box, 10);
            const graphics::Color text = skin ? skin->colour(2) : 0;
            verdict.check(!graphics::ImageSpec::differs(box,
                                                        graphics::ImageSpec::gradientBox({10, 10}, text, text,
                                                                                         0, 0, 1, 0)),
                          "a row's colour box takes the skin's TextColor");
            verdict.check(ui::keyList.size() > 0, "the key bindings were built");
            // The factories are compared by function address. This shows that the routing engine's
            // own functions are installed, without a map having to be open to call them.
            verdict.check(map::RoadSpatialIndex::factory() == &routing::makeRoadSpatialIndex &&
                              map::RoadRingWalker::factory() == &routing::makeRoadRingWalker &&
                              map::StreetGridReader::factory() == &routing::makeStreetGrid,
                          "the routing maps' road spatial index, ring walker and street grid are the "
                          "routing engine's");
            verdict.check(map::RoutingJams::installed() == &routing::RoutingJams::instance(),
                          "the maps' jam data packets are read by the routing engine");
            verdict.check(map::TileSpatialIndex::factory() == &routing::TileGridIndex::make,
                          "version 3 routing tiles find links by position through the routing engine's grid");
            verdict.check(map::RoutingVectorMap::routeHook() == &routing::MapRouteHook::instance(),
                          "the routing maps build and read routes through the routing engine");
            verdict.check(
                routing::multimap::installedAtlasRoutingSources() ==
                    &routing::multimap::makeAtlasRoutingSource,
                "routing over several maps reaches the open atlas through the routing engine's adapter");
            verdict.check(
                map::atlasRouteHook() == &routing::multimap::AtlasRouteEngineHook::instance(),
                "the atlas reads routes over its maps and tells what they can do through the routing engine");
            // Two points of the grid with different heights, so that a filler returning one fixed
            // number cannot satisfy both. Exact comparison is sound here because 18 and 13 are
            // whole numbers that a float holds exactly.
            verdict.check(app::geoidSeparation(0.0f, 0.0f) == 18.0f &&
                              app::geoidSeparation(90.0f, 0.0f) == 13.0f,
                          "the screens' geoid heights are the GPS subsystem's grid");
            verdict.check(ui::StartupState::isComplete(), "the start-up-complete flag is set");
            // The speed-limit signs show the user's unit: km/h, knots, mph.
            settings::Settings& settings = settings::Settings::instance();
            // Remembered so that the user's unit is back in place for the later stages, which
            // format values with it.
            const std::int32_t distanceUnit = settings.OptionDistanceUnit.get();
            // The setting is changed and the source asked again at once, three times. A unit
            // copied at start-up would match at most one of the three rounds, so passing them
            // means the signs read the setting as it stands.
            for (std::int32_t unit : {2, 1, 0}) {
                settings.OptionDistanceUnit.set(unit);
                verdict.check(graphics::SpeedUnitSource::currentUnit() == unit,
                              "the speed signs' unit is the distance unit " + std::to_string(unit));
            }
            settings.OptionDistanceUnit.set(distanceUnit);
            graphics::GLSceneContext* scene = graphics::GLSceneContext::current();
            verdict.check(scene != nullptr, "the GL scene context exists");
            // Leaving here skips the remaining checks of this block, those on menus and map
            // controls included. The run has failed by then anyway through the check above.
            if (scene == nullptr) return;
            std::int32_t width = 0;
            std::int32_t height = 0;
            scene->viewportSize(width, height);
            verdict.check(width == kWidth && height == kHeight, "the scene sees the window's size");
            verdict.check(scene->displayScale().isIdentity(), "the scene sees the window's scale");
            verdict.check(scene->contrast() == kContrast, "the scene takes the Contrast setting");
            verdict.check(scene->brightness() == kBrightness, "the scene takes the Brightness setting");
            // The 3D map's renderer exactly when the scene has a usable GL.
            const graphics::GLState* state = scene->glState();
            // Whether the machine running the test offers a complete GL is left open. The check
            // compares two yes-or-no answers: with a complete GL there must be a renderer, and
            // without a state or with entry points lacking there must be none. Testing just for a
            // renderer would fail on machines without GL.
            const bool usableGL = state != nullptr && state->entryPointsComplete();
            verdict.check((render::GLMapRenderer::instance() != nullptr) == usableGL,
                          "the map renderer is made over the scene's GL, and only then");
            verdict.check(dynamic_cast<WindowGLScene*>(Navigator::instance()->sceneContext()) != nullptr,
                          "the window's surface binds the GL scene");
            verdict.check(dynamic_cast<screens::OnMapControlFactory*>(
                              screens::MapControlFactory::current()) != nullptr,
                          "the on-map buttons' factory is the controls layer's");
            verdict.check(dynamic_cast<NavigatorMapServices*>(&screens::MapServices::current()) != nullptr,
                          "the map screen reads the navigator's services");
            verdict.check(dynamic_cast<screens::MapScreenMenus*>(&screens::MapMenus::current()) != nullptr,
                          "the map screen opens the main menu's menus");
            // The registry checks ask whether something is registered under a command, without
            // opening it. A missing entry is thus found here by name and not as a tile that does
            // nothing.
            const screens::SettingsPageRegistry& pages = screens::SettingsPageRegistry::instance();
            verdict.check(pages.has(screens::MenuCommand::kGpsSettings),
                          "the map screen's GPS menu opens the GPS settings page");
            verdict.check(pages.has(screens::MainMenu::kInterfaceSettings) &&
                              pages.has(screens::MainMenu::kCopyrights),
                          "the menus' Interface and Copyrights tiles open the program's page and screen");
            verdict.check(pages.has(screens::MainMenu::kPoiFilter),
                          "the Settings menu's POI filter tile opens the filter's group list");
            verdict.check(pages.has(screens::MainMenu::kProfiles),
                          "the main menu's Profiles opens the profiles screen with its reset");
            verdict.check(pages.has(screens::MainMenu::kButtonsSettings) &&
                              pages.has(screens::MainMenu::kRoutePlan),
                          "the Buttons tile opens the key bindings page and the route plan the Route page");
            verdict.check(pages.has(screens::MainMenu::kSystemSettings) &&
                              pages.has(screens::MainMenu::kOnlineServices),
                          "the main menu's System and Online services tiles open their pages");
            // Rows are registered under a page and a place number on it. The number given here
            // must be the same one the row is registered with, or has() looks at a different
            // place.
            const screens::SettingsRowRegistry& rows = screens::SettingsRowRegistry::instance();
            verdict.check(rows.has(screens::SettingsRowPage::kSystem, 1) &&
                              rows.has(screens::SettingsRowPage::kSystem, 4),
                          "the System page shows the GPS receiver block and the audio block");
            verdict.check(rows.has(screens::SettingsRowPage::kOnlineServices, 2),
                          "the online services page shows the traffic row");
            verdict.check(pages.has(screens::MenuCommand::kCloudSettings) &&
                              rows.has(screens::SettingsRowPage::kOnlineServices, 12),
                          "the cloud menu's Settings and the online services page's cloud row open the "
                          "cloud page");
            verdict.check(pages.has(screens::MenuCommand::kFriendsSettings) &&
                              rows.has(screens::SettingsRowPage::kOnlineServices,
                                       screens::OnlineServicesDlg::kFriendsSettingsPlace) &&
                              rows.has(screens::SettingsRowPage::kOnlineServices,
                                       screens::OnlineServicesDlg::kFriendsSwitchPlace),
                          "the friends menu's Settings and the online services page's friends row open the "
                          "friends settings page");
            {
                // The audio block over the running program's sound output,
                // and the traffic row.  (The GPS block would run the
                // autodetection first while no source is known.)
                ui::VBox column(nullptr, 0, 0);
                verdict.check(dynamic_cast<screens::AudioBlock*>(
                                  rows.make(screens::SettingsRowPage::kSystem, 4, column)) != nullptr,
                              "the System page's audio block is built over the sound output");
                verdict.check(dynamic_cast<screens::TrafficOptionsRow*>(
                                  rows.make(screens::SettingsRowPage::kOnlineServices, 2, column)) != nullptr,
                              "the online services page's traffic row is built");
                verdict.check(dynamic_cast<ui::ImageButton*>(
                                  rows.make(screens::SettingsRowPage::kOnlineServices, 12, column)) !=
                                  nullptr,
                              "the online services page's cloud row is built");
            }
            verdict.check(dynamic_cast<screens::mapcontrol::MapPointDialogs*>(
                              &screens::PointDialogs::current()) != nullptr,
                          "a found place's card opens the map point dialog");
            verdict.check(dynamic_cast<gps::DeviceComPorts*>(app::ComPorts::installed().get()) != nullptr,
                          "the serial ports are judged by the devices present");
            app::MapWindowSeam* map = app::Application::instance()->mapWindow();
            // The application knows the map window by its seam type, and the controls and painters
            // are reached through the concrete class. The checks below each test window again,
            // since a failed check does not end the block.
            auto* window = dynamic_cast<screens::MapWindow*>(map);
            verdict.check(window != nullptr && window->controls() != nullptr &&
                              dynamic_cast<screens::SatellitesButton*>(window->controls()->control(
                                  screens::MapControlKind::kSatellites)) != nullptr,
                          "the map window's controls layer holds the real buttons");
            verdict.check(window != nullptr && window->controls() != nullptr &&
                              dynamic_cast<screens::RouteGaugePanel*>(window->controls()->routePanel()) !=
                                  nullptr,
                          "a route gauge panel arranges the map window's controls");
            // Both halves are needed: the window must have painters, and the installed ones must
            // be these same objects. Without the first, two null pointers would count as a match.
            verdict.check(window != nullptr && window->routePainters() != nullptr &&
                              render::RoutePainters::installed() == window->routePainters(),
                          "the frame draws the route line and markers through the map window's painters");
            verdict.check(dynamic_cast<screens::RouteManagerRoute*>(&screens::ActiveRoute::current()) !=
                              nullptr,
                          "the route line, markers and status panel read the program's route manager");
            // Without a route manager there is nothing to build the list on, so this check is left
            // out; the one before it already covers where the route is read from. units is
            // declared ahead of list and so is destroyed after it.
            if (app::RouteManagerSeam* routes = app::Application::instance()->routeManager()) {
                const os::SettingsUnitPreferences units;
                screens::RoutePointList list(*routes, units);
                verdict.check(dynamic_cast<screens::RouteStatusPanel*>(list.statusWidget()) != nullptr,
                              "the route point list shows the route status panel");
            }
        },
        "the program's seams");

    // The fix pipeline: built, subscribed, asked by the dispatcher and read
    // by the map view.
    onApplication(
        [&] {
            Navigator* navigator = Navigator::instance();
            // The navigator hands out these three by their general types. The casts show that the
            // GPS subsystem's own classes stand behind them, and they give access to what the
            // checks below read.
            auto* processor = dynamic_cast<gps::GpsFixProcessor*>(navigator->fixProcessorAccess());
            auto* store = dynamic_cast<gps::LastPositionStore*>(navigator->lastPositionAccess());
            auto* history = dynamic_cast<gps::FixHistory*>(navigator->vehiclePosition());
            verdict.check(processor != nullptr && store != nullptr && history != nullptr,
                          "the fix processor, the last position store and the fix history are built");
            app::FixDispatcher* dispatcher = navigator->fixDispatcher();
            verdict.check(dispatcher != nullptr && dispatcher->fixHistory() == history,
                          "the fix dispatcher asks the fix history about the route");
            app::VehiclePosition* drawn = screens::MapServices::current().vehiclePosition();
            // The history is converted to the type the map view uses before the pointers are
            // compared, so what is compared is the same object seen through the same base.
            verdict.check(drawn != nullptr && drawn == static_cast<app::VehiclePosition*>(history),
                          "the map view draws the fix history's position");
            // From here on a fix is delivered and its traces read in all of these objects, which
            // needs the four of them to be there.
            if (processor == nullptr || store == nullptr || history == nullptr || dispatcher == nullptr)
                return;
            // The dashboard's fields hang from the fix processor's
            // followers: the sunrise field has no value until a fix gives
            // it a position.
            screens::GaugeRegistry* gauges = screens::GaugeRegistry::installed();
            verdict.check(gauges != nullptr, "the program's gauge registry is installed");
            screens::GaugeKind* sunrise =
                gauges != nullptr ? gauges->findField(os::String(u"sunrise")) : nullptr;
            verdict.check(sunrise != nullptr && sunrise->source() != nullptr, "the sunrise field is there");
            // The trip computer's fields read the fix processor: they are
            // its own, not the empty stand-ins of a family that was absent.
            screens::GaugeKind* odometer =
                gauges != nullptr ? gauges->findField(os::String(u"odometer")) : nullptr;
            verdict.check(odometer != nullptr && odometer->caption() == os::String(u"Odometer"),
                          "the trip computer's odometer field is there");
            // Asks the field afresh at each call, so the same lambda serves before and after the
            // fix. A missing field or source gives an empty text, which makes the later check fail
            // instead of crashing.
            const auto sunriseText = [&] {
                os::String value, unit;
                if (sunrise != nullptr && sunrise->source() != nullptr)
                    sunrise->source()->valueText(value, unit, os::ApplicationSeam::units());
                return value;
            };
            // Taken before the fix is delivered. A field that had a text all along would pass a
            // look afterwards without having been told of anything; the later check therefore
            // wants empty first and filled after.
            const bool sunriseBefore = sunriseText().length() != 0;
            // Simulated, so that nothing of it is remembered across runs.
            app::GpsFix fix;
            fix.flags = app::GpsFix::FIX_POSITION | app::GpsFix::FIX_TIME | app::GpsFix::FIX_SIMULATED;
            fix.time = os::DateTime(true);
            fix.longitude = 12.5f;
            fix.latitude = 41.9f;
            // A complete fix reaches the hub's listeners of both streams.
            dispatcher->deliverFix(fix, app::FixDispatcher::kFastStream);
            dispatcher->deliverFix(fix, app::FixDispatcher::kCompleteStream);
            verdict.check((processor->publishedFix().flags & app::GpsFix::FIX_POSITION) != 0,
                          "the fix processor published the fix");
            // The expected value passes the same float through the same conversion, so exact
            // equality may be asked for even where the degrees have no exact binary form, as with
            // 41.9. x carries the longitude and y the latitude.
            verdict.check(store->getPosition().x == os::geo::degreesToUnits(12.5f),
                          "the last position store took the fix");
            std::int32_t x = 0, y = 0;
            // matchedPosition answers whether there is a position and writes it into x and y. The
            // order within the condition matters: y is read after the call has filled it.
            verdict.check(history->matchedPosition(x, y) && y == os::geo::degreesToUnits(41.9f),
                          "the fix history holds the position");
            verdict.check(drawn != nullptr && drawn->matchedFix().hasPosition() &&
                              drawn->lastKnownPosition().x == os::geo::degreesToUnits(12.5f),
                          "the map view sees it");
            verdict.check(!sunriseBefore && sunriseText().length() != 0,
                          "the dashboard's fields are told of the published fix");
            // The trip computer's five-second speed asks the fix processor,
            // which the start-up builds after the fields.
            os::String fiveSeconds, fiveSecondsUnit;
            // If the registry, the field or its source is missing, the text stays empty and the
            // check below reports it. The sunrise field above needs the fix too, but this one also
            // needs the processor that was built later than the field itself.
            if (screens::GaugeKind* speed =
                    gauges != nullptr ? gauges->findField(os::String(u"avespeed_5sec")) : nullptr;
                speed != nullptr && speed->source() != nullptr)
                speed->source()->valueText(fiveSeconds, fiveSecondsUnit, os::ApplicationSeam::units());
            verdict.check(fiveSeconds.length() != 0, "the five-second speed reads the fix processor");
            // A default fix carries no position. It goes to both streams, like the real one, so
            // that no listener keeps the old place and the later stages run without a position, as
            // they would have before this block.
            dispatcher->deliverFix(app::GpsFix(), app::FixDispatcher::kFastStream);
            dispatcher->deliverFix(app::GpsFix(), app::FixDispatcher::kCompleteStream);
            verdict.check(!history->matchedPosition(x, y) && store->getPosition().x == 0,
                          "a fix without information clears them again");
        },
        "the fix pipeline");

    // The update requests, each on its own: a frame follows each.  The
    // dialog is made, run and destroyed on the application thread.
    std::unique_ptr<FrameCounter> counter;
    // Lives on the driver's stack while the navigator knows it as a message's receiver. It
    // therefore has to be unregistered before this function returns.
    Arrivals arrivals;
    onApplication([&] { counter = std::make_unique<FrameCounter>(); }, "the frame counter");
    FrameCounter* running = counter.get();
    std::future<void> closed;
    {
        // The promise is shared between this block and the posted work, so it outlives the block,
        // and the lambda that captures it stays copyable, which a promise held by value would not
        // allow.
        auto over = std::make_shared<std::promise<void>>();
        closed = over->get_future();
        // runModal returns when the dialog is closed. Run through onApplication it would hold up
        // the driver until then, and the driver is the one who closes it; so it is posted, and the
        // future tells when it has returned.
        Navigator::instance()->postToHandler(new Work([running, over] {
            Navigator::instance()->runModal(running);
            over->set_value();
        }));
    }
    // Waits until the dialog is on top and its count has stayed the same for 200 ms, then returns
    // that count. With readings of 3, 4 and 4 it returns 4 after two rounds. Fifty rounds without
    // rest end the run.
    const auto settled = [&] {
        waitOnApplication([&] { return Navigator::instance()->topWindow() == running; }, "the frame counter");
        int frames = running->frames;
        for (int i = 0; i < 50; ++i) {
            std::this_thread::sleep_for(200ms);
            if (running->frames == frames) return frames;
            frames = running->frames;
        }
        giveUp("the frame counter to hold still");
    };
    const struct {
        const char* seam;
        std::function<void()> ask;
    } requests[] = {
        {"the toolkit's repaint request", [] { ui::Toolkit::requestRepaint(); }},
        {"the dialogs' update request", [] { ui::DialogServices::requestUpdate(false); }},
        {"the dialogs' continuous update request", [] { ui::DialogServices::requestUpdate(true); }},
    };
    for (const auto& request : requests) {
        // The base count is taken anew for each request, after things have calmed down. Otherwise
        // a late frame belonging to the previous request could be credited to this one, and a seam
        // that does nothing would pass.
        const int frames = settled();
        onApplication(
            [&] {
                // The mark and the request belong to the same piece of application-thread work.
                // Set earlier, the mark could be used up by a frame that came for another reason,
                // and the request would then find nothing to draw.
                running->changed = true;
                request.ask();
            },
            request.seam);
        // The time limit keeps a seam that brings no frame from hanging the run: the loop ends
        // after ten seconds, and the check below names the request that failed. The steady clock
        // is not affected when the system time is set.
        const auto limit = std::chrono::steady_clock::now() + 10s;
        while (running->frames == frames && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(20ms);
        verdict.check(running->frames > frames, std::string("no frame after ") + request.seam);
    }
    std::int32_t message = 0;
    onApplication(
        [&] {
            Navigator* navigator = Navigator::instance();
            // Three steps belong together: the receiver is registered and gets a number, a message
            // with that number is deferred, and the dialogs' seam is asked to post what was
            // deferred. Only the last step goes through the seam under test.
            message = navigator->registerMessage(&arrivals);
            navigator->deferMessage(message, 0);
            ui::DialogServices::postDeferredMessages();
        },
        "the deferred messages");
    // The arrival is awaited apart from the work that posted the message, which gives the
    // application thread the chance to finish that work and deliver it.
    waitOnApplication([&] { return arrivals.count > 0; }, "the deferred message");
    onApplication(
        [&] {
            // The receiver is taken back before its object goes out of scope. Setting closed on
            // the dialog then lets the posted runModal return, which fulfils the promise made
            // above.
            Navigator::instance()->unregisterMessage(message);
            running->closed = true;
        },
        "the frame counter's end");
    // The dialog must not be destroyed while runModal still works with it, so the future is
    // awaited before the reset. If it does not become ready in time, the run ends here instead.
    if (closed.wait_for(kPatience) != std::future_status::ready) giveUp("the frame counter to close");
    onApplication([&] { counter.reset(); }, "the frame counter's destruction");

    // The GPS menu's "Settings" opens the GPS settings dialog over the
    // program's controller, and its Map button brings the map back on top.
    std::future<void> settingsClosed;
    {
        auto over = std::make_shared<std::promise<void>>();
        settingsClosed = over->get_future();
        Navigator::instance()->postToHandler(new Work([over] {
            // Two sources found earlier, so that the page lists them.
            settings::Settings::instance().GpsDetectedSources.set(
                os::String(u"Operating system (GPS API): ;Demo track: "));
            // The command goes to the map window's menu receiver, the way a menu would send it.
            // Without a map window the promise is still fulfilled, and the missing dialog shows up
            // in the wait below.
            if (auto* window = dynamic_cast<screens::MapWindow*>(Navigator::instance()->mapWindow())) {
                bool close = false;
                window->menuReceiver()->onMenuCommand(screens::MenuCommand::kGpsSettings, close);
            }
            // Fulfilled after onMenuCommand has returned. Since the driver waits for this after
            // tapping the Map button, it learns that the whole command has ended and not just that
            // the dialog has left the screen.
            over->set_value();
        }));
    }
    ui::Rect mapButton;
    waitOnApplication(
        [&] {
            auto* dialog = dynamic_cast<screens::GpsSettingsDlg*>(Navigator::instance()->topWindow());
            if (dialog == nullptr || dialog->rightButton == nullptr) return false;
            // Copied out on the application thread, so that the driver can aim its tap later
            // without touching the dialog.
            mapButton = dialog->rightButton->bounds();
            return true;
        },
        "the GPS settings dialog");
    onApplication(
        [&] {
            auto* dialog = dynamic_cast<screens::GpsSettingsDlg*>(Navigator::instance()->topWindow());
            gps::GpsController* controller = programGpsController(*Navigator::instance());
            verdict.check(dialog != nullptr && dialog->page() != nullptr && controller != nullptr,
                          "the dialog holds the page, and the program its controller");
            if (dialog == nullptr || dialog->page() == nullptr || controller == nullptr) return;
            // The detected sources were set to two entries parted by a semicolon before the dialog
            // opened, so the list must offer exactly two. Another count means that the page read
            // something other than the setting's sources.
            verdict.check(dialog->page()->sourceList() != nullptr &&
                              dialog->page()->sourceList()->optionCount() == 2,
                          "the page finds the found sources in the controller's hub");
            verdict.check(dialog->page()->gpsSwitch() != nullptr &&
                              dialog->page()->gpsSwitch()->isChecked() == controller->isHubRunning(),
                          "the page's switch shows the controller's state");
        },
        "the GPS settings page");
    // Taps the middle of the button as it was laid out, for instance x = 750 for a button from 700
    // to 800. Unlike the quit question's tap, no fixed point is needed, and the test follows the
    // skin's layout.
    tap(verdict, (mapButton.x0 + mapButton.x1) / 2, (mapButton.y0 + mapButton.y1) / 2);
    if (settingsClosed.wait_for(kPatience) != std::future_status::ready) giveUp("the GPS settings to close");
    onApplication(
        [&] {
            verdict.check(dynamic_cast<screens::MapWindow*>(Navigator::instance()->topWindow()) != nullptr,
                          "the Map button of the GPS settings brought the map on top");
        },
        "the map after the GPS settings");

    // The GPS menu's "GPS off" and "GPS on" switch the program's controller.
    onApplication(
        [&] {
            gps::GpsController* controller = programGpsController(*Navigator::instance());
            auto* window = dynamic_cast<screens::MapWindow*>(Navigator::instance()->mapWindow());
            verdict.check(controller != nullptr && window != nullptr,
                          "the program's controller and map window");
            if (controller == nullptr || window == nullptr) return;
            // The starting state is remembered rather than assumed, so the check holds whether the
            // GPS begins on or off. Two commands bring it back to where it was; one alone could
            // not show that the switch works in both directions.
            const bool off = controller->isSwitchedOff();
            bool close = false;
            window->menuReceiver()->onMenuCommand(screens::MenuCommand::kToggleGps, close);
            verdict.check(controller->isSwitchedOff() != off, "the GPS command switched the GPS");
            window->menuReceiver()->onMenuCommand(screens::MenuCommand::kToggleGps, close);
            verdict.check(controller->isSwitchedOff() == off, "the GPS command switched it back");
        },
        "the GPS command");

    // The file dialog's callers get the picker itself: nothing stands in for
    // it, and a run opens it on top of the map.
    std::future<bool> picked;
    {
        // This promise carries the picker's answer as well as the news that it has closed. The
        // rows and the path live inside the posted work, which lasts as long as the picker runs.
        auto done = std::make_shared<std::promise<bool>>();
        picked = done->get_future();
        Navigator::instance()->postToHandler(new Work([done] {
            screens::FilterRows rows;
            rows.push_back(std::make_unique<screens::FilterRow>(
                screens::FilterRow{{u"GPX", nullptr}, os::String(u"*.gpx"), os::String(u"gpx")}));
            os::String path;
            done->set_value(screens::FileDlg::run(os::String(u"WptImportFormat"), rows, path));
        }));
    }
    waitOnApplication(
        [&] { return dynamic_cast<screens::FileDlg*>(Navigator::instance()->topWindow()) != nullptr; },
        "the file picker");
    onApplication(
        [&] {
            verdict.check(screens::FileDlg::installed() == nullptr,
                          "no picker stands in for the file dialog");
            auto* dialog = dynamic_cast<screens::FileDlg*>(Navigator::instance()->topWindow());
            if (dialog == nullptr) return;
            verdict.check(dialog->mode() == screens::FileDlg::kOpen,
                          "the run opened the picker to open a file");
            verdict.check(!dialog->currentFolder().isEmpty(), "the picker opened in a folder");
            // Leaves the picker without choosing, which lets the posted run return. Should the
            // dialog be missing here, the wait below notices that the run does not end.
            dialog->back();
        },
        "the file picker's run");
    if (picked.wait_for(kPatience) != std::future_status::ready) giveUp("the file picker to close");
    // get() may be called once on this future, and it does not block here, because the wait above
    // has already found it ready.
    verdict.check(!picked.get(), "Back chose nothing");

    // The search: the Find menu's screens and the place search are the
    // program's, the avoided countries list the atlas's; the history key
    // opens the history, and a card's details open the details screen.
    onApplication(
        [&] {
            verdict.check(dynamic_cast<screens::ProgramSearchScreens*>(&screens::SearchScreens::current()) !=
                              nullptr,
                          "the Find menu opens the search screens");
            screens::PlaceSearch& places = screens::PlaceSearch::current();
            verdict.check(dynamic_cast<screens::ProgramPlaceSearch*>(&places) != nullptr &&
                              places.offersDetails(),
                          "the balloons and the point dialog search places and offer their details");
            verdict.check(dynamic_cast<screens::AtlasCountries*>(screens::CountrySource::installed()) !=
                              nullptr,
                          "the avoided countries come from the atlas");
        },
        "the search seams");
    // Opens a screen that blocks until it is closed, waits until it is on top, goes back and waits
    // for the opening call to return. isScreen is a cast to the expected class that gives null for
    // any other window, so it serves both for recognising the screen and for reaching its back().
    const auto runsAndGoesBack = [&](std::function<void()> open, auto isScreen, const char* what) {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> closed = done->get_future();
        Navigator::instance()->postToHandler(new Work([done, open] {
            open();
            done->set_value();
        }));
        waitOnApplication([&] { return isScreen(Navigator::instance()->topWindow()) != nullptr; }, what);
        onApplication(
            [&] {
                // The window is looked up again instead of keeping a pointer from the wait, so no
                // pointer to a dialog crosses between two pieces of work.
                if (auto* dialog = isScreen(Navigator::instance()->topWindow())) dialog->back();
            },
            what);
        // Waiting for the opening call to return keeps the next use of this helper from starting
        // while the previous screen is still being taken down.
        if (closed.wait_for(kPatience) != std::future_status::ready) giveUp(what);
    };
    runsAndGoesBack([] { screens::KeyActionServices::current().openSearchHistory(); },
                    [](auto* top) { return dynamic_cast<screens::SearchHistoryDlg*>(top); },
                    "the history from its key");
    runsAndGoesBack(
        [] {
            // Asked at the first opening, which this run has no screen to
            // answer on.
            settings::Settings::instance().FirstPropertiesOpening.set(false);
            // One card is enough to open the details. The list and the index are locals of the
            // posted work and have to last while the details screen is open; they do, because the
            // helper's promise is fulfilled after this call has returned.
            std::vector<screens::ObjectCard> cards(1);
            cards[0].name = os::String(u"Rathaus");
            cards[0].position = os::Point{0, 0};
            std::int32_t index = -1;
            screens::PlaceSearch::current().showDetails(cards, cards[0].position, index);
        },
        [](auto* top) { return dynamic_cast<screens::PoiDetailsDlg*>(top); }, "a card's details");
}

// Runs in a child process of its own like the test above, so the settings and dialogs changed by
// one do not reach the other through shared process state. The many checks end in a single exit
// code, and the texts given to the verdict tell which one failed.
TEST(ProgramRun, StartUpInstallsEverySeamTheLowerAreasAskFor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(runDriven(ORVALIS_DEFAULT_SKIN, checkEverySeam)), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace program
