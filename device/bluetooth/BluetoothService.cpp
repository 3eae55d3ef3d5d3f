/*
 * Reserves one extension slot of the platform window during static initialization and looks the
 * service up there, giving null without a window or a matching extension.
 */
#include "device/bluetooth/BluetoothService.h"

namespace device {

namespace {
const std::uint32_t kServiceSlot = app::PlatformWindow::nextExtensionSlot();
}  // namespace

std::uint32_t BluetoothService::serviceSlot() { return kServiceSlot; }

BluetoothService* BluetoothService::find() {
    app::PlatformWindow* platform = app::PlatformWindow::instance();
    return platform != nullptr ? dynamic_cast<BluetoothService*>(platform->extension(kServiceSlot)) : nullptr;
}

}  // namespace device
