// The Bluetooth page and its device list over a fake Bluetooth service whose
// events arrive through a queue, as on the application thread: the order and
// states of the rows, the status line, when a search starts, connecting
// (also during a search), forgetting, the buttons' states, the switch over
// AudioOutput, and a look at the page in the default skin
// (bluetooth_page.png).
#include "screens/device/BluetoothOptsDlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "base/threads/EventQueue.h"
#include "device/testing/FakeBluetoothService.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/lists/ListView.h"
#include "ui/settings/PageRows.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens {
namespace {

using device::testing::makeDevice;
using os::testing::toUtf8;
using Log = std::vector<std::string>;
using Entry = BluetoothDeviceEntry;

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;

// Holds one page together with the fake service and the queue it was built on. The tests change
// the service's public fields, raise an event and look at the page; the page's calls back to the
// service are read from the service's log.
class BluetoothOptsDlgTest : public skin::testing::DefaultSkinLook {
protected:
    BluetoothOptsDlgTest() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
    }
    void TearDown() override {
        // The page goes first, while the settings it writes, the queue and the service still
        // exist; the settings and the application follow.
        dialog_.reset();
        app::testing::dropSettings();
        application_.reset();
        app::testing::openSettingsWithoutStore();
        DefaultSkinLook::TearDown();
    }
    static settings::Settings& options() { return settings::Settings::instance(); }

    // Replaces any earlier page. The new page is built before the assignment destroys the old one,
    // so a test that opens several in turn resets dialog_ itself to keep their log entries apart.
    BluetoothOptsDlg& open() {
        dialog_ = std::make_unique<BluetoothOptsDlg>(service_, queue_);
        dialog_->create();
        dialog_->setScreenSize(kWidth, kHeight);
        dialog_->show();
        // Whatever opening put on the queue is handled before the test looks at the page.
        deliver();
        return *dialog_;
    }
    // What the service raised reaches the page on the application thread.
    template <class E, class... A>
    void raise(A... args) {
        // The event is a local that lives until deliver() has returned, so the handlers may refer
        // to it the whole time.
        E event(args...);
        service_.events().dispatch(event);
        deliver();
    }
    void deliver() {
        // Runs until the queue is empty, including events that handlers add meanwhile. The
        // application's posted work comes after that, so anything this work queues waits for the
        // next deliver().
        while (queue_.processOne()) {
        }
        application_->deliver();
    }
    // Hands the command straight to the page, past the button's own hidden or disabled state. A
    // refused click in these tests therefore shows that the page itself refuses.
    void click(ui::Widget* widget) {
        ui::Command command(ui::ClickableImage::kClickCommand, widget);
        dialog_->onWidgetCommand(widget, command);
    }
    // The row is the current position in the sorted list, counted from 0, not the arrival number;
    // it travels as the command's integer argument.
    void tapRow(std::int32_t row) {
        ui::Command command(ui::ListView::kActivateCommand, static_cast<std::intptr_t>(row));
        dialog_->onWidgetCommand(nullptr, command);
    }
    // Gives each row as its text, state and arrival number: "Headset 3/1" is a last device that
    // came second. The states seen here are 1 connected, 2 known, 3 last and 4 new; rows sort by
    // state and then by arrival, except that a device being connected goes first.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        BluetoothDeviceInformator* devices = dialog_->devices();
        for (std::int32_t i = 0; i < devices->count(); ++i) {
            const Entry e = devices->entryAt(i);
            out.push_back(toUtf8(devices->rowText(i)) + " " + std::to_string(e.state) + "/" +
                          std::to_string(e.arrival));
        }
        return out;
    }
    std::string status() const { return toUtf8(dialog_->devices()->statusLine()); }
    // Empties the service's log while reading it, so each expectation covers just the calls since
    // the previous takeLog().
    Log takeLog() {
        Log out;
        out.swap(service_.log);
        return out;
    }
    // Hidden and disabled are reported separately for the search button, since it can be hidden
    // and still enabled.
    std::string buttons() const {
        std::string out;
        out += dialog_->searchButton()->isHidden() ? "search hidden" : "search shown";
        out += dialog_->searchButton()->isDisabled() ? " disabled" : " enabled";
        out += dialog_->cancelButton()->isHidden() ? ", cancel hidden" : ", cancel shown";
        return out;
    }

    std::unique_ptr<os::testing::FakeApplication> application_ =
        std::make_unique<os::testing::FakeApplication>();
    ui::testing::FakeDialogTimers dialogTimers_;
    os::EventQueue queue_{nullptr};
    device::testing::FakeBluetoothService service_;
    // Declared last and so destroyed first, before the service and queue it was built on, even if
    // TearDown() did not run.
    std::unique_ptr<BluetoothOptsDlg> dialog_;
};

TEST_F(BluetoothOptsDlgTest, RowsGoConnectingConnectedKnownLastNewEachInArrivalOrder) {
    service_.last = {makeDevice(1, u"Car kit"), makeDevice(2, u"Headset")};
    service_.connected = {makeDevice(3, u"Phone")};
    // A connected service keeps the page from searching on opening; otherwise "search" would stand
    // before "connect Watch" in the log checked below.
    service_.connection = device::BluetoothService::kConnected;
    open();
    // Arrival numbers go to the last devices first (0 and 1) and then to the connected one, so
    // Phone heads the list with arrival 2.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Phone (connected) 1/2", "Car kit 3/0", "Headset 3/1"}));

    // A last device seen again becomes known and keeps its arrival; others
    // are appended as new.
    raise<device::BluetoothNewDeviceEvent>(makeDevice(4, u"Speaker"));
    // Headset moves from 3/1 to 2/1 and uses up no new number, which is why Speaker and Watch get
    // 3 and 4.
    raise<device::BluetoothNewDeviceEvent>(makeDevice(2, u"Headset"));
    raise<device::BluetoothNewDeviceEvent>(makeDevice(5, u"Watch"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Phone (connected) 1/2", "Headset 2/1", "Car kit 3/0",
                                                "Speaker (new) 4/3", "Watch (new) 4/4"}));

    // Connecting to the last new one: it goes first, the connection before
    // it becomes a known device.
    service_.connection = 0;
    // Row 4 is Watch. Its state stays 4 while connecting, so its first place comes from the
    // connecting mark and not from the state. Phone drops from state 1 to 2 and lands behind
    // Headset, whose arrival 1 is lower than its 2.
    tapRow(4);
    EXPECT_EQ(takeLog(), Log{"connect Watch"});
    EXPECT_EQ(rows(), (std::vector<std::string>{"Watch (trying to connect) 4/4", "Headset 2/1", "Phone 2/2",
                                                "Car kit 3/0", "Speaker (new) 4/3"}));

    // The connection made: the service's first connected device is it.
    service_.connected = {makeDevice(5, u"Watch")};
    // The argument 1 means success. Watch changes from state 4 to 1 and keeps arrival 4.
    raise<device::BluetoothConnectedEvent>(1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Watch (connected) 1/4", "Headset 2/1", "Phone 2/2",
                                                "Car kit 3/0", "Speaker (new) 4/3"}));
    // A failed connection changes nothing.
    service_.connected = {makeDevice(1, u"Car kit")};
    // The service already names Car kit as connected here, so a page that read the list in spite
    // of the failure would show Car kit first.
    raise<device::BluetoothConnectedEvent>(0);
    EXPECT_EQ(rows().front(), "Watch (connected) 1/4");

    // Out of range: an empty row.
    EXPECT_EQ(dialog_->devices()->entryAt(5).device.address[0], 0u);
    EXPECT_EQ(dialog_->devices()->entryAt(-1).state, 0);
}

// "Devices not found." needs all three: Bluetooth on, no search and no rows. Turning on counts as
// searching even though the service's own flag is false, and a service that is off shows no text
// even with an empty list.
TEST_F(BluetoothOptsDlgTest, TheStatusLineFollowsTheServiceState) {
    struct Case {
        std::int32_t state;
        bool searching;
        bool withRows;
        const char* status;
        bool closingRows;
    } const cases[] = {
        {device::BluetoothService::kOff, false, false, "", true},
        {device::BluetoothService::kError, false, false, "Bluetooth error.", true},
        {device::BluetoothService::kTurningOn, false, true, "Search around devices...", false},
        {device::BluetoothService::kOn, true, true, "Search around devices...", false},
        {device::BluetoothService::kOn, false, false, "Devices not found.", true},
        {device::BluetoothService::kOn, false, true, "", true},
    };
    service_.connection = device::BluetoothService::kConnected;  // no search of its own
    open();
    // One page stays open for all cases, so rows must also disappear: the fifth case expects an
    // empty list right after two cases with Car kit.
    for (const Case& c : cases) {
        service_.state_ = c.state;
        service_.searching = c.searching;
        service_.last =
            c.withRows ? device::BluetoothDevices{makeDevice(1, u"Car kit")} : device::BluetoothDevices{};
        // This event carries no data; it makes the page read the fields set above again.
        raise<device::BluetoothConnectionLostEvent>();
        EXPECT_EQ(status(), c.status) << c.state << c.searching << c.withRows;
        EXPECT_EQ(dialog_->devices()->isSearching(), !c.closingRows) << c.status;
        EXPECT_EQ(dialog_->devices()->usesLastAndSingle(), c.closingRows) << c.status;
    }
}

TEST_F(BluetoothOptsDlgTest, ASearchStartsOnlyWhenOnIdleAndNotConnecting) {
    struct Case {
        std::int32_t state;
        bool searching;
        std::int32_t connection;
        bool opening;  // searches when the page opens
        bool tapping;  // searches on the search button
    } const cases[] = {
        {device::BluetoothService::kOn, false, 0, true, true},
        // Connected: not on opening, but when the user asks.
        {device::BluetoothService::kOn, false, device::BluetoothService::kConnected, false, true},
        {device::BluetoothService::kOn, false, device::BluetoothService::kConnecting, false, false},
        {device::BluetoothService::kOn, true, 0, false, false},
        {device::BluetoothService::kOff, false, 0, false, false},
        {device::BluetoothService::kTurningOn, false, 0, false, false},
    };
    for (const Case& c : cases) {
        service_.state_ = c.state;
        service_.connection = c.connection;
        service_.searching = c.searching;
        open();
        EXPECT_EQ(takeLog(), c.opening ? Log{"search"} : Log{}) << c.state << "/" << c.connection;
        // Opening may have started a search, which sets the fake's flag. Without putting the
        // case's value back, the first case would find a search running and its click would start
        // none.
        service_.searching = c.searching;
        click(dialog_->searchButton());
        EXPECT_EQ(takeLog(), c.tapping ? Log{"search"} : Log{}) << c.state << "/" << c.connection;
        // A page that goes during a search cancels it, so the flag is cleared before the page is
        // dropped, and the log is emptied for the next case.
        service_.searching = false;
        dialog_.reset();
        takeLog();
    }
}

TEST_F(BluetoothOptsDlgTest, ConnectingDuringASearchWaitsForItsEnd) {
    service_.last = {makeDevice(1, u"Car kit")};
    open();
    EXPECT_EQ(takeLog(), Log{"search"});
    ASSERT_TRUE(service_.searching);

    // The tap only cancels the search. The wish to connect is kept as pending, and the row is not
    // marked as connecting until the request has really gone to the service.
    tapRow(0);
    EXPECT_EQ(takeLog(), Log{"cancel"});
    EXPECT_TRUE(dialog_->isPending());
    EXPECT_FALSE(dialog_->devices()->entryAt(0).connecting);

    // The end of the search releases the pending request, which goes out exactly once.
    raise<device::BluetoothEndSearchEvent>(1);
    EXPECT_FALSE(dialog_->isPending());
    EXPECT_EQ(takeLog(), Log{"connect Car kit"});
    EXPECT_TRUE(dialog_->devices()->entryAt(0).connecting);

    // The device already connected: nothing at all.
    service_.connection = device::BluetoothService::kConnected;
    service_.connected = {makeDevice(1, u"Car kit")};
    raise<device::BluetoothConnectedEvent>(1);
    tapRow(0);
    EXPECT_EQ(takeLog(), Log{});

    // A long press forgets the row's device and lists the devices again.
    service_.last.clear();
    service_.connected.clear();
    service_.connection = 0;
    // The service's lists were emptied beforehand, so listing again finds no rows, and with
    // connection 0 it starts a search as on opening. The forget has to reach the service before
    // that search.
    dialog_->onItemAction(BluetoothOptsDlg::kActionForget, 0);
    EXPECT_EQ(takeLog(), (Log{"forget 1,101", "search"}));
    EXPECT_EQ(rows(), std::vector<std::string>{});
}

TEST_F(BluetoothOptsDlgTest, TheButtonsFollowTheServiceEvents) {
    service_.state_ = device::BluetoothService::kOff;
    // The switch shows the setting and not the service: it is checked at 2 although Bluetooth is
    // still off.
    options().AudioOutput.set(2);
    BluetoothOptsDlg& page = open();
    EXPECT_EQ(status(), "");
    EXPECT_EQ(buttons(), "search shown disabled, cancel hidden");
    EXPECT_TRUE(page.bluetoothSwitch()->isChecked());

    raise<device::BluetoothTurnOnEvent>();
    EXPECT_EQ(buttons(), "search shown disabled, cancel hidden");
    raise<device::BluetoothTurnOnFinishedEvent>(0);
    EXPECT_EQ(buttons(), "search shown disabled, cancel hidden") << "a failed start changes nothing";
    // The state is changed before the event, because the page takes the buttons' states from the
    // service when the event arrives.
    service_.state_ = device::BluetoothService::kOn;
    raise<device::BluetoothTurnOnFinishedEvent>(1);
    EXPECT_EQ(buttons(), "search shown enabled, cancel hidden");

    raise<device::BluetoothStartSearchEvent>();
    EXPECT_EQ(buttons(), "search hidden enabled, cancel shown");
    takeLog();
    click(page.cancelButton());
    EXPECT_EQ(takeLog(), Log{"cancel"});
    // No end event has come yet, so a second click is still possible; it must not send another
    // cancel.
    click(page.cancelButton());
    EXPECT_EQ(takeLog(), Log{}) << "no search, nothing to cancel";
    raise<device::BluetoothEndSearchEvent>(1);
    EXPECT_EQ(buttons(), "search shown enabled, cancel hidden");

    service_.state_ = device::BluetoothService::kOff;
    raise<device::BluetoothTurnOffEvent>();
    EXPECT_EQ(buttons(), "search shown disabled, cancel hidden");
    EXPECT_FALSE(page.bluetoothSwitch()->isChecked());
    // Bluetooth going off from outside also resets the setting, so that the switch and AudioOutput
    // agree.
    EXPECT_EQ(options().AudioOutput.get(), 0u);

    // The switch writes AudioOutput.
    page.bluetoothSwitch()->setChecked(1);
    // Checked is stored as 2, the value the test started from, not as 1.
    EXPECT_EQ(options().AudioOutput.get(), 2u);

    click(page.okButton());
    EXPECT_TRUE(page.closed);
    EXPECT_EQ(page.answer, ui::StdDlg::kToMap);
}

TEST_F(BluetoothOptsDlgTest, ClosingDuringASearchCancelsIt) {
    open();
    EXPECT_EQ(takeLog(), Log{"search"});
    // The page is destroyed without a close command, so the cancel has to come from its
    // destruction.
    dialog_.reset();
    EXPECT_EQ(takeLog(), Log{"cancel"});
    // Events after the page went reach nobody.
    raise<device::BluetoothNewDeviceEvent>(makeDevice(9, u"Late"));
}

TEST_F(BluetoothOptsDlgTest, ThePageInTheDefaultSkin) {
    options().AudioOutput.set(2);
    service_.last = {makeDevice(1, u"Car kit"), makeDevice(2, u"Headset")};
    service_.connected = {makeDevice(3, u"Phone")};
    service_.connection = device::BluetoothService::kConnected;
    BluetoothOptsDlg& page = open();
    raise<device::BluetoothNewDeviceEvent>(makeDevice(4, u"Speaker"));
    page.setScreenSize(kWidth, kHeight);
    // Opaque green as a marker: a part counts as drawn if at least one pixel within its bounds has
    // another colour.
    const graphics::Color blank = 0xFF00FF00u;
    graphics::Painter screen(graphics::Argb32, kWidth, kHeight);
    screen.fillRect(graphics::Rect(0, 0, kWidth, kHeight), blank);
    page.paint(screen);
    graphics::testing::saveForLooking(screen, "bluetooth_page");
    for (ui::Widget* part :
         std::vector<ui::Widget*>{page.bluetoothSwitch(), page.list(), page.searchButton()}) {
        // An empty part would have no pixels to count, so the test stops here rather than report a
        // misleading drawing failure.
        ASSERT_GT(part->width(), 0);
        ASSERT_GT(part->height(), 0);
        EXPECT_LE(part->bounds().y1, kHeight);
        EXPECT_GT(pixelsOtherThan(screen, part->bounds(), blank), 0);
    }
    // Two last devices, one connected and one new.
    EXPECT_EQ(page.devices()->count(), 4);
}

}  // namespace
}  // namespace screens
