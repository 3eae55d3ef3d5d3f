// The system dialogs, cursor and clipboard the window layer needs, through
// SDL2: modal message boxes with the caller's buttons (they need no skin, so
// they work before one is loaded), the busy cursor, and the clipboard's
// text.  All text here is UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Cursor;

namespace platform {

struct DialogButton {
    // Which key chooses the button (the values are SDL's).
    static constexpr std::uint32_t kReturnKey = 0x1;
    static constexpr std::uint32_t kEscapeKey = 0x2;

    std::int32_t id = 0;
    std::string text;
    std::uint32_t keys = 0;
};

enum class DialogIcon { None, Error };

// Whether no dialog can be shown because the video driver in use or asked
// for (SDL_VIDEODRIVER, first entry) is "offscreen" or "dummy".  SDL would
// otherwise still try the desktop's own message box, and a headless run
// would wait for an answer nobody gives.
bool dialogsHeadless();

// Shows a modal message box with the buttons from left to right and waits
// for the answer.  SDL wants it on the thread that runs the video (the
// window thread) while there is a window, since it saves and restores the
// mouse and keyboard state around the box; without one, any single thread.
// True when it was shown: chosen is then the id of the button taken, or -1
// when the box was closed without one.  False when headless or SDL could
// not show it.
bool showDialog(DialogIcon icon, const std::string& title, const std::string& message,
                const std::vector<DialogButton>& buttons, std::int32_t& chosen);

// The busy cursor over the program's windows.  Like every SDL video call it
// belongs on the thread that runs the video (the window thread), and it
// must be destroyed before the video subsystem ends.
class WaitCursor {
public:
    WaitCursor() = default;
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // The system's wait cursor (on) or the normal arrow (off).  False when
    // there is no video or the system offers no such cursor.
    bool show(bool on);

private:
    SDL_Cursor* wait_ = nullptr;
};

// The clipboard's text; on the video thread, as above.  Setting is false
// when there is no video or the system refused; reading gives "" then.
bool setClipboardText(const std::string& text);
std::string clipboardText();

}  // namespace platform
