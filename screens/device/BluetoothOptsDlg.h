// The Bluetooth page: Bluetooth audio on or off (AudioOutput), the search
// for devices around, and the list of the connected, known, earlier and newly
// found devices (BluetoothDeviceInformator), from which the user connects to
// one or forgets it.  The page only asks the device's Bluetooth service,
// tells it what to do and follows its events, which it receives on the
// application thread through the queue it is given.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/threads/EventHandlers.h"
#include "device/bluetooth/BluetoothService.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/lists/ListAdapter.h"

namespace os {
class EventQueue;
}  // namespace os

namespace ui {
class ImageButton;
class ListView;
class SwitchRow;
}  // namespace ui

namespace screens {

// One row of the device list.
struct BluetoothDeviceEntry {
    enum State : std::int32_t { kConnected = 1, kKnown = 2, kLast = 3, kNew = 4 };
    device::BluetoothDevice device;
    std::int32_t state = 0;
    // The number of rows when the row was added.
    std::uint32_t arrival = 0;
    bool connecting = false;
};

class BluetoothDeviceInformator final : public ui::ListAdapter {
public:
    // Subscribes to the service's events for delivery through queue, then
    // fills itself and starts a search.
    BluetoothDeviceInformator(device::BluetoothService& service, os::EventQueue& queue);
    ~BluetoothDeviceInformator() override;

    // Lists the last and the connected devices again; then searches, when
    // initial only while nothing is connected.
    void fillConnectedDevices(bool initial);
    // The row of that address becomes the one being connected.
    void markConnecting(const std::uint32_t address[2]);
    void addDevice(const device::BluetoothDevice& added, std::int32_t kind);
    void updateStatus();

    // A copy of the row; an empty one (address 0) outside the rows.
    BluetoothDeviceEntry entryAt(std::int32_t index) const;
    // The text a row shows: the name, with its status in brackets.
    os::String rowText(std::int32_t index) const;
    // The image a row shows by its state.
    const graphics::ImageSpec& rowIcon(std::int32_t index) const;
    const os::String& statusLine() const { return status_; }

    std::int32_t count() override { return static_cast<std::int32_t>(rows_.size()); }
    bool isSearching() override { return searching_; }
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

private:
    void search();
    void sortRows();
    void changed();
    void onTurnOn(device::BluetoothTurnOnEvent&);
    void onTurnOnFinished(device::BluetoothTurnOnFinishedEvent&);
    void onTurnOff(device::BluetoothTurnOffEvent&);
    void onStartSearch(device::BluetoothStartSearchEvent&);
    void onNewDevice(device::BluetoothNewDeviceEvent&);
    void onEndSearch(device::BluetoothEndSearchEvent&);
    void onConnected(device::BluetoothConnectedEvent&);
    void onConnectionLost(device::BluetoothConnectionLostEvent&);

    bool searching_ = false;
    std::vector<BluetoothDeviceEntry> rows_;
    device::BluetoothService& service_;
    os::String status_;
    os::EventConnections subscriptions_{this};
};

class BluetoothOptsDlg final : public ui::StdDlg {
public:
    static constexpr std::int32_t kActionConnect = 1;
    static constexpr std::int32_t kActionForget = 2;
    // The AudioOutput value of Bluetooth audio.
    static constexpr std::int32_t kAudioBluetooth = 2;

    // The service is not owned; queue delivers its events on the
    // application thread and must outlive the page.
    BluetoothOptsDlg(device::BluetoothService& service, os::EventQueue& queue);
    ~BluetoothOptsDlg() override;

    void create() override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // A long press on a row forgets its device.
    bool holdAt(std::int32_t x, std::int32_t y) override;
    void onItemAction(std::int32_t action, std::int32_t row);

    BluetoothDeviceInformator* devices() const { return informator_.get(); }
    ui::ListView* list() const { return list_; }
    ui::ImageButton* searchButton() const { return search_; }
    ui::ImageButton* cancelButton() const { return cancel_; }
    ui::ImageButton* okButton() const { return ok_; }
    ui::ImageButton* backButton() const { return back_; }
    ui::SwitchRow* bluetoothSwitch() const { return switch_; }
    bool isPending() const { return pending_; }

private:
    void beginConnect(const device::BluetoothDevice& device);
    void tapCancel();
    void showSearch(bool enabled);
    void relayout();
    void onTurnOn(device::BluetoothTurnOnEvent&);
    void onTurnOnFinished(device::BluetoothTurnOnFinishedEvent&);
    void onTurnOff(device::BluetoothTurnOffEvent&);
    void onStartSearch(device::BluetoothStartSearchEvent&);
    void onEndSearch(device::BluetoothEndSearchEvent&);

    device::BluetoothService& service_;
    os::EventQueue& queue_;
    os::EventConnections subscriptions_{this};
    std::unique_ptr<BluetoothDeviceInformator> informator_;
    ui::ListView* list_ = nullptr;
    ui::ImageButton* search_ = nullptr;
    ui::ImageButton* cancel_ = nullptr;
    ui::ImageButton* ok_ = nullptr;
    ui::ImageButton* back_ = nullptr;
    ui::SwitchRow* switch_ = nullptr;
    bool pending_ = false;
    device::BluetoothDevice pendingDevice_;
};

}  // namespace screens
