// Subscriptions to typed events.  A subscription exists exactly as long as
// its handler object: constructing one subscribes it, destroying it
// unsubscribes it.
//
//   - EventHandler<T>: calls a free function with a context pointer, on the
//     thread that dispatches, inside the dispatcher's lock;
//   - EventMethodHandler<T, Owner>: the same with a member function;
//   - QueuedEventHandler<T>: carries the event from the thread that raises
//     it to the thread that pumps a queue, and calls the function there.
//
// EventConnections is the set of subscriptions one object owns and drops at
// once.  Its queued handlers must go before the queue they use.
#pragma once

#include <cstdint>
#include <memory>

#include "base/collections/PtrArray.h"
#include "base/threads/EventDispatcher.h"
#include "base/threads/EventQueue.h"

namespace os {

template <class T>
class EventHandler : public EventObserver {
public:
    using Function = void (*)(void* context, T& event);

    EventHandler(EventDispatcher* dispatcher, void* context, Function function)
        : dispatcher_(dispatcher), context_(context), function_(function) {
        if (!dispatcher_->subscribe(T::staticClassId(), this)) throw std::bad_alloc();
    }
    ~EventHandler() override { dispatcher_->unsubscribe(T::staticClassId(), this); }

    void onEvent(EventBase& event) override { function_(context_, static_cast<T&>(event)); }

    EventDispatcher* dispatcher() const { return dispatcher_; }

private:
    EventDispatcher* dispatcher_;
    void* context_;
    Function function_;
};

template <class T, class Owner>
class EventMethodHandler : public EventObserver {
public:
    using Method = void (Owner::*)(T& event);

    EventMethodHandler(EventDispatcher* dispatcher, Owner* owner, Method method)
        : dispatcher_(dispatcher), owner_(owner), method_(method) {
        if (!dispatcher_->subscribe(T::staticClassId(), this)) throw std::bad_alloc();
    }
    ~EventMethodHandler() override { dispatcher_->unsubscribe(T::staticClassId(), this); }

    void onEvent(EventBase& event) override { (owner_->*method_)(static_cast<T&>(event)); }

private:
    EventDispatcher* dispatcher_;
    Owner* owner_;
    Method method_;
};

// How a copy of a T joins a queue.  An event class with a post policy of its
// own declares
//   static void postTo(os::EventQueue& queue, T* copy, os::EventDispatcher* source);
// the others are appended.
template <class T>
void postToQueue(EventQueue& queue, T* copy, EventDispatcher* source) {
    if constexpr (requires { T::postTo(queue, copy, source); })
        T::postTo(queue, copy, source);
    else
        queue.post(copy, source);
}

// What a source dispatcher calls on behalf of a queue: posts a copy of each
// event, with the class's policy.
template <class T>
class EventForwarder : public EventObserver {
public:
    EventForwarder(EventQueue* queue, EventDispatcher* source) : queue_(queue), source_(source) {}

    void onEvent(EventBase& event) override {
        postToQueue<T>(*queue_, new T(static_cast<const T&>(event)), source_);
    }

    static EventObserver* make(EventQueue* queue, EventDispatcher* source) {
        return new EventForwarder(queue, source);
    }

private:
    EventQueue* queue_;
    EventDispatcher* source_;
};

template <class T>
class QueuedEventHandler : public EventHandler<T> {
public:
    using typename EventHandler<T>::Function;

    QueuedEventHandler(EventDispatcher* source, void* context, Function function, EventQueue* queue)
        : EventHandler<T>(&queue->dispatcher(), context, function), source_(source), queue_(queue) {
        queue_->attachSource(source_, T::staticClassId(), &EventForwarder<T>::make);
    }
    ~QueuedEventHandler() override { queue_->detachSource(source_, T::staticClassId()); }

private:
    EventDispatcher* source_;
    EventQueue* queue_;
};

namespace detail {
template <class M>
struct MethodTraits;
template <class O, class E>
struct MethodTraits<void (O::*)(E&)> {
    using Owner = O;
    using Event = E;
};

template <auto Method>
void callMethod(void* owner, typename MethodTraits<decltype(Method)>::Event& event) {
    (static_cast<typename MethodTraits<decltype(Method)>::Owner*>(owner)->*Method)(event);
}
}  // namespace detail

class EventConnections {
public:
    explicit EventConnections(void* owner) : owner_(owner), subscriptions_(true) {}
    ~EventConnections() { clear(); }
    EventConnections(const EventConnections&) = delete;
    EventConnections& operator=(const EventConnections&) = delete;

    // Direct delivery to a member function of the owner:
    //   connections.add(source, &Owner::onThing);
    template <class T, class Owner>
    void add(EventDispatcher& source, void (Owner::*method)(T&)) {
        keep(new EventMethodHandler<T, Owner>(&source, static_cast<Owner*>(owner_), method));
    }
    // Direct delivery to a function called with the owner as context.
    template <class T>
    void addFunction(EventDispatcher& source, void (*function)(void*, T&)) {
        keep(new EventHandler<T>(&source, owner_, function));
    }
    // Delivery on the thread that pumps the queue, to a function called
    // with the owner as context.
    template <class T>
    void addQueued(EventDispatcher& source, void (*function)(void*, T&), EventQueue& queue) {
        keep(new QueuedEventHandler<T>(&source, owner_, function, &queue));
    }
    // The same for a member function of the owner:
    //   connections.addQueued<&Owner::onThing>(source, queue);
    template <auto Method>
    void addQueued(EventDispatcher& source, EventQueue& queue) {
        using Event = typename detail::MethodTraits<decltype(Method)>::Event;
        addQueued<Event>(source, &detail::callMethod<Method>, queue);
    }

    // Destroys the subscriptions in the order they were added; the set
    // stays usable.
    void clear() { subscriptions_.clear(); }
    std::uint32_t count() const { return subscriptions_.count(); }

    // Destroys and frees the set the holder points to, if any.
    static void destroy(EventConnections*& holder) {
        delete holder;
        holder = nullptr;
    }

private:
    void keep(EventObserver* subscription) {
        std::unique_ptr<EventObserver> owned(subscription);
        if (!subscriptions_.append(owned.get())) throw std::bad_alloc();
        owned.release();
    }

    void* owner_;
    PtrArray<EventObserver> subscriptions_;
};

}  // namespace os
