// What the online services' dispatch throws: a peer that broke the
// protocol, an input/output failure to its callers.
#pragma once

#include "base/system/Exception.h"

namespace services {

namespace Dispatch {

class ProtocolException : public os::IOException {
public:
    using os::IOException::IOException;
};

}  // namespace Dispatch

}  // namespace services
