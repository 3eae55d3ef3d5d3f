#include "ui/dialogs/DialogHooks.h"

#include "app/base/ApplicationBase.h"
#include "app/window/Window.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace ui {

namespace {
ErrorBoxHook errorBox = nullptr;
}  // namespace

void setErrorBox(ErrorBoxHook hook) { errorBox = hook; }

void showError(const os::String& caption, const os::String& text) {
    // Without a box a refused entry would be refused silently.
    if (errorBox)
        errorBox(caption, text);
    else
        showErrorWithCaption(caption, text);
}

void MapWindowHooks::showOnTop() {
    if (showOnTop_) {
        showOnTop_();
        return;
    }
    // The window layer closes windows with this result until one refuses,
    // and the map screen refuses.
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (!application) return;
    app::Window* top = application->topWindow();
    if (!top) return;
    top->closed = true;
    top->result = app::Window::kCloseAll;
}

void applicationErrorBox(const os::String& caption, const os::String& text) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (!application) return;
    // A box without a caption names the program.
    application->showErrorBox(caption.isEmpty() ? application->translatedProductName() : caption, text);
}

}  // namespace ui
