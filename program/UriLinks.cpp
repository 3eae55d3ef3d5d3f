/*
 * Builds the queue that passes links to the program's handlers, wrapping each of the three in an
 * adapter and adding the command dispatcher last.
 */
#include "program/UriLinks.h"

#include "app/uri/UriCommands.h"
#include "app/uri/UriQueueModule.h"
#include "program/LinkHandlers.h"
#include "program/Navigator.h"

namespace program {

namespace {

// The program's link handlers read the link as the queue hands it over.
class LinkHandlerAdapter final : public app::UriSchemeHandler {
public:
    // Takes over the wrapped handler. Two interfaces named UriSchemeHandler meet here, the app one
    // implemented and the program one held, so the namespace has to be spelled out.
    explicit LinkHandlerAdapter(std::unique_ptr<program::UriSchemeHandler> handler) : handler_(std::move(handler)) {}
    std::int32_t schemeKind() const override { return handler_->schemeKind(); }
    // An invalid link is still passed on, with its validity beside the text, and the wrapped
    // handler decides what to do.
    void handle(const app::Uri& uri) override { handler_->handle(LinkUri(uri.text(), uri.isValid())); }

private:
    std::unique_ptr<program::UriSchemeHandler> handler_;
};

}  // namespace

std::unique_ptr<app::UriQueueModule> makeUriQueue(Navigator& navigator, app::UriMessages& messages,
                                                  app::PlatformUriSource* source,
                                                  const app::UriCommandServices& services) {
    auto queue = std::make_unique<app::UriQueueModule>(messages, source);
    queue->addHandler(std::make_unique<LinkHandlerAdapter>(std::make_unique<FallbackLinkHandler>(navigator)));
    queue->addHandler(std::make_unique<LinkHandlerAdapter>(std::make_unique<GeoLinkHandler>(navigator)));
    queue->addHandler(std::make_unique<LinkHandlerAdapter>(std::make_unique<NavigationLinkHandler>(navigator)));
    // The dispatcher works with the same messages object as the queue.
    const app::UriCommandContext context{messages, navigator.events(), navigator.modules()};
    queue->addHandler(app::makeUriCommandDispatcher(context, services));
    return queue;
}

}  // namespace program
