// Long fixed texts (the end-user agreement, for one) are no part of the
// program: each is a UTF-8 file of the program folder per interface
// language, "<base name> (<language>).txt", with the English file as the
// fallback.  A missing file means an incomplete installation, and the user
// is told so.
//
// Application thread only (the error box).
#pragma once

#include "base/text/String.h"

namespace os {
class Path;
}  // namespace os

namespace ui {

// The text of "<baseName> (<language>).txt" for the interface language's
// ISO 639 code; when it is missing and the language is not English (in any
// case), "<baseName> (en).txt".  When neither exists the error box names the
// last file tried and the text is empty; a file that is empty, not UTF-8 or
// too large to be a text gives an empty text without a box.
os::String loadLanguageText(const os::String& baseName);
// As loadLanguageText for the language of that code.
os::String loadLanguageTextFor(const os::String& baseName, const os::String& languageCode);
// Why loadLanguageText gives no text: what is wrong ("is missing", "is not
// UTF-8 text", ...) with the file it tried last, whose path is left in path;
// null when a text loads.
const char* languageTextFileProblem(const os::String& baseName, os::Path& path);

}  // namespace ui
