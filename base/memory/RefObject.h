// Objects shared by several owners carry their own reference count and are
// held through counted pointers.
//
// The count lives inside the object and changes with plain arithmetic: a
// counted object may cross threads only when its owners never copy or release
// it at the same time (objects are handed over through message queues and
// locks).  There are no weak references and no cycle detection.
//
// Where the count lives and how a pointee is destroyed depends on its kind;
// RefCounting<T> says it.  The general form serves os::RefObject and its
// derived classes.  Objects that keep their counts in their own layouts (the
// drawing, image and skin objects) specialise RefCounting beside their own
// class, in the area that owns it.
//
// A kind whose objects several threads hold at once (the bitmaps of the image
// cache, which the avatar loader and other threads ask for) says so with
// `static constexpr bool kInterlocked = true;` in its RefCounting: its counts
// then change by atomic read-modify-writes, and the last release sees every
// write made before the others let go.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

// count(p): the pointee's count.  destroy(p): what happens when the last
// reference is released.
template <class T>
struct RefCounting;

class RefObject {
public:
    // The creator holds the first reference.
    RefObject() noexcept : refCount_(1) {}
    // A copy is a new object with an owner of its own.
    RefObject(const RefObject&) noexcept : refCount_(1) {}
    RefObject& operator=(const RefObject&) noexcept { return *this; }
    virtual ~RefObject();

    std::int32_t refCount() const { return refCount_; }

private:
    template <class T>
    friend struct RefCounting;

    std::int32_t refCount_;
};

template <class T>
struct RefCounting {
    static std::int32_t& count(T* p) { return static_cast<RefObject*>(p)->refCount_; }
    static void destroy(T* p) { delete p; }
};

template <class T>
concept InterlockedCounting = requires {
    requires RefCounting<T>::kInterlocked;
};

// One word: a pointer to the pointee, null for none.
template <class T>
class RefPtr {
public:
    RefPtr() noexcept : p_(nullptr) {}
    RefPtr(std::nullptr_t) noexcept : p_(nullptr) {}
    // Takes one more reference to p.
    explicit RefPtr(T* p) noexcept : p_(nullptr) { copy(p); }
    RefPtr(const RefPtr& other) noexcept : p_(nullptr) { copy(other.p_); }
    RefPtr(RefPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    ~RefPtr() { release(); }

    // Takes over the creator's reference of a new object without adding one:
    // RefPtr<Route>::adopt(new Route(...)).
    static RefPtr adopt(T* p) noexcept {
        RefPtr r;
        r.p_ = p;
        return r;
    }

    RefPtr& operator=(const RefPtr& other) noexcept {
        copy(other.p_);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            T* p = other.p_;
            other.p_ = nullptr;
            release();
            p_ = p;
        }
        return *this;
    }
    RefPtr& operator=(std::nullptr_t) noexcept {
        release();
        return *this;
    }

    // Drops the held reference: the last one destroys the pointee.  The
    // pointer is cleared after the destruction, so a destructor that looks at
    // the pointer it is released from still sees it set.
    void release() noexcept {
        if (!p_) return;
        if (dropReference(p_) == 1) RefCounting<T>::destroy(p_);
        p_ = nullptr;
    }

    // Holds p with one more reference (null: holds nothing).  The new
    // reference is taken before the old one is dropped, so copying a pointer
    // onto itself or onto another holder of the same object never destroys it.
    void copy(T* p) noexcept {
        if (p) addReference(p);
        release();
        p_ = p;
    }

    // Asks source.acquire() for a new reference (null for none) and keeps it.
    // When it is the pointee already held, the extra reference is given back.
    template <class Source>
    void assign(Source& source) {
        T* p = source.acquire();
        if (p == p_) {
            if (p) dropReference(p);
            return;
        }
        release();
        p_ = p;
    }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.p_ == b.p_; }
    friend bool operator==(const RefPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

    void swap(RefPtr& other) noexcept {
        T* p = p_;
        p_ = other.p_;
        other.p_ = p;
    }

private:
    // The interlocked counts use the compiler's atomic built-ins rather than
    // std::atomic_ref: this header reaches most of the tree, and <atomic>
    // would quadruple what every one of those units parses.
    static void addReference(T* p) noexcept {
        std::int32_t& count = RefCounting<T>::count(p);
        if constexpr (InterlockedCounting<T>)
            __atomic_fetch_add(&count, 1, __ATOMIC_RELAXED);
        else
            ++count;
    }
    // The count before the drop.
    static std::int32_t dropReference(T* p) noexcept {
        std::int32_t& count = RefCounting<T>::count(p);
        if constexpr (InterlockedCounting<T>) {
            return __atomic_fetch_sub(&count, 1, __ATOMIC_ACQ_REL);
        } else {
            const std::int32_t was = count;
            count = was - 1;
            return was;
        }
    }

    T* p_;
};

}  // namespace os
