// The GPS settings page over fake sources and a scripted autodetection: what
// it offers for the detected sources, what choosing one writes, the options
// of the receivers (kinds 1 and 2) and of the demo track (kind 3), and a look
// at the page in the default skin for each of the three kinds
// (gps_settings_page_kind1.png to _kind3.png).
#include "screens/gps/GpsSettingsPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/testing/FreshSettings.h"
#include "base/files/FileFormat.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "gps/demo/TrackReader.h"
#include "gps/source/GpsSourceHub.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/testing/LookPng.h"
#include "screens/dialogs/SettingRows.h"
#include "screens/dialogs/filepicker/FileDlg.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "skin/testing/DefaultSkinServices.h"
#include "skin/testing/SkinPackageBuilder.h"
#include "ui/controls/LabeledRow.h"
#include "ui/controls/RadioGroup.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/layouts/TextLabel.h"
#include "ui/settings/PageRows.h"
#include "ui/testing/Gestures.h"

namespace screens {
namespace {

using os::testing::toUtf8;

// The serial receiver writes "<name>: COM<port>, protocol <name>" and reads
// port and protocol name back, as its one-line form carries them; the
// others describe themselves by their name alone.
class PageTestSource final : public gps::FixSource {
public:
    explicit PageTestSource(const char16_t* name) : name_(name) {}
    os::String name() const override { return name_; }
    os::String describe(const gps::GpsSourceConfig& config, bool displayForm) override {
        // The kind follows from the name, so one class can play several sources. Names that are
        // not the serial receiver's take the base class's description, which needs no port or
        // protocol.
        if (gps::sourceKindOf(name_) != gps::kSourceComPorts)
            return gps::FixSource::describe(config, displayForm);
        // The display form breaks the line after the port, so port 3 with NMEA-0183 reads "COM
        // ports: COM3," over "protocol NMEA-0183". The stored form keeps both on one line, which
        // is the shape of kComEntry.
        return os::String::format(displayForm ? u"%ls: COM%d,\nprotocol %ls" : u"%ls: COM%d, protocol %ls",
                                  name_, config.port, config.protocolName);
    }
    bool parseDetected(const os::String& text, gps::GpsSourceConfig& config) override {
        // The search starts behind the name because "COM ports" itself contains "COM". In
        // kComEntry the name has 9 characters, the next "COM" is at 11, and the text from 14 on
        // begins with the port number 3.
        const int com = text.findString(os::String(u"COM"), name_.length());
        if (com >= 0) config.port = text.substr(static_cast<std::uint32_t>(com) + 3).toInt();
        // "protocol " has 9 characters, so the name starts 9 behind the match: found at 17 in
        // kComEntry, it gives "NMEA-0183" from 26 on. Only the protocol's name is filled in here,
        // so applying the entry has to find the protocol by that name.
        const int protocol = text.findString(os::String(u"protocol "));
        if (protocol >= 0)
            text.substr(static_cast<std::uint32_t>(protocol) + 9)
                .copyTo(config.protocolName, gps::GpsSourceConfig::kProtocolNameSize);
        // Text without a port or protocol is accepted too and leaves those fields as they were.
        // Entries that consist of a bare name, such as "Demo track", depend on this.
        return true;
    }

private:
    os::String name_;
};

// Slot makes each registered provider a type of its own. It is a running number and not the
// source's kind, which comes from the name: the Android log provider has slot 4 but is chosen with
// kind 6.
template <int Slot>
class PageTestProvider final : public gps::GpsSourceProvider {
public:
    explicit PageTestProvider(const char16_t* name) : name_(name) {}
    gps::FixSource* createSource() override { return new PageTestSource(name_); }

private:
    // The pointer is kept without a copy, so the name must outlive the provider. The string
    // literals passed in these tests do.
    const char16_t* name_;
};

// Stands in for the program behind the page: the public fields set the state the page will read,
// and the counters record what it asked for. Tests set the state before open(), since the page
// reads it while it builds its controls.
class FakeServices final : public GpsSettingsServices {
public:
    explicit FakeServices(gps::GpsSourceHub& hub) : hub_(hub) {}
    gps::GpsSourceHub& sourceHub() override { return hub_; }
    bool isGpsOn() override { return gpsOn; }
    void toggleGps() override {
        ++toggles;
        // The state really flips, so that a later isGpsOn() agrees with the switch.
        // TheSwitchShowsTheConnectionAndTogglesOnlyOnAChange needs this to tell a real change from
        // setting the same state again.
        gpsOn = !gpsOn;
    }
    void runAutodetectInteractive() override {
        ++autodetections;
        // Calling an empty std::function throws, so a test without a script gets a search that
        // stores nothing.
        if (autodetect) autodetect();
    }
    bool isBluetoothOn() override { return bluetoothOn; }

    bool gpsOn = true;
    bool bluetoothOn = false;
    int toggles = 0;
    int autodetections = 0;
    // What the autodetect dialog stores.
    std::function<void()> autodetect;

private:
    gps::GpsSourceHub& hub_;
};

// Takes the place of the file dialog for as long as the object lives: the constructor installs it
// and the destructor removes it again. It answers every open at once with the same path and keeps
// what it was asked, so a test can check both the question and where the answer is stored.
class ScriptedPicker final : public screens::FilePicker {
public:
    ScriptedPicker() { screens::FileDlg::install(this); }
    ~ScriptedPicker() override { screens::FileDlg::install(nullptr); }
    bool open(const os::String& key, const screens::FilterRows& rows, os::String& path) override {
        // The starting path must be recorded before it is overwritten with the answer below. The
        // runs pile up over the picker's life, which lets an empty list prove that no dialog was
        // opened.
        runs.push_back(toUtf8(key) + " at " + toUtf8(path) + " with " + std::to_string(rows.size()) +
                       " rows");
        // The parameter hides the member of the same name, hence this->. Unlike runs, the rows are
        // those of the latest call only, each written as name, first and second field with bars
        // between, for example "TXT|*.txt|txt".
        this->rows.clear();
        for (const auto& row : rows)
            this->rows.push_back(toUtf8(os::String(row->name.text)) + "|" + toUtf8(row->first) + "|" +
                                 toUtf8(row->second));
        path = os::String(u"\\Tracks\\drive.gpx");
        return true;
    }
    // Answers -1 and leaves the path alone; the page's tests choose files through open().
    std::int32_t save(const os::String&, const screens::FilterRows&, os::String&, std::int32_t) override {
        return -1;
    }
    std::vector<std::string> runs;
    std::vector<std::string> rows;
};

// A track format list with the single entry GPX, enough to make the track chooser open. It gives
// no reader, because choosing a file here stores a path and reads no track.
class OneFormat final : public gps::TrackFormats {
public:
    OneFormat() {
        list.add(new os::FileType(os::TrText{u"GPX", nullptr}, os::String(u"*.gpx"), os::String(u"gpx")));
    }
    std::unique_ptr<gps::TrackReader> open(const os::String&) override { return nullptr; }
    const os::FormatList& formats() override { return list; }
    os::FormatList list;
};

// Stored entries in the one-line form that PageTestSource writes. The part before the colon, or
// the whole text where there is none, must equal the name of a registered provider, or the entry
// counts as no source.
constexpr const char16_t* kComEntry = u"COM ports: COM3, protocol NMEA-0183";
constexpr const char16_t* kApiEntry = u"Operating system (GPS API)";
constexpr const char16_t* kDemoEntry = u"Demo track";

// The default skin installed once for all the page's tests: loading the
// package is most of what a test would otherwise cost.
class SharedDefaultSkin {
public:
    // The steps build on each other: the package is copied into the temporary device root, the
    // skin services load it from there, and only then are they installed for the toolkit. The
    // frames come last because they are made over the skin's image cache. The 800 by 480 given
    // here is also the screen size that saveLook paints.
    SharedDefaultSkin() {
        // Binary mode keeps the package's bytes unchanged on platforms that translate line ends.
        std::ifstream in(ORVALIS_DEFAULT_SKIN, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        root_.makeFolder("Program");
        skin::testing::writeDeviceFile(u"\\Program\\Orvalis.ys2", bytes.str());
        skin_ = os::RefPtr<skin::testing::DefaultSkinServices>::adopt(
            new skin::testing::DefaultSkinServices(u"\\Program\\Orvalis.ys2", {800, 480, 32}));
        graphics::SkinServices::setCurrent(skin_.get());
        ui::Toolkit::setImageCache(&skin_->imageCache());
        ui::Toolkit::setSkinProvider(&skin_->resources());
        frames_ = std::make_unique<ui::WidgetFrames>(skin_->imageCache());
        graphics::FrameServices::setCurrent(frames_.get());
    }
    ~SharedDefaultSkin() {
        // The global pointers are cleared in the reverse order of their setting, while the objects
        // behind them still exist; the members are destroyed only after this body.
        graphics::FrameServices::setCurrent(nullptr);
        ui::Toolkit::setSkinProvider(nullptr);
        ui::Toolkit::setImageCache(nullptr);
        graphics::SkinServices::setCurrent(nullptr);
    }

private:
    // Members are destroyed from the last to the first, so the frames go before the skin whose
    // image cache they use, and the device root that holds the package goes last.
    os::testing::TempDeviceRoot root_;
    os::RefPtr<skin::testing::DefaultSkinServices> skin_;
    std::unique_ptr<ui::WidgetFrames> frames_;
};

// Gives each test fresh settings, a hub with three sources and a page that the test opens itself
// once its settings are stored. The skin is shared by the whole suite: googletest calls
// SetUpTestSuite once before the first test and TearDownTestSuite once after the last.
class GpsSettingsPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { skin_ = new SharedDefaultSkin(); }
    static void TearDownTestSuite() {
        delete skin_;
        skin_ = nullptr;
    }

    GpsSettingsPageTest() {
        // The settings come first, as the tests and the page work on the instance made here. The
        // order of the providers below does not decide the order of the options, which follows the
        // stored list.
        app::testing::freshSettings();
        hub_.addProvider(new PageTestProvider<0>(kApiEntry));
        hub_.addProvider(new PageTestProvider<1>(u"COM ports"));
        hub_.addProvider(new PageTestProvider<2>(kDemoEntry));
    }
    ~GpsSettingsPageTest() override {
        // The page listens to the settings object, so it has to go before the settings are
        // dropped. The track formats are reset in between, so that the next test starts without
        // any.
        page_.reset();
        gps::installTrackFormats(nullptr);
        app::testing::dropSettings();
    }

    static settings::Settings& options() { return settings::Settings::instance(); }
    static void store(const std::u16string& detected, std::int32_t source) {
        options().GpsDetectedSources.set(os::String(detected.c_str()));
        // A source of -1 becomes 4294967295 in the unsigned setting, which matches no kind; the
        // autodetection test uses it for "nothing chosen".
        options().GpsSource.set(static_cast<std::uint32_t>(source));
    }
    GpsSettingsPage& open() {
        // Assigning builds the new page before the old one is destroyed. A test that renews the
        // settings must therefore reset page_ itself first, as the loops below do. The layout is
        // run by hand because the page has no parent to do it.
        page_ = std::make_unique<GpsSettingsPage>(nullptr, services_);
        page_->setSize(ui::Size{760, 0});
        page_->layout();
        return *page_;
    }

    static std::vector<std::string> optionTexts(const ui::OptionList* list) {
        std::vector<std::string> out;
        // A missing list gives an empty result, so a comparison fails with readable output instead
        // of a crash.
        if (list == nullptr) return out;
        for (std::uint32_t i = 0; i < list->optionCount(); ++i) {
            ui::Widget* option = list->optionAt(static_cast<std::int32_t>(i));
            // The casts rest on how the lists are built: a list with a group holds radio items,
            // whose text sits in a label, and one without holds image buttons that carry the text
            // themselves.
            if (list->group() != nullptr)
                out.push_back(toUtf8(static_cast<ui::RadioItem*>(option)->label()->text()));
            else
                out.push_back(toUtf8(static_cast<ui::ImageButton*>(option)->text()));
        }
        return out;
    }
    static std::vector<std::string> choiceTexts(const ui::SettingChoiceButton* choice) {
        std::vector<std::string> out;
        for (std::uint32_t i = 0; i < choice->choiceCount(); ++i)
            out.push_back(toUtf8(choice->choiceAt(i).text));
        return out;
    }
    void select(std::int32_t option) {
        // Sends an activation aimed at the radio item through the page, so that the page's own
        // event handling takes part as it would for a user's choice. The argument is the option's
        // position in the list, not the kind.
        ui::UIEvent event(ui::UIEvent::kActivate);
        event.target = page_->sourceList()->group()->itemAt(static_cast<std::uint32_t>(option));
        ui::Widget::offerEvent(page_.get(), event);
    }
    // The serial search settings: enabled ports, then nmea and sirf100 enables.
    static std::string searchSettings() {
        std::string ports;
        // Looks at ports 0 to 19. With ports 3 and 5 and nmea enabled the result is "ports 3 5;
        // protocols 10"; with nothing enabled it is "ports; protocols 00".
        for (std::uint32_t port = 0; port < 20; ++port)
            if (options().Enable_COM.getAt(port, false)) ports += " " + std::to_string(port);
        return "ports" + ports + "; protocols " + std::to_string(options().Enable_Protocol_nmea.get()) +
               std::to_string(options().Enable_Protocol_sirf100.get());
    }
    void saveLook(const char* name) {
        // Uses a dialog with a page of its own, apart from page_, so the settings must be stored
        // before the call. It is created, sized and shown before painting.
        GpsSettingsDlg dialog(services_);
        dialog.create();
        dialog.setScreenSize(800, 480);
        dialog.show();
        graphics::Painter screen(graphics::Argb32, 800, 480);
        dialog.paint(screen);
        graphics::testing::saveForLooking(screen, name);
        const ui::Rect button = dialog.page()->autodetectButton()->bounds();
        // Guards against a picture of a page that was never laid out. A failed ASSERT leaves only
        // this helper; the calling test goes on.
        ASSERT_GT(button.width(), 0);
    }

    static SharedDefaultSkin* skin_;
    // The order of declaration matters: the hub is built on the application, the services on the
    // hub and the page on the services, and destruction runs the other way.
    os::testing::FakeApplication application_;
    gps::GpsSourceHub hub_{application_};
    FakeServices services_{hub_};
    std::unique_ptr<GpsSettingsPage> page_;
};

SharedDefaultSkin* GpsSettingsPageTest::skin_ = nullptr;

TEST_F(GpsSettingsPageTest, DetectedSourcesAreOfferedAndTheStoredKindIsSelected) {
    store(std::u16string(kComEntry) + u";" + kDemoEntry + u";" + kApiEntry, 3);
    GpsSettingsPage& page = open();
    EXPECT_EQ(services_.autodetections, 0);
    EXPECT_FALSE(page.sourceRow()->isHidden());
    ASSERT_NE(page.sourceList(), nullptr);
    EXPECT_FALSE(page.sourceList()->isHidden());
    EXPECT_EQ(optionTexts(page.sourceList()),
              (std::vector<std::string>{"COM ports: COM3,\nprotocol NMEA-0183", "Demo track",
                                        "Operating system (GPS API)"}));
    // The index counts options in stored order, so kind 3 as the second entry is option 1.
    EXPECT_EQ(page.sourceList()->currentIndex(), 1);
    EXPECT_NE(page.trackFileButton(), nullptr);
    // Nothing is written while the page is built.
    EXPECT_EQ(searchSettings(), "ports; protocols 00");
}

TEST_F(GpsSettingsPageTest, AStoredKindThatIsNotOfferedSelectsTheFirstOptionWithoutWritingIt) {
    // Kind 2 is registered but not among the detected entries, so nothing in the list matches it.
    // The serial receiver's check list then shows that the options follow the selected first
    // option and not the stored kind.
    store(std::u16string(kComEntry) + u";" + kDemoEntry, 2);
    GpsSettingsPage& page = open();
    EXPECT_EQ(page.sourceList()->currentIndex(), 0);
    EXPECT_NE(page.checkList(), nullptr);
    EXPECT_EQ(options().GpsSource.get(), 2u);
    EXPECT_EQ(searchSettings(), "ports; protocols 00");
}

TEST_F(GpsSettingsPageTest, SelectingTheSerialReceiverAppliesItAndTheDemoTrackWritesOnlyTheKind) {
    store(std::u16string(kDemoEntry) + u";" + kComEntry, 3);
    // Port 5 and sirf100 are set to values the stored entry does not have. After the choice they
    // must be off and port 3 and nmea on, which shows that applying an entry replaces the search
    // settings and does not add to them.
    options().Enable_COM.setAt(5, true);
    options().Enable_Protocol_sirf100.set(true);
    GpsSettingsPage& page = open();

    select(1);
    EXPECT_EQ(options().GpsSource.get(), 1u);
    // The stored entry carries only the protocol's name: it is matched by name.
    EXPECT_EQ(searchSettings(), "ports 3; protocols 10");
    ASSERT_NE(page.checkList(), nullptr);
    EXPECT_EQ(page.trackFileButton(), nullptr);

    // Port 5 is switched on again by hand so that another rewrite of the search settings would
    // show. It survives the choice of the demo track.
    options().Enable_COM.setAt(5, true);
    select(0);
    EXPECT_EQ(options().GpsSource.get(), 3u);
    EXPECT_EQ(searchSettings(), "ports 3 5; protocols 10");
    EXPECT_EQ(page.checkList(), nullptr);
    EXPECT_NE(page.trackFileButton(), nullptr);
}

TEST_F(GpsSettingsPageTest, ReceiverOptionsOfferBluetoothOnlyForTheSerialReceiverWithTheRadioOn) {
    const std::string log =
        "Record low-level data sent to or received from the GPS receiver to \\gps_log.txt";
    const std::string bluetooth = "Turn on Bluetooth before connection";
    struct Case {
        std::int32_t kind;
        bool radioOn;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {1, true, {bluetooth, log}},
        {1, false, {log}},
        {2, true, {log}},
    };
    for (const Case& c : cases) {
        // The page listens to the settings object, which is made anew.
        page_.reset();
        app::testing::freshSettings();
        // Set before open(), because the page decides on the Bluetooth option while it builds the
        // list.
        services_.bluetoothOn = c.radioOn;
        // The log starts switched on, so the option must come up checked and a single click must
        // turn it off.
        options().LogCOMPorts.set(true);
        store(std::u16string(kComEntry) + u";" + kApiEntry, c.kind);
        GpsSettingsPage& page = open();
        EXPECT_EQ(optionTexts(page.checkList()), c.expected) << c.kind;
        EXPECT_FALSE(page.optionsBox()->isHidden());
        // The raw log option shows its setting and writes it.
        const std::int32_t logOption = static_cast<std::int32_t>(c.expected.size()) - 1;
        EXPECT_TRUE(page.checkList()->isChecked(logOption));
        ui::testing::click(page_.get(), page.checkList()->optionAt(logOption));
        EXPECT_FALSE(options().LogCOMPorts.get());
        // Two expected texts mean that the Bluetooth option is there, and it then comes first, at
        // index 0.
        if (c.expected.size() == 2) {
            ui::testing::click(page_.get(), page.checkList()->optionAt(0));
            EXPECT_TRUE(options().AutoTurnOnBT.get());
        }
    }
}

TEST_F(GpsSettingsPageTest, DemoTrackOptionsShowAndWriteTheirSettings) {
    store(std::u16string(kDemoEntry) + u";" + kComEntry, 3);
    // The speed is stored as a power of two and the start as a percentage: 2 shows as "x 4" and 30
    // as "30%".
    options().GpsDemoSpeed.set(2);
    options().GpsDemoStart.set(30);
    options().GpsDemoLoop.set(false);
    GpsSettingsPage& page = open();
    EXPECT_EQ(choiceTexts(page.playRateChoice()), (std::vector<std::string>{"x 1", "x 2", "x 4", "x 8"}));
    EXPECT_EQ(toUtf8(page.playRateChoice()->currentText()), "x 4");
    EXPECT_EQ(choiceTexts(page.startChoice()),
              (std::vector<std::string>{"0%", "10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%",
                                        "100%"}));
    EXPECT_EQ(toUtf8(page.startChoice()->currentText()), "30%");
    EXPECT_FALSE(page.loopSwitch()->isChecked());
    // No track yet: the button shows where the picker starts, nothing stored.
    EXPECT_EQ(toUtf8(page.trackFileButton()->path()),
              toUtf8(app::ContentFolders::root().text()) + "\\Tracks");
    EXPECT_TRUE(options().GpsDemoTrack.get().isEmpty());

    page.playRateChoice()->setCurrentIndex(3);
    // Index 10 is the eleventh choice and is stored as 100, not as 10, whereas the play rate's
    // setting equals its index.
    page.startChoice()->setCurrentIndex(10);
    ui::testing::click(page_.get(), page.loopSwitch());
    EXPECT_EQ(options().GpsDemoSpeed.get(), 3u);
    EXPECT_EQ(options().GpsDemoStart.get(), 100u);
    EXPECT_TRUE(options().GpsDemoLoop.get());
}

TEST_F(GpsSettingsPageTest, TrackFileButtonChoosesAmongTheTrackFormats) {
    store(kDemoEntry, 3);
    ScriptedPicker picker;
    GpsSettingsPage& page = open();
    // Kept before any click, since choosing a file changes the button's path.
    const std::string start = toUtf8(page.trackFileButton()->path());

    // No track formats yet: the chooser returns at once.
    ui::testing::click(page_.get(), page.trackFileButton());
    EXPECT_TRUE(picker.runs.empty());

    OneFormat formats;
    gps::installTrackFormats(&formats);
    ui::testing::click(page_.get(), page.trackFileButton());
    // Exactly one run is expected, which also proves that the click without formats opened
    // nothing. The single GPX format makes two rows.
    EXPECT_EQ(picker.runs, std::vector<std::string>{"DemoTrack at " + start + " with 2 rows"});
    EXPECT_EQ(toUtf8(options().GpsDemoTrack.get()), "\\Tracks\\drive.gpx");
    EXPECT_EQ(toUtf8(page.trackFileButton()->path()), "\\Tracks\\drive.gpx");
}

TEST_F(GpsSettingsPageTest, AndroidLogOptionsStoreAStartFolderAndChooseATextFile) {
    hub_.addProvider(new PageTestProvider<4>(u"Simulation by reading Android log"));
    store(std::u16string(u"Simulation by reading Android log;") + kDemoEntry, 6);
    ScriptedPicker picker;
    GpsSettingsPage& page = open();
    const std::string folder = toUtf8(app::ContentFolders::root().text()) + "\\Tracks";
    // Opening the page is enough to store the start folder here, unlike the demo track, whose
    // setting stays empty until a file is chosen.
    EXPECT_EQ(toUtf8(options().AndroidGpsLogName.get()), folder);
    ASSERT_NE(page.logFileButton(), nullptr);
    EXPECT_EQ(toUtf8(page.logFileButton()->path()), folder);
    EXPECT_NE(page.playRateChoice(), nullptr);
    EXPECT_NE(page.startChoice(), nullptr);
    EXPECT_EQ(page.loopSwitch(), nullptr);
    EXPECT_EQ(page.trackFileButton(), nullptr);

    ui::testing::click(page_.get(), page.logFileButton());
    // The two spaces are meant: the picker is opened with an empty path, although the button shows
    // the folder.
    EXPECT_EQ(picker.runs, std::vector<std::string>{"AndroidGPSLog at  with 2 rows"});
    EXPECT_EQ(picker.rows, (std::vector<std::string>{"All formats||*.txt", "TXT|*.txt|txt"}));
    // The scripted answer is stored as it comes, whatever its extension; the picker's rows are
    // what limits the choice to text files.
    EXPECT_EQ(toUtf8(options().AndroidGpsLogName.get()), "\\Tracks\\drive.gpx");
    EXPECT_EQ(toUtf8(page.logFileButton()->path()), "\\Tracks\\drive.gpx");

    // A stored name is kept.
    select(1);
    select(0);
    EXPECT_EQ(toUtf8(options().AndroidGpsLogName.get()), "\\Tracks\\drive.gpx");
}

TEST_F(GpsSettingsPageTest, OneDetectedSourceHidesTheListAndShowsItsOptions) {
    store(kDemoEntry, 3);
    GpsSettingsPage& page = open();
    ASSERT_NE(page.sourceList(), nullptr);
    // The list exists but is hidden, as a single source leaves nothing to choose. It still
    // determines which options are shown.
    EXPECT_TRUE(page.sourceList()->isHidden());
    EXPECT_NE(page.trackFileButton(), nullptr);
    EXPECT_FALSE(page.optionsBox()->isHidden());
}

TEST_F(GpsSettingsPageTest, SourcesWithoutOptionsShowNone) {
    // Registered kinds without options of their own.
    hub_.addProvider(new PageTestProvider<3>(u"Remote API"));
    // The serial receiver, which does have options, is offered too but not chosen, so an empty
    // options part shows that the selected kind decides.
    store(std::u16string(u"Remote API;") + kComEntry, 5);
    GpsSettingsPage& page = open();
    EXPECT_EQ(page.sourceList()->currentIndex(), 0);
    EXPECT_EQ(page.optionsGrid(), nullptr);
    EXPECT_TRUE(page.optionsBox()->isHidden());
}

TEST_F(GpsSettingsPageTest, WithoutAStoredChoiceTheAutodetectionRunsFirst) {
    struct Case {
        const char16_t* stored;
        std::int32_t source;
        const char16_t* detected;  // null: the search finds nothing
        bool shown;
    };
    // The search must run when either half of the choice is missing: no usable entry although kind
    // 3 is stored, or an entry without a kind. In the second case the result replaces the stored
    // demo track.
    const Case cases[] = {
        {u"", 3, kDemoEntry, true},
        {kDemoEntry, -1, kComEntry, true},
        {u"", -1, nullptr, false},
        // Entries of sources that are not registered count as none.
        {u"Nobody: COM1", 3, nullptr, false},
    };
    for (const Case& c : cases) {
        // The page listens to the settings object, which is made anew.
        page_.reset();
        app::testing::freshSettings();
        // The services outlive the cases, so the count starts again for each.
        services_.autodetections = 0;
        store(c.stored, c.source);
        services_.autodetect = [&c] {
            // The first 9 characters of kComEntry are just "COM ports", which gives kind 1. For
            // the demo track the cut leaves "Demo trac", which is not kind 1, so 3 is stored.
            // Finding nothing leaves the settings untouched.
            if (c.detected != nullptr)
                store(c.detected, gps::sourceKindOf(os::String(c.detected).substr(0, 9)) == 1 ? 1 : 3);
        };
        GpsSettingsPage& page = open();
        EXPECT_EQ(services_.autodetections, 1);
        EXPECT_EQ(!page.sourceRow()->isHidden(), c.shown) << toUtf8(c.stored);
        EXPECT_EQ(page.sourceList() != nullptr, c.shown);
    }
}

TEST_F(GpsSettingsPageTest, AutodetectButtonAndAStoredListChangeRebuildTheSelection) {
    store(kDemoEntry, 3);
    GpsSettingsPage& page = open();
    EXPECT_EQ(page.sourceList()->optionCount(), 1u);

    services_.autodetect = [] { store(std::u16string(kComEntry) + u";" + kDemoEntry, 1); };
    // The new selection is checked without delivering the application's message, so the button's
    // path must rebuild the page by itself.
    ui::testing::click(page_.get(), page.autodetectButton());
    EXPECT_EQ(services_.autodetections, 1);
    EXPECT_EQ(page.sourceList()->optionCount(), 2u);
    EXPECT_EQ(page.sourceList()->currentIndex(), 0);
    EXPECT_NE(page.checkList(), nullptr);

    // Changes reach the page through the application's message.
    options().GpsDetectedSources.set(os::String(u"Operating system (GPS API);Demo track;COM ports: COM1"));
    application_.deliver();
    EXPECT_EQ(page.sourceList()->optionCount(), 3u);
    // GpsSource alone rebuilds nothing: the list follows it.
    ui::GridLayout* grid = page.selectionGrid();
    options().GpsSource.set(3);
    application_.deliver();
    EXPECT_EQ(page.selectionGrid(), grid);
    EXPECT_EQ(page.sourceList()->currentIndex(), 1);
}

TEST_F(GpsSettingsPageTest, TheSwitchShowsTheConnectionAndTogglesOnlyOnAChange) {
    store(kDemoEntry, 3);
    services_.gpsOn = false;
    GpsSettingsPage& page = open();
    EXPECT_FALSE(page.gpsSwitch()->isChecked());
    ui::testing::click(page_.get(), page.gpsSwitch());
    EXPECT_EQ(services_.toggles, 1);
    EXPECT_TRUE(services_.gpsOn);
    // Already on: setting it on again asks nothing.
    page.gpsSwitch()->setChecked(1);
    EXPECT_EQ(services_.toggles, 1);
    EXPECT_EQ(options().GpsSource.get(), 3u);
}

TEST_F(GpsSettingsPageTest, DialogGoesBackOrToTheMap) {
    store(kDemoEntry, 3);
    for (const bool toMap : {false, true}) {
        GpsSettingsDlg dialog(services_);
        ASSERT_NE(dialog.page(), nullptr);
        ui::ImageButton* button = toMap ? dialog.rightButton : dialog.leftButton;
        // The command is handed straight to the dialog, so it need not be shown or run modally to
        // be closed.
        ui::Command command(ui::ClickableImage::kClickCommand, button);
        dialog.onWidgetCommand(button, command);
        EXPECT_TRUE(dialog.closed);
        // Back answers kRejected, yet it undoes nothing, because the settings were written when
        // the controls changed.
        EXPECT_EQ(dialog.answer, toMap ? ui::StdDlg::kToMap : ui::StdDlg::kRejected);
    }
    // Every control wrote its setting at once: closing writes nothing more.
    EXPECT_EQ(options().GpsSource.get(), 3u);
}

TEST_F(GpsSettingsPageTest, LooksOfTheThreeSourceKinds) {
    // With the radio on, the picture of kind 1 includes the Bluetooth option. Three stored entries
    // keep the source list visible in each picture.
    services_.bluetoothOn = true;
    store(std::u16string(kComEntry) + u";" + kApiEntry + u";" + kDemoEntry, 1);
    saveLook("gps_settings_page_kind1");
    store(std::u16string(kComEntry) + u";" + kApiEntry + u";" + kDemoEntry, 2);
    saveLook("gps_settings_page_kind2");
    store(std::u16string(kComEntry) + u";" + kApiEntry + u";" + kDemoEntry, 3);
    saveLook("gps_settings_page_kind3");
}

}  // namespace
}  // namespace screens
