// The application's own milestones, raised on its event dispatcher
// (ApplicationBase::events) on the application thread.  They carry nothing:
// the moment is the message.
#pragma once

#include "base/threads/EventDispatcher.h"

namespace app {

// The main window was shown for the first time.
struct MainWindowShownEvent : os::TypedEvent<MainWindowShownEvent> {};
// Start-up is over and the splash is gone.
struct ApplicationReadyEvent : os::TypedEvent<ApplicationReadyEvent> {};
// The user (or the system) asked to quit; the exit sequence begins.
struct ApplicationQuittingEvent : os::TypedEvent<ApplicationQuittingEvent> {};
// The modules are about to stop.
struct ApplicationShutdownEvent : os::TypedEvent<ApplicationShutdownEvent> {};
// The process is ending the hard way.
struct ApplicationExitEvent : os::TypedEvent<ApplicationExitEvent> {};

}  // namespace app
