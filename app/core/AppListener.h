// Objects that follow the look of the application: when the skin, its day
// or night variant or the screen's resolution changes, the application
// tells every live listener (Application::notifySkinChanged) and each
// reloads what it took from the skin.  The toolkit's dialogs and list
// adapters implement it, and so do the map screen's controls and gauges.
//
// Application thread only.
#pragma once

#include <cstdint>

namespace app {

class AppListener {
public:
    // Registered from construction to destruction.
    AppListener();
    virtual ~AppListener();
    AppListener(const AppListener&) = delete;
    AppListener& operator=(const AppListener&) = delete;

    virtual void onSkinChanged() = 0;

    // Tells every listener, in the order they were made.  One destroyed by
    // an earlier one's call is not called; one made during the round waits
    // for the next.  The application's notice, which also redraws, is
    // Application::notifySkinChanged.
    static void notifySkinChanged();
    static std::uint32_t listenerCount();
};

}  // namespace app
