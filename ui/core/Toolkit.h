// What the widget toolkit needs from the application above it.  ui sits below
// the skin and the application object, so each service is a small seam that
// the application installs at start-up (and a test installs a fake for); a
// seam that is not installed does nothing.
//
// Application thread only, like the widgets themselves.
#pragma once

#include <cstdint>

namespace app {
class Window;
}
namespace os {
class Functor;
}
namespace graphics {
class Image;
class ImageCache;
class SkinProvider;
}  // namespace graphics

namespace ui {

class Toolkit {
public:
    using RepaintRequest = void (*)();
    using KeyClick = void (*)();
    // A new image of the whole screen as the skin wants it behind dialogs, owned by the
    // caller; null when there is none.
    using ScreenImageFactory = graphics::Image* (*)();

    // The skin's image cache and resources; null until installed.
    static graphics::ImageCache* imageCache() { return imageCache_; }
    static void setImageCache(graphics::ImageCache* cache) { imageCache_ = cache; }
    static graphics::SkinProvider* skinProvider() { return skinProvider_; }
    static void setSkinProvider(graphics::SkinProvider* provider) { skinProvider_ = provider; }

    // Asks the application for one screen update.
    static void setRepaintRequest(RepaintRequest request) { repaintRequest_ = request; }
    static RepaintRequest repaintRequest() { return repaintRequest_; }
    static void requestRepaint();

    // Plays the key click that the first command of a pointer gesture makes.
    static void setKeyClick(KeyClick click) { keyClick_ = click; }
    static KeyClick keyClick() { return keyClick_; }
    static void playKeyClick();

    // The screen image for a new screen background; null while no factory is installed.
    static void setScreenImageFactory(ScreenImageFactory factory) { screenImageFactory_ = factory; }
    static graphics::Image* makeScreenImage() {
        return screenImageFactory_ ? screenImageFactory_() : nullptr;
    }

    // The toolkit's timers (holds, blinks, popups, scroll indicators): the
    // application's unless a source is installed (tests install one on a
    // clock of their own).
    class Timers {
    public:
        virtual ~Timers() = default;
        // The target is invoked with the id at each expiry; -1 when no timer runs.
        virtual std::int32_t start(std::uint32_t periodMs, os::Functor* target) = 0;
        virtual void kill(std::int32_t id) = 0;
    };
    // Not owned; null puts the application's timers back.
    static void setTimers(Timers* timers) { timers_ = timers; }
    // -1 when no timer can run.
    static std::int32_t startTimer(std::uint32_t periodMs, os::Functor* target);
    // Nothing for -1; the id becomes -1.
    static void killTimer(std::int32_t& id);

    // The window on top of the application's window stack, or null.
    static app::Window* topWindow();
    // Adds delta to the top window's animation count (never below 0); a
    // lowered count asks for an update so that the last frame is drawn.
    static void changeAnimationCount(std::int32_t delta);
    // The same on the given window, which is touched only while the
    // application's window stack still holds it (a window that was taken off
    // may be gone).  Whether the window's count changed.
    static bool changeAnimationCount(app::Window* window, std::int32_t delta);

private:
    static inline graphics::ImageCache* imageCache_ = nullptr;
    static inline graphics::SkinProvider* skinProvider_ = nullptr;
    static inline RepaintRequest repaintRequest_ = nullptr;
    static inline KeyClick keyClick_ = nullptr;
    static inline ScreenImageFactory screenImageFactory_ = nullptr;
    static inline Timers* timers_ = nullptr;
};

}  // namespace ui
