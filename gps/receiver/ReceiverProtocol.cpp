#include "gps/receiver/ReceiverProtocol.h"

#include "gps/receiver/NmeaReceiver.h"
#include "gps/receiver/SirfReceiver.h"

namespace gps {

bool ReceiverProtocols::all(os::Vector<const ReceiverProtocol*>& protocols) {
    // A function's static: made once on first use, safely even when two
    // port threads ask at once.
    static const ReceiverProtocol registry[] = {
        {&NmeaReceiver::create, os::String(u"nmea"), os::String(u"NMEA-0183"), 1},
        {&SirfReceiver::create, os::String(u"sirf100"), os::String(u"SiRF binary"), 0},
    };
    for (const ReceiverProtocol& protocol : registry) {
        if (!protocols.pushBack(&protocol)) return false;
    }
    return true;
}

}  // namespace gps
