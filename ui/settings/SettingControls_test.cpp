// Setting-bound controls over real typed settings of the process-wide
// registry: what each shows when bound, that a user's change is written once
// inside one update batch, that a refused value brings the old state back,
// and that a change made elsewhere reaches the control through the
// registry's notice without being written again.
#include "ui/settings/SettingControls.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "base/files/Path.h"
#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/EventHandlers.h"
#include "graphics/testing/FakeSkin.h"
#include "settings/Settings.h"
#include "settings/SettingsExceptions.h"
#include "ui/controls/RadioGroup.h"
#include "ui/core/UIEvent.h"
#include "ui/settings/SettingBindings.h"
#include "ui/testing/Gestures.h"

namespace ui {
namespace {

const os::Path kFolder(u"\\cfg");

std::u16string u16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// What a test binding saw: every value written, the batch depth at each
// write, reads, listener traffic and its own end.
struct Probe {
    std::vector<std::int32_t> written;
    std::vector<std::u16string> writtenTexts;
    std::vector<std::int32_t> depths;
    std::int32_t reads = 0;
    std::int32_t removals = 0;
    bool destroyed = false;
    // Values the setting refuses with SetSettingException.
    std::vector<std::int32_t> refused;
    bool refuseTexts = false;
    // Another failure than a refusal.
    bool fail = false;
    // Reads of text fail.
    bool unreadable = false;
    // Every change is locked; explainLocked counts its calls.
    bool locked = false;
    std::int32_t explained = 0;
    std::vector<std::u16string> lockAsked;
};

void noteWrite(Probe& probe) { probe.depths.push_back(os::SettingsRegistry::instance().updateCount()); }

// A scalar typed setting's binding, as the settings pages make them.
template <class SettingType>
class NumberBinding final : public SettingBinding {
public:
    NumberBinding(SettingType& setting, Probe& probe) : setting_(setting), probe_(probe) {}
    ~NumberBinding() override { probe_.destroyed = true; }
    std::int32_t get() override {
        ++probe_.reads;
        return static_cast<std::int32_t>(setting_.get());
    }
    void set(std::int32_t value) override {
        noteWrite(probe_);
        if (probe_.fail) throw os::Exception(u"disk gone");
        for (std::int32_t r : probe_.refused)
            if (r == value) throw settings::SetSettingException(u"Can't set test setting");
        probe_.written.push_back(value);
        setting_.set(static_cast<decltype(setting_.get())>(value));
    }
    void addListener(os::SettingListener* listener) override {
        setting_.registry()->addListener(listener, setting_);
    }
    void removeListener(os::SettingListener* listener) override {
        ++probe_.removals;
        setting_.registry()->removeListener(listener, setting_);
    }
    bool isLocked(std::int32_t value) override {
        probe_.lockAsked.push_back(u"#" + std::u16string(1, static_cast<char16_t>(u'0' + value)));
        return probe_.locked;
    }
    void explainLocked() override { ++probe_.explained; }

private:
    SettingType& setting_;
    Probe& probe_;
};

// The text binding of this area with a probe around it.
class TextProbeBinding final : public SettingBinding {
public:
    template <class SettingType>
    TextProbeBinding(SettingType& setting, Probe& probe) : inner_(setting), probe_(probe) {}
    ~TextProbeBinding() override { probe_.destroyed = true; }
    os::String& get(os::String& out) override {
        ++probe_.reads;
        if (probe_.unreadable) throw os::IOException(u"unreadable");
        return inner_.get(out);
    }
    void set(const os::String& value) override {
        noteWrite(probe_);
        if (probe_.refuseTexts) throw settings::SetSettingException(u"Can't set test setting");
        probe_.writtenTexts.push_back(u16(value));
        inner_.set(value);
    }
    void addListener(os::SettingListener* listener) override { inner_.addListener(listener); }
    void removeListener(os::SettingListener* listener) override {
        ++probe_.removals;
        inner_.removeListener(listener);
    }
    bool isLocked(const os::String& value) override {
        probe_.lockAsked.push_back(u16(value));
        return probe_.locked;
    }
    void explainLocked() override { ++probe_.explained; }

private:
    StringSettingBinding inner_;
    Probe& probe_;
};

using IntBinding = NumberBinding<os::EnumSetting>;
using FlagBinding = NumberBinding<os::BoolSetting>;

// The process-wide registry opened with an application, so that change
// notices reach the controls when the test delivers the messages.
class BoundControls : public ::testing::Test {
protected:
    BoundControls() {
        os::SettingsRegistry::instance().open(kFolder, 8);
        flag = std::make_unique<os::BoolSetting>(os::SettingsRegistry::instance(), u"TestFlag");
        number = std::make_unique<os::EnumSetting>(os::SettingsRegistry::instance(), u"TestNumber", 0);
        second = std::make_unique<os::EnumSetting>(os::SettingsRegistry::instance(), u"TestSecond", 0);
        text = std::make_unique<os::StringSetting>(os::SettingsRegistry::instance(), u"TestText", u"");
        path = std::make_unique<os::PathSetting>(os::SettingsRegistry::instance(), u"TestFolder", u"");
    }
    ~BoundControls() override {
        flag.reset();
        number.reset();
        second.reset();
        text.reset();
        path.reset();
        // The program's settings object points at the registry: it goes
        // first, and the next use builds both again.
        settings::Settings::destroyInstance();
        os::SettingsRegistry::destroyInstance();
    }

    // Delivers the registry's change notices, as the application thread would.
    void deliver() { app.deliver(); }

    os::testing::TempDeviceRoot root;
    os::testing::FakeApplication app;
    graphics::testing::ScopedSkin skin;
    std::unique_ptr<os::BoolSetting> flag;
    std::unique_ptr<os::EnumSetting> number;
    std::unique_ptr<os::EnumSetting> second;
    std::unique_ptr<os::StringSetting> text;
    std::unique_ptr<os::PathSetting> path;
};

// --- Bindings ------------------------------------------------------------------------------

TEST_F(BoundControls, AWrappingBindingForwardsEverythingAndOwnsTheWrappedOne) {
    Probe probe;
    number->set(4);
    {
        ForwardingBinding wrapper(new IntBinding(*number, probe));
        EXPECT_EQ(wrapper.get(), 4);
        wrapper.set(6);
        EXPECT_EQ(number->get(), 6);
        os::String out;
        EXPECT_THROW(wrapper.get(out), os::Exception);  // a number is no text
        EXPECT_FALSE(probe.destroyed);
    }
    EXPECT_TRUE(probe.destroyed);

    StringSettingBinding folder(*path);
    folder.set(u"\\Maps\\\\ ");
    EXPECT_EQ(u16(path->get().text()), u"\\Maps");
    os::String shown;
    EXPECT_EQ(u16(folder.get(shown)), u"\\Maps");
    EXPECT_THROW(static_cast<SettingBinding&>(folder).get(), os::Exception);
    // Nothing is locked unless a binding says so.
    EXPECT_FALSE(folder.isLocked(os::String(u"\\Other")));
    EXPECT_FALSE(static_cast<SettingBinding&>(folder).isLocked(3));
    folder.explainLocked();
}

TEST_F(BoundControls, AWrappingBindingForwardsTheLockAndItsExplanation) {
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        Probe numbers, texts;
        numbers.locked = texts.locked = locked;
        ForwardingBinding number(new IntBinding(*this->number, numbers));
        ForwardingBinding words(new TextProbeBinding(*text, texts));
        EXPECT_EQ(number.isLocked(5), locked);
        EXPECT_EQ(words.isLocked(os::String(u"Home")), locked);
        number.explainLocked();
        words.explainLocked();
        EXPECT_EQ(numbers.lockAsked, (std::vector<std::u16string>{u"#5"}));
        EXPECT_EQ(texts.lockAsked, (std::vector<std::u16string>{u"Home"}));
        EXPECT_EQ(numbers.explained, 1);
        EXPECT_EQ(texts.explained, 1);
    }
}

// The rows of the settings pages are driven through the page in
// SettingsPageDlg_test; the text fields are checked here.
TEST_F(BoundControls, ALockedTextOrPathIsExplainedAndNeitherShownNorWritten) {
    const struct Case {
        const char* what;
        bool path;
        std::function<void(TextEdit&)> edit;
        std::u16string asked;
    } cases[] = {
        {"set text", false, [](TextEdit& e) { e.setText(u"Work"); }, u"Work"},
        {"typed", false, [](TextEdit& e) { e.insertChar(u'!'); }, u"Home!"},
        {"pasted", false, [](TextEdit& e) { e.insertText(u" sweet"); }, u"Home sweet"},
        {"deleted", false, [](TextEdit& e) { e.backspace(); }, u"Hom"},
        {"a folder", true, [](TextEdit& e) { e.setText(u"\\Maps\\Other\\"); }, u"\\Maps\\Other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        text->set(u"Home");
        path->set(os::Path(u"\\Maps"));
        Probe probe;
        probe.locked = true;
        std::unique_ptr<TextEdit> edit;
        if (c.path) {
            auto* e = new SettingPathEdit(nullptr, u"", TextEdit::kSizeLines, 1, true, 54, false);
            e->bindSetting(new TextProbeBinding(*path, probe));
            edit.reset(e);
        } else {
            auto* e = new SettingTextEdit(nullptr, u"", TextEdit::kSizeLines, 1, true, 54, false);
            e->bindSetting(new TextProbeBinding(*text, probe));
            edit.reset(e);
        }
        probe.lockAsked.clear();
        c.edit(*edit);
        EXPECT_EQ(probe.lockAsked, std::vector<std::u16string>{c.asked});
        EXPECT_EQ(probe.explained, 1);
        EXPECT_TRUE(probe.writtenTexts.empty());
        EXPECT_EQ(u16(edit->text()), c.path ? u"\\Maps" : u"Home");
        EXPECT_EQ(u16(text->get()), u"Home");
        EXPECT_EQ(u16(path->get().text()), u"\\Maps");
    }
}

// --- SettingCheckBox -----------------------------------------------------------------------

TEST_F(BoundControls, ACheckBoxShowsItsSettingAndKeepsOnlyTheFirstBinding) {
    flag->set(true);
    Probe first, offered;
    SettingCheckBox box(nullptr, u"Sounds");
    box.bindSetting(new FlagBinding(*flag, first));
    EXPECT_TRUE(box.isChecked());
    EXPECT_TRUE(first.written.empty());

    box.bindSetting(new FlagBinding(*flag, offered));
    EXPECT_TRUE(offered.destroyed);
    EXPECT_EQ(offered.reads, 0);
    EXPECT_FALSE(first.destroyed);
    EXPECT_FALSE(box.changedByUser());
}

TEST_F(BoundControls, ACheckBoxWritesAChangeInOneBatchAndNothingForTheSameState) {
    Probe probe;
    SettingCheckBox box(nullptr, u"Sounds");
    box.bindSetting(new FlagBinding(*flag, probe));
    box.setChecked(0);
    EXPECT_TRUE(probe.written.empty());
    EXPECT_FALSE(box.changedByUser());

    box.setChecked(1);
    EXPECT_EQ(probe.written, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(probe.depths, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(os::SettingsRegistry::instance().updateCount(), 0);
    EXPECT_TRUE(flag->get());
    EXPECT_TRUE(box.changedByUser());

    // A tap flips the box through the same path.
    UIEvent click(UIEvent::kClick);
    box.onClick(click);
    EXPECT_EQ(probe.written, (std::vector<std::int32_t>{1, 0}));
    EXPECT_FALSE(flag->get());
}

TEST_F(BoundControls, ARefusedCheckShowsTheOldStateAgain) {
    Probe probe;
    probe.refused = {1};
    SettingCheckBox box(nullptr, u"Sounds");
    box.bindSetting(new FlagBinding(*flag, probe));
    box.setChecked(1);
    EXPECT_FALSE(box.isChecked());
    EXPECT_FALSE(flag->get());
    EXPECT_TRUE(box.changedByUser());
    EXPECT_EQ(probe.depths, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(os::SettingsRegistry::instance().updateCount(), 0);

    // Other failures pass on, and the batch is still closed.
    probe.refused.clear();
    probe.fail = true;
    EXPECT_THROW(box.setChecked(1), os::Exception);
    EXPECT_EQ(os::SettingsRegistry::instance().updateCount(), 0);
}

TEST_F(BoundControls, ACheckBoxFollowsChangesMadeElsewhereWithoutWriting) {
    Probe probe;
    auto box = std::make_unique<SettingCheckBox>(nullptr, u"Sounds");
    box->bindSetting(new FlagBinding(*flag, probe));
    flag->set(true);
    EXPECT_FALSE(box->isChecked());  // the notice has not come yet
    deliver();
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(probe.written.empty());
    EXPECT_FALSE(box->changedByUser());

    // A destroyed box leaves the registry: later notices find nobody.
    box.reset();
    EXPECT_EQ(probe.removals, 1);
    EXPECT_TRUE(probe.destroyed);
    flag->set(false);
    deliver();
}

// --- SettingChoiceButton -------------------------------------------------------------------

// Stores a coded value: ten times the item's.
class CodedChoice : public SettingChoiceButton {
public:
    using SettingChoiceButton::SettingChoiceButton;
    std::int32_t toSettingValue(std::int32_t itemValue) override { return itemValue * 10; }
};

TEST_F(BoundControls, AChoiceButtonWritesTheChosenValueAndTakesBackARefusal) {
    number->set(2);
    Probe probe;
    CodedChoice button(nullptr, {u"Units", nullptr}, false);
    button.addChoice(u"Kilometres", 1);
    button.addChoice(u"Miles", 2);
    button.addChoice(u"Yards", 3);
    button.wrapAndBind(new IntBinding(*number, probe));
    EXPECT_EQ(button.currentIndex(), 1);
    EXPECT_TRUE(probe.written.empty());

    button.setCurrentIndex(1);
    EXPECT_TRUE(probe.written.empty());
    button.setCurrentIndex(2);
    EXPECT_EQ(probe.written, (std::vector<std::int32_t>{30}));
    EXPECT_EQ(probe.depths, (std::vector<std::int32_t>{1}));
    EXPECT_TRUE(button.changedByUser());

    probe.refused = {10};
    button.setCurrentIndex(0);
    EXPECT_EQ(button.currentIndex(), 2);
    EXPECT_EQ(number->get(), 30);

    // No choice there: nothing to write.
    button.setCurrentIndex(9);
    EXPECT_EQ(probe.written, (std::vector<std::int32_t>{30}));

    // A move the plain button makes (its choice list) writes as well.
    probe.refused.clear();
    static_cast<ChoiceButton&>(button).setCurrent(1);
    EXPECT_EQ(probe.written, (std::vector<std::int32_t>{30, 20}));
    EXPECT_EQ(number->get(), 20);
}

TEST_F(BoundControls, AChoiceButtonFollowsChangesMadeElsewhere) {
    Probe probe;
    SettingChoiceButton button(nullptr, {u"Units", nullptr}, false);
    button.addChoice(u"Kilometres", 1);
    button.addChoice(u"Miles", 2);
    button.bindSetting(new IntBinding(*number, probe));
    number->set(2);
    deliver();
    EXPECT_EQ(button.currentIndex(), 1);
    // A value no item has leaves the choice alone.
    number->set(7);
    deliver();
    EXPECT_EQ(button.currentIndex(), 1);
    EXPECT_TRUE(probe.written.empty());
}

// --- SettingTextEdit -----------------------------------------------------------------------

TEST_F(BoundControls, ATextEditWritesTheWholeTextOnEveryEdit) {
    text->set(u"Home");
    Probe probe;
    SettingTextEdit edit(nullptr, u"", 0, 100, true, 54, false);
    edit.bindSetting(new TextProbeBinding(*text, probe));
    EXPECT_EQ(u16(edit.text()), u"Home");

    edit.setText(u"Home");
    EXPECT_TRUE(probe.writtenTexts.empty());
    EXPECT_FALSE(edit.changedByUser());

    edit.setCursor(4);
    edit.insertChar(u'!');
    edit.insertText(u"!?");
    edit.backspace();
    EXPECT_EQ(probe.writtenTexts, (std::vector<std::u16string>{u"Home!", u"Home!!?", u"Home!!"}));
    EXPECT_EQ(probe.depths, (std::vector<std::int32_t>{1, 1, 1}));
    EXPECT_EQ(u16(text->get()), u"Home!!");

    probe.refuseTexts = true;
    edit.insertChar(u'x');
    EXPECT_EQ(u16(edit.text()), u"Home!!");
    edit.setText(u"Work");
    EXPECT_EQ(u16(edit.text()), u"Home!!");
    EXPECT_EQ(u16(text->get()), u"Home!!");
}

TEST_F(BoundControls, ATextEditFollowsChangesMadeElsewhere) {
    Probe probe;
    SettingTextEdit edit(nullptr, u"", 0, 100, true, 54, false);
    edit.bindSetting(new TextProbeBinding(*text, probe));
    text->set(u"Office");
    deliver();
    EXPECT_EQ(u16(edit.text()), u"Office");
    EXPECT_TRUE(probe.writtenTexts.empty());
}

// --- SettingPathEdit -----------------------------------------------------------------------

class PathAlias {
public:
    PathAlias() { os::Path::setAlias(u"\\Card", 0, u"\\Storage Card\\"); }
    ~PathAlias() { os::Path::removeAlias(u"\\Card\\"); }
};

TEST_F(BoundControls, APathEditComparesInNormalFormAndShowsResolvedPaths) {
    PathAlias alias;
    path->set(os::Path(u"\\Card\\Maps"));
    Probe probe;
    SettingPathEdit edit(nullptr, u"", 0, 100, true, 54, false);
    edit.bindSetting(new TextProbeBinding(*path, probe));
    EXPECT_EQ(u16(edit.text()), u"\\Storage Card\\Maps");
    EXPECT_TRUE(probe.writtenTexts.empty());

    for (const char16_t* same : {u"\\Card\\Maps\\", u"\\Card\\Maps  ", u" \\Card\\Maps\\\\"}) {
        edit.setText(same);
        EXPECT_TRUE(probe.writtenTexts.empty()) << u16(os::String(same)).size();
    }

    edit.setText(u"\\Card\\Atlas\\");
    EXPECT_EQ(probe.writtenTexts, (std::vector<std::u16string>{u"\\Card\\Atlas"}));
    EXPECT_EQ(probe.depths, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(u16(edit.text()), u"\\Storage Card\\Atlas");
    EXPECT_EQ(u16(path->get().text()), u"\\Card\\Atlas");

    // Typing does nothing: only setText changes a path edit.
    edit.insertChar(u'x');
    edit.insertText(u"yz");
    edit.backspace();
    EXPECT_EQ(u16(edit.text()), u"\\Storage Card\\Atlas");

    probe.refuseTexts = true;
    edit.setText(u"\\Elsewhere");
    EXPECT_EQ(u16(edit.text()), u"\\Storage Card\\Atlas");
    EXPECT_EQ(u16(path->get().text()), u"\\Card\\Atlas");
    EXPECT_TRUE(edit.changedByUser());
}

TEST_F(BoundControls, APathEditCountsAnUnreadablePathAsEmptyAndFollowsChanges) {
    PathAlias alias;
    Probe probe;
    SettingPathEdit edit(nullptr, u"", 0, 100, true, 54, false);
    edit.bindSetting(new TextProbeBinding(*path, probe));

    path->set(os::Path(u"\\Card\\Voices"));
    deliver();
    EXPECT_EQ(u16(edit.text()), u"\\Storage Card\\Voices");
    EXPECT_TRUE(probe.writtenTexts.empty());

    probe.unreadable = true;
    edit.setText(u"");
    EXPECT_TRUE(probe.writtenTexts.empty());
    edit.setText(u"\\Tracks");
    EXPECT_EQ(probe.writtenTexts, (std::vector<std::u16string>{u"\\Tracks"}));
}

// --- SettingRadioGroup ---------------------------------------------------------------------

// Activates option i as Enter on a focused option does.
UIEvent* activate(SettingRadioGroup& group, std::uint32_t i, UIEvent& event) {
    event.target = group.group()->itemAt(i);
    Widget::offerEvent(&group, event);
    return &event;
}

TEST_F(BoundControls, ARadioGroupWritesEverySelectionMadeThroughInput) {
    number->set(1);
    Probe probe;
    SettingRadioGroup group(nullptr, u"Route", true);
    group.addOption(u"Fastest", 0, 0);
    group.addOption(u"Shortest", 1, 0);
    group.addOption(u"Easy", 2, 0);
    group.wrapAndBind(new IntBinding(*number, probe));
    EXPECT_EQ(group.currentIndex(), 1);
    EXPECT_TRUE(probe.written.empty());

    UIEvent first(UIEvent::kActivate);
    activate(group, 2, first);
    EXPECT_EQ(group.currentIndex(), 2);
    // The option already selected, tapped again: written again.
    UIEvent again(UIEvent::kActivate);
    activate(group, 2, again);
    EXPECT_EQ(probe.written, (std::vector<std::int32_t>{2, 2}));
    EXPECT_EQ(probe.depths, (std::vector<std::int32_t>{1, 1}));
    EXPECT_TRUE(group.changedByUser());

    probe.refused = {0};
    UIEvent refused(UIEvent::kActivate);
    activate(group, 0, refused);
    EXPECT_EQ(group.currentIndex(), 2);
    EXPECT_EQ(number->get(), 2);
}

TEST_F(BoundControls, ARadioGroupIgnoresUncheckingAndRestoresTheOptionBeforeARefusal) {
    Probe probe;
    SettingRadioGroup group(nullptr, u"Route", true);
    group.addOption(u"Fastest", 0, 0);
    group.addOption(u"Shortest", 1, 0);
    group.addOption(u"Easy", 2, 0);
    group.bindSetting(new IntBinding(*number, probe));
    ASSERT_EQ(group.currentIndex(), 0);

    group.setChecked(1, false);
    EXPECT_EQ(group.currentIndex(), 0);
    group.setChecked(0, true);
    EXPECT_TRUE(probe.written.empty());
    EXPECT_FALSE(group.changedByUser());

    group.setChecked(1, true);
    EXPECT_EQ(probe.written, (std::vector<std::int32_t>{1}));
    probe.refused = {2};
    group.setChecked(2, true);
    EXPECT_EQ(group.currentIndex(), 1);
    EXPECT_EQ(number->get(), 1);
}

TEST_F(BoundControls, ARadioGroupRefusedWithNothingSelectedBeforeShowsTheSetting) {
    number->set(5);  // no option for it: nothing is selected
    Probe probe;
    SettingRadioGroup group(nullptr, u"Route", true);
    group.addOption(u"Fastest", 0, 0);
    group.addOption(u"Shortest", 1, 0);
    group.addOption(u"Easy", 2, 0);
    group.bindSetting(new IntBinding(*number, probe));
    ASSERT_EQ(group.currentIndex(), -1);
    number->set(1);  // changed elsewhere, its notice not delivered yet

    probe.refused = {2};
    group.setChecked(2, true);
    EXPECT_EQ(group.currentIndex(), 1) << "checked through the group";
    EXPECT_EQ(number->get(), 1);

    SettingRadioGroup tapped(nullptr, u"Route", true);
    tapped.addOption(u"Fastest", 0, 0);
    tapped.addOption(u"Shortest", 1, 0);
    tapped.addOption(u"Easy", 2, 0);
    number->set(5);
    tapped.bindSetting(new IntBinding(*number, probe));
    ASSERT_EQ(tapped.currentIndex(), -1);
    number->set(0);
    UIEvent event(UIEvent::kActivate);
    activate(tapped, 2, event);
    EXPECT_EQ(tapped.currentIndex(), 0) << "tapped";
    EXPECT_EQ(number->get(), 0);
}

TEST_F(BoundControls, ARadioGroupRefusedWhileTheSettingIsNoOptionShowsNone) {
    Probe probe;
    probe.refused = {2};
    for (const bool byTap : {false, true}) {
        SCOPED_TRACE(byTap ? "tapped" : "checked through the group");
        number->set(5);  // stays out of the options' range
        SettingRadioGroup group(nullptr, u"Route", true);
        group.addOption(u"Fastest", 0, 0);
        group.addOption(u"Shortest", 1, 0);
        group.addOption(u"Easy", 2, 0);
        group.bindSetting(new IntBinding(*number, probe));
        ASSERT_EQ(group.currentIndex(), -1);
        if (byTap) {
            UIEvent event(UIEvent::kActivate);
            activate(group, 2, event);
        } else {
            group.setChecked(2, true);
        }
        EXPECT_EQ(group.currentIndex(), -1);
        EXPECT_FALSE(group.isChecked(2));
        EXPECT_FALSE(group.group()->itemAt(2)->isSelected());
        EXPECT_EQ(number->get(), 5);
    }
}

TEST_F(BoundControls, ARadioGroupFollowsChangesMadeElsewhere) {
    Probe probe;
    SettingRadioGroup group(nullptr, u"Route", false);
    group.addOption(u"Fastest", 0, 0);
    group.addOption(u"Shortest", 1, 0);
    group.bindSetting(new IntBinding(*number, probe));
    number->set(1);
    deliver();
    EXPECT_EQ(group.currentIndex(), 1);
    EXPECT_TRUE(probe.written.empty());
}

// --- SettingOptionList ---------------------------------------------------------------------

// Taps option i's check button.
void tapOption(SettingOptionList& list, std::int32_t i) { testing::click(&list, list.optionAt(i)); }

TEST_F(BoundControls, AnOptionListWritesNothingBeforeItsValuesAreLoaded) {
    flag->set(true);
    Probe first, other;
    SettingOptionList list(nullptr, u"Show", true);
    list.addOption(u"Speed", 0, 0);
    list.addBinding(new FlagBinding(*flag, first));
    list.addOption(u"Height", 1, 1);
    list.addBinding(new IntBinding(*second, other));

    tapOption(list, 1);
    list.setChecked(0, false);
    EXPECT_TRUE(first.written.empty());
    EXPECT_TRUE(other.written.empty());
    EXPECT_FALSE(list.changedByUser());

    list.loadValues();
    EXPECT_TRUE(list.isLoaded());
    EXPECT_TRUE(list.isChecked(0));
    EXPECT_FALSE(list.isChecked(1));
    EXPECT_TRUE(first.written.empty());
    EXPECT_TRUE(other.written.empty());
}

TEST_F(BoundControls, AnOptionListWritesEachOptionToItsOwnBinding) {
    Probe first, other;
    SettingOptionList list(nullptr, u"Show", true);
    list.addOption(u"Speed", 0, 0);
    list.addBinding(new FlagBinding(*flag, first));
    list.addOption(u"Height", 1, 0);
    list.addBinding(new IntBinding(*second, other));
    list.loadValues();

    tapOption(list, 1);
    EXPECT_EQ(other.written, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(other.depths, (std::vector<std::int32_t>{1}));
    EXPECT_TRUE(first.written.empty());
    list.setChecked(0, true);
    list.setChecked(0, true);
    EXPECT_EQ(first.written, (std::vector<std::int32_t>{1}));
    EXPECT_TRUE(list.changedByUser());

    other.refused = {0};
    tapOption(list, 1);
    EXPECT_TRUE(list.isChecked(1));
    EXPECT_EQ(second->get(), 1);
    first.refused = {0};
    list.setChecked(0, false);
    EXPECT_TRUE(list.isChecked(0));
    EXPECT_TRUE(flag->get());
}

TEST_F(BoundControls, AnOptionListFollowsChangesMadeElsewhere) {
    Probe first, other;
    auto list = std::make_unique<SettingOptionList>(nullptr, u"Show", true);
    list->addOption(u"Speed", 0, 0);
    list->addBinding(new FlagBinding(*flag, first));
    list->addOption(u"Height", 1, 0);
    list->addBinding(new IntBinding(*second, other));
    list->loadValues();
    second->set(1);
    deliver();
    EXPECT_FALSE(list->isChecked(0));
    EXPECT_TRUE(list->isChecked(1));
    EXPECT_TRUE(other.written.empty());

    list.reset();
    EXPECT_EQ(first.removals + other.removals, 2);
    EXPECT_TRUE(first.destroyed && other.destroyed);
}

// --- SettingTrackBar -----------------------------------------------------------------------

TEST_F(BoundControls, ATrackBarShowsAndWritesEachThumbsSetting) {
    number->set(20);
    second->set(60);
    Probe low, high, offered;
    SettingTrackBar bar(nullptr, 0, 100, true);
    bar.bindSettings(new IntBinding(*number, low), new IntBinding(*second, high));
    EXPECT_EQ(bar.lowValue(), 20);
    EXPECT_EQ(bar.highValue(), 60);
    bar.bindSettings(new IntBinding(*number, offered), nullptr);
    EXPECT_TRUE(offered.destroyed);
    EXPECT_EQ(offered.reads, 0);

    bar.setValue(30, 0);
    bar.valueChanged(0, 20);
    bar.setValue(70, 1);
    bar.valueChanged(1, 60);
    EXPECT_EQ(low.written, (std::vector<std::int32_t>{30}));
    EXPECT_EQ(high.written, (std::vector<std::int32_t>{70}));
    EXPECT_EQ(low.depths, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(high.depths, (std::vector<std::int32_t>{1}));
    EXPECT_TRUE(bar.changedByUser());
}

TEST_F(BoundControls, ATrackBarLetsARefusalPassAndKeepsTheRefusedValue) {
    Probe probe;
    probe.refused = {40};
    SettingTrackBar bar(nullptr, 0, 100, false);
    bar.bindSettings(new IntBinding(*number, probe), nullptr);
    bar.setValue(40, 0);
    EXPECT_THROW(bar.valueChanged(0, 0), settings::SetSettingException);
    EXPECT_EQ(os::SettingsRegistry::instance().updateCount(), 0);
    EXPECT_EQ(bar.lowValue(), 40);
    EXPECT_EQ(number->get(), 0);

    // Unbound, nothing is written.
    SettingTrackBar loose(nullptr, 0, 100, false);
    loose.valueChanged(0, 0);
}

TEST_F(BoundControls, ATrackBarFollowsChangesMadeElsewhere) {
    Probe low, high;
    SettingTrackBar bar(nullptr, 0, 100, true);
    bar.bindSettings(new IntBinding(*number, low), new IntBinding(*second, high));
    std::int32_t announced = 0;
    os::EventConnections connections(&announced);
    TrackBar::addListener(connections, bar.changedEvents(),
                          [](void* count, TrackBarChanged&) { ++*static_cast<std::int32_t*>(count); });
    number->set(10);
    second->set(90);
    deliver();
    EXPECT_EQ(bar.lowValue(), 10);
    EXPECT_EQ(bar.highValue(), 90);
    EXPECT_EQ(announced, 2);
    EXPECT_TRUE(low.written.empty());
    EXPECT_TRUE(high.written.empty());
}

}  // namespace
}  // namespace ui
