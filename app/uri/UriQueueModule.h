// Links that other software hands the program.  A platform link source
// delivers their texts on its own thread; the queue module keeps them and, on
// the application thread, hands each to the handler of its scheme.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "app/modules/Module.h"
#include "app/window/PlatformWindow.h"
#include "base/system/Functor.h"
#include "base/text/String.h"
#include "base/threads/EventDispatcher.h"
#include "base/threads/Mutex.h"

namespace os {
class EventConnections;
}

namespace app {

// Scheme kinds of links.
constexpr std::int32_t kUriSchemeHttp = 0;
constexpr std::int32_t kUriSchemeHttps = 1;
constexpr std::int32_t kUriSchemeOwn = 2;
constexpr std::int32_t kUriSchemeGeo = 3;
constexpr std::int32_t kUriSchemeNavigation = 4;
constexpr std::int32_t kUriSchemeNone = 5;

// A link text with its scheme kind.  The empty link (default-constructed)
// reports itself invalid.
class Uri {
public:
    Uri() = default;
    // Throws os::InvalidURIException for an empty text and for texts with
    // blanks, control characters or zero units, which no link carries.
    explicit Uri(const os::String& text);

    bool isValid() const { return valid_; }
    const os::String& text() const { return text_; }
    std::int32_t schemeKind() const { return kind_; }
    // The scheme text of the kind ("orvalis.api://"); empty for kind 5.
    static const char16_t* schemeText(std::int32_t kind);

private:
    os::String text_;
    std::int32_t kind_ = kUriSchemeNone;
    bool valid_ = false;
};

class UriSchemeHandler {
public:
    virtual ~UriSchemeHandler() = default;
    // 0..5, as the kinds above.
    virtual std::int32_t schemeKind() const = 0;
    // On the application thread.  May throw os::InvalidURIException for a
    // link it cannot read.
    virtual void handle(const Uri& uri) = 0;
};

// The application messages the link code posts to itself; the product goes
// through os::ApplicationBaseSeam, tests deliver the posts themselves.
class UriMessages {
public:
    virtual ~UriMessages() = default;
    // A free message id bound to the handler, which stays the caller's.
    virtual std::int32_t registerMessage(os::Functor* handler) = 0;
    // Frees the id and sets it to 0; 0 is ignored.
    virtual void unregisterMessage(std::int32_t& id) = 0;
    // Any thread.
    virtual void postMessage(std::int32_t id, std::intptr_t parameter) = 0;
};

// An application message of the holder's own: bound to handler while this
// lives, freed with it.
class UriMessage {
public:
    UriMessage(UriMessages& messages, os::Functor* handler)
        : messages_(messages), id_(messages.registerMessage(handler)) {}
    ~UriMessage() { messages_.unregisterMessage(id_); }
    UriMessage(const UriMessage&) = delete;
    UriMessage& operator=(const UriMessage&) = delete;

    std::int32_t id() const { return id_; }
    // Any thread.
    void post() { messages_.postMessage(id_, 0); }

private:
    UriMessages& messages_;
    std::int32_t id_;
};

// UriMessages over the live application (os::ApplicationBaseSeam::instance);
// without one, ids stay 0 and nothing is posted.
class ApplicationUriMessages final : public UriMessages {
public:
    std::int32_t registerMessage(os::Functor* handler) override;
    void unregisterMessage(std::int32_t& id) override;
    void postMessage(std::int32_t id, std::intptr_t parameter) override;
};

// A link text that arrived.
struct UriReceivedEvent : os::TypedEvent<UriReceivedEvent> {
    os::String text;
};

// The platform's link source: a platform window extension that raises
// UriReceivedEvent on its dispatcher between beginDelivering and
// stopDelivering.  This platform supplies none.
class PlatformUriSource : public PlatformExtension {
public:
    // The extension slot of link sources.
    static std::uint32_t slot();
    // The source the platform window keeps in its slot, or null.
    static PlatformUriSource* find(PlatformWindow* window);

    os::EventDispatcher& events() { return events_; }
    virtual void beginDelivering() = 0;
    virtual void stopDelivering() = 0;

private:
    os::EventDispatcher events_;
};

class UriQueueModule final : public ModuleOf<UriQueueModule>, private os::Functor {
public:
    // Both must outlive the module; a null source delivers nothing.
    UriQueueModule(UriMessages& messages, PlatformUriSource* source);
    ~UriQueueModule() override;
    UriQueueModule(const UriQueueModule&) = delete;
    UriQueueModule& operator=(const UriQueueModule&) = delete;

    // Registers the module's message (once) and lets the source deliver.
    void start();
    // Stops the source, deletes the handlers, drops the queued texts and
    // releases the message.
    void stop();
    // Takes the handler over; null is ignored.
    void addHandler(std::unique_ptr<UriSchemeHandler> handler);

    // The source's event; any thread.
    void onUriReceived(UriReceivedEvent& event);
    // The module's message on the application thread: serves every queued
    // text, oldest first.
    void processQueue(std::int32_t messageId);

    std::int32_t messageId() const { return messageId_; }
    std::uint32_t queuedCount();

private:
    void invoke(std::int32_t messageId, std::intptr_t) override { processQueue(messageId); }
    UriSchemeHandler* handlerOf(std::int32_t kind);
    bool takeOldest(os::String& text);

    UriMessages& messages_;
    PlatformUriSource* source_;
    os::Mutex mutex_;
    std::deque<os::String> queue_;
    std::vector<std::unique_ptr<UriSchemeHandler>> handlers_;
    std::int32_t messageId_ = 0;
    std::unique_ptr<os::EventConnections> connections_;
};

}  // namespace app
