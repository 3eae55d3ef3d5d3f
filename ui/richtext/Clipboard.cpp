/*
 * Forwards text in both directions between callers and the application's window layer, through one
 * shared stateless object.
 */
#include "ui/richtext/Clipboard.h"

#include "app/window/NativeDialog.h"

namespace ui {

Clipboard& Clipboard::instance() {
    static Clipboard clipboard;
    return clipboard;
}

bool Clipboard::setText(const os::String& text) { return app::setClipboardText(text); }

os::String Clipboard::getText() const { return app::clipboardText(); }

}  // namespace ui
