/*
 * Message numbers come from the window layer, and instance hands out one function-local static,
 * built on first use.
 */
#include "device/partners/PartnerChannel.h"

#include "app/window/WindowMessages.h"

namespace device {

PartnerChannel::~PartnerChannel() = default;

std::uint32_t NoPartners::registerMessage(const char16_t* name) { return app::registerWindowMessage(name); }

NoPartners& NoPartners::instance() {
    static NoPartners channel;
    return channel;
}

}  // namespace device
