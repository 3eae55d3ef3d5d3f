// One GPS source configuration: which kind of position source to use and,
// for a serial receiver, its port, bit rate, protocol and port search method.
// The autodetect search fills lists of them; the setting GpsDetectedSources
// keeps a list as the sources' one-line descriptions joined by ";".
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"

namespace gps {

class GpsSourceHub;

struct GpsSourceConfig {
    static constexpr std::uint32_t kProtocolKeySize = 32;
    static constexpr std::uint32_t kProtocolNameSize = 64;

    GpsSourceConfig() = default;
    // The defaults, the name and the kind the name stands for (0 when it
    // names no known kind).
    explicit GpsSourceConfig(const os::String& name);

    // Port search of a serial receiver: 1 aggressive, 0 passive.
    std::uint8_t aggressive = 1;
    std::int32_t kind = 0;
    std::int32_t port = -1;
    std::int32_t bitRate = -1;  // bits per second
    char16_t protocolKey[kProtocolKeySize] = {};
    char16_t protocolName[kProtocolNameSize] = {};
    // The name of the source that made the entry.
    os::String sourceName;
};

using GpsSourceConfigList = os::Vector<GpsSourceConfig>;

// Replaces the list with the entries of a stored list.  Each entry is read
// by the registered source its text names (the text before its first ":");
// entries of sources the hub does not know, or that their source cannot
// read, are dropped.  An empty entry (";;") ends the list.
void parseDetectedSources(GpsSourceHub& hub, const os::String& text, GpsSourceConfigList& list);

// The entries' descriptions, each made by the source it names, joined by the
// separator: displayForm false gives the one-line form that
// parseDetectedSources reads back.  Entries of unknown sources add nothing.
os::String joinDescriptions(GpsSourceHub& hub, const GpsSourceConfigList& list, const os::String& separator,
                            bool displayForm);

// How applyConfigToSettings finds the protocol of a configuration: by its
// key (fresh search results carry one) or by its display name without
// regard to case (entries read back from the stored list carry only that).
enum class ProtocolMatch { ByKey, ByName };

// Makes the serial-port search use exactly the configured receiver: only its
// port enabled (a port outside 0..19 leaves none), only its protocol, its
// bit rate and its search method.  A configuration of any other kind than
// "COM ports" changes nothing.
void applyConfigToSettings(const GpsSourceConfig& config, ProtocolMatch matchProtocolBy);

}  // namespace gps
