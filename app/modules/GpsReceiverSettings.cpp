#include "app/modules/GpsReceiverSettings.h"

#include <cstdint>

#include "app/modules/ComPorts.h"
#include "settings/Settings.h"

namespace app {

namespace {

// The receiver protocols whose use the settings decide, by the name the GPS
// part gives each protocol.  Members rather than objects, so the table stays
// right when the settings object is made again.
struct ReceiverProtocol {
    const char16_t* name;
    os::BoolSetting settings::Settings::*setting;
};

constexpr ReceiverProtocol kReceiverProtocols[] = {
    {u"nmea", &settings::Settings::Enable_Protocol_nmea},
    {u"sirf100", &settings::Settings::Enable_Protocol_sirf100},
    {u"garmin", &settings::Settings::Enable_Protocol_garmin},
};

os::BoolSetting* protocolSetting(const os::String& name) {
    for (const ReceiverProtocol& protocol : kReceiverProtocols) {
        if (name == protocol.name) return &(settings::Settings::instance().*protocol.setting);
    }
    return nullptr;
}

}  // namespace

bool GpsReceiverSettings::comPortsMethod() {
    return settings::Settings::instance().COMPortsMethod.get() != 0;
}

std::int32_t GpsReceiverSettings::comPortsBitRate() {
    return static_cast<std::int32_t>(settings::Settings::instance().COMPortsBitRate.get());
}

std::int32_t GpsReceiverSettings::navigationSystem() {
    return static_cast<std::int32_t>(settings::Settings::instance().NavigationSystem.value());
}

bool GpsReceiverSettings::autoTurnOnBluetooth() { return settings::Settings::instance().AutoTurnOnBT.get(); }

bool GpsReceiverSettings::isProtocolEnabled(const os::String& name, bool fallback) {
    os::BoolSetting* setting = protocolSetting(name);
    return setting ? setting->get(fallback) : fallback;
}

bool GpsReceiverSettings::isComPortEnabled(std::int32_t port) {
    // A negative number would wrap to an item index far beyond any port.
    if (port < 0) return false;
    const std::shared_ptr<ComPorts> ports = ComPorts::installed();
    const bool ordinary = ports != nullptr && ports->isUsable(port);
    return settings::Settings::instance().Enable_COM.getAt(static_cast<std::uint32_t>(port), ordinary);
}

void setProtocolEnabled(const os::String& name, bool value) {
    if (os::BoolSetting* setting = protocolSetting(name)) setting->set(value);
}

void setComPortEnabled(std::int32_t port, bool value) {
    if (port < 0) return;
    settings::Settings::instance().Enable_COM.setAt(static_cast<std::uint32_t>(port), value);
}

}  // namespace app
