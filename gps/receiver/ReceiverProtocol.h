// The receiver protocols the serial ports are tried with, one descriptor per
// receiver class, in the order the receiver search tries them.
#pragma once

#include <cstdint>
#include <memory>

#include "base/collections/Vector.h"
#include "base/text/String.h"

namespace gps {

class GpsReceiver;

struct ReceiverProtocol {
    // A new receiver of the protocol.
    std::unique_ptr<GpsReceiver> (*create)();
    // The settings key ("Enable_Protocol_" + key turns the protocol on or off).
    os::String key;
    // Shown in status texts and stored with a detected source.
    os::String displayName;
    // The default of that setting.
    std::int32_t enabledByDefault;
};

class ReceiverProtocols {
public:
    // Appends every descriptor, NMEA-0183 first, to the caller's list.  The
    // descriptors are made on the first call and live until exit; the first
    // call may come from any thread.  False when the list could not grow.
    static bool all(os::Vector<const ReceiverProtocol*>& protocols);
};

}  // namespace gps
