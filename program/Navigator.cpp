/*
 * Keeps a pointer to the navigator built last, which the constructor registers and the destructor
 * withdraws under one mutex.
 */
#include "program/Navigator.h"

#include <mutex>

#include "app/window/Window.h"
#include "base/system/Functor.h"
#include "base/threads/EventHandlers.h"
#include "program/StartupParts.h"

namespace program {

namespace {

Navigator* gNavigator = nullptr;

// Guards gNavigator against a post from another thread while the navigator
// goes away.
std::mutex& liveMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

Navigator::Navigator(StartupParts& parts) : parts_(parts) {
    watchDesktopClose();
    std::lock_guard<std::mutex> lock(liveMutex());
    gNavigator = this;
}

Navigator::~Navigator() {
    std::lock_guard<std::mutex> lock(liveMutex());
    // An older navigator going away must not withdraw a newer one that has registered since.
    if (gNavigator == this) gNavigator = nullptr;
}

Navigator* Navigator::instance() { return gNavigator; }

bool Navigator::postToLive(std::int32_t id, std::intptr_t parameter) {
    std::lock_guard<std::mutex> lock(liveMutex());
    if (gNavigator == nullptr) return false;
    // Posting with the lock held makes the destructor wait until the post is done.
    gNavigator->postMessage(id, parameter);
    return true;
}

}  // namespace program
