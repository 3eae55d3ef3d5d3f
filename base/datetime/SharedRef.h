// A shared reference whose count lives beside the object, in a cell of its
// own.  The count changes atomically, so references to one object may be
// copied and released on several threads; a single reference object is not
// itself safe to assign on one thread while another reads it.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>

namespace os {

template <class T>
class SharedRef {
public:
    SharedRef() noexcept = default;
    // Takes ownership of object (null gives the empty reference).
    explicit SharedRef(T* object) noexcept : object_(object) {
        if (object_) count_ = new (std::nothrow) std::atomic<std::int32_t>(1);
    }
    SharedRef(const SharedRef& other) noexcept { assign(other); }
    SharedRef& operator=(const SharedRef& other) noexcept {
        assign(other);
        return *this;
    }
    ~SharedRef() { release(); }

    // Nothing when both refer to the same object; else drops this reference
    // and shares other's object.
    void assign(const SharedRef& other) noexcept {
        if (object_ == other.object_) return;
        release();
        if (other.object_) {
            count_ = other.count_;
            object_ = other.object_;
            if (count_) count_->fetch_add(1, std::memory_order_relaxed);
        }
    }

    // Drops this reference; the last one destroys the object and its count.
    void release() noexcept {
        // Without a count cell (its allocation failed) the object was never
        // shared and is not destroyed here: another holder may not exist to
        // tell, so it is left alone rather than freed twice.
        if (object_ && count_ && count_->fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete object_;
            delete count_;
        }
        count_ = nullptr;
        object_ = nullptr;
    }

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    bool isEmpty() const noexcept { return object_ == nullptr; }
    explicit operator bool() const noexcept { return object_ != nullptr; }
    // The number of references to the object; 0 when empty.
    std::int32_t useCount() const noexcept { return count_ ? count_->load(std::memory_order_relaxed) : 0; }

private:
    std::atomic<std::int32_t>* count_ = nullptr;
    T* object_ = nullptr;
};

}  // namespace os
