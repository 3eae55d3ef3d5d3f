/*
 * Runs a real window for tests and turns the events it raises into lines of text. The harness
 * subscribes one log to both the platform window's and the main window's dispatchers, and open
 * then creates the window, pumps it and shows it if asked. An entry has to be set before open, or
 * a parked one is installed that waits until the harness is destroyed. A mutex guards the lines,
 * so events can be logged on one thread and read on another.
 */
#include "app/testing/WindowHarness.h"

#include "app/events/WindowEvents.h"
#include "base/testing/Printers.h"
#include "platform/testing/SdlInjection.h"

namespace app::testing {

namespace {

// The classes the window layer raises.
std::uint32_t watchedClasses[] = {
    KeyDownEvent::staticClassId(),
    KeyUpEvent::staticClassId(),
    CharEvent::staticClassId(),
    InstanceCommandEvent::staticClassId(),
    HelpRequestEvent::staticClassId(),
    DeviceRemovedEvent::staticClassId(),
    EraseBackgroundEvent::staticClassId(),
    PointerDownEvent::staticClassId(),
    PointerUpEvent::staticClassId(),
    PointerMoveEvent::staticClassId(),
    SecondaryDownEvent::staticClassId(),
    SecondaryUpEvent::staticClassId(),
    SecondaryMoveEvent::staticClassId(),
    WheelEvent::staticClassId(),
    WindowResizedEvent::staticClassId(),
    WindowActivatedEvent::staticClassId(),
    SurfaceCreatedEvent::staticClassId(),
    SurfaceDestroyedEvent::staticClassId(),
    WindowDeactivatedEvent::staticClassId(),
    CloseRequestEvent::staticClassId(),
};

// Compares the exact class id, which is what makes the cast valid; an event of another class gives
// null, so describe can try one class after another.
template <class T>
const T* as(const os::EventBase& event) {
    return event.classId() == T::staticClassId() ? static_cast<const T*>(&event) : nullptr;
}

// Kind, code and modifiers follow the name: kind 0, code 13 and modifiers 2 give "KeyDown 0 13 2".
std::string key(const char* name, const KeyEvent& event) {
    return std::string(name) + " " + std::to_string(event.kind) + " " + std::to_string(event.code) + " " +
           std::to_string(event.modifiers);
}

std::string pointer(const char* name, const PointerEvent& event) {
    return std::string(name) + " " + std::to_string(event.pointerId()) + " " + std::to_string(event.x) + " " +
           std::to_string(event.y);
}

std::string size(const char* name, std::int32_t width, std::int32_t height) {
    return std::string(name) + " " + std::to_string(width) + " " + std::to_string(height);
}

}  // namespace

// Uses the same class list as watch, so each subscription is undone. Watched dispatchers must
// therefore outlive the log.
EventLog::~EventLog() {
    for (os::EventDispatcher* dispatcher : watched_)
        for (std::uint32_t id : watchedClasses) dispatcher->unsubscribe(id, this);
}

// Repeats are not filtered: the dispatcher is listed and subscribed to again on each call.
void EventLog::watch(os::EventDispatcher& dispatcher) {
    watched_.push_back(&dispatcher);
    for (std::uint32_t id : watchedClasses) dispatcher.subscribe(id, this);
}

void EventLog::onEvent(os::EventBase& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(describe(event));
}

std::vector<std::string> EventLog::lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

// The swap empties the log under the same lock that reads it, so no event is lost between the two,
// as could happen with lines followed by clear.
std::vector<std::string> EventLog::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> taken;
    taken.swap(lines_);
    return taken;
}

void EventLog::clear() { take(); }

std::string EventLog::describe(const os::EventBase& event) {
    if (auto* e = as<KeyDownEvent>(event)) return key("KeyDown", *e);
    if (auto* e = as<KeyUpEvent>(event)) return key("KeyUp", *e);
    // The character is written as its number, so an A without modifiers reads "Char 65 0".
    if (auto* e = as<CharEvent>(event))
        return "Char " + std::to_string(static_cast<std::uint32_t>(e->character)) + " " +
               std::to_string(e->modifiers);
    // The data is copied by its size, not up to a terminator, so zero bytes stay in the line.
    if (auto* e = as<InstanceCommandEvent>(event))
        return "InstanceCommand " + std::to_string(e->command) + " " +
               std::string(reinterpret_cast<const char*>(e->data.data()), e->data.size());
    if (as<HelpRequestEvent>(event)) return "HelpRequest";
    if (as<DeviceRemovedEvent>(event)) return "DeviceRemoved";
    if (as<EraseBackgroundEvent>(event)) return "EraseBackground";
    if (auto* e = as<PointerDownEvent>(event)) return pointer("PointerDown", *e);
    if (auto* e = as<PointerUpEvent>(event)) return pointer("PointerUp", *e);
    if (auto* e = as<PointerMoveEvent>(event)) return pointer("PointerMove", *e);
    if (auto* e = as<SecondaryDownEvent>(event)) return pointer("SecondaryDown", *e);
    if (auto* e = as<SecondaryUpEvent>(event)) return pointer("SecondaryUp", *e);
    if (auto* e = as<SecondaryMoveEvent>(event)) return pointer("SecondaryMove", *e);
    if (auto* e = as<WheelEvent>(event)) return "Wheel " + std::to_string(e->steps);
    if (auto* e = as<WindowResizedEvent>(event)) return size("WindowResized", e->width, e->height);
    if (auto* e = as<WindowActivatedEvent>(event)) return size("WindowActivated", e->width, e->height);
    if (as<SurfaceCreatedEvent>(event)) return "SurfaceCreated";
    if (as<SurfaceDestroyedEvent>(event)) return "SurfaceDestroyed";
    if (as<WindowDeactivatedEvent>(event)) return "WindowDeactivated";
    if (as<CloseRequestEvent>(event)) return "CloseRequest";
    // A class without a case above still leaves a line, with its numeric id.
    return "event " + std::to_string(event.classId());
}

WindowHarness::WindowHarness(graphics::Presenter* presenter, std::unique_ptr<ScreenOutput> screenOutput)
    : description(os::String(u"orvalis"), os::String(u"Orvalis Navigator (Auto)")),
      platformWindow(description),
      mainWindow(description, presenter, std::move(screenOutput)),
      display(description, mainWindow) {
    // Has to come before open creates the window, so that it needs no real screen.
    platform::testing::useHeadlessVideo();
    platformWindow.setDisplay(&display);
    events.watch(platformWindow.eventDispatcher());
    events.watch(mainWindow.eventDispatcher());
}

WindowHarness::~WindowHarness() {
    // Must come before the stop: a parked startup waits on this and could not return otherwise.
    release_.set();
    // The run ends on its own (its waits for the window thread are
    // bounded); what it posts at the end goes with the window.
    platformWindow.applicationThread().stop();
    description.destroyWindow();
}

void WindowHarness::setEntry(ApplicationEntry entry) {
    entryInstalled_ = true;
    platformWindow.setApplicationEntry(std::move(entry));
}

// False means that the window could not be created or that pumping failed. With show false the
// window stays unshown, but the second pump still runs.
bool WindowHarness::open(bool show) {
    if (!entryInstalled_) {
        ApplicationEntry parked;
        // Keeps the application thread inside startup, so a test sees the window without an
        // application running. It uses the harness's own release_, so the harness must outlive the
        // thread.
        parked.startup = [this](const os::String&, const os::Vector<os::String>&) {
            release_.wait();
            return 0;
        };
        platformWindow.setApplicationEntry(std::move(parked));
    }
    if (!description.createWindow()) return false;
    if (!pump()) return false;
    if (show) mainWindow.show();
    return pump();
}

void WindowHarness::runLoop() {
    // The condition does all the work; the loop ends when runOnce returns false.
    while (description.runOnce(WindowClassInfo::kIdleWaitMs)) {
    }
}

}  // namespace app::testing
