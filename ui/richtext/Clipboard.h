// The system clipboard's text, for copying a coordinate or an address out of
// the program and pasting one in.  Used on the application thread, which
// also runs the video.
#pragma once

#include "base/text/String.h"

namespace ui {

class Clipboard {
public:
    static Clipboard& instance();

    // Puts the text on the clipboard; false when the system refused it (no
    // video, or the system's clipboard could not be reached), and then the
    // clipboard is left as it was.
    bool setText(const os::String& text);
    // The clipboard's text; empty when it holds none or cannot be reached.
    os::String getText() const;

    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

private:
    Clipboard() = default;
};

}  // namespace ui
