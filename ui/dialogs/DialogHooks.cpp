#include "ui/dialogs/DialogHooks.h"

#include "app/base/ApplicationBase.h"

namespace ui {

namespace {
ErrorBoxHook errorBox = nullptr;
}  // namespace

void setErrorBox(ErrorBoxHook hook) { errorBox = hook; }

void showError(const os::String& caption, const os::String& text) {
    if (errorBox) errorBox(caption, text);
}

void applicationErrorBox(const os::String& caption, const os::String& text) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (!application) return;
    // A box without a caption names the program.
    application->showErrorBox(caption.isEmpty() ? application->translatedProductName() : caption, text);
}

}  // namespace ui
