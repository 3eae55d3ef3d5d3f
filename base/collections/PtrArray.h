// Array of item pointers, optionally owning its items.  An owning array
// deletes the items it drops: objects through their virtual destructor,
// records with a destructor of their own (a Vector, an inner PtrArray) with
// delete, and plain blocks through os::Memory::free -- so a trivially
// destructible item must come from os::Memory::allocate, never from new.
#pragma once

#include <cstdint>
#include <type_traits>

namespace os {

class PtrArrayBase {
public:
    std::uint32_t count() const { return count_; }
    std::uint32_t capacity() const { return capacity_; }
    bool ownsItems() const { return ownsItems_; }
    void setOwnsItems(bool owns) { ownsItems_ = owns; }

    // Capacity n + 1 when twice the capacity is below n, else twice the
    // capacity.  False, with the array unchanged, when out of memory.
    bool reserve(std::uint32_t n);

protected:
    using Deleter = void (*)(void*);

    explicit PtrArrayBase(bool ownsItems) : ownsItems_(ownsItems) {}
    PtrArrayBase(const PtrArrayBase&) = delete;
    PtrArrayBase& operator=(const PtrArrayBase&) = delete;
    ~PtrArrayBase();

    bool appendItem(void* item);
    bool insertItem(std::uint32_t index, void* item);
    bool resizeItems(std::uint32_t n, Deleter deleter);
    void clearItems(Deleter deleter);
    void removeItem(std::uint32_t index, Deleter deleter);
    std::int32_t indexOfItem(const void* item) const;
    void freeBlock();

    void** items_ = nullptr;

private:
    // Moves the items to a block of cap slots; false, with the array
    // unchanged, when out of memory.
    bool reallocate(std::uint64_t cap);

    bool ownsItems_;
    std::uint32_t capacity_ = 0;
    std::uint32_t count_ = 0;
};

template <class T>
class PtrArray : public PtrArrayBase {
public:
    explicit PtrArray(bool ownsItems = false) : PtrArrayBase(ownsItems) {}
    ~PtrArray() {
        clear();
        freeBlock();
    }

    // Reserves count + 1 (an array without a block gets exactly 10 slots)
    // and stores the item behind the last one.
    bool append(T* item) { return appendItem(const_cast<void*>(static_cast<const volatile void*>(item))); }
    // Stores the item at min(index, count), moving later items up.
    bool insertAt(std::uint32_t index, T* item) {
        return insertItem(index, const_cast<void*>(static_cast<const volatile void*>(item)));
    }
    // New places are null; an owning array deletes the items it drops.
    bool resize(std::uint32_t n) { return resizeItems(n, &deleteItem); }
    void clear() { clearItems(&deleteItem); }
    // Deletes the item when owning and closes the gap; an index at or past
    // the count does nothing.
    void removeAt(std::uint32_t index) { removeItem(index, &deleteItem); }
    // The first index holding the item, or -1.
    std::int32_t indexOf(const T* item) const {
        return indexOfItem(const_cast<const void*>(static_cast<const volatile void*>(item)));
    }

    // No bounds check: the caller keeps i < count().
    T* operator[](std::uint32_t i) const { return static_cast<T*>(items_[i]); }
    T* at(std::uint32_t i) const { return static_cast<T*>(items_[i]); }
    void set(std::uint32_t i, T* item) {
        items_[i] = const_cast<void*>(static_cast<const volatile void*>(item));
    }
    T** data() { return reinterpret_cast<T**>(items_); }

private:
    static void deleteItem(void* p);
};

}  // namespace os

#include "base/memory/Memory.h"

namespace os {

template <class T>
void PtrArray<T>::deleteItem(void* p) {
    if constexpr (std::is_void_v<T>) {
        Memory::free(p);
    } else if constexpr (std::has_virtual_destructor_v<T>) {
        delete static_cast<T*>(p);
    } else if constexpr (std::is_trivially_destructible_v<T>) {
        Memory::free(p);
    } else {
        // Deleting a derived object through a base without a virtual
        // destructor would skip the derived part.
        static_assert(!std::is_polymorphic_v<T>, "owned polymorphic items need a virtual destructor");
        delete static_cast<T*>(p);
    }
}

}  // namespace os
