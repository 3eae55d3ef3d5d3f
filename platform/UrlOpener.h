// Hands a link to the desktop's own handler for it (the browser, the mail
// program, the dialler).  The link travels as one argument of a program
// started directly, never through a shell, so no character in it can run
// a command.  Callers decide which links may go; this layer only refuses
// what could never be a link.
#pragma once

#include <string>
#include <utility>

namespace platform {

class UrlOpener {
public:
    virtual ~UrlOpener();
    // True when the handler was started.
    virtual bool open(const std::string& url) = 0;
    // Whether a handler is there to start at all.
    virtual bool isAvailable() const { return true; }

    // The desktop's opener (xdg-open), made on first use.
    static UrlOpener& system();
};

// Starts program (looked up in PATH unless it holds a '/') with the URL as
// its only argument.  The child is reaped in the background.  An empty URL,
// one that starts with '-' (it would read as an option) or holds a control
// character is refused.
class ProgramUrlOpener : public UrlOpener {
public:
    explicit ProgramUrlOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
    bool open(const std::string& url) override;
    // The program exists and may be run: a path to it, or a name found in
    // one of PATH's folders.
    bool isAvailable() const override;

    static bool isPassable(const std::string& url);

private:
    std::string program_;
};

}  // namespace platform
