/*
 * Turns the stored text of detected GPS sources into a list and back, and copies one chosen
 * configuration into the serial search settings. Both text directions go through the hub by source
 * name, so the source that describes an entry is also the one that reads it. A list can be read
 * back only when it was joined with ";" in the one-line form.
 */
#include "gps/source/GpsSourceConfig.h"

#include "app/modules/GpsReceiverSettings.h"
#include "gps/receiver/ReceiverProtocol.h"
#include "gps/source/FixSource.h"
#include "gps/source/GpsSourceHub.h"
#include "settings/Settings.h"

namespace gps {

namespace {

// The port numbers the search goes through.
constexpr std::int32_t kComPortCount = 20;

}  // namespace

void parseDetectedSources(GpsSourceHub& hub, const os::String& text, GpsSourceConfigList& list) {
    list.resize(0);
    const std::uint32_t length = text.length();
    std::uint32_t position = 0;
    while (position < length) {
        const int separator = text.find(u';', position);
        const std::uint32_t end = separator < 0 ? length : static_cast<std::uint32_t>(separator);
        if (end == position) break;
        const os::String entry = text.substr(position, end - position);
        const int colon = entry.find(u':');
        const os::String name = colon < 0 ? entry : entry.substr(0, static_cast<std::uint32_t>(colon));
        if (FixSource* source = hub.findSource(name)) {
            GpsSourceConfig config(name);
            if (source->parseDetected(entry, config)) list.pushBack(config);
        }
        // Without a separator this becomes length + 1, which also ends the loop. After "a;" it
        // equals length, so a trailing ";" makes no empty entry.
        position = end + 1;
    }
}

os::String joinDescriptions(GpsSourceHub& hub, const GpsSourceConfigList& list, const os::String& separator,
                            bool displayForm) {
    os::String text;
    bool first = true;
    for (const GpsSourceConfig& config : list) {
        FixSource* source = hub.findSource(config.sourceName);
        if (source == nullptr) continue;
        // Only between descriptions: a stored list that began with ";"
        // would read back as nothing.
        if (!first) text.append(separator);
        // Cleared only once a known source was met, so skipped entries at the front leave no
        // separator behind.
        first = false;
        text.append(source->describe(config, displayForm));
    }
    return text;
}

void applyConfigToSettings(const GpsSourceConfig& config, ProtocolMatch matchProtocolBy) {
    if (config.kind != kSourceComPorts) return;
    for (std::int32_t port = 0; port < kComPortCount; ++port)
        app::setComPortEnabled(port, port == config.port);

    os::Vector<const ReceiverProtocol*> protocols;
    ReceiverProtocols::all(protocols);
    if (matchProtocolBy == ProtocolMatch::ByKey) {
        for (const ReceiverProtocol* protocol : protocols) app::setProtocolEnabled(protocol->key, false);
        // Has to follow the loop, which would otherwise switch this protocol off again.
        app::setProtocolEnabled(os::String(config.protocolKey), true);
    } else {
        const os::String name(config.protocolName);
        for (const ReceiverProtocol* protocol : protocols)
            app::setProtocolEnabled(protocol->key, protocol->displayName.compareRangeNoCase(name) == 0);
    }

    settings::Settings& s = settings::Settings::instance();
    s.COMPortsBitRate.set(static_cast<std::uint32_t>(config.bitRate));
    // Any nonzero value counts as aggressive and is stored as 1.
    s.COMPortsMethod.set(config.aggressive != 0 ? 1 : 0);
}

}  // namespace gps
