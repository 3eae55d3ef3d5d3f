#include "app/startup/StartupOptions.h"

#include <new>

#include "base/getopt/GetOpt.h"

namespace app {

namespace {

// Ids in the order the options are registered.
enum OptionId : std::int32_t {
    kHideActive = 0,
    kPersonalDir = 1,
    kSandbox = 2,
    kStartInBackground = 3,
    kSuppressMessages = 4,
    kLanguage = 5,
    kMute = 6,
    kWindowPosition = 7,
};

void registerOptions(os::GetOpt& getopt) {
    // No option has a one-letter form; a minimum of 0 or 1 with maximum -1
    // means "exactly that many".
    getopt.addOption(kHideActive, u"HideActive", 0, 0, -1)
        .addOption(kPersonalDir, u"personalDir", 0, 1, -1)
        .addOption(kSandbox, u"sandbox", 0, 0, -1)
        .addOption(kStartInBackground, u"StartInBG", 0, 0, -1)
        .addOption(kSuppressMessages, u"SuppressMessages", 0, 0, -1)
        .addOption(kLanguage, u"Language", 0, 1, -1)
        .addOption(kMute, u"mute", 0, 0, -1)
        .addOption(kWindowPosition, u"wndposition", 0, 1, -1);
}

const char16_t kEndOfOptions[] = u"--";

void ensure(bool ok) {
    if (!ok) throw std::bad_alloc();
}

// Whether the option token (already lower-cased) names an option that takes
// an argument.
bool takesArgument(const os::GetOpt& getopt, const os::String& token) {
    const std::uint32_t skip = token.length() > 2 && *token.charAt(1) == u'-' ? 2 : 1;
    const os::String name = token.substr(skip);
    for (const os::GetOpt::Option& option : getopt.options()) {
        if (option.name == name) return option.minArguments > 0;
    }
    return false;
}

// The list the option walk reads.  Option tokens are lower-cased, so that
// names match in any case, and split at their first "=" unless it ends the
// token.  A token that fills the argument of the option before it, and every
// token after "--", is a value and keeps its letters and its "=" as given.
void normalise(const os::GetOpt& getopt, const os::Vector<os::String>& input, os::Vector<os::String>& out) {
    out.resize(0);
    bool argumentSlot = false;
    bool optionsEnded = false;
    for (const os::String& token : input) {
        const bool isEnd = token == kEndOfOptions;
        // "--" in the argument slot leaves the option without its argument.
        if (optionsEnded || (argumentSlot && !isEnd) || !os::GetOpt::looksLikeOption(token)) {
            ensure(out.pushBack(token));
            argumentSlot = false;
            optionsEnded = optionsEnded || isEnd;
            continue;
        }
        const int equals = token.find(u'=');
        // Only a name splits off, and only with a value after it: "-=x" and
        // "--=x" stay whole and are unknown options (split, the lone dash
        // would become the map path).
        const int dashes = token.length() > 2 && *token.charAt(1) == u'-' ? 2 : 1;
        const bool split = equals > dashes && static_cast<std::uint32_t>(equals) + 1 < token.length();
        if (!split) {
            os::String lowered = token.lowerCopy();
            argumentSlot = takesArgument(getopt, lowered);
            ensure(out.pushBack(std::move(lowered)));
        } else {
            const auto at = static_cast<std::uint32_t>(equals);
            os::String value = token.substr(at + 1);
            // The option walk reads a split-off "--" as the end of the
            // options too, so what follows must stay as given.
            optionsEnded = value == kEndOfOptions;
            ensure(out.pushBack(token.substr(0, at).lowerCopy()));
            ensure(out.pushBack(std::move(value)));
            argumentSlot = false;
        }
    }
}

}  // namespace

StartupOptions::StartupOptions(const os::Vector<os::String>& arguments) { parse(arguments); }

void StartupOptions::parse(const os::Vector<os::String>& arguments) {
    os::GetOpt getopt;
    registerOptions(getopt);
    normalise(getopt, arguments, getopt.arguments());

    try {
        for (os::GetOpt::Iterator it(getopt, getopt.arguments()); !it.atEnd(); it.next()) {
            switch (it.id()) {
            case kHideActive:
                hideActive_ = true;
                break;
            case kPersonalDir:
                personalDirGiven_ = true;
                personalDir_ = it.argument(0);
                break;
            case kSandbox:
                sandbox_ = true;
                break;
            case kStartInBackground:
                startInBackground_ = true;
                break;
            case kSuppressMessages:
                suppressMessages_ = true;
                break;
            case kLanguage: {
                std::uint32_t value = 0;
                if (it.argument(0).scan(u"%x", &value) == 1) language_ = static_cast<std::uint16_t>(value);
                break;
            }
            case kMute:
                mute_ = true;
                break;
            case kWindowPosition: {
                WindowRect rect;
                if (it.argument(0).scan(u"%d,%d,%d,%d", &rect.x, &rect.y, &rect.width, &rect.height) == 4) {
                    windowRectGiven_ = true;
                    windowRect_ = rect;
                }
                break;
            }
            default:
                break;
            }
        }
    } catch (const os::GetOpt::OptionsFormatException& error) {
        // A start with a mistyped option still runs; it just ignores the rest
        // of its command line, the map path included.
        problem_ = error.messageText();
        return;
    }

    const os::Vector<os::String>& free = getopt.freeArguments();
    if (free.size() > 0) mapPath_ = free[0];
}

void StartupOptions::restartArguments(os::Vector<os::String>& out) const {
    out.resize(0);
    if (suppressMessages_ && !out.pushBack(os::String(u"-SuppressMessages"))) throw std::bad_alloc();
}

}  // namespace app
