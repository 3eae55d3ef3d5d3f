/*
 * Assembles the link queue and hands it to the caller unstarted: start and stop are the caller's
 * to call.
 */
#include "program/glue/UriLinks.h"

#include "app/uri/UriCommands.h"
#include "app/uri/UriQueueModule.h"
#include "program/glue/LinkHandlers.h"
#include "program/root/Navigator.h"

namespace program {

std::unique_ptr<app::UriQueueModule> makeUriQueue(Navigator& navigator, app::UriMessages& messages,
                                                  app::PlatformUriSource* source,
                                                  const app::UriCommandServices& services) {
    auto queue = std::make_unique<app::UriQueueModule>(messages, source);
    // Added ahead of the specific handlers, yet a "geo:" link still reaches its own handler
    // without an "is not supported" box.
    queue->addHandler(std::make_unique<FallbackLinkHandler>(navigator));
    queue->addHandler(std::make_unique<GeoLinkHandler>(navigator));
    queue->addHandler(std::make_unique<NavigationLinkHandler>(navigator));
    // The commands share the queue's own messages object, and take the events and modules from the
    // navigator.
    const app::UriCommandContext context{messages, navigator.events(), navigator.modules()};
    queue->addHandler(app::makeUriCommandDispatcher(context, services));
    return queue;
}

}  // namespace program
