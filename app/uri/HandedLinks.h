// The link source of this platform: links reach the program on its command
// line (a desktop that opens a "geo:" link starts the program with it) or,
// when it already runs, from a second start over the instance channel.
// Both hand their texts here; the source keeps them until the link queue
// lets it deliver, then raises each on its dispatcher.
#pragma once

#include <deque>

#include "app/uri/UriQueueModule.h"
#include "base/text/String.h"
#include "base/threads/Mutex.h"

namespace app {

class HandedLinks final : public PlatformUriSource {
public:
    // Any thread.  Raised at once while delivering, else kept in order.
    void deliver(const os::String& text);
    // Raises what was kept, oldest first, then every later text at once.
    void beginDelivering() override;
    void stopDelivering() override;

    // The source the platform window keeps, installing one in its slot when
    // there is none yet; null without a platform window.
    static HandedLinks* installIn(PlatformWindow* window);

private:
    void raise(const os::String& text);

    os::Mutex mutex_;
    std::deque<os::String> kept_;
    bool delivering_ = false;
};

// Whether a command-line argument is a link the program serves ("geo:",
// "google.navigation:" and the program's own scheme) rather than a file.
bool isLinkArgument(const os::String& argument);

}  // namespace app
