#include "app/core/AppListener.h"

#include <algorithm>
#include <vector>

namespace app {
namespace {

// A listener with the number it was given when made: a listener made during
// a round may sit at the address of one destroyed in it, and only the number
// tells them apart.
struct Entry {
    AppListener* listener;
    std::uint64_t serial;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry>& listeners() {
    static std::vector<Entry> all;
    return all;
}

std::uint64_t lastSerial = 0;

}  // namespace

AppListener::AppListener() { listeners().push_back({this, ++lastSerial}); }

AppListener::~AppListener() {
    auto& all = listeners();
    all.erase(std::remove_if(all.begin(), all.end(), [this](const Entry& e) { return e.listener == this; }),
              all.end());
}

void AppListener::notifySkinChanged() {
    // A copy, re-checked before each call, since a call may destroy listeners
    // and make new ones.
    const std::vector<Entry> snapshot = listeners();
    for (const Entry& entry : snapshot) {
        const auto& all = listeners();
        if (std::find(all.begin(), all.end(), entry) != all.end()) entry.listener->onSkinChanged();
    }
}

std::uint32_t AppListener::listenerCount() { return static_cast<std::uint32_t>(listeners().size()); }

}  // namespace app
