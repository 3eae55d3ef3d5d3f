/*
 * Checks link texts, sorts them by scheme and carries them from the source's events to the
 * handlers. onUriReceived queues a text and, once start has registered a message id, posts that
 * message; processQueue answers it by taking texts until the queue is empty. mutex_ guards the
 * queue and the handler list, and it is released before a handler runs, so new texts can be queued
 * meanwhile.
 */
#include "app/uri/UriQueueModule.h"

#include <string_view>

#include "app/uri/LinkText.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Exception.h"
#include "base/text/Translate.h"
#include "base/threads/EventHandlers.h"

namespace app {

namespace {

// Numbered with the other extension slots while the program starts.
const std::uint32_t kSourceSlot = PlatformWindow::nextExtensionSlot();

// Indexed by the kUriScheme constants, so the order here must follow theirs. The last entry
// belongs to kUriSchemeNone, and the matching loop in Uri stops before it.
constexpr const char16_t* kSchemes[] = {u"http://", u"https://",           u"orvalis.api://",
                                        u"geo:",    u"google.navigation:", u""};

}  // namespace

// --- Uri ----------------------------------------------------------------------------

Uri::Uri(const os::String& text) : text_(text) {
    // Built with the explicit length, so a zero unit inside the text stays in view and is refused
    // by the loop below.
    const std::u16string_view view(text.c_str(), text.length());
    bool usable = !view.empty();
    for (char16_t c : view)
        if (c <= u' ' || c == 0x7F) usable = false;
    if (!usable) throw os::InvalidURIException(os::tr(u"Unsupported URL scheme"));
    for (std::int32_t kind = kUriSchemeHttp; kind < kUriSchemeNone; ++kind)
        if (startsWithNoCase(view, kSchemes[kind])) {
            kind_ = kind;
            break;
        }
    valid_ = true;
}

const char16_t* Uri::schemeText(std::int32_t kind) {
    return kind >= 0 && kind < kUriSchemeNone ? kSchemes[kind] : kSchemes[kUriSchemeNone];
}

// --- ApplicationUriMessages -----------------------------------------------------------

std::int32_t ApplicationUriMessages::registerMessage(os::Functor* handler) {
    os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance();
    return application != nullptr ? application->registerMessage(handler) : 0;
}

void ApplicationUriMessages::unregisterMessage(std::int32_t& id) {
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
        application->unregisterMessage(id);
    // Cleared even without an application, so the holder never keeps an id it has given up.
    id = 0;
}

void ApplicationUriMessages::postMessage(std::int32_t id, std::intptr_t parameter) {
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
        application->postMessage(id, parameter);
}

// --- PlatformUriSource ----------------------------------------------------------------

std::uint32_t PlatformUriSource::slot() { return kSourceSlot; }

PlatformUriSource* PlatformUriSource::find(PlatformWindow* window) {
    if (window == nullptr) return nullptr;
    return dynamic_cast<PlatformUriSource*>(window->extension(kSourceSlot));
}

// --- UriQueueModule -------------------------------------------------------------------

UriQueueModule::UriQueueModule(UriMessages& messages, PlatformUriSource* source)
    : messages_(messages), source_(source), connections_(std::make_unique<os::EventConnections>(this)) {
    // Connected from construction on, so texts raised before start are already queued.
    if (source_ != nullptr) connections_->add(source_->events(), &UriQueueModule::onUriReceived);
}

UriQueueModule::~UriQueueModule() {
    // No text may arrive while the queue goes.
    connections_->clear();
    if (messageId_ != 0) messages_.unregisterMessage(messageId_);
}

void UriQueueModule::start() {
    {
        os::MutexLock lock(mutex_);
        if (messageId_ != 0) return;
        messageId_ = messages_.registerMessage(this);
        // Texts that came before start get their message now, so that the
        // first message serves them.
        if (messageId_ != 0 && !queue_.empty()) messages_.postMessage(messageId_, 0);
    }
    // Called after the lock is released and the id is set: a text raised from inside
    // beginDelivering can take the mutex and gets its message.
    if (source_ != nullptr) source_->beginDelivering();
}

void UriQueueModule::stop() {
    // The source stops first, so that it does not refill the queue cleared below.
    if (source_ != nullptr) source_->stopDelivering();
    std::vector<std::unique_ptr<UriSchemeHandler>> handlers;
    {
        os::MutexLock lock(mutex_);
        handlers.swap(handlers_);
        queue_.clear();
        if (messageId_ != 0) messages_.unregisterMessage(messageId_);
    }
    // Deleted outside the lock: a handler's destructor may drop
    // subscriptions of its own.
    handlers.clear();
}

void UriQueueModule::addHandler(std::unique_ptr<UriSchemeHandler> handler) {
    if (handler == nullptr) return;
    os::MutexLock lock(mutex_);
    handlers_.push_back(std::move(handler));
}

void UriQueueModule::onUriReceived(UriReceivedEvent& event) {
    os::MutexLock lock(mutex_);
    queue_.push_back(event.text);
    // Without an id the text just waits; start posts one message for all that are waiting.
    if (messageId_ != 0) messages_.postMessage(messageId_, 0);
}

std::uint32_t UriQueueModule::queuedCount() {
    os::MutexLock lock(mutex_);
    return static_cast<std::uint32_t>(queue_.size());
}

UriSchemeHandler* UriQueueModule::handlerOf(std::int32_t kind) {
    os::MutexLock lock(mutex_);
    // With two handlers of one kind, the one added first wins.
    for (const std::unique_ptr<UriSchemeHandler>& handler : handlers_)
        if (handler->schemeKind() == kind) return handler.get();
    return nullptr;
}

bool UriQueueModule::takeOldest(os::String& text) {
    os::MutexLock lock(mutex_);
    if (queue_.empty()) return false;
    text = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

void UriQueueModule::processQueue(std::int32_t messageId) {
    // After stop the id is 0, so a message still under way is ignored here.
    if (messageId == 0 || messageId != messageId_) return;
    // One text per turn: a handler may run a modal dialog, during which new
    // texts arrive; they are served by this same loop.
    os::String text;
    // Each text is removed before it is handled. If another kind of exception leaves the loop,
    // that text is not tried again, and the rest wait for the next message.
    while (takeOldest(text)) {
        try {
            const Uri uri(text);
            UriSchemeHandler* handler = handlerOf(uri.schemeKind());
            if (handler == nullptr) handler = handlerOf(kUriSchemeNone);
            if (handler != nullptr) handler->handle(uri);
        } catch (const os::InvalidURIException&) {
            // Reached when the text is refused by Uri or by its handler; either way the fallback
            // gets an empty link without the original text.
            if (UriSchemeHandler* fallback = handlerOf(kUriSchemeNone)) fallback->handle(Uri());
        }
    }
}

}  // namespace app
