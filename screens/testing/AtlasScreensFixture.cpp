/*
 * Runs modal screens from a script: play queues steps, and a posted message makes the innermost
 * message loop take one of them through runNext. The constructor puts the fixture's services,
 * market and picker into global slots, and the destructor empties them again. Indexing requests
 * are answered from the folders given to holds and from the test's builder. Services, picker,
 * market and the steps that read the windows write to one log, so their order can be compared.
 * Once the script is empty, a drain message closes whatever is still open and reports it.
 */
#include "screens/testing/AtlasScreensFixture.h"

#include <chrono>
#include <thread>
#include <utility>

#include "app/events/WindowEvents.h"
#include "app/testing/FreshSettings.h"
#include "base/text/Encoding.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/AtlasList.h"
#include "map/atlas/MapDiscovery.h"
#include "screens/dialogs/atlasscreens/AtlasCreationDlg.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/dialogs/KeyBindings.h"
#include "ui/dialogs/msgbox/MsgBox.h"

namespace screens::testing {

namespace {

// Messages into the modal loops; each runs on the innermost.
constexpr std::int32_t kStepMessage = 71;
// Closes what the script left open, one window a message.
constexpr std::int32_t kDrainMessage = 72;

// In the two-button boxes an index other than 0 means the second button. A box of another kind
// gives null, which answer reports as a failure.
ui::Widget* boxButton(ui::MsgBox& box, std::int32_t index) {
    if (auto* question = dynamic_cast<ui::QuestionMsgBox*>(&box))
        return index == 0 ? question->firstButton() : question->secondButton();
    if (auto* buttons = dynamic_cast<ui::ButtonsMsgBox*>(&box)) return buttons->button(index);
    if (auto* prompt = dynamic_cast<ui::PromptActionMsgBox*>(&box))
        return index == 0 ? static_cast<ui::Widget*>(prompt->actionButton()) : prompt->cancelButton();
    return nullptr;
}

}  // namespace

std::string asUtf8(const os::String& text) { return os::toUtf8String(text); }

// --- RecordingAtlasServices --------------------------------------------------------------

void RecordingAtlasServices::closeAtlas() {
    log_.push_back("closeAtlas");
    atlasOpen = false;
}

void RecordingAtlasServices::openMapsAt(const os::String& path) {
    log_.push_back("openMapsAt " + asUtf8(path));
    // With opensOnOpenMaps off the request is still logged, but isAtlasOpen keeps its former
    // answer.
    if (opensOnOpenMaps) atlasOpen = true;
}

bool RecordingAtlasServices::currentDownload(AtlasDownloadTask& task) {
    // Without a download the caller's task is left as it was.
    if (!download) return false;
    task = *download;
    return true;
}

bool RecordingAtlasServices::installation(AtlasInstallation& record) {
    if (!installed) return false;
    record = *installed;
    return true;
}

// --- The picker and the market ---------------------------------------------------------

class AtlasScreensTest::ScriptedPicker final : public FilePicker {
public:
    // Only keeps the reference: the fixture is still under construction here, and folders_ and
    // script_ do not exist yet.
    explicit ScriptedPicker(AtlasScreensTest& test) : test_(test) {}
    bool open(const os::String&, const FilterRows&, os::String&) override { return false; }
    std::int32_t save(const os::String&, const FilterRows&, os::String&, std::int32_t) override { return -1; }
    bool chooseAtlasFolder(const FilterRows& rows, const FilterRows& secondRows,
                           os::String& chosen) override {
        ++test_.pickerRuns;
        std::string masks;
        for (const FilterRows* list : {&rows, &secondRows}) {
            // The slash is added only when something precedes it. Lists with the masks *.a and *.b
            // are logged as "picker *.a / *.b"; if the first list is empty, the line is "picker
            // *.b".
            masks += masks.empty() ? "" : " /";
            for (const auto& row : *list) {
                EXPECT_EQ(row->name.text, nullptr) << "the filters have no display name";
                EXPECT_TRUE(row->second.isEmpty()) << "nor a default extension";
                masks += " " + asUtf8(row->first);
            }
        }
        test_.log.push_back("picker" + masks);
        // A cancelled run has already been counted and logged, and it leaves chosen untouched.
        if (test_.pickerChoice.isEmpty()) return false;
        chosen = test_.pickerChoice;
        return true;
    }

private:
    AtlasScreensTest& test_;
};

class AtlasScreensTest::MarketScreens final : public UpdateScreens {
public:
    explicit MarketScreens(AtlasScreensTest& test) : test_(test) {}
    void runMarketMapList() override {
        test_.log.push_back("market");
        if (test_.onMarket) test_.onMarket();
    }

private:
    AtlasScreensTest& test_;
};

// --- AtlasScreensTest ----------------------------------------------------------------------

AtlasScreensTest::AtlasScreensTest()
    : picker_(std::make_unique<ScriptedPicker>(*this)), market_(std::make_unique<MarketScreens>(*this)) {
    app::testing::freshSettings();
    root_.makeFolder("Program");
    root_.makeFolder("OrvalisContent");
    root_.makeFolder("OrvalisContent/Maps");
    skin_.emplace(ORVALIS_DEFAULT_SKIN, graphics::ScreenTriple{800, 480, 32});
    ui::KeyBindings::init();

    services.indexing.makeContent = [this](const map::AtlasLocation& location, const std::vector<os::String>&,
                                           const std::vector<os::String>&) {
        describedFolders.push_back(asUtf8(location.path));
        auto content = std::make_unique<map::AtlasContent>(location);
        // The lookup compares the exact characters of the path, so holds must spell the folder as
        // the screens do. An unknown folder gives content without parts, not an error.
        const auto found = folders_.find(std::u16string(location.path.c_str(), location.path.length()));
        if (found != folders_.end()) content->parts() = found->second;
        content->resolveParts();
        return content;
    };
    services.indexing.build = [this](const map::AtlasContent& content, os::ProgressBase& progress) {
        builtFolders.push_back(asUtf8(content.location().path));
        if (builder) return builder(content, progress);
        return static_cast<std::int32_t>(content.entries().size());
    };
    // The slots get plain pointers to objects this fixture owns, so the destructor has to empty
    // them before those objects go.
    AtlasScreenServices::install(&services);
    UpdateScreens::install(market_.get());
    FileDlg::install(picker_.get());
    app.onCommand = [this](std::int32_t id, std::intptr_t) {
        if (id == kStepMessage) {
            runNext();
        } else if (id == kDrainMessage) {
            // Each message closes one window and posts the next, so every loop on the stack gets
            // its turn to end. Two windows left open give two failures, and a third message finds
            // nothing and stops the chain.
            if (app::Window* top = app.topWindow()) {
                ADD_FAILURE() << "the script ended with \"" << asUtf8(top->caption()) << "\" open";
                top->closed = true;
                app.postMessage(kDrainMessage, 0);
            }
        }
    };
    bringUp();
}

AtlasScreensTest::~AtlasScreensTest() {
    // Messages still queued run while the services and the command handler are in place.
    pump();
    FileDlg::install(nullptr);
    UpdateScreens::install(nullptr);
    AtlasScreenServices::install(nullptr);
    skin_.reset();
    app::testing::dropSettings();
}

// Each atlas gets version 1.0 and a single title, under language 1033. Every file is recorded
// together with its parent folder, taken from the path.
map::AtlasEntry AtlasScreensTest::atlas(const char16_t* name, const char16_t* title,
                                        std::vector<os::String> files) {
    map::AtlasEntry e;
    e.name = os::String(name);
    e.version = {1, 0};
    e.titles.add(1033, os::String(title));
    for (const os::String& file : files) {
        const os::Path path(file);
        e.entries.emplace_back(map::MapFileRef{path.parent().text(), file}, 0);
    }
    return e;
}

void AtlasScreensTest::holds(const char16_t* folder, std::vector<map::AtlasEntry> atlases) {
    // Replaces what the folder held before. Content already made has its own copy of the parts and
    // does not change.
    folders_[std::u16string(folder)] = std::move(atlases);
}

void AtlasScreensTest::stored(const char16_t* folder, std::int32_t maps) {
    map::AtlasList::addOrUpdate(os::String(folder), maps);
}

std::vector<std::string> AtlasScreensTest::atlasList() {
    map::AtlasRecords records;
    map::AtlasList::load(records, true);
    std::vector<std::string> out;
    for (const map::AtlasRecord& record : records)
        out.push_back(asUtf8(record.path) + " " + std::to_string(record.maps));
    return out;
}

std::vector<std::string> AtlasScreensTest::userAtlases() {
    std::vector<std::string> all = atlasList();
    // Drops the first record by its position, without checking its path, so it relies on the
    // default atlas being listed first.
    if (!all.empty()) all.erase(all.begin());
    return all;
}

void AtlasScreensTest::play(std::vector<Step> steps) {
    // One step at a time is on its way: the earlier script's last one goes
    // first.
    script_.clear();
    // Pumping with an empty script uses up a step message left from before. If the new steps were
    // already in place, that message would start them here, before the test has called its screen.
    pump();
    script_.assign(steps.begin(), steps.end());
    app.postMessage(kStepMessage, 0);
}

void AtlasScreensTest::runNext() {
    if (script_.empty()) {
        app.postMessage(kDrainMessage, 0);
        return;
    }
    // The step is taken off the queue before it runs, because its action may open a modal loop
    // that enters runNext again and must find the following step in front.
    Step step = std::move(script_.front());
    script_.pop_front();
    if (step.waits) {
        // Here the action comes first, so whatever it causes to be posted is queued ahead of the
        // next step.
        step.action();
        app.postMessage(kStepMessage, 0);
        return;
    }
    // The action may not return until a later step answers the box it opens. With a tap that opens
    // a question followed by answer(0), the question's own loop picks up this message and answers
    // while the tap is still on the stack.
    app.postMessage(kStepMessage, 0);
    step.action();
}

// The timers fire inside the step, so a box opened by one of them is answered by the next step.
AtlasScreensTest::Step AtlasScreensTest::tick(std::uint32_t ms) {
    return Step([this, ms] { timers_.advance(ms); });
}

// The wait blocks the thread that runs the message loops, so what the indexing thread posts stays
// queued until the step is over. A failed assertion leaves only this action; the script goes on.
AtlasScreensTest::Step AtlasScreensTest::waitForIndexing() {
    return Step(
        [this] {
            auto* dlg = dynamic_cast<ProgressDlg*>(app.topWindow());
            ASSERT_NE(dlg, nullptr) << "no progress dialog on top";
            // A hung thread, not a measurement.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            // Polls every millisecond and gives up after a minute; the check below then turns the
            // timeout into a failure.
            while (dlg->thread().isRunning() && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_FALSE(dlg->thread().isRunning());
        },
        true);
}

AtlasScreensTest::Step AtlasScreensTest::answer(std::int32_t index) {
    return Step([this, index] {
        auto* box = dynamic_cast<ui::MsgBox*>(app.topWindow());
        ASSERT_NE(box, nullptr) << "no box on top";
        // Logged before the press, since the press may close the box.
        log.push_back("box " + asUtf8(box->name()) + ": " + asUtf8(box->message()));
        ui::Widget* button = boxButton(*box, index);
        ASSERT_NE(button, nullptr);
        const ui::Rect r = button->bounds();
        box->pointerDown((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
        box->pointerUp((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    });
}

AtlasScreensTest::Step AtlasScreensTest::tap(std::function<ui::Widget*()> widget) {
    return Step([this, widget] {
        app::Window* top = app.topWindow();
        ASSERT_NE(top, nullptr);
        // The getter is called when the step runs, not when the script is written, because the
        // screen usually does not exist at that time.
        ui::Widget* target = widget();
        ASSERT_NE(target, nullptr);
        const ui::Rect r = target->bounds();
        top->pointerDown((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
        top->pointerUp((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    });
}

// The key goes in through the platform events instead of straight to the top window, so it takes
// the program's own key route.
AtlasScreensTest::Step AtlasScreensTest::key(std::uint8_t code) {
    return Step([this, code] {
        app::KeyDownEvent down(1, code, 0);
        raiseOnPlatform(down);
        app::KeyUpEvent up(1, code, 0);
        raiseOnPlatform(up);
    });
}

AtlasScreensTest::Step AtlasScreensTest::noteTop() {
    return Step([this] {
        app::Window* top = app.topWindow();
        log.push_back("top " + (top ? asUtf8(top->caption()) : std::string("none")));
    });
}

void AtlasScreensTest::look(app::Window& window, const char* name, graphics::Painter& page) {
    window.setScreenSize(800, 480);
    window.show();
    window.paint(page);
    // Fails only if no picture could be saved; what the picture shows is not compared.
    EXPECT_FALSE(graphics::testing::saveForLooking(page, name).empty());
}

std::int32_t AtlasScreensTest::pixelsOtherThan(const graphics::Painter& page, const graphics::Rect& r,
                                               graphics::Color colour) {
    return skin::testing::pixelsOtherThan(page, r, colour);
}

}  // namespace screens::testing
