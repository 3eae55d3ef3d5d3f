/*
 * Stands in for the window system so that the application host can run without a desktop. The
 * fakes note each call as a line of text, a counter or a list entry, and some then run a hook or
 * return an answer the test has chosen. Drawing goes through the main window's surface:
 * lockSurface hands it out with the lock held, and unlockSurface copies a pending frame before
 * letting go. A test starts with bringUp, which raises the window events and pumps the queue dry,
 * then takes the log to compare it with what it expects.
 */
#include "app/testing/HostFakes.h"

#include "app/events/WindowEvents.h"
#include "app/host/ApplicationHost.h"
#include "base/collections/ByteBuffer.h"
#include "base/system/Exception.h"
#include "base/testing/Printers.h"
#include "base/text/String.h"
#include "graphics/raster/core/Painter.h"

namespace app::testing {

// --- FakeNativeWindow ------------------------------------------------------------------

FakeNativeWindow::FakeNativeWindow(std::int32_t width, std::int32_t height, std::int32_t format)
    : surface_(std::make_unique<WindowSurface>(format, width, height, 0)) {}

// Takes the lock that lockSurface holds until unlockSurface, so a call from another thread waits
// until the frame is finished. A dropped surface gives 0 x 0.
NativeWindow::Size FakeNativeWindow::clientSize() {
    os::MutexLock lock(lock_);
    if (surface_ == nullptr) return {0, 0};
    const WindowSurface::Size size = surface_->size();
    return {size.width, size.height};
}

// The origin stays at 0, 0 whatever setBounds was given, since the size comes from the surface
// alone.
NativeWindow::Bounds FakeNativeWindow::screenBounds() {
    const Size size = clientSize();
    return {0, 0, size.width, size.height};
}

// The count goes up before the hook runs, so the hook already sees this call in it.
void FakeNativeWindow::show() {
    ++shows;
    if (onShow) onShow();
}

// Recorded without effect on the surface; resizeSurface is what changes the size.
void FakeNativeWindow::setBounds(const os::Rect& rectangle) { boundsSet.push_back(rectangle); }

void FakeNativeWindow::setTitle(const os::String& text) { title.assign(text.c_str(), text.length()); }

void FakeNativeWindow::setBackground(std::uint32_t colour) { backgrounds.push_back(colour); }

// A non-null result leaves lock_ held, and the caller must end with unlockSurface. On null the
// lock is already released and unlockSurface must not be called, as it uses the surface and
// unlocks once more.
WindowSurface* FakeNativeWindow::lockSurface() {
    lock_.lock();
    if (surface_ == nullptr) {
        lock_.unlock();
        return nullptr;
    }
    ++locks;
    return surface_.get();
}

void FakeNativeWindow::unlockSurface() {
    ++unlocks;
    if (surface_->pending != 0) {
        // The copy is made while the lock is still held, so neither dropSurface nor resizeSurface
        // can change the surface halfway through.
        Frame frame{surface_->size().width, surface_->size().height, {}};
        graphics::Painter& painter = surface_->painter();
        // In other formats the frame is still recorded with its size, but its pixels stay empty
        // and Frame::at must not be used on it.
        if (painter.format() == Display::kFormat32) {
            // Row by row, the order Frame::at relies on: in a frame 800 wide, pixel (5, 2) lands
            // at 2 * 800 + 5 = 1605.
            for (std::int32_t y = 0; y < frame.height; ++y)
                for (std::int32_t x = 0; x < frame.width; ++x)
                    frame.pixels.push_back(*painter.target->pixel32(x, y));
        }
        frames.push_back(std::move(frame));
        // Without this, the next unlock would record the same frame again even if nothing new was
        // handed over.
        surface_->pending = 0;
    }
    lock_.unlock();
}

// Pointers obtained earlier from surface() dangle after this.
void FakeNativeWindow::dropSurface() {
    os::MutexLock lock(lock_);
    surface_.reset();
}

// Needs a surface that has not been dropped.
void FakeNativeWindow::resizeSurface(std::int32_t width, std::int32_t height) {
    os::MutexLock lock(lock_);
    surface_->resize(width, height);
}

// --- FakePlatformWindow ----------------------------------------------------------------

void FakePlatformWindow::messageBox(const os::String& caption, const os::String& text) {
    boxes.emplace_back(std::u16string(caption.c_str(), caption.length()),
                       std::u16string(text.c_str(), text.length()));
}

// --- RecordingWindow -------------------------------------------------------------------

void RecordingWindow::note(const std::string& what) { log_.push_back(name_ + "." + what); }

void RecordingWindow::dimColor(std::uint32_t& colour, std::int32_t level) {
    note("dimColor " + std::to_string(level));
    // The incoming colour is replaced, not dimmed. The sum is unsigned, so a negative level
    // subtracts: colour 0x10 at level -1 gives 0x0F.
    colour = colour_ + static_cast<std::uint32_t>(level);
}

// Commands other than the close command are logged too, but reported as not handled.
bool RecordingWindow::onCommand(std::int32_t id, std::intptr_t value) {
    note("onCommand " + std::to_string(id) + " " + std::to_string(value));
    if (id != kCloseCommand) return false;
    closeWith(static_cast<std::int32_t>(value));
    return true;
}

RecordingWindow& RecordingWindow::closeWith(std::int32_t value) {
    closed = true;
    result = value;
    return *this;
}

bool RecordingWindow::pointerDown(std::int32_t x, std::int32_t y) {
    note("pointerDown " + std::to_string(x) + " " + std::to_string(y));
    return true;
}

bool RecordingWindow::pointerUp(std::int32_t x, std::int32_t y) {
    note("pointerUp " + std::to_string(x) + " " + std::to_string(y));
    return true;
}

bool RecordingWindow::wheel(std::int32_t delta) {
    note("wheel " + std::to_string(delta));
    return true;
}

void RecordingWindow::keyDown(std::uint16_t key) { note("keyDown " + std::to_string(key)); }

bool RecordingWindow::keyUp(std::uint16_t key) {
    note("keyUp " + std::to_string(key));
    return takesKeyUp_;
}

// The character is logged as its code, so 'A' gives "charInput 65".
bool RecordingWindow::charInput(char16_t character) {
    note("charInput " + std::to_string(static_cast<unsigned>(character)));
    return takesChars_;
}

bool RecordingWindow::keyBinding(std::uint16_t key, bool pressed, std::int32_t extra) {
    note("keyBinding " + std::to_string(key) + " " + std::to_string(pressed) + " " + std::to_string(extra));
    return takesBindings_;
}

void RecordingWindow::setScreenSize(std::int32_t width, std::int32_t height) {
    note("setScreenSize " + std::to_string(width) + "x" + std::to_string(height));
}

void RecordingWindow::paint(graphics::Painter& painter) {
    note("paint");
    painter.fillRect(graphics::Rect(0, 0, painter.width(), painter.height()), colour_);
}

// --- TestApplication -------------------------------------------------------------------

void TestApplication::note(const std::string& entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back(entry);
}

// Swapping under the mutex means that an entry noted by another thread meanwhile falls into this
// batch or the next, and none is lost.
std::vector<std::string> TestApplication::takeLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> log;
    log.swap(log_);
    return log;
}

void TestApplication::initialize() {
    note("initialize");
    // The mutex is free again by now, so the hook may itself call note or takeLog; its entries
    // follow this one.
    if (onInitialize) onInitialize();
}

void TestApplication::onSuspend() {
    note("onSuspend");
    if (onSuspendHook) onSuspendHook();
}

void TestApplication::onExit() {
    note("onExit");
    if (onExitHook) onExitHook();
}

void TestApplication::handleCommand(std::int32_t id, std::intptr_t parameter) {
    note("handleCommand " + std::to_string(id) + " " + std::to_string(parameter));
    if (onCommand) onCommand(id, parameter);
}

void TestApplication::onInstanceMessage(std::uint32_t command, const os::ByteBuffer& data) {
    note("onInstanceMessage " + std::to_string(command) + " " + std::to_string(data.size()));
}

void TestApplication::onScreenSizeChanged(const ScreenSize& size) {
    note("onScreenSizeChanged " + std::to_string(size.width) + "x" + std::to_string(size.height));
}

void TestApplication::reportException(const os::Exception& exception) {
    note("reportException " + os::testing::toUtf8(exception.messageText()));
}

void TestApplication::showException(const os::Exception& exception) {
    note("showException " + os::testing::toUtf8(exception.messageText()));
}

void TestApplication::onScreenModeChanged(std::int32_t width, std::int32_t height, std::int32_t depth) {
    note("onScreenModeChanged " + std::to_string(width) + "x" + std::to_string(height) + "x" +
         std::to_string(depth));
}

// With keyActions empty, as it starts out, no code is taken. The modifiers are logged but play no
// part in the answer.
bool TestApplication::dispatchKeyAction(std::uint8_t code, std::int32_t modifiers) {
    note("dispatchKeyAction " + std::to_string(code) + " " + std::to_string(modifiers));
    for (std::uint8_t taken : keyActions)
        if (taken == code) return true;
    return false;
}

// --- FakeSplash ------------------------------------------------------------------------

FakeSplash::~FakeSplash() {
    // The flag belongs to the test and must outlive the splash.
    if (deleted_ != nullptr) *deleted_ = true;
}

void FakeSplash::setSize(std::int32_t width, std::int32_t height) {
    note("setSize " + std::to_string(width) + "x" + std::to_string(height));
}

void FakeSplash::setMode(std::int32_t mode, std::intptr_t argument) {
    note("setMode " + std::to_string(mode) + " " + std::to_string(argument));
}

void FakeSplash::setStatus(const os::String& text, std::intptr_t argument) {
    note("setStatus " + os::testing::toUtf8(text) + " " + std::to_string(argument));
}

void FakeSplash::paint(graphics::Painter& painter) {
    note("paint");
    painter.fillRect(graphics::Rect(0, 0, painter.width(), painter.height()), colour_);
}

void FakeSplash::onResize(std::int32_t width, std::int32_t height) {
    note("onResize " + std::to_string(width) + "x" + std::to_string(height));
}

void FakeSplash::setHidden(bool hidden) {
    note(std::string("setHidden ") + (hidden ? "1" : "0"));
    closed = hidden;
}

// --- FakeSceneContext ------------------------------------------------------------------

bool FakeSceneContext::bind(WindowSurface& surface, std::int32_t width, std::int32_t height) {
    log_.push_back("scene.bind " + std::to_string(width) + "x" + std::to_string(height));
    // A refused bind is still logged and leaves an earlier binding as it was.
    if (refuses) return false;
    bound_ = &surface;
    width_ = width;
    height_ = height;
    return true;
}

void FakeSceneContext::release() {
    log_.push_back("scene.release");
    // The old size may stay, because isBoundTo compares addresses first and no surface matches
    // null.
    bound_ = nullptr;
}

// --- HostTest --------------------------------------------------------------------------

HostTest::HostTest() { app.host().start(); }

// Members go in reverse order of declaration: the application first, then the platform window,
// display and main window it was used with, and the log last.
HostTest::~HostTest() = default;

void bringUp(NativeWindow& window, os::EventPump& pump, std::int32_t width, std::int32_t height) {
    SurfaceCreatedEvent created;
    window.eventDispatcher().dispatch(created);
    // The size is taken from the arguments, not read from the window, so the caller must pass one
    // that fits its surface.
    WindowActivatedEvent activated(width, height);
    window.eventDispatcher().dispatch(activated);
    pumpAll(pump);
}

// The qualified name is needed because this member hides the free function. The size must match
// the one the fixture gives its window.
void HostTest::bringUp() { app::testing::bringUp(window, app.host().pump(), 800, 480); }

std::vector<std::string> HostTest::takeWindowLog() {
    std::vector<std::string> log;
    log.swap(windowLog);
    return log;
}

// Work queued by an item that runs here is pumped and counted as well, so an item that keeps
// queuing itself would keep this from returning.
std::int32_t pumpAll(os::EventPump& pump) {
    std::int32_t ran = 0;
    while (pump.pumpOnce(0)) ++ran;
    return ran;
}

}  // namespace app::testing
