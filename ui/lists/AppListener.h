// Objects that follow the look of the application: when the skin or the
// day/night mode changes, the application calls AppListener::notifyLookChanged
// and every live listener reloads what it took from the skin.  Without a
// caller nothing is ever told, which leaves every listener as it is.
//
// Application thread only.
#pragma once

namespace ui {

class AppListener {
public:
    AppListener();
    virtual ~AppListener();
    AppListener(const AppListener&) = delete;
    AppListener& operator=(const AppListener&) = delete;

    virtual void onLookChanged() {}

    // Tells every listener, in the order they were made.  A listener made or
    // destroyed by another one's call is handled safely.
    static void notifyLookChanged();
};

}  // namespace ui
