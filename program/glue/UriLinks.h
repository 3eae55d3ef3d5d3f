// The link queue of the program: the queue module over the platform's link
// source, with the handlers of every scheme the program serves.  This
// platform supplies no source, so in the product the queue stays idle.
#pragma once

#include <memory>

namespace app {
class PlatformUriSource;
class UriMessages;
class UriQueueModule;
struct UriCommandServices;
}  // namespace app

namespace program {

class Navigator;

// The queue with its handlers in their order: other schemes, "geo:",
// "google.navigation:" and the program's own commands.  The commands act
// through services; the subsystems they name that the program does not
// have yet are null there.
std::unique_ptr<app::UriQueueModule> makeUriQueue(Navigator& navigator, app::UriMessages& messages,
                                                  app::PlatformUriSource* source,
                                                  const app::UriCommandServices& services);

}  // namespace program
