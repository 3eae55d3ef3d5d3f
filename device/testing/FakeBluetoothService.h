// A Bluetooth service for tests: its states, devices and answers are the
// test's to set, and it records what it was told.  The events are raised by
// the test on events().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/bluetooth/BluetoothService.h"

namespace device::testing {

// A device whose address words are (n, n + 100).
BluetoothDevice makeDevice(std::uint32_t n, const char16_t* name);

class FakeBluetoothService final : public BluetoothService {
public:
    void stop() override { log.push_back("stop"); }
    std::int32_t state() override { return state_; }
    void startSearch() override;
    void cancelSearch() override;
    std::int32_t searchState() override { return searching ? kSearching : 0; }
    void connect(const BluetoothDevice& device) override;
    std::int32_t connectionState(const BluetoothDevice* device) override;
    void connectedDevices(BluetoothDevices& out) override { out = connected; }
    void lastDevices(BluetoothDevices& out) override { out = last; }
    void forgetDevice(std::uint32_t address0, std::uint32_t address1) override;
    os::EventDispatcher& events() override { return events_; }

    std::int32_t state_ = kOn;
    bool searching = false;
    // Of the service as a whole.
    std::int32_t connection = 0;
    BluetoothDevices connected;
    BluetoothDevices last;
    std::vector<std::string> log;

private:
    os::EventDispatcher events_;
};

}  // namespace device::testing
