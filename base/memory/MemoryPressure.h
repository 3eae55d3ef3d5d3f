// Memory holders and the process-wide registry that asks them to give memory
// back when the heap runs short.
//
// Lock order: the registry's lock, then a holder's own mutex.  The owner of a
// holder takes the holder's mutex and raises its busy count while it works on
// its cache, so that a release never runs in the middle of that work.
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/collections/List.h"
#include "base/threads/Mutex.h"

namespace os {

class CacheBase {
public:
    explicit CacheBase(std::int32_t classBits) : classBits_(classBits) {}
    virtual ~CacheBase() = default;
    CacheBase(const CacheBase&) = delete;
    CacheBase& operator=(const CacheBase&) = delete;

    // Frees what it can, aiming at bytes; returns the bytes actually freed.
    virtual std::uint32_t release(std::uint32_t bytes) = 0;

    Mutex& mutex() { return mutex_; }
    // With the holder's mutex held: the mutex orders the writers, so the
    // count needs no locked read-modify-write, which every cache lookup
    // would pay for twice.  Walks read it without the mutex.
    void raiseBusy() { busy_.store(busy_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    void lowerBusy() { busy_.store(busy_.load(std::memory_order_relaxed) - 1, std::memory_order_release); }
    std::int32_t busyCount() const { return busy_.load(std::memory_order_acquire); }
    std::int32_t classBits() const { return classBits_.load(std::memory_order_acquire); }
    // The owner may change its class bits while it is registered; a release
    // running on another thread reads them during its walk.
    void setClassBits(std::int32_t bits) { classBits_.store(bits, std::memory_order_release); }

private:
    Mutex mutex_;
    std::atomic<std::int32_t> busy_{0};
    std::atomic<std::int32_t> classBits_;
};

// A holder whose release calls a stored callable with the amount.
template <class Callable>
class CallbackHolder final : public CacheBase {
public:
    CallbackHolder(Callable callable, std::int32_t classBits)
        : CacheBase(classBits), callable_(std::move(callable)) {}
    std::uint32_t release(std::uint32_t bytes) override { return callable_(bytes); }

private:
    Callable callable_;
};

// While one lives, the owner's mutex is held and the holder counts as busy.
class CacheWork {
public:
    explicit CacheWork(CacheBase& holder) : holder_(holder) {
        holder_.mutex().lock();
        holder_.raiseBusy();
    }
    ~CacheWork() {
        holder_.lowerBusy();
        holder_.mutex().unlock();
    }
    CacheWork(const CacheWork&) = delete;
    CacheWork& operator=(const CacheWork&) = delete;

private:
    CacheBase& holder_;
};

class MemoryPressure {
public:
    // The holder's position in the registry's list.
    using Handle = ListLink*;

    using ReleaseFunction = std::uint32_t (*)(void* userData, std::uint32_t bytes);
    using PlainReleaseFunction = std::uint32_t (*)(std::uint32_t bytes);

    static constexpr std::uint32_t Everything = 0xFFFFFFFFu;

    // Created on first use, destroyed at exit after every static built later.
    static MemoryPressure& instance();
    // Called first by static initialisers so the registry outlives them.
    static void ensureInstance();

    ~MemoryPressure();
    MemoryPressure(const MemoryPressure&) = delete;
    MemoryPressure& operator=(const MemoryPressure&) = delete;

    // Registers a holder at the front of the list (it is asked before the
    // holders registered earlier).  Class bits 0 are never held off.
    Handle add(ReleaseFunction function, void* userData, std::int32_t classBits) {
        return add([function, userData](std::uint32_t bytes) { return function(userData, bytes); },
                   classBits);
    }
    Handle add(PlainReleaseFunction function, std::int32_t classBits) {
        return add([function](std::uint32_t bytes) { return function(bytes); }, classBits);
    }
    template <class Object>
    Handle add(Object* object, std::uint32_t (Object::*member)(std::uint32_t), std::int32_t classBits) {
        return add([object, member](std::uint32_t bytes) { return (object->*member)(bytes); }, classBits);
    }
    template <class Object, class A>
    Handle add(Object* object, std::uint32_t (Object::*member)(A, std::uint32_t), A a,
               std::int32_t classBits) {
        return add([object, member, a](std::uint32_t bytes) { return (object->*member)(a, bytes); },
                   classBits);
    }
    template <class Object, class A, class B>
    Handle add(Object* object, std::uint32_t (Object::*member)(A, B, std::uint32_t), A a, B b,
               std::int32_t classBits) {
        return add([object, member, a, b](std::uint32_t bytes) { return (object->*member)(a, b, bytes); },
                   classBits);
    }
    template <class Callable>
    requires requires(Callable c, std::uint32_t n) {
        { c(n) } -> std::convertible_to<std::uint32_t>;
    }
    Handle add(Callable callable, std::int32_t classBits) {
        return addHolder(new CallbackHolder<Callable>(std::move(callable), classBits));
    }
    // Takes ownership of a holder of one's own making.
    Handle addHolder(CacheBase* holder);

    static CacheBase* holderOf(Handle handle) { return List<CacheBase*>::valueAt(handle); }

    // Deletes the holder; a null handle is ignored.
    void remove(Handle handle);

    // Holders whose class bits meet the mask are asked last.  The mask is a
    // set of bits, not a count: nested hold-offs of a bit end together.
    void holdOff(std::int32_t bits);
    void allow(std::int32_t bits);
    std::int32_t holdOffMask();

    // Asks holders for bytes (Everything: all they hold), starting where the
    // previous walk stopped; returns the total they reported.  Re-entered
    // while a release runs, on any thread, it returns 0 (after the running
    // one ended).
    std::size_t release(std::uint32_t bytes);
    std::int32_t releaseCount();
    std::uint32_t holderCount();

    // The registry's lock, for the dispatcher that keeps releases out of its
    // dispatching.
    Mutex& mutex() { return mutex_; }

private:
    MemoryPressure();
    // One release without its yield.
    std::size_t walk(std::uint32_t bytes);

    Mutex mutex_;
    std::atomic<bool> releasing_{false};
    List<CacheBase*> holders_;
    Handle cursor_;
    // Holders removed by a holder's release while the walk runs (a cache
    // that destroys objects which hold caches of their own): emptied in
    // place so the walk can step on, taken out and deleted when it ends.
    std::vector<std::pair<Handle, CacheBase*>> removedDuringWalk_;
    std::int32_t holdOffMask_ = 0;
    std::int32_t releaseCount_ = 0;
};

// Holds off the given class bits while it lives.
class MemoryHoldOff {
public:
    explicit MemoryHoldOff(std::int32_t bits) : bits_(bits) { MemoryPressure::instance().holdOff(bits_); }
    ~MemoryHoldOff() { MemoryPressure::instance().allow(bits_); }
    MemoryHoldOff(const MemoryHoldOff&) = delete;
    MemoryHoldOff& operator=(const MemoryHoldOff&) = delete;

private:
    std::int32_t bits_;
};

}  // namespace os
