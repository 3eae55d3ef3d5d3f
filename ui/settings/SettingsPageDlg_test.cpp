// A small settings page run modally on the test host: one row of each kind,
// each bound to a setting of a registry over a real settings file.  Scripted
// taps reach the rows through the window, one step per posted message, so a
// change notice posted by a step is delivered before the next one runs, as
// on the device.  The cases check what a row shows, what it writes and how
// often the settings file is saved: a change made elsewhere, a refused value,
// a locked one, a binding that writes two settings, and how the page closes.
#include "ui/settings/SettingsPageDlg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/HostFakes.h"
#include "base/files/Path.h"
#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsFile.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/testing/TempDeviceRoot.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "settings/Settings.h"
#include "settings/SettingsExceptions.h"
#include "ui/controls/ChoiceButton.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/LabeledRow.h"
#include "ui/controls/RadioGroup.h"
#include "ui/controls/SliderRow.h"
#include "ui/controls/TrackBar.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ListView.h"
#include "ui/lists/ScrollView.h"
#include "ui/settings/PageRows.h"
#include "ui/testing/FakeDialogTimers.h"
#include "ui/testing/Gestures.h"
#include "ui/testing/NinePatchBuilder.h"

namespace ui {
namespace {

namespace img = graphics::img;

const os::Path kFolder(u"\\cfg");

std::u16string u16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

std::int32_t frameId(const ImageWidget* panel) {
    const graphics::ImageSpec& f = panel->frame();
    return f.kind == 6 ? f.scaled.base.id : f.named.id;
}

// Every named skin picture is one plain nine-patch, so that every part of
// the page has a size and can be tapped.
class AnyPictureCache final : public testing::FixtureImageCache {
protected:
    os::RefPtr<graphics::Bitmap> produce(const graphics::ImageSpec& descriptor) override {
        if (descriptor.kind != 1) return FixtureImageCache::produce(descriptor);
        return testing::NinePatchBuilder(40, 14)
            .stretchColumns(10, 20)
            .stretchRows(4, 6)
            .contentColumns(4, 32)
            .contentRows(2, 10)
            .build();
    }
};

// What a row's binding went through, and how it behaves.
struct Probe {
    std::int32_t sets = 0;
    std::int32_t explained = 0;
    bool locked = false;
    bool refuses = false;
    // A second setting the binding writes with the first (value + 100).
    os::EnumSetting* also = nullptr;
};

class ProbeBinding final : public SettingBinding {
public:
    ProbeBinding(os::EnumSetting& setting, Probe& probe) : setting_(setting), probe_(probe) {}
    std::int32_t get() override { return setting_.get(); }
    void set(std::int32_t value) override {
        ++probe_.sets;
        if (probe_.refuses) throw settings::SetSettingException(u"Can't set test setting");
        setting_.set(value);
        if (probe_.also) probe_.also->set(value + 100);
    }
    void addListener(os::SettingListener* listener) override {
        setting_.registry()->addListener(listener, setting_);
        if (probe_.also) probe_.also->registry()->addListener(listener, *probe_.also);
    }
    void removeListener(os::SettingListener* listener) override {
        setting_.registry()->removeListener(listener, setting_);
        if (probe_.also) probe_.also->registry()->removeListener(listener, *probe_.also);
    }
    bool isLocked(std::int32_t) override { return probe_.locked; }
    void explainLocked() override { ++probe_.explained; }

private:
    os::EnumSetting& setting_;
    Probe& probe_;
};

enum Row { kSwitch, kOptions, kItem, kChoice, kSlider, kRows };
const char* const kRowNames[kRows] = {"switch", "option row", "option item", "choice row", "slider"};

class LevelRow final : public SliderRow {
public:
    using SliderRow::SliderRow;
    os::String valueText(std::int32_t low, std::int32_t) override {
        return os::String::format(u"Level %d", low);
    }
};

// The page under test: one row of each kind, framed and ordered as every
// page of the program is.
class TestPage final : public SettingsPageDlg {
public:
    TestPage(std::vector<std::unique_ptr<os::EnumSetting>>& values, Probe* probes)
        : SettingsPageDlg({u"Test page", nullptr}) {
        auto bind = [&](Row row) { return new ProbeBinding(*values[row], probes[row]); };
        switchRow = new SwitchRow(nullptr, u"Key sounds");
        switchRow->bindSetting(bind(kSwitch));
        addRow(switchRow);

        options = new OptionRow(nullptr, os::String(), false);
        options->addOption(u"Toll roads", 0, 0);
        options->addBinding(new ValueSettingBinding<os::EnumSetting>(*values[kRows]));
        options->addOption(u"Ferries", 1, 0);
        options->addBinding(bind(kOptions));
        options->loadValues();
        addRow(options);

        item = new OptionItem(nullptr, u"Route", true);
        for (const char16_t* text : {u"Fastest", u"Shortest", u"Economical"}) item->addOption(text, 0, 0);
        item->wrapAndBind(bind(kItem));
        addRow(item);

        choice = new ChoiceRow(nullptr, {u"Units", nullptr}, false);
        choice->addChoice(u"Kilometres", 10);
        choice->addChoice(u"Miles", 20);
        choice->addChoice(u"Nautical miles", 30);
        choice->wrapAndBind(bind(kChoice));
        addRow(choice->outer());

        slider = new LevelRow(nullptr, 0, 10, u"Low", u"High", false);
        slider->bindSettings(bind(kSlider), nullptr);
        addRow(slider);

        // A row that could not be made is left out.
        EXPECT_EQ(addRow(nullptr), nullptr);
        orderFocus();
    }

    // What the row shows, as its setting stores it.
    std::int32_t shown(Row row) const {
        switch (row) {
        case kSwitch:
            return switchRow->isChecked() ? 1 : 0;
        case kOptions:
            return options->isChecked(1) ? 1 : 0;
        case kItem:
            return item->currentIndex();
        case kChoice:
            return choice->currentValue();
        case kSlider:
            return slider->trackBar()->lowValue();
        default:
            return -1;
        }
    }

    SwitchRow* switchRow;
    OptionRow* options;
    OptionItem* item;
    ChoiceRow* choice;
    LevelRow* slider;
};

// The stored values the page opens with, what the user's tap makes of them,
// and what another page writes meanwhile.
constexpr std::int32_t kStart[kRows] = {0, 0, 0, 10, 2};
constexpr std::int32_t kTapped[kRows] = {1, 1, 2, 30, 8};
constexpr std::int32_t kElsewhere[kRows] = {1, 1, 1, 20, 7};

std::int32_t gShownOnTop = 0;

class SettingsPageRun : public app::testing::HostTest {
public:
    SettingsPageRun() : frames_(cache_) {
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        skin_.skin().setLogPixel(1);
        os::SettingsRegistry& registry = os::SettingsRegistry::instance();
        registry.open(kFolder, 8);
        keys_.reserve(kRows + 1);
        for (std::int32_t i = 0; i <= kRows; ++i) {
            const std::u16string key = u"PageTest" + std::u16string(1, static_cast<char16_t>(u'A' + i));
            keys_.push_back(key);
            values.push_back(
                std::make_unique<os::EnumSetting>(registry, keys_.back().c_str(), i < kRows ? kStart[i] : 0));
        }
        second = std::make_unique<os::EnumSetting>(registry, u"PageTestSecond", 0);
        gShownOnTop = 0;
        MapWindowHooks::setShowOnTop([] { ++gShownOnTop; });
        app.onCommand = [this](std::int32_t id, std::intptr_t) {
            if (id == kStep) runStep();
        };
        bringUp();
    }
    ~SettingsPageRun() override {
        MapWindowHooks::setShowOnTop(nullptr);
        values.clear();
        second.reset();
        settings::Settings::destroyInstance();
        os::SettingsRegistry::destroyInstance();
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    static constexpr std::int32_t kStep = 1;
    static constexpr double kOnMark = 1;

    // Runs the page with the steps, each on its own posted message after
    // what the step before posted; whatever is open after the last one is
    // closed, so that a run that went wrong still ends.  The page's answer.
    std::int32_t run(std::vector<std::function<void(TestPage&)>> steps) {
        steps_.assign(steps.begin(), steps.end());
        steps_.push_back([](TestPage&) {});
        app.postMessage(kStep, 0);
        return runSettingsPage<TestPage>(values, probes);
    }

    void runStep() {
        if (steps_.empty()) {
            // Nothing more to do: close what is left.
            while (app::Window* top = app.topWindow()) {
                if (top->closed) break;
                top->closed = true;
            }
            return;
        }
        app::Window* top = app.topWindow();
        if (top && top->closed) {
            // A dialog on its way out: the step waits for the one beneath.
            app.postMessage(kStep, 0);
            return;
        }
        auto step = steps_.front();
        steps_.pop_front();
        // A step may run inside another one's tap (a list the tap opened).
        const bool outer = postedNext_;
        postedNext_ = false;
        auto* page = dynamic_cast<TestPage*>(top);
        if (page) {
            step(*page);
        } else if (auto* list = dynamic_cast<ChoiceListDlg*>(top)) {
            if (listStep_) {
                listStep_(*list);
                listStep_ = nullptr;
            } else {
                ADD_FAILURE() << "a choice list opened";
                list->closed = true;
            }
        } else {
            ADD_FAILURE() << "no page on top";
        }
        if (!postedNext_) app.postMessage(kStep, 0);
        postedNext_ = outer;
    }

    // For a step that runs a dialog of its own: the next step is posted
    // before, so that it reaches that dialog.
    void postNextNow() {
        app.postMessage(kStep, 0);
        postedNext_ = true;
    }

    // A finger down and up in the middle of the widget, or at a fraction of
    // its width.  A check button takes the press on its mark only, which
    // sits at its right end.
    void tap(Widget* widget, double across = 0.5) {
        ASSERT_NE(widget, nullptr);
        const Rect r = widget->bounds();
        ASSERT_LT(r.x0, r.x1) << "laid out";
        ASSERT_LT(r.y0, r.y1) << "laid out";
        const auto x = across < 1 ? static_cast<std::int32_t>(r.x0 + (r.x1 - r.x0) * across) : r.x1 - 2;
        tapAt(Point{x, (r.y0 + r.y1) / 2});
    }
    void tapAt(Point at) {
        ASSERT_LT(at.y, 480) << "on the screen";
        testing::tap(*app.topWindow(), at);
    }
    // A thumb of a bar with every picture 40 wide dragged from one part of
    // the range to another.
    void dragThumb(Widget* bar, double from, double to) {
        const Rect r = bar->bounds();
        ASSERT_LT(r.x0, r.x1) << "laid out";
        const std::int32_t y = (r.y0 + r.y1) / 2;
        ASSERT_LT(y, 480) << "on the screen";
        auto at = [&](double part) {
            return r.x0 + 20 + static_cast<std::int32_t>((r.x1 - r.x0 - 40) * part);
        };
        app::Window& window = *app.topWindow();
        window.pointerDown(at(from), y);
        window.pointerMove((at(from) + at(to)) / 2, y, 1);
        window.pointerMove(at(to), y, 1);
        window.pointerUp(at(to), y);
    }
    // An option of a group takes the tap in the knob's column.
    void tapOption(OptionList* group, std::int32_t option) {
        const Rect r = group->optionAt(option)->bounds();
        ASSERT_LT(r.y0, r.y1) << "laid out";
        tapAt(Point{group->group()->knobX() + group->group()->knobWidth() / 2, (r.y0 + r.y1) / 2});
    }

    // The user's change of a row.  The choice row opens its list, whose Ok
    // the next step taps with the last choice selected.
    void userChange(TestPage& page, Row row) {
        switch (row) {
        case kSwitch:
            tap(page.switchRow, kOnMark);
            break;
        case kOptions:
            tap(page.options->optionAt(1), kOnMark);
            break;
        case kItem:
            tapOption(page.item, 2);
            break;
        case kChoice:
            // The list, if it opens, runs inside the tap.
            postNextNow();
            tap(page.choice);
            break;
        case kSlider:
            dragThumb(page.slider->trackBar(), 0.2, 0.8);
            break;
        default:
            break;
        }
    }
    // The steps of a user's change; a locked choice row opens no list.
    std::vector<std::function<void(TestPage&)>> change(Row row, bool listOpens = true) {
        std::vector<std::function<void(TestPage&)>> steps{
            [this, row](TestPage& page) { userChange(page, row); }};
        if (row == kChoice && listOpens) {
            listStep_ = [this](ChoiceListDlg& list) {
                list.adapter()->setSelectedRow(2);
                tap(list.rightButton);
            };
            steps.push_back([](TestPage&) {});  // runs on the list
        }
        return steps;
    }

    app::Window* top() { return app.topWindow(); }
    std::uint32_t saves() { return os::SettingsRegistry::instance().storage()->saveCount(); }
    // The settings file as it lies on the disk.
    std::string fileBytes() {
        auto* file = dynamic_cast<os::SettingsFile*>(os::SettingsRegistry::instance().storage());
        if (!file) return "<no settings file>";
        std::string relative;
        for (char16_t c : u16(file->mainPath().text())) relative += c == u'\\' ? '/' : static_cast<char>(c);
        return root_.readFile(relative.substr(relative.find_first_not_of('/')));
    }

    os::testing::TempDeviceRoot root_;
    graphics::testing::ScopedSkin skin_;
    AnyPictureCache cache_;
    WidgetFrames frames_;
    testing::FakeDialogTimers timers_;
    std::vector<std::u16string> keys_;
    std::vector<std::unique_ptr<os::EnumSetting>> values;
    std::unique_ptr<os::EnumSetting> second;
    Probe probes[kRows];

private:
    std::deque<std::function<void(TestPage&)>> steps_;
    std::function<void(ChoiceListDlg&)> listStep_;
    bool postedNext_ = false;
};

template <class T>
std::vector<T> joined(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(SettingsPageRun, TheUsersChangeIsWrittenAtOnceInOneSavedBatch) {
    for (std::int32_t r = 0; r < kRows; ++r) {
        const Row row = static_cast<Row>(r);
        SCOPED_TRACE(kRowNames[row]);
        probes[row] = Probe{};
        values[row]->set(kStart[row]);
        std::uint32_t before = 0, after = 0;
        std::int32_t shown = -1;
        run(joined({[&](TestPage&) { before = saves(); }}, joined(change(row), {[&](TestPage& page) {
                                                                      after = saves();
                                                                      shown = page.shown(row);
                                                                  }})));
        EXPECT_EQ(probes[row].sets, 1);
        EXPECT_EQ(values[row]->get(), kTapped[row]);
        EXPECT_EQ(shown, kTapped[row]);
        EXPECT_EQ(after - before, 1u);
    }
}

TEST_F(SettingsPageRun, AChangeFromAnotherPageUpdatesTheOpenRowWithoutWriting) {
    for (std::int32_t r = 0; r < kRows; ++r) {
        const Row row = static_cast<Row>(r);
        SCOPED_TRACE(kRowNames[row]);
        probes[row] = Probe{};
        values[row]->set(kStart[row]);
        std::uint32_t before = 0, after = 0;
        std::int32_t beforeNotice = -1, afterNotice = -1;
        run({[&](TestPage& page) {
                 before = saves();
                 os::SettingsRegistry& registry = os::SettingsRegistry::instance();
                 registry.beginUpdate();
                 values[row]->set(kElsewhere[row]);
                 registry.endUpdate();
                 beforeNotice = page.shown(row);
             },
             [&](TestPage& page) {
                 afterNotice = page.shown(row);
                 after = saves();
             }});
        EXPECT_EQ(beforeNotice, kStart[row]) << "the row waits for the notice";
        EXPECT_EQ(afterNotice, kElsewhere[row]);
        EXPECT_EQ(probes[row].sets, 0) << "the row wrote nothing back";
        EXPECT_EQ(after - before, 1u) << "only the other page's batch saved";
    }
}

TEST_F(SettingsPageRun, AChoiceRowKeepsItsChoiceForAValueNoneOfItsChoicesHas) {
    std::int32_t shown = -1;
    run({[&](TestPage&) { values[kChoice]->set(99); }, [&](TestPage& page) { shown = page.shown(kChoice); }});
    EXPECT_EQ(shown, kStart[kChoice]);
    EXPECT_EQ(probes[kChoice].sets, 0);
}

// The slider's bar lets a refusal pass, as SettingTrackBar's own tests pin
// down; the other rows take it back.
TEST_F(SettingsPageRun, ARefusedValueRestoresTheRowAndSavesNothing) {
    for (Row row : {kSwitch, kOptions, kItem, kChoice}) {
        SCOPED_TRACE(kRowNames[row]);
        probes[row] = Probe{};
        probes[row].refuses = true;
        values[row]->set(kStart[row]);
        std::string before, after;
        std::int32_t shown = -1;
        run(joined({[&](TestPage&) { before = fileBytes(); }}, joined(change(row), {[&](TestPage& page) {
                                                                          after = fileBytes();
                                                                          shown = page.shown(row);
                                                                      }})));
        EXPECT_EQ(probes[row].sets, 1) << "the setter was asked";
        EXPECT_EQ(values[row]->get(), kStart[row]);
        EXPECT_EQ(shown, kStart[row]);
        EXPECT_EQ(after, before) << "the settings file holds what it held";
    }
}

TEST_F(SettingsPageRun, ALockedRowExplainsItselfAndKeepsItsValue) {
    for (std::int32_t r = 0; r < kRows; ++r) {
        const Row row = static_cast<Row>(r);
        SCOPED_TRACE(kRowNames[row]);
        probes[row] = Probe{};
        probes[row].locked = true;
        values[row]->set(kStart[row]);
        std::uint32_t before = 0, after = 0;
        std::int32_t shown = -1;
        bool pageOnTop = false;
        run(joined({[&](TestPage&) { before = saves(); }}, joined(change(row, false), {[&](TestPage& page) {
                                                                      after = saves();
                                                                      shown = page.shown(row);
                                                                      pageOnTop = app.topWindow() == &page;
                                                                  }})));
        EXPECT_EQ(probes[row].explained, 1);
        EXPECT_EQ(probes[row].sets, 0);
        EXPECT_EQ(shown, kStart[row]);
        EXPECT_EQ(values[row]->get(), kStart[row]);
        EXPECT_EQ(after, before);
        EXPECT_TRUE(pageOnTop) << "a locked choice row opens no list";
    }
}

TEST_F(SettingsPageRun, ABindingThatWritesTwoSettingsSavesOnce) {
    for (std::int32_t r = 0; r < kRows; ++r) {
        const Row row = static_cast<Row>(r);
        SCOPED_TRACE(kRowNames[row]);
        probes[row] = Probe{};
        probes[row].also = second.get();
        values[row]->set(kStart[row]);
        second->set(0);
        std::uint32_t before = 0, after = 0;
        run(joined({[&](TestPage&) { before = saves(); }},
                   joined(change(row), {[&](TestPage&) { after = saves(); }})));
        EXPECT_EQ(values[row]->get(), kTapped[row]);
        EXPECT_EQ(second->get(), kTapped[row] + 100);
        EXPECT_EQ(after - before, 1u);
    }
}

TEST_F(SettingsPageRun, BackMapAndTheKeysCloseThePage) {
    const struct Case {
        const char* what;
        std::function<void(SettingsPageRun&, TestPage&)> act;
        std::int32_t answer;
        std::int32_t shownOnTop;
    } cases[] = {
        {"Back", [](SettingsPageRun& t, TestPage& page) { t.tap(page.leftButton); }, 0, 0},
        {"Map", [](SettingsPageRun& t, TestPage& page) { t.tap(page.rightButton); }, 2, 1},
        {"a left-group key",
         [](SettingsPageRun& t, TestPage&) { testing::pressKey(*t.top(), StdDlg::kRejectKey << 8 | 1); }, 0,
         0},
        {"a right-group key",
         [](SettingsPageRun& t, TestPage&) { testing::pressKey(*t.top(), StdDlg::kAcceptKey << 8 | 1); }, 1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gShownOnTop = 0;
        bool closed = false;
        const std::int32_t answer = run({[&](TestPage& page) {
            c.act(*this, page);
            closed = page.closed;
        }});
        EXPECT_TRUE(closed) << "closed by the step itself";
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(gShownOnTop, c.shownOnTop);
    }
}

// --- Assembly, without a run --------------------------------------------------------------

TEST_F(SettingsPageRun, RowsSitInSectionFramesInCreationOrderAndTakeTheFocusInThatOrder) {
    TestPage page(values, probes);
    Widget* column = page.content();
    ASSERT_NE(column, nullptr);
    EXPECT_NE(dynamic_cast<ScrollContent*>(column), nullptr);
    EXPECT_EQ(page.scrollView()->parent(), page.contentWidget());
    const Widget* rows[] = {page.switchRow, page.options, page.item, page.choice->frame(), page.slider};
    ASSERT_EQ(column->childCount(), std::size(rows)) << "the null row made no frame";
    for (std::uint32_t i = 0; i < column->childCount(); ++i) {
        SCOPED_TRACE(i);
        auto* frame = dynamic_cast<LabeledRow*>(column->childAt(i));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->control(), rows[i]);
        EXPECT_EQ(frameId(frame->bodyPanel()), img::kNpGroupBoxBodyWithoutHeader.named.id);
        ASSERT_NE(frame->captionPanel(), nullptr);
        EXPECT_EQ(frameId(frame->captionPanel()), img::kNpGroupBoxHeader.named.id);
        EXPECT_TRUE(frame->captionLabel() == nullptr || frame->captionLabel()->text().isEmpty());
    }
    // The choice row's own option frame carries its caption in a header.
    LabeledRow* choiceFrame = page.choice->frame();
    EXPECT_EQ(choiceFrame->control(), page.choice);
    EXPECT_EQ(frameId(choiceFrame->bodyPanel()), img::kNpGroupBoxAltBody.named.id);
    EXPECT_EQ(frameId(choiceFrame->captionPanel()), img::kNpGroupBoxAltHeader.named.id);
    EXPECT_EQ(u16(choiceFrame->captionLabel()->text()), u"Units");

    Widget* root = page.root();
    const Widget* order[] = {page.switchRow,
                             page.options->optionAt(0),
                             page.options->optionAt(1),
                             page.item->optionAt(0),
                             page.item->optionAt(1),
                             page.item->optionAt(2),
                             page.choice,
                             page.slider->trackBar(),
                             page.leftButton,
                             page.rightButton};
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(order)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(root->focusListAt(i), order[i]);
    }
    // The slider's caption reads its stored value.
    EXPECT_EQ(u16(page.slider->captionLabel()->text()), u"Level 2");
}

TEST_F(SettingsPageRun, TheSliderCaptionFollowsAChangeMadeElsewhere) {
    std::u16string caption;
    run({[&](TestPage&) { values[kSlider]->set(7); },
         [&](TestPage& page) { caption = u16(page.slider->captionLabel()->text()); }});
    EXPECT_EQ(caption, u"Level 7");
}

// A block that shows its second row only while a setting is on.
class DependentBlock final : public SettingsBlock {
public:
    DependentBlock(Widget* parent, os::EnumSetting& on, std::int32_t& refreshes)
        : SettingsBlock(parent, 0, 0), on_(on), refreshes_(refreshes) {
        first = new SwitchRow(nullptr, u"Sounds");
        second = new SwitchRow(nullptr, u"Volume keys");
        addWidget(first, 0, 0);
        addWidget(second, 0, 1, 1, 1, 1);
        listenTo(on);
        refresh();
        refreshes_ = 0;
    }
    void refresh() override {
        ++refreshes_;
        second->setHidden(on_.get() == 0);
    }

    SwitchRow* first;
    SwitchRow* second;

private:
    os::EnumSetting& on_;
    std::int32_t& refreshes_;
};

TEST_F(SettingsPageRun, ABlockShowsItsRowsByTheSettingsAndStopsListeningWhenDestroyed) {
    std::int32_t refreshes = 0;
    values[0]->set(0);
    {
        SettingsPageDlg page({u"Block page", nullptr});
        auto* block = new DependentBlock(page.content(), *values[0], refreshes);
        EXPECT_TRUE(block->second->isHidden());
        EXPECT_EQ(page.orderFocus(), 4);
        EXPECT_EQ(page.root()->focusListAt(0), block->first);
        EXPECT_EQ(page.root()->focusListAt(1), block->second);

        values[0]->set(1);
        pump();
        EXPECT_EQ(refreshes, 1);
        EXPECT_FALSE(block->second->isHidden());
        values[1]->set(1);  // a key the block does not listen to
        pump();
        EXPECT_EQ(refreshes, 1);
    }
    // Notices after the page is gone reach no block.
    values[0]->set(0);
    pump();
    EXPECT_EQ(refreshes, 1);
}

}  // namespace
}  // namespace ui
