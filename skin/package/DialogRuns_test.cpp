// Dialogs run modally through the real window layer (SDL's offscreen
// driver), drawn with the default skin at 800 x 480.  The test feeds the
// window SDL pointer, key and text events, which reach the dialog through
// the host's queues and the touch tracker, and moves a fake clock between
// them, so holds, flings and the settling of a list are the same at every
// run.  Each run checks what the dialog answered and the frame the window
// showed last, which is saved as a PNG to be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/base/ApplicationBase.h"
#include "app/window/MainDisplay.h"
#include "app/window/MainPlatformWindow.h"
#include "app/window/MainWindow.h"
#include "app/window/Window.h"
#include "app/window/WindowClassInfo.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "graphics/display/SdlDibPresenter.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/testing/LookPng.h"
#include "platform/SdlPresenter.h"
#include "platform/testing/SdlInjection.h"
#include "skin/testing/DefaultSkinLook.h"
#include "skin/testing/DefaultSkinServices.h"
#include "skin/testing/SkinPackageBuilder.h"
#include "ui/controls/ImageListItems.h"
#include "ui/controls/TextFields.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/MessageBoxDlg.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListAdapter.h"
#include "ui/lists/ListView.h"

namespace skin {
namespace {

namespace img = graphics::img;
using graphics::Color;

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;
// However a run goes wrong, it gives up after this much real time: generous,
// as a loaded machine may hold the application thread back for seconds.
constexpr auto kPatience = std::chrono::seconds(60);

// What the dialog on the application thread has been through, for the test
// thread to wait on: each count goes up after the dialog handled the call.
struct Probe {
    enum Input { Down, Move, Up, Fling, KeyDown, KeyUp, Char, kInputs };

    std::array<std::atomic<std::int32_t>, kInputs> inputs{};
    std::atomic<std::int32_t> frames{0};
    std::atomic<std::int32_t> animations{0};
    // The list's scroll position and overscroll at the last frame.
    std::atomic<std::int32_t> scroll{0};
    std::atomic<std::int32_t> overscroll{0};
    // Where the test may tap, on the screen: written by the first frame
    // only, read once that frame has counted.
    ui::Rect target;
    ui::Rect second;
};

// The dialog, counting what reaches it.
template <class Dialog>
class Observed final : public Dialog {
public:
    template <class... Args>
    explicit Observed(Probe& probe, Args&&... args) : Dialog(std::forward<Args>(args)...), probe_(probe) {}

    bool pointerDown(std::int32_t x, std::int32_t y) override {
        return count(Dialog::pointerDown(x, y), Probe::Down);
    }
    bool pointerMove(std::int32_t x, std::int32_t y, std::int32_t buttons) override {
        return count(Dialog::pointerMove(x, y, buttons), Probe::Move);
    }
    bool pointerUp(std::int32_t x, std::int32_t y) override {
        return count(Dialog::pointerUp(x, y), Probe::Up);
    }
    bool fling(std::int32_t x, std::int32_t y, float vx, float vy) override {
        return count(Dialog::fling(x, y, vx, vy), Probe::Fling);
    }
    void keyDown(std::uint16_t key) override {
        Dialog::keyDown(key);
        ++probe_.inputs[Probe::KeyDown];
    }
    bool keyUp(std::uint16_t key) override { return count(Dialog::keyUp(key), Probe::KeyUp); }
    bool charInput(char16_t character) override { return count(Dialog::charInput(character), Probe::Char); }
    void paint(graphics::Painter& painter) override {
        Dialog::paint(painter);
        this->noteFrame(probe_, probe_.frames.load() == 0);
        probe_.animations = this->animations;
        ++probe_.frames;
    }

private:
    bool count(bool handled, Probe::Input input) {
        ++probe_.inputs[input];
        return handled;
    }

    Probe& probe_;
};

// --- The dialogs ------------------------------------------------------------------------------

// A message box with one Ok button, as the program's notices are.
class NoticeBox : public ui::MessageBoxDlg {
public:
    explicit NoticeBox(const os::String& text) : MessageBoxDlg(text, 0) {
        auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillWidth);
        ok = new ui::CompoundButton(nullptr, os::tr(u"Ok"), &img::kSmPopupMenuButtonLeft,
                                    &img::kSmPopupMenuButtonLeftP, img::kPmOkPopup, &img::kPmOkPopupP,
                                    ui::DatePickerDlg::kButtonFont);
        ok->setFlags(ui::Widget::kFillWidth);
        grid->addWidget(ok, 0, 0);
        setFocusOrder(ok, 0);
        setFocus(ok);
    }
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override {
        MessageBoxDlg::onWidgetCommand(widget, command);
        if (command.id == ui::CompoundButton::kClickCommand && widget == ok) accept();
    }
    void noteFrame(Probe& probe, bool first) {
        if (first) probe.target = ok->bounds();
    }

    ui::CompoundButton* ok;
};

class Question : public ui::OkCancelDlg {
public:
    Question() : OkCancelDlg(os::TrText{u"Delete the route?", nullptr}, true, true, false) {}
    void noteFrame(Probe& probe, bool first) {
        if (!first) return;
        probe.target = rightButton->bounds();
        probe.second = leftButton->bounds();
    }
};

// A plain text field never takes the focus (its typing goes through the
// on-screen keyboard dialogs); the keyboard reaches a field that may.
class TypingField final : public ui::TextEdit {
public:
    using TextEdit::TextEdit;
    bool canFocus(Widget* candidate) override { return candidate == this && !isDisabled() && !isHidden(); }
};

// An Ok/Cancel page with one text field, which has the focus.
class StreetEntry : public ui::OkCancelDlg {
public:
    StreetEntry() : OkCancelDlg(os::TrText{u"Street", nullptr}, true, true, true) {
        // The field along the top of the page.
        auto* page = new ui::VBox(contentWidget(), 0, ui::Widget::kFillBoth);
        field = new TypingField(nullptr, os::String(), ui::TextEdit::kSizeLines, 1, false, kFieldFont, false,
                                &img::kNpLabeledEditbox);
        page->addWidget(field, 0);
        page->addWidget(new ui::Widget(nullptr, ui::Widget::kFillBoth), 0);
        setFocusOrder(field, 0);
        setFocus(field);
    }
    void noteFrame(Probe& probe, bool first) {
        if (!first) return;
        probe.target = rightButton->bounds();
        probe.second = field->bounds();
    }

    static constexpr std::int32_t kFieldFont = 54;  // "EditBoxFont"
    ui::TextEdit* field;
};

constexpr std::int32_t kRows = 10000;
constexpr std::int32_t kRowHeight = 40;

// Every row in a colour of its own, so the frame tells which row lies where:
// an odd factor is one-to-one on 24 bits.
Color rowColour(std::int32_t row) {
    return 0xFF000000u | ((static_cast<std::uint32_t>(row) * 0x9E3779B1u) & 0x00FFFFFFu);
}

class Streets final : public ui::ListAdapterBase {
public:
    std::int32_t count() override { return kRows; }
    void setCurrent(std::int32_t row) override { current_ = row; }
    void endIteration() override { current_ = -1; }
    bool moveNext() override {
        if (current_ < 0 || current_ >= kRows - 1) return false;
        ++current_;
        return true;
    }
    std::int32_t currentIndex() override { return current_; }
    std::int32_t drawCurrentRow(graphics::Canvas& canvas, const graphics::Rect& rect, bool) override {
        if (current_ < 0) return 0;
        canvas.fillRect(graphics::Rect(rect.x0, rect.y0, rect.x1, rect.y0 + kRowHeight), rowColour(current_));
        return kRowHeight;
    }
    std::int32_t measureRow(std::int32_t, std::int32_t) override { return current_ < 0 ? 0 : kRowHeight; }
    void drawEmpty(graphics::Canvas&, const graphics::Rect&) override {}
    std::int32_t rowHeight() override { return kRowHeight; }

private:
    std::int32_t current_ = -1;
};

// Closes with the activated row as its answer.
class StreetList : public ui::OkCancelDlg {
public:
    explicit StreetList(ui::ListAdapterBase& adapter)
        : OkCancelDlg(os::TrText{u"Streets", nullptr}, true, true, false) {
        list = new ui::ListView(contentWidget(), &adapter, true, false);
        list->setFlags(ui::Widget::kFillBoth);
    }
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override {
        OkCancelDlg::onWidgetCommand(widget, command);
        if (command.id != ui::ListView::kActivateCommand) return;
        answer = static_cast<std::int32_t>(command.value);
        closed = true;
    }
    void noteFrame(Probe& probe, bool first) {
        if (first) probe.target = list->bounds();
        probe.scroll = list->scrollPosition();
        probe.overscroll = list->overscroll();
    }

    ui::ListView* list;
};

// --- The application ----------------------------------------------------------------------------

// Runs the test's body on the application thread once the main window is
// shown.  The fake clock stands still between the test's steps, so a
// continuous redraw would draw the same frame again and again: update
// requests draw one frame, and the test draws each further frame after it
// moved the clock.
class TestApplication final : public app::ApplicationBase {
public:
    static constexpr std::int32_t kRedrawCommand = 0x7E01;
    static constexpr std::int32_t kGiveUpCommand = 0x7E02;
    static constexpr std::int32_t kGaveUp = 0x7E;

    explicit TestApplication(std::function<void()> body) : body_(std::move(body)) {}

    os::TrText productName() override { return {u"Orvalis", nullptr}; }
    void reportOutOfMemory(std::int64_t, std::size_t) override {}
    void checkInstallation() override {}
    void terminate(std::int32_t) override { endProcess(); }
    void initialize() override {
        presentMainWindow(false);
        current_ = this;
        ui::Toolkit::setRepaintRequest(&repaintRequest);
        ui::DialogServices::setUpdateRequest([](bool continuous) {
            if (!continuous) repaintRequest();
        });
        try {
            body_();
        } catch (...) {
            unhook();
            throw;
        }
        unhook();
    }
    void shutdown() override {}
    void handleCommand(std::int32_t id, std::intptr_t ticket) override {
        if (id == kRedrawCommand) {
            redrawPosted_ = false;
            redraw(true);
            if (ticket > drawnTicket_) drawnTicket_ = ticket;
        } else if (id == kGiveUpCommand) {
            if (app::Window* top = topWindow()) {
                top->result = kGaveUp;
                top->closed = true;
            }
        }
    }
    void reportOutOfMemoryAgain(std::int64_t, std::size_t) override {}
    void reportException(const os::Exception&) override {}
    void showException(const os::Exception&) override {}

    static TestApplication* running() { return current_.load(); }
    // The newest frame the test asked for (its ticket) that has been drawn.
    std::intptr_t drawnTicket() const { return drawnTicket_.load(); }

private:
    static void repaintRequest() {
        TestApplication* self = current_.load();
        if (self && !self->redrawPosted_.exchange(true)) self->postMessage(kRedrawCommand, 0);
    }
    void unhook() {
        ui::DialogServices::setUpdateRequest(nullptr);
        ui::Toolkit::setRepaintRequest(nullptr);
        current_ = nullptr;
    }

    static inline std::atomic<TestApplication*> current_{nullptr};
    std::function<void()> body_;
    std::atomic<bool> redrawPosted_{false};
    std::atomic<std::intptr_t> drawnTicket_{0};
};

// --- The test's side: the window thread ----------------------------------------------------------

// Serves the window between the test's steps, injects input and moves the
// clock.  Every wait gives up (and fails the test) after kPatience.
class Driver {
public:
    Driver(app::WindowClassInfo& window, Probe& probe, os::ManualTickSource& clock)
        : window_(window), probe_(probe), clock_(clock) {}

    bool waitFor(const std::function<bool()>& done, const char* what) {
        const auto limit = std::chrono::steady_clock::now() + kPatience;
        while (!done()) {
            if (!window_.runOnce(1) || std::chrono::steady_clock::now() > limit) {
                ADD_FAILURE() << "gave up waiting for " << what;
                return false;
            }
        }
        return true;
    }
    // Waits until the dialog has handled `more` further calls of that kind.
    bool waitInputs(Probe::Input input, std::int32_t more, const char* what) {
        const std::int32_t goal = seen_[input] + more;
        seen_[input] = goal;
        return waitFor([&] { return probe_.inputs[input].load() >= goal; }, what);
    }
    bool shown() {
        return waitFor([&] { return probe_.frames.load() > 0; }, "the first frame");
    }

    void press(std::int32_t x, std::int32_t y) {
        push(platform::testing::pushButton(id(), platform::testing::Button::Primary, true, x, y));
        waitInputs(Probe::Down, 1, "the press");
    }
    void moveTo(std::int32_t x, std::int32_t y) {
        push(platform::testing::pushMotion(id(), x, y, true, false));
        waitInputs(Probe::Move, 1, "the move");
    }
    // withFling: the release throws the pointer on.
    void release(std::int32_t x, std::int32_t y, bool withFling = false) {
        push(platform::testing::pushButton(id(), platform::testing::Button::Primary, false, x, y));
        waitInputs(Probe::Up, 1, "the release");
        if (withFling) waitInputs(Probe::Fling, 1, "the fling");
    }
    void tap(const ui::Rect& area) {
        const std::int32_t x = (area.x0 + area.x1) / 2;
        const std::int32_t y = (area.y0 + area.y1) / 2;
        press(x, y);
        release(x, y);
    }
    // Down and up.  Keys that close the dialog are sent last: the dialog
    // is gone before its count can go up.
    void key(const char* name, bool closes = false) {
        push(platform::testing::pushKey(id(), name, true, false));
        waitInputs(Probe::KeyDown, 1, name);
        push(platform::testing::pushKey(id(), name, false, false));
        if (!closes) waitInputs(Probe::KeyUp, 1, name);
    }
    void text(const char* utf8, std::int32_t characters) {
        push(platform::testing::pushText(id(), utf8));
        waitInputs(Probe::Char, characters, utf8);
    }
    void advance(std::uint32_t milliseconds) { clock_.advance(milliseconds); }
    // One more frame drawn on the application thread, at the clock's time now.
    bool frame() {
        TestApplication* application = TestApplication::running();
        if (!application) return false;
        const std::intptr_t ticket = ++ticket_;
        application->postMessage(TestApplication::kRedrawCommand, ticket);
        return waitFor([&] { return application->drawnTicket() >= ticket; }, "a frame");
    }

private:
    std::uint32_t id() { return window_.window().id(); }
    static void push(bool accepted) { EXPECT_TRUE(accepted) << "SDL refused the event"; }

    app::WindowClassInfo& window_;
    Probe& probe_;
    os::ManualTickSource& clock_;
    std::array<std::int32_t, Probe::kInputs> seen_{};
    std::intptr_t ticket_ = 0;
};

// The frame the window showed last, as read back from SDL.
struct Shown {
    std::unique_ptr<graphics::Painter> page;

    Color at(std::int32_t x, std::int32_t y) const { return *page->target->pixel32(x, y) | 0xFF000000u; }
    // Distinct colours in the rectangle, counted up to limit.
    std::int32_t colours(const ui::Rect& r, std::size_t limit = 64) const {
        std::vector<Color> seen;
        for (std::int32_t y = r.y0; y < r.y1; ++y)
            for (std::int32_t x = r.x0; x < r.x1 && seen.size() < limit; ++x)
                if (std::find(seen.begin(), seen.end(), at(x, y)) == seen.end()) seen.push_back(at(x, y));
        return static_cast<std::int32_t>(seen.size());
    }
};

class DialogRuns : public testing::DefaultSkinLook {
protected:
    DialogRuns() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}

    // Brings the window layer up at 800 x 480, runs body on the application
    // thread and script on this one, which serves the window meanwhile;
    // then saves the frame shown last under name and returns it.
    Shown run(const char* name, std::function<void()> body, const std::function<void(Driver&)>& script) {
        platform::testing::useHeadlessVideo();
        // The screen, and the density that sets the long-press tolerance, as
        // the run expects them whatever the machine says.
        ::setenv("ORVALIS_SCREEN", "800x480", 1);
        ::setenv("ORVALIS_DPI", "96", 1);
        ::setenv("ORVALIS_PIXEL_FORMAT", "1", 1);
        app::WindowClassInfo description(os::String(u"orvalis"), os::String(u"Orvalis Navigator (Auto)"));
        app::MainPlatformWindow platformWindow(description);
        app::MainWindow mainWindow(description);
        app::MainDisplay display(description, mainWindow);
        platformWindow.setDisplay(&display);

        app::ApplicationEntry entry;
        entry.startup = [&](const os::String& programPath, const os::Vector<os::String>&) {
            TestApplication application(std::move(body));
            application.run(programPath);
            return 0;
        };
        platformWindow.setApplicationEntry(std::move(entry));

        Shown shown;
        if (!description.createWindow()) {
            ADD_FAILURE() << "no window";
            return shown;
        }
        Driver driver(description, probe, clock_);
        script(driver);

        auto limit = std::chrono::steady_clock::now() + kPatience;
        bool gaveUp = false;
        while (description.runOnce(1)) {
            if (std::chrono::steady_clock::now() < limit) continue;
            if (gaveUp) break;
            ADD_FAILURE() << "the dialog did not close";
            if (TestApplication* application = TestApplication::running())
                application->postMessage(TestApplication::kGiveUpCommand, 0);
            gaveUp = true;
            limit = std::chrono::steady_clock::now() + kPatience;
        }
        EXPECT_EQ(platformWindow.applicationThread().result(), 0);

        const app::NativeWindow::Size client = mainWindow.clientSize();
        EXPECT_EQ(client.width, kWidth);
        EXPECT_EQ(client.height, kHeight);
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(client.width) * client.height * 4);
        graphics::SdlDibPresenter* presenter = mainWindow.windowPresenter();
        if (presenter == nullptr || !presenter->window().readBack(rgba.data(), client.width * 4)) {
            ADD_FAILURE() << "the frame cannot be read back";
        } else {
            shown.page = std::make_unique<graphics::Painter>(graphics::Argb32, client.width, client.height);
            for (std::int32_t y = 0; y < client.height; ++y) {
                for (std::int32_t x = 0; x < client.width; ++x) {
                    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * client.width + x) * 4];
                    *shown.page->target->pixel32(x, y) = graphics::color::make(p[0], p[1], p[2]);
                }
            }
            graphics::testing::saveForLooking(*shown.page, name);
        }
        description.destroyWindow();
        return shown;
    }

    // The dialog background (the frame must show more than that) and the
    // dialog's title band.
    void expectTitleAndBody(const Shown& shown, const Probe& run) {
        ASSERT_TRUE(shown.page);
        const ui::Rect title(0, 0, kWidth, run.target.y1);
        EXPECT_GT(shown.colours(title), 8) << "no title band";
        const ui::Rect body(0, kHeight / 2, kWidth, kHeight);
        EXPECT_GT(shown.colours(body), 0);
    }

    os::ManualTickSource clock_{50000};
    os::ScopedTickSource scopedClock_{clock_};
    Probe probe;
};

// --- The runs -----------------------------------------------------------------------------------

TEST_F(DialogRuns, MessageBoxClosesOnItsButtonAndOnEscape) {
    struct Case {
        const char* name;
        bool tap;
        std::int32_t answer;
    };
    for (const Case& c : {Case{"dialog_run_message_tap", true, ui::StdDlg::kAccepted},
                          Case{"dialog_run_message_escape", false, ui::StdDlg::kRejected}}) {
        SCOPED_TRACE(c.name);
        probe.frames = 0;
        for (auto& n : probe.inputs) n = 0;
        std::int32_t answer = -1;
        std::int32_t result = -1;
        const Shown shown = run(
            c.name,
            [&] {
                Observed<NoticeBox> box(probe, os::String(u"The route was saved."));
                app::ApplicationBase::instance()->runModal(&box);
                answer = box.answer;
                result = box.result;
            },
            [&](Driver& driver) {
                if (!driver.shown()) return;
                if (c.tap)
                    driver.tap(probe.target);
                else
                    driver.key("Escape", true);
            });
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(result, 0);
        ASSERT_TRUE(shown.page);
        // The box in the middle: its button and its frame drawn, not a blank screen.
        const ui::Rect button = probe.target;
        EXPECT_GT(button.width(), 20);
        EXPECT_GT(shown.colours(button), 4) << "the Ok button is not drawn";
        EXPECT_LT(button.x0, kWidth / 2);
        EXPECT_GT(button.x1, kWidth / 2);
        EXPECT_NE(shown.at(kWidth / 2, kHeight / 2), shown.at(2, 2));
    }
}

TEST_F(DialogRuns, OkCancelAnswersByTapAndByEscape) {
    enum How { TapOk, TapCancel, Escape };
    struct Case {
        const char* name;
        How how;
        std::int32_t answer;
    };
    for (const Case& c : {Case{"dialog_run_okcancel_tap", TapOk, ui::StdDlg::kAccepted},
                          Case{"dialog_run_okcancel_cancel", TapCancel, ui::StdDlg::kRejected},
                          Case{"dialog_run_okcancel_escape", Escape, ui::StdDlg::kRejected}}) {
        SCOPED_TRACE(c.name);
        probe.frames = 0;
        for (auto& n : probe.inputs) n = 0;
        std::int32_t answer = -1;
        const Shown shown = run(
            c.name,
            [&] {
                Observed<Question> dlg(probe);
                app::ApplicationBase::instance()->runModal(&dlg);
                answer = dlg.answer;
            },
            [&](Driver& driver) {
                if (!driver.shown()) return;
                if (c.how == TapOk)
                    driver.tap(probe.target);
                else if (c.how == TapCancel)
                    driver.tap(probe.second);
                else
                    driver.key("Escape", true);
            });
        EXPECT_EQ(answer, c.answer);
        expectTitleAndBody(shown, probe);
        // Ok on the right of the title, Cancel on the left, both drawn.
        EXPECT_GT(probe.target.x0, kWidth / 2);
        EXPECT_LT(probe.second.x1, kWidth / 2);
        EXPECT_GT(shown.colours(probe.target), 4);
        EXPECT_GT(shown.colours(probe.second), 4);
    }
}

TEST_F(DialogRuns, TextEntryTakesTypedTextAndOk) {
    os::String text;
    std::int32_t answer = -1;
    const Shown shown = run(
        "dialog_run_text_entry",
        [&] {
            Observed<StreetEntry> dlg(probe);
            app::ApplicationBase::instance()->runModal(&dlg);
            answer = dlg.answer;
            text = dlg.field->text();
        },
        [&](Driver& driver) {
            if (!driver.shown()) return;
            driver.text("Main street 12", 14);
            driver.key("Backspace");
            driver.text("3", 1);
            driver.frame();
            driver.tap(probe.target);
        });
    EXPECT_EQ(answer, ui::StdDlg::kAccepted);
    EXPECT_EQ(std::u16string(text.c_str()), u"Main street 13");
    expectTitleAndBody(shown, probe);
    // The field shows its text: more than its frame's few colours.
    ASSERT_GT(probe.second.height(), 0);
    EXPECT_GT(shown.colours(probe.second), 8) << "the field shows no text";
}

TEST_F(DialogRuns, TextEntryEnterLeavesTheFieldOpen) {
    // Enter on the focused field activates the field (a press and a click
    // on it), which neither ends the dialog nor changes the text.
    os::String text;
    std::int32_t answer = -1;
    run(
        "dialog_run_text_enter",
        [&] {
            Observed<StreetEntry> dlg(probe);
            app::ApplicationBase::instance()->runModal(&dlg);
            answer = dlg.answer;
            text = dlg.field->text();
        },
        [&](Driver& driver) {
            if (!driver.shown()) return;
            driver.text("Elm 4", 5);
            driver.key("Return");
            driver.key("Escape", true);
        });
    EXPECT_EQ(answer, ui::StdDlg::kRejected);
    EXPECT_EQ(std::u16string(text.c_str()), u"Elm 4");
}

TEST_F(DialogRuns, LongListSpringsBackScrollsFlingsAndPicksTheTappedRow) {
    Streets streets;
    std::int32_t answer = -1;
    std::int32_t afterDrag = -1;
    std::int32_t afterFling = -1;
    std::int32_t settled = -1;
    std::int32_t frames = 0;
    std::int32_t pulled = 0;
    std::int32_t springFrames = 0;
    ui::Point tapped{0, 0};
    const Shown shown = run(
        "dialog_run_list",
        [&] {
            Observed<StreetList> dlg(probe, streets);
            app::ApplicationBase::instance()->runModal(&dlg);
            answer = dlg.answer;
        },
        [&](Driver& driver) {
            if (!driver.shown()) return;
            const ui::Rect list = probe.target;
            const std::int32_t x = list.x0 + list.width() / 3;
            const std::int32_t low = list.y1 - 40;
            // Pulled down past the first row, and let go: the list springs
            // back on its own.
            driver.press(x, list.y0 + 40);
            for (std::int32_t step = 1; step <= 3; ++step) {
                driver.advance(40);
                driver.moveTo(x, list.y0 + 40 + 30 * step);
            }
            driver.frame();
            pulled = probe.overscroll;
            driver.advance(300);
            driver.release(x, list.y0 + 130);
            driver.frame();
            while (probe.animations.load() > 0 && springFrames < 2000) {
                driver.advance(32);
                if (!driver.frame()) return;
                ++springFrames;
            }
            EXPECT_EQ(probe.overscroll.load(), 0);
            EXPECT_EQ(probe.scroll.load(), 0);

            // A slow drag of 120 pixels up, held still before the release:
            // no fling.
            driver.press(x, low);
            for (std::int32_t step = 1; step <= 4; ++step) {
                driver.advance(40);
                driver.moveTo(x, low - 30 * step);
            }
            driver.advance(300);
            driver.release(x, low - 120);
            driver.frame();
            afterDrag = probe.scroll;

            // A quick one of 160 pixels in 40 ms: thrown on.
            driver.press(x, low);
            for (std::int32_t step = 1; step <= 4; ++step) {
                driver.advance(10);
                driver.moveTo(x, low - 40 * step);
            }
            driver.release(x, low - 160, true);
            driver.frame();
            afterFling = probe.scroll;
            std::int32_t last = afterFling;
            while (probe.animations.load() > 0 && frames < 2000) {
                driver.advance(32);
                if (!driver.frame()) return;
                ++frames;
                EXPECT_GE(probe.scroll.load(), last) << "the fling turned back";
                last = probe.scroll;
            }
            settled = probe.scroll;
            // Still settled: more time moves nothing.
            driver.advance(500);
            driver.frame();
            EXPECT_EQ(probe.scroll.load(), settled);

            tapped = {x, list.y0 + list.height() / 2};
            driver.press(tapped.x, tapped.y);
            driver.release(tapped.x, tapped.y);
        });
    EXPECT_EQ(pulled, 90) << "the pull moves the first row down by the pulled distance";
    EXPECT_GT(springFrames, 3) << "the spring-back jumped";
    EXPECT_EQ(afterDrag, 120) << "the drag scrolls by the dragged distance";
    EXPECT_EQ(afterFling, afterDrag + 160) << "the quick drag scrolls by its distance too";
    EXPECT_GT(frames, 5) << "the fling settled at once";
    EXPECT_GT(settled, afterFling + 160) << "the fling went no further";
    EXPECT_EQ(probe.animations.load(), 0);

    ASSERT_TRUE(shown.page);
    // The row under the tap, by its colour in the last frame.
    const Color under = shown.at(tapped.x, tapped.y);
    std::int32_t row = -1;
    for (std::int32_t r = 0; r < kRows && row < 0; ++r)
        if (rowColour(r) == under) row = r;
    ASSERT_GE(row, 0) << "no row drawn under the tap";
    EXPECT_EQ(answer, row);
    EXPECT_EQ(row, (settled + tapped.y - probe.target.y0) / kRowHeight);
    // Rows one above the other, each in its own colour.
    EXPECT_EQ(shown.at(tapped.x, tapped.y + kRowHeight), rowColour(row + 1));
    EXPECT_EQ(shown.at(tapped.x, tapped.y - kRowHeight), rowColour(row - 1));
}

}  // namespace
}  // namespace skin
