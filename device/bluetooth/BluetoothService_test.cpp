// The Bluetooth service is looked up in its slot of the platform window,
// and this platform puts none there.
#include "device/bluetooth/BluetoothService.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/testing/HostFakes.h"
#include "device/testing/FakeBluetoothService.h"

namespace device {
namespace {

TEST(BluetoothServiceTest, FoundOnlyInItsSlotOfThePlatformWindow) {
    EXPECT_EQ(BluetoothService::find(), nullptr) << "no platform window";
    app::testing::FakePlatformWindow platform(nullptr);
    EXPECT_LT(BluetoothService::serviceSlot(), app::PlatformWindow::extensionSlotCount());
    EXPECT_EQ(BluetoothService::find(), nullptr) << "this platform offers none";
    auto offered = std::make_unique<testing::FakeBluetoothService>();
    BluetoothService* expected = offered.get();
    platform.setExtension(BluetoothService::serviceSlot(), std::move(offered));
    EXPECT_EQ(BluetoothService::find(), expected);
}

}  // namespace
}  // namespace device
