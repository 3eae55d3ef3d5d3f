// Which COM ports may carry a GPS receiver on this system: a port is usable
// when its device exists, and the device path is its friendly name.  The
// program installs it as app::ComPorts at start-up.
#pragma once

#include "app/modules/ComPorts.h"

namespace gps {

class DeviceComPorts final : public app::ComPorts {
public:
    bool isUsable(std::int32_t port) override;
    os::String friendlyName(std::int32_t port) override;
};

}  // namespace gps
