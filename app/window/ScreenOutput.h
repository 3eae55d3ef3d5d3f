// A way of putting frames on the screen directly, past the presenter, on
// systems whose screen drivers offer one.  The main window owns the output
// the system gives, if any, tries it first for every frame and falls back to
// the presenter whenever it fails.
#pragma once

#include <cstdint>
#include <memory>

namespace graphics {
class Painter;
}

namespace app {

class ScreenOutput {
public:
    // The outputs by system version: the first systems with direct output
    // describe their surfaces in long records, later ones in short records.
    enum class Kind { None, LongSurfaceRecords, ShortSurfaceRecords };

    // Major version 5: long records; 6 and 7: short records; any other
    // version, or none known: no direct output.
    static Kind kindForVersion(bool known, std::uint32_t major);
    // The output the running system offers, or null.  This platform reports
    // a version after the last one with direct output, and has no driver for
    // one: here it is always null and every frame goes through the presenter.
    static std::unique_ptr<ScreenOutput> create();

    ScreenOutput() = default;
    virtual ~ScreenOutput() = default;
    ScreenOutput(const ScreenOutput&) = delete;
    ScreenOutput& operator=(const ScreenOutput&) = delete;

    // Puts the frame on the screen of the window; false when it could not.
    virtual bool present(const graphics::Painter& frame, std::uintptr_t window) = 0;
    // Gives up what the output holds; the next frame makes it again.
    virtual void release() = 0;
};

}  // namespace app
