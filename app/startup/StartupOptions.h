// The options of one run, taken from the command line: whether a second start
// hands over to the running instance, where personal data lives, which
// screens and messages are skipped, a forced interface language and a map to
// open in place of the configured atlas.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"

namespace app {

class StartupOptions {
public:
    // "No language forced".
    static constexpr std::uint16_t kNoLanguage = 0xFFFF;

    struct WindowRect {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool operator==(const WindowRect&) const = default;
    };

    // Builds the record from the command-line tokens, program name excluded.
    // Bad input never throws: processing stops at the first option that is
    // unknown or lacks its argument, the options before it stay applied and
    // no map path is taken.
    explicit StartupOptions(const os::Vector<os::String>& arguments);

    bool hideActive() const { return hideActive_; }
    bool personalDirGiven() const { return personalDirGiven_; }
    bool sandbox() const { return sandbox_; }
    bool startInBackground() const { return startInBackground_; }
    bool suppressMessages() const { return suppressMessages_; }
    std::uint16_t language() const { return language_; }
    os::String personalDir() const { return personalDir_; }
    os::String mapPath() const { return mapPath_; }

    // Recorded only; nothing in the program acts on them.
    bool mute() const { return mute_; }
    bool windowRectGiven() const { return windowRectGiven_; }
    WindowRect windowRect() const { return windowRect_; }

    // Why the walk stopped before the end of the command line, naming the
    // option ("invalid parameter -x", "Option -language requires more
    // arguments"); empty when every token was taken.
    const os::String& problem() const { return problem_; }

    // A running instance forwards a language here when a second start asks
    // for one.
    void setLanguage(std::uint16_t language) { language_ = language; }
    // The command line names host files and folders; the program puts its
    // own paths for them here before it acts on them.
    void setPersonalDir(const os::String& folder) { personalDir_ = folder; }
    void setMapPath(const os::String& path) { mapPath_ = path; }

    // The tokens a restarted program gets: only "-SuppressMessages" survives.
    void restartArguments(os::Vector<os::String>& out) const;

private:
    void parse(const os::Vector<os::String>& arguments);

    bool hideActive_ = false;
    bool personalDirGiven_ = false;
    bool sandbox_ = false;
    bool startInBackground_ = false;
    bool suppressMessages_ = false;
    bool mute_ = false;
    os::String personalDir_;
    os::String mapPath_;
    os::String problem_;
    std::uint16_t language_ = kNoLanguage;
    bool windowRectGiven_ = false;
    WindowRect windowRect_;
};

}  // namespace app
