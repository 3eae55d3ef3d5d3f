// Which settings may take a value that arrives from another of the user's
// devices.  Deny by default: only user preferences that mean the same on any
// device are listed (units and formats, routing and guidance options, map
// display options, warning and alert choices, point-of-interest filters).
// Paths, device and port state, window and map-position state, identifiers,
// counters, secrets and fixed values never come from a peer.
#pragma once

#include <span>
#include <string_view>

namespace os {
class Setting;
class SettingsRegistry;
class String;
}  // namespace os

namespace settings {

bool maySync(const os::Setting& setting);

// The keys that may sync, for the side that sends the user's values.
std::span<const std::u16string_view> syncedKeys();

// Gives the registered setting of key the value that a peer sent as text.
// False, with nothing changed, when the key is unknown or may not sync, or
// when the text is not a value of the setting's kind.
bool applySyncedValue(os::SettingsRegistry& registry, const os::String& key, const os::String& text);

}  // namespace settings
