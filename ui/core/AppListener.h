// Objects that follow the look of the application: when the skin or the
// day/night variant changes, the application calls
// AppListener::notifySkinChanged and every live listener reloads what it took
// from the skin (dialogs restyle, lists reload their row backgrounds).
// Without a caller nothing is ever told, which leaves every listener as it is.
//
// Application thread only.
#pragma once

#include <cstdint>

namespace ui {

class AppListener {
public:
    // Registered from construction to destruction.
    AppListener();
    virtual ~AppListener();
    AppListener(const AppListener&) = delete;
    AppListener& operator=(const AppListener&) = delete;

    virtual void onSkinChanged() = 0;

    // Tells every listener, in the order they were made.  One destroyed by an
    // earlier one's call is not called; one made during the round waits for
    // the next.
    static void notifySkinChanged();
    static std::uint32_t listenerCount();
};

}  // namespace ui
