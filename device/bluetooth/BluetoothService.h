// The device's Bluetooth service as the program uses it: its state, the
// search for devices around, connecting to one, the devices connected now and
// those known from earlier connections, and the events it raises as these
// change.  The radio work is the device module's; where the device has none,
// nothing offers the Bluetooth page.
#pragma once

#include <cstdint>
#include <vector>

#include "app/window/PlatformWindow.h"
#include "base/text/String.h"
#include "base/threads/EventDispatcher.h"

namespace device {

struct BluetoothDevice {
    // The device address as two words, compared as a pair; 0, 0 for none.
    std::uint32_t address[2] = {0, 0};
    os::String name;
    // Carried along, not shown.
    os::String info;

    bool sameAddress(const BluetoothDevice& other) const {
        return address[0] == other.address[0] && address[1] == other.address[1];
    }
    bool sameAddress(const std::uint32_t other[2]) const {
        return address[0] == other[0] && address[1] == other[1];
    }
};

using BluetoothDevices = std::vector<BluetoothDevice>;

// The service's events.  It may raise them on any thread: the screens
// subscribe for delivery on the application thread.
struct BluetoothTurnOnEvent : os::TypedEvent<BluetoothTurnOnEvent> {};
struct BluetoothTurnOnFinishedEvent : os::TypedEvent<BluetoothTurnOnFinishedEvent> {
    explicit BluetoothTurnOnFinishedEvent(std::int32_t result) : result(result) {}
    std::int32_t result;
};
struct BluetoothTurnOffEvent : os::TypedEvent<BluetoothTurnOffEvent> {};
struct BluetoothStartSearchEvent : os::TypedEvent<BluetoothStartSearchEvent> {};
struct BluetoothNewDeviceEvent : os::TypedEvent<BluetoothNewDeviceEvent> {
    explicit BluetoothNewDeviceEvent(BluetoothDevice device) : device(std::move(device)) {}
    BluetoothDevice device;
};
struct BluetoothEndSearchEvent : os::TypedEvent<BluetoothEndSearchEvent> {
    explicit BluetoothEndSearchEvent(std::int32_t result) : result(result) {}
    std::int32_t result;
};
struct BluetoothConnectedEvent : os::TypedEvent<BluetoothConnectedEvent> {
    explicit BluetoothConnectedEvent(std::int32_t result) : result(result) {}
    std::int32_t result;
};
struct BluetoothConnectionLostEvent : os::TypedEvent<BluetoothConnectionLostEvent> {};

// The platform window's Bluetooth module, in the extension slot
// serviceSlot().
class BluetoothService : public app::PlatformExtension {
public:
    enum State : std::int32_t { kOff = 0, kOn = 1, kTurningOn = 2, kError = 3 };
    static constexpr std::int32_t kSearching = 1;
    static constexpr std::int32_t kConnecting = 1;
    static constexpr std::int32_t kConnected = 2;

    // The application stops a service that is on when it quits.
    virtual void stop() = 0;
    virtual std::int32_t state() = 0;
    virtual void startSearch() = 0;
    virtual void cancelSearch() = 0;
    // kSearching while a search runs.
    virtual std::int32_t searchState() = 0;
    virtual void connect(const BluetoothDevice& device) = 0;
    // Of the device, or with null of the service as a whole: kConnecting,
    // kConnected or anything else.
    virtual std::int32_t connectionState(const BluetoothDevice* device) = 0;
    virtual void connectedDevices(BluetoothDevices& out) = 0;
    // Devices known from earlier connections.
    virtual void lastDevices(BluetoothDevices& out) = 0;
    virtual void forgetDevice(std::uint32_t address0, std::uint32_t address1) = 0;
    virtual os::EventDispatcher& events() = 0;

    static std::uint32_t serviceSlot();
    // The service of the platform window, or null where there is none.
    static BluetoothService* find();
};

}  // namespace device
