/*
 * Wraps SDL's message box, wait cursor and clipboard behind calls that report failure by their
 * result. The dialog asks dialogsHeadless() first, while the cursor and clipboard calls check that
 * SDL's video is running and otherwise give up without touching it.
 */
#include "platform/SdlDialogs.h"

#include <SDL2/SDL.h>

#include <strings.h>
#include <cstring>

namespace platform {

static_assert(DialogButton::kReturnKey == SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT);
static_assert(DialogButton::kEscapeKey == SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);

namespace {

// Whether the first of the comma-separated driver names is one without a
// screen.
bool namesHeadlessDriver(const char* drivers) {
    if (!drivers) return false;
    const std::size_t length = std::strcspn(drivers, ",");
    for (const char* name : {"offscreen", "dummy"}) {
        // Comparing the lengths first rules out mere prefixes: "dummy,x11" is cut to 5 characters
        // and matches, while "offscreenx" has 10 against 9 and does not.
        if (length == std::strlen(name) && strncasecmp(drivers, name, length) == 0) return true;
    }
    return false;
}

}  // namespace

bool dialogsHeadless() {
    // A running headless driver settles it; in the other cases the hint is still consulted, so
    // either source can make the answer true.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        if (namesHeadlessDriver(SDL_GetCurrentVideoDriver())) return true;
    }
    // The hint falls back to the environment variable of the same name.
    return namesHeadlessDriver(SDL_GetHint(SDL_HINT_VIDEODRIVER));
}

bool showDialog(DialogIcon icon, const std::string& title, const std::string& message,
                const std::vector<DialogButton>& buttons, std::int32_t& chosen) {
    if (dialogsHeadless()) return false;
    std::vector<SDL_MessageBoxButtonData> data;
    data.reserve(buttons.size());
    // The entries borrow the text pointers, so buttons must stay unchanged until the box has
    // closed.
    for (const DialogButton& button : buttons) data.push_back({button.keys, button.id, button.text.c_str()});
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    if (icon == DialogIcon::Error) box.flags |= SDL_MESSAGEBOX_ERROR;
    box.window = nullptr;
    box.title = title.c_str();
    box.message = message.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    box.colorScheme = nullptr;
    int answer = -1;
    if (SDL_ShowMessageBox(&box, &answer) != 0) return false;
    chosen = answer;
    return true;
}

WaitCursor::~WaitCursor() {
    if (!wait_) return;
    // Freeing the cursor in use puts the default one back.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_FreeCursor(wait_);
    wait_ = nullptr;
}

bool WaitCursor::show(bool on) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    if (!on) {
        SDL_Cursor* arrow = SDL_GetDefaultCursor();
        if (!arrow) return false;
        SDL_SetCursor(arrow);
        return true;
    }
    // Created on the first use and kept, so switching back and forth does not allocate a cursor
    // each time.
    if (!wait_) wait_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    if (!wait_) return false;
    SDL_SetCursor(wait_);
    return true;
}

bool setClipboardText(const std::string& text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    return SDL_SetClipboardText(text.c_str()) == 0;
}

std::string clipboardText() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return std::string();
    char* text = SDL_GetClipboardText();
    if (!text) return std::string();
    // SDL allocated the text, so it is copied before SDL_free gives it back.
    std::string out(text);
    SDL_free(text);
    return out;
}

}  // namespace platform
