/*
 * Converts the program's UTF-16 text to the system's UTF-8 and back, and on top of that asks
 * questions, shows error boxes and exchanges clipboard text. A question goes from its stored texts
 * through buttons() to platform::showDialog, and answerFor() turns the id that comes back into an
 * answer. When showDialog returns false, the same converted texts are written to standard error
 * instead.
 */
#include "app/window/NativeDialog.h"

#include <cstdio>
#include <cstring>

#include "app/window/PlatformWindow.h"
#include "base/text/Utf.h"

namespace app {

namespace {

constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";
constexpr char16_t kReplacement = 0xFFFD;

}  // namespace

void writeToStandardError(const std::string& line) {
    // Written by length and not as a format, so a percent sign or a zero byte in a caption passes
    // through unchanged.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::string toSystemText(const os::String& text) {
    const char16_t* src = text.c_str();
    const char16_t* const end = src + text.length();
    // Three bytes per unit cover every form, a pair's four bytes included.
    std::string out(std::size_t(text.length()) * 3, '\0');
    char* dst = out.data();
    // The converter moves src and dst as it goes, so each pass resumes where the last one stopped.
    // For a, 0xDC00, b the first pass writes one byte, the loop adds three for the surrogate and
    // the second pass writes b: 5 of the 9 bytes reserved.
    while (src < end) {
        if (os::utf16ToUtf8(src, end, dst, out.data() + out.size(), false) == os::UtfOk) break;
        // Stopped at a lone surrogate.
        std::memcpy(dst, kReplacementUtf8, 3);
        dst += 3;
        ++src;
    }
    // Without this cut the unused tail would stay in the string as zero bytes.
    out.resize(std::size_t(dst - out.data()));
    return out;
}

os::String fromSystemText(const std::string& text) {
    const char* src = text.c_str();
    const char* const end = src + std::strlen(src);
    // Never more units than bytes.
    std::u16string units(std::size_t(end - src), u'\0');
    char16_t* dst = units.data();
    // Only one byte is skipped after a failure, so the next byte can still start a sequence: C3 28
    // gives U+FFFD and then an opening bracket.
    while (src < end) {
        if (os::utf8ToUtf16(src, end, dst, units.data() + units.size(), false) == os::UtfOk) break;
        // One byte that starts no well-formed sequence, or a cut-off one.
        *dst++ = kReplacement;
        ++src;
    }
    const auto count = static_cast<std::uint32_t>(dst - units.data());
    return count == 0 ? os::String() : os::String(units.data(), count);
}

NativeMessageDialog::NativeMessageDialog(const os::String& caption, const os::String& message,
                                         const os::String& yes, const os::String& no, const os::String& never)
    : caption_(caption), message_(message), yes_(yes), no_(no), never_(never) {}

std::vector<platform::DialogButton> NativeMessageDialog::buttons() const {
    std::vector<platform::DialogButton> out(3);
    out[0] = {kYesId, toSystemText(yes_), platform::DialogButton::kReturnKey};
    out[1] = {kNoId, toSystemText(no_), platform::DialogButton::kEscapeKey};
    out[2] = {kNeverId, toSystemText(never_), 0};
    return out;
}

std::int32_t NativeMessageDialog::answerFor(std::int32_t buttonId) {
    switch (buttonId) {
    case kYesId:
        return PlatformWindow::kYes;
    case kNeverId:
        return PlatformWindow::kNever;
    default:
        return PlatformWindow::kNo;
    }
}

std::int32_t NativeMessageDialog::run() const {
    const std::string caption = toSystemText(caption_);
    const std::string message = toSystemText(message_);
    const std::vector<platform::DialogButton> choices = buttons();
    // No button has the id -1, so if showDialog leaves it untouched, answerFor() gives No.
    std::int32_t chosen = -1;
    if (platform::showDialog(platform::DialogIcon::None, caption, message, choices, chosen))
        return answerFor(chosen);
    // choices[1] is the No button, so the line ends with the answer returned below; this relies on
    // the order set in buttons().
    writeToStandardError(caption + ": " + message + " [" + choices[0].text + " / " + choices[1].text + " / " +
                         choices[2].text + "] -> " + choices[1].text + "\n");
    return PlatformWindow::kNo;
}

std::int32_t askYesNoNever(const os::String& caption, const os::String& text, const os::String& yes,
                           const os::String& no, const os::String& never) {
    const NativeMessageDialog dialog(caption, text, yes, no, never);
    return dialog.run();
}

void showMessageBox(const os::String& caption, const os::String& text) {
    const std::string title = toSystemText(caption);
    const std::string message = toSystemText(text);
    // One button takes both keys, so Return and Escape do the same, and the chosen id needs no
    // look afterwards.
    const std::vector<platform::DialogButton> ok{
        {1, "OK", platform::DialogButton::kReturnKey | platform::DialogButton::kEscapeKey}};
    std::int32_t chosen = -1;
    if (platform::showDialog(platform::DialogIcon::Error, title, message, ok, chosen)) return;
    writeToStandardError(title + ": " + message + "\n");
}

bool setClipboardText(const os::String& text) { return platform::setClipboardText(toSystemText(text)); }

os::String clipboardText() { return fromSystemText(platform::clipboardText()); }

}  // namespace app
