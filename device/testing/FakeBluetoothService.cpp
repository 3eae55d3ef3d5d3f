/*
 * Stands in for the Bluetooth service without any device: commands are written to a log as text,
 * and state queries answer from fields a test can set. Connecting is only logged and does not
 * change the connection state.
 */
#include "device/testing/FakeBluetoothService.h"

#include "base/testing/Printers.h"

namespace device::testing {

// The second address word is n + 100, so different n give different addresses whatever the names.
BluetoothDevice makeDevice(std::uint32_t n, const char16_t* name) {
    BluetoothDevice device;
    device.address[0] = n;
    device.address[1] = n + 100;
    device.name = os::String(name);
    return device;
}

void FakeBluetoothService::startSearch() {
    log.push_back("search");
    searching = true;
}

void FakeBluetoothService::cancelSearch() {
    log.push_back("cancel");
    searching = false;
}

void FakeBluetoothService::connect(const BluetoothDevice& device) {
    log.push_back("connect " + os::testing::toUtf8(device.name));
}

// Null asks for the overall state; a device is looked up by address, and 0 means not listed.
std::int32_t FakeBluetoothService::connectionState(const BluetoothDevice* device) {
    if (device == nullptr) return connection;
    for (const BluetoothDevice& d : connected)
        if (d.sameAddress(*device)) return kConnected;
    return 0;
}

void FakeBluetoothService::forgetDevice(std::uint32_t address0, std::uint32_t address1) {
    log.push_back("forget " + std::to_string(address0) + "," + std::to_string(address1));
}

}  // namespace device::testing
