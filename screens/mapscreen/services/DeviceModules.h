// The device's modules the menus reach: the music player, the FM
// transmitter and Bluetooth.  Until the device services are built the device
// has none of them.
#pragma once

#include "screens/mapscreen/services/Installed.h"

namespace screens {

class DeviceModules : public Installed<DeviceModules> {
public:
    virtual ~DeviceModules() = default;
    // The music player's folder browser; nothing without a music player.
    virtual void openMusicFolders() {}
    virtual bool hasFmTransmitter() { return false; }
    virtual void openFmTransmitterSettings() {}
    virtual bool hasBluetooth() { return false; }
    virtual void openBluetoothOptions() {}
};

}  // namespace screens
