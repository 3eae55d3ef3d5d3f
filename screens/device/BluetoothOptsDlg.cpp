/*
 * Runs the Bluetooth page: taps become calls to the Bluetooth service, and the service's events,
 * delivered through the queue, bring the screen up to date. The device list and the page subscribe
 * separately; the list rebuilds or merges its rows and its status text, while the page swaps
 * Search and Cancel. Both read the service's current state instead of keeping their own copy of
 * it. A connect asked for during a search is held back until the search has ended. The list model
 * must exist before the view that shows it and must outlive that view.
 */
#include "screens/device/BluetoothOptsDlg.h"

#include <algorithm>

#include "base/log/Log.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "base/text/Translate.h"
#include "base/threads/EventQueue.h"
#include "graphics/skin/NamedImages.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListView.h"
#include "ui/settings/PageRows.h"
#include "ui/settings/SettingBindings.h"

namespace screens {

namespace img = graphics::img;

namespace {

constexpr std::int32_t kButtonFont = 11;  // "ControlsFont"
constexpr const char16_t* kStatusContext = u"Bluetooth device status";

using Entry = BluetoothDeviceEntry;

// The switch is on while the sound goes to Bluetooth.
class AudioOutputBinding final : public ui::SettingBinding {
public:
    // Only the Bluetooth value reads as on: AudioOutput 2 gives 1, while 0, 1 or any other value
    // gives 0.
    std::int32_t get() override {
        return settings().AudioOutput.get() == static_cast<std::uint32_t>(BluetoothOptsDlg::kAudioBluetooth)
                   ? 1
                   : 0;
    }
    // Off writes 0 whatever the output was before Bluetooth was switched on; that earlier value is
    // not remembered.
    void set(std::int32_t on) override {
        settings().AudioOutput.set(on != 0 ? static_cast<std::uint32_t>(BluetoothOptsDlg::kAudioBluetooth)
                                           : 0u);
    }
    void addListener(os::SettingListener* listener) override {
        settings().registry().addListener(listener, settings().AudioOutput);
    }
    void removeListener(os::SettingListener* listener) override {
        settings().registry().removeListener(listener, settings().AudioOutput);
    }

private:
    static settings::Settings& settings() { return settings::Settings::instance(); }
};

// Makes a button without a parent; create() puts it into the grid, where it takes the full width.
ui::ImageButton* pageButton(const char16_t* caption) {
    auto* button = new ui::ImageButton(nullptr, os::tr(caption, u"Bluetooth"), img::kSmDialogButton,
                                       &img::kSmDialogButtonP, &img::kSmDialogButtonD, kButtonFont);
    button->setFlags(ui::Widget::kFillWidth);
    return button;
}

}  // namespace

// --- BluetoothDeviceInformator -------------------------------------------------------------

BluetoothDeviceInformator::BluetoothDeviceInformator(device::BluetoothService& service, os::EventQueue& queue)
    : ListAdapter(false), service_(service) {
    // The event type of each handler's parameter decides what it receives. The handlers run when
    // the queue delivers, not inside the service's call.
    os::EventDispatcher& events = service_.events();
    subscriptions_.addQueued<&BluetoothDeviceInformator::onTurnOn>(events, queue);
    subscriptions_.addQueued<&BluetoothDeviceInformator::onTurnOnFinished>(events, queue);
    subscriptions_.addQueued<&BluetoothDeviceInformator::onTurnOff>(events, queue);
    subscriptions_.addQueued<&BluetoothDeviceInformator::onStartSearch>(events, queue);
    subscriptions_.addQueued<&BluetoothDeviceInformator::onNewDevice>(events, queue);
    subscriptions_.addQueued<&BluetoothDeviceInformator::onEndSearch>(events, queue);
    subscriptions_.addQueued<&BluetoothDeviceInformator::onConnected>(events, queue);
    subscriptions_.addQueued<&BluetoothDeviceInformator::onConnectionLost>(events, queue);
    // Comes after the subscriptions, because it may start a search whose events the handlers above
    // have to see.
    fillConnectedDevices(true);
}

// Delivery ends while the rows and the status, which the handlers use, still exist.
BluetoothDeviceInformator::~BluetoothDeviceInformator() { subscriptions_.clear(); }

// To be called after rows_ has changed: updateStatus() looks at whether the list is empty to
// choose its text.
void BluetoothDeviceInformator::changed() {
    postChanged();
    updateStatus();
}

// Builds the list from nothing, so devices found by an earlier search are gone until a search
// reports them again. With last devices A and B and B connected, both are first added as kLast;
// B's row is then raised to kConnected and sorted to the front.
void BluetoothDeviceInformator::fillConnectedDevices(bool initial) {
    rows_.clear();
    // The view learns that the list is empty before the new rows arrive one by one.
    changed();
    device::BluetoothDevices connected;
    device::BluetoothDevices last;
    service_.connectedDevices(connected);
    service_.lastDevices(last);
    os::Log::printf(u"BluetoothDeviceInformator::fillConnectedDevices(), connSize %d, lastSize %d",
                    static_cast<std::int32_t>(connected.size()), static_cast<std::int32_t>(last.size()));
    for (const device::BluetoothDevice& known : last) addDevice(known, Entry::kLast);
    // Comes after the last devices so that a device in both lists raises its existing row and gets
    // no second one. Only the first connected device is listed.
    if (!connected.empty()) addDevice(connected.front(), Entry::kConnected);
    // A fill the user asked for with Search goes on to search even while a device is connected;
    // the other fills leave an existing connection undisturbed.
    if (!initial || service_.connectionState(nullptr) != device::BluetoothService::kConnected) search();
}

// Does nothing unless the service is on, idle and not connecting; the request is not kept for
// later. A search refused while the service is turning on gets its next chance from the refill in
// onTurnOnFinished().
void BluetoothDeviceInformator::search() {
    os::Log::printf(u"BluetoothDeviceInformator::_search()");
    if (service_.state() != device::BluetoothService::kOn) return;
    if (service_.searchState() == device::BluetoothService::kSearching) return;
    if (service_.connectionState(nullptr) == device::BluetoothService::kConnecting) return;
    service_.startSearch();
}

// Order: the row being connected, then by state from kConnected (1) to kNew (4), then by arrival.
// A kNew row that is connecting therefore stands above a kKnown one. Any sort may move rows, so an
// index names a device only until the next change.
void BluetoothDeviceInformator::sortRows() {
    try {
        std::stable_sort(rows_.begin(), rows_.end(), [](const Entry& a, const Entry& b) {
            if (a.connecting != b.connecting) return a.connecting;
            if (a.state != b.state) return a.state < b.state;
            return a.arrival < b.arrival;
        });
    } catch (const os::IOException&) {
    }
}

// Adds a device or merges it into the row with the same address; names are not compared. Several
// reports of one device in a search thus leave one row.
void BluetoothDeviceInformator::addDevice(const device::BluetoothDevice& added, std::int32_t kind) {
    bool found = false;
    for (Entry& row : rows_) {
        // Runs for every row, not just the matching one, so that a new connection leaves no other
        // row connected or connecting.
        if (kind == Entry::kConnected) {
            // The previous connection becomes a known device.
            row.connecting = false;
            if (row.state == Entry::kConnected) row.state = Entry::kKnown;
        }
        if (!row.device.sameAddress(added)) continue;
        found = true;
        // A device from the earlier list that the search finds is around now, so it rises from
        // kLast to kKnown. Rows that are already kKnown or kConnected keep their state.
        if (kind == Entry::kNew && row.state == Entry::kLast) row.state = Entry::kKnown;
        if (kind == Entry::kConnected) row.state = Entry::kConnected;
    }
    if (!found) {
        Entry row;
        row.device = added;
        row.state = kind;
        // Rows leave only when the whole list is cleared, so the size gives each row its own
        // rising number: 0, 1, 2.
        row.arrival = static_cast<std::uint32_t>(rows_.size());
        rows_.push_back(row);
    }
    sortRows();
    changed();
}

// At most one address is marked, since every other row loses its mark in the same pass. The
// connected row falls back to kKnown, as the new connection is to replace it.
void BluetoothDeviceInformator::markConnecting(const std::uint32_t address[2]) {
    for (Entry& row : rows_) {
        row.connecting = row.device.sameAddress(address);
        if (row.state == Entry::kConnected) row.state = Entry::kKnown;
    }
    sortRows();
    // Without a view there is no listener; the direct call then falls away and postChanged() still
    // runs.
    if (ui::ListModelListener* view = listener()) view->onModelChanged(messageId(), 0);
    postChanged();
}

// Works everything out from the service's state and not from the event that led here, so any
// handler may call it, and more than once.
void BluetoothDeviceInformator::updateStatus() {
    // Only turning on and a running search set this again below.
    searching_ = false;
    switch (service_.state()) {
    case device::BluetoothService::kOff:
        status_ = os::String();
        break;
    case device::BluetoothService::kError:
        status_ = os::tr(u"Bluetooth error.", u"Bluetooth");
        break;
    // Turning on already shows the text of a search, before one can start.
    case device::BluetoothService::kTurningOn:
        searching_ = true;
        status_ = os::tr(u"Search around devices...", u"Bluetooth");
        break;
    default:
        if (service_.searchState() == device::BluetoothService::kSearching) {
            searching_ = true;
            status_ = os::tr(u"Search around devices...", u"Bluetooth");
        } else {
            // "Devices not found." needs both an ended search and an empty list; with rows present
            // the status stays empty.
            status_ = rows_.empty() ? os::tr(u"Devices not found.", u"Bluetooth") : os::String();
        }
        break;
    }
    setEmptyText(status_);
    // A single row and the last row take their closing backgrounds only
    // while no search may add more.
    setUseLastAndSingle(!searching_);
    ui::Toolkit::requestRepaint();
}

BluetoothDeviceEntry BluetoothDeviceInformator::entryAt(std::int32_t index) const {
    // The sign is tested before the cast, as -1 would become a huge index. Callers may pass any
    // number and need no check of their own.
    if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return Entry{};
    return rows_[static_cast<std::size_t>(index)];
}

// Connecting goes before the state, so a row shows one status at most: "Car (trying to connect)",
// or "Car (new)". Known and earlier devices show the bare name.
os::String BluetoothDeviceInformator::rowText(std::int32_t index) const {
    const Entry row = entryAt(index);
    os::String status;
    if (row.connecting)
        status = os::tr(u"trying to connect", kStatusContext);
    else if (row.state == Entry::kConnected)
        status = os::tr(u"connected", kStatusContext);
    else if (row.state == Entry::kNew)
        status = os::tr(u"new", kStatusContext);
    if (status.isEmpty()) return row.device.name;
    return os::String::format(u"%ls (%ls)", row.device.name, status);
}

// The reference is to a shared image and not to the local copy of the row, so it stays valid after
// the return. An index outside the rows has state 0 and gets the same image as kLast.
const graphics::ImageSpec& BluetoothDeviceInformator::rowIcon(std::int32_t index) const {
    const Entry row = entryAt(index);
    if (row.connecting || row.state == Entry::kConnected || row.state == Entry::kKnown)
        return img::kDsCheckboxOn;
    if (row.state == Entry::kNew) return img::kDsCheckboxClassicOff;
    return img::kDsCheckboxOff;
}

void BluetoothDeviceInformator::drawContent(graphics::Canvas* canvas, graphics::Rect& rect,
                                            bool measureOnly) {
    const std::int32_t height = std::max(ui::skinFontHeight(kLabelFont), minContentHeight());
    // Measuring changes only the bottom edge of rect. A missing canvas or a row outside the list
    // is treated as measuring, so nothing is drawn for it.
    if (measureOnly || canvas == nullptr || currentRow_ < 0 || currentRow_ >= count()) {
        rect.y1 = rect.y0 + height;
        return;
    }
    const graphics::ImageSpec& icon = rowIcon(currentRow_);
    const graphics::Picture picture = ui::loadPicture(icon);
    graphics::Rect text = rect;
    // A picture at most one pixel wide counts as no icon, and the text then keeps the whole width.
    if (picture.naturalWidth > 1) {
        // Centres the icon in the row: a height of 40 with a picture 24 high puts it 8 below the
        // top.
        const std::int32_t top = rect.y0 + (rect.y1 - rect.y0 - picture.naturalHeight) / 2;
        ui::drawFrameBox(*canvas,
                         graphics::Rect(rect.x0, top, rect.x0 + picture.naturalWidth,
                                        top + picture.naturalHeight),
                         icon);
        text.x0 += picture.naturalWidth + 2 * ui::skinLogPixel();
    }
    // The status is already part of the row's text, so the other two texts stay empty.
    drawTexts(*canvas, text, rowText(currentRow_), os::String(), os::String());
}

void BluetoothDeviceInformator::onTurnOn(device::BluetoothTurnOnEvent&) { fillConnectedDevices(true); }

// Refills whatever the result; search() itself checks that the service is on.
void BluetoothDeviceInformator::onTurnOnFinished(device::BluetoothTurnOnFinishedEvent& event) {
    os::Log::printf(u"BluetoothDeviceInformator::_onTurnOnFinished(), result %d", event.result);
    fillConnectedDevices(true);
}

void BluetoothDeviceInformator::onTurnOff(device::BluetoothTurnOffEvent&) { fillConnectedDevices(true); }

// The rows stay as they are: found devices arrive one at a time in onNewDevice().
void BluetoothDeviceInformator::onStartSearch(device::BluetoothStartSearchEvent&) { updateStatus(); }

void BluetoothDeviceInformator::onNewDevice(device::BluetoothNewDeviceEvent& event) {
    addDevice(event.device, Entry::kNew);
}

void BluetoothDeviceInformator::onEndSearch(device::BluetoothEndSearchEvent& event) {
    os::Log::printf(u"BluetoothDeviceInformator::_onEndSearch(), result %d", event.result);
    updateStatus();
}

void BluetoothDeviceInformator::onConnected(device::BluetoothConnectedEvent& event) {
    os::Log::printf(u"BluetoothDeviceInformator::_onConnected(), result %d", event.result);
    if (event.result == 0) return;
    device::BluetoothDevices connected;
    // The event is used only for its result; the device comes from the service. Adding it as
    // kConnected also clears the connecting mark and turns the previous connection into a known
    // device.
    service_.connectedDevices(connected);
    if (!connected.empty()) addDevice(connected.front(), Entry::kConnected);
}

void BluetoothDeviceInformator::onConnectionLost(device::BluetoothConnectionLostEvent&) {
    // A full rebuild removes the connected state: the device returns only if the service still
    // lists it, and with nothing connected a search follows.
    fillConnectedDevices(true);
}

// --- BluetoothOptsDlg ----------------------------------------------------------------------

BluetoothOptsDlg::BluetoothOptsDlg(device::BluetoothService& service, os::EventQueue& queue)
    : StdDlg(os::TrText{u"Bluetooth", nullptr}, true, true, true, false), service_(service), queue_(queue) {
    // The page subscribes before create() has made its widgets, which is why the handlers test
    // search_ for null.
    os::EventDispatcher& events = service_.events();
    subscriptions_.addQueued<&BluetoothOptsDlg::onStartSearch>(events, queue_);
    subscriptions_.addQueued<&BluetoothOptsDlg::onEndSearch>(events, queue_);
    subscriptions_.addQueued<&BluetoothOptsDlg::onTurnOn>(events, queue_);
    subscriptions_.addQueued<&BluetoothOptsDlg::onTurnOnFinished>(events, queue_);
    subscriptions_.addQueued<&BluetoothOptsDlg::onTurnOff>(events, queue_);
}

BluetoothOptsDlg::~BluetoothOptsDlg() {
    subscriptions_.clear();
    // The view refers to the device list: it goes first.
    if (list_ != nullptr) {
        // Taken out of its parent first, so that the parent keeps no pointer to the deleted view.
        if (ui::Widget* parent = list_->parent()) parent->removeChild(list_);
        delete list_;
        list_ = nullptr;
    }
    informator_.reset();
    // Comes after both subscriptions have ended, so the end of this search reaches no handler here
    // and a waiting connect is not begun by a page that is going away.
    if (service_.searchState() == device::BluetoothService::kSearching) service_.cancelSearch();
}

void BluetoothOptsDlg::create() {
    StdDlg::create();
    os::Log::printf(u"BluetoothOptsDlg::onCreate(), btState %d, connState %d, searchState %d",
                    service_.state(), service_.connectionState(nullptr), service_.searchState());
    // Clicks are told apart by these pointers in onWidgetCommand().
    back_ = addLeftButton(1, os::String());
    ok_ = addRightButton(2, os::String());

    // Made before the view, which takes a pointer to it. Its constructor may already start a
    // search.
    informator_ = std::make_unique<BluetoothDeviceInformator>(service_, queue_);
    const std::int32_t spacing = 2 * ui::skinLogPixel();
    ui::Widget* content = contentWidget();
    content->setFlags(ui::Widget::kFillBoth);
    auto* page = new ui::GridLayout(content, 0, spacing, ui::Widget::kFillBoth);

    switch_ = new ui::SwitchRow(nullptr, os::tr(u"Bluetooth"));
    switch_->setFlags(ui::Widget::kFillWidth);
    switch_->bindSetting(new AudioOutputBinding());
    page->addWidget(switch_, 0, 0);

    list_ = new ui::ListView(nullptr, informator_.get(), false, false);
    list_->setHighlight(false);
    list_->setFlags(ui::Widget::kFillBoth);
    page->addWidget(list_, 0, 1);

    search_ = pageButton(u"Search");
    cancel_ = pageButton(u"Cancel");
    // Search and Cancel have a grid row each, and one of them is hidden at any time.
    page->addWidget(search_, 0, 2, 1, 1, 1);
    page->addWidget(cancel_, 0, 3, 1, 1, 1);
    // Read only now, since the list model made above may have started a search; Cancel is then the
    // button to show first.
    const bool searching = service_.searchState() == device::BluetoothService::kSearching;
    search_->setHidden(searching);
    cancel_->setHidden(!searching);
    search_->setDisabled(service_.state() != device::BluetoothService::kOn);
}

// Starts at the root, because hiding or showing a button changes the room left for the list as
// well.
void BluetoothOptsDlg::relayout() {
    if (ui::Widget* content = contentWidget()) content->root()->layout();
}

// Puts Search in the place of Cancel. With false it stays visible but cannot be pressed, as while
// the service is off or turning on.
void BluetoothOptsDlg::showSearch(bool enabled) {
    search_->setDisabled(!enabled);
    search_->setHidden(false);
    cancel_->setHidden(true);
    relayout();
}

void BluetoothOptsDlg::onTurnOn(device::BluetoothTurnOnEvent&) {
    try {
        os::Log::printf(u"BluetoothOptsDlg::_turnOn()");
        if (search_ != nullptr) showSearch(false);
    } catch (const os::Exception&) {
    }
}

void BluetoothOptsDlg::onTurnOnFinished(device::BluetoothTurnOnFinishedEvent& event) {
    try {
        os::Log::printf(u"BluetoothOptsDlg::_turnOnFinished(), result %d", event.result);
        // A result of 0 leaves Search disabled, as onTurnOn() set it.
        if (event.result != 0 && search_ != nullptr) showSearch(true);
    } catch (const os::Exception&) {
    }
}

void BluetoothOptsDlg::onTurnOff(device::BluetoothTurnOffEvent&) {
    try {
        os::Log::printf(u"BluetoothOptsDlg::_turnOff()");
        if (search_ == nullptr) return;
        showSearch(false);
        // The switch goes off together with the service, also when the user did not touch it.
        switch_->setChecked(0);
    } catch (const os::Exception&) {
    }
}

void BluetoothOptsDlg::onStartSearch(device::BluetoothStartSearchEvent&) {
    try {
        os::Log::printf(u"BluetoothOptsDlg::_onStartSearch()");
        if (search_ == nullptr) return;
        search_->setHidden(true);
        cancel_->setHidden(false);
        relayout();
    } catch (const os::Exception&) {
    }
}

void BluetoothOptsDlg::onEndSearch(device::BluetoothEndSearchEvent& event) {
    try {
        os::Log::printf(u"BluetoothOptsDlg::_onEndSearch(), result %d", event.result);
        // The missing widgets skip only the swap of the buttons; a waiting connect below is still
        // handled.
        if (search_ != nullptr) {
            cancel_->setHidden(true);
            search_->setHidden(false);
            relayout();
        }
        if (pending_) {
            // Cleared before the call, because beginConnect() sets it again if another search is
            // running by then; clearing it afterwards would lose that request.
            pending_ = false;
            beginConnect(pendingDevice_);
        }
    } catch (const os::Exception&) {
    }
}

// A tap on a list row is known by its command and carries the row in its value; clicks are matched
// by widget. Whatever is not handled here goes to StdDlg.
void BluetoothOptsDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    if (command.id == ui::ListView::kActivateCommand) {
        os::Log::printf(u"BluetoothOptsDlg::_onListTape()");
        onItemAction(kActionConnect, static_cast<std::int32_t>(command.value));
        return;
    }
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr) {
        StdDlg::onWidgetCommand(widget, command);
        return;
    }
    if (widget == back_) {
        back();
    } else if (widget == ok_) {
        answer = kToMap;
        result = kToMap;
        closed = true;
        ui::MapWindowHooks::showOnTop();
    } else if (widget == search_) {
        os::Log::printf(u"BluetoothOptsDlg::_tapSearch()");
        // false asks for a search even while a device is connected.
        informator_->fillConnectedDevices(false);
    } else if (widget == cancel_) {
        tapCancel();
    } else {
        StdDlg::onWidgetCommand(widget, command);
    }
}

// Only asks the service to stop. The buttons change in onEndSearch(), when the event arrives, so
// they follow what the service really did.
void BluetoothOptsDlg::tapCancel() {
    os::Log::printf(u"BluetoothOptsDlg::_tapCancel()");
    if (service_.searchState() == device::BluetoothService::kSearching) service_.cancelSearch();
}

bool BluetoothOptsDlg::holdAt(std::int32_t x, std::int32_t y) {
    if (list_ != nullptr && list_->bounds().containsPixel(x, y)) {
        // A negative row means the press hit the list but no row; it then goes on to StdDlg like a
        // press outside the list.
        const std::int32_t row = list_->rowAt({x, y}, nullptr);
        if (row >= 0) {
            onItemAction(kActionForget, row);
            return true;
        }
    }
    return StdDlg::holdAt(x, y);
}

void BluetoothOptsDlg::onItemAction(std::int32_t action, std::int32_t row) {
    if (informator_ == nullptr) return;
    // A copy on purpose: connecting sorts the rows and forgetting clears them, so a reference into
    // the list would come to mean another device or none.
    const BluetoothDeviceEntry entry = informator_->entryAt(row);
    if (action == kActionConnect) {
        beginConnect(entry.device);
    } else if (action == kActionForget) {
        service_.forgetDevice(entry.device.address[0], entry.device.address[1]);
        // Lists again what the service still knows, so the forgotten device leaves the list, and
        // may start a search.
        informator_->fillConnectedDevices(true);
    }
}

// Either does nothing, waits for the end of a search, or connects at once. The outcome comes back
// as an event and is not known here.
void BluetoothOptsDlg::beginConnect(const device::BluetoothDevice& target) {
    os::Log::printf(u"BluetoothOptsDlg::_beginConnect(), device %ls, connState %d, pending %d", target.name,
                    service_.connectionState(&target), pending_ ? 1 : 0);
    if (service_.connectionState(nullptr) == device::BluetoothService::kConnected) {
        device::BluetoothDevices connected;
        service_.connectedDevices(connected);
        // The device is already the connected one, so the connection is left alone.
        if (!connected.empty() && connected.front().sameAddress(target)) return;
    }
    if (service_.searchState() == device::BluetoothService::kSearching) {
        // Connected once the search has ended.
        service_.cancelSearch();
        // Setting this after the cancel is not too late, since the end of the search comes through
        // the queue. One device is remembered: tapping A and then B while the search is still
        // ending connects B.
        pending_ = true;
        pendingDevice_ = target;
        return;
    }
    // Marked before the service is called, so that the row already says it is being connected, at
    // the top of the list, when the first answer comes.
    informator_->markConnecting(target.address);
    list_->ensureVisible();
    service_.connect(target);
}

}  // namespace screens
