// The program's growable array.
//
// Storage comes from os::Memory and running out of memory is reported by the
// result (false), never by an exception: the vector is then left exactly as it
// was, so callers can simply skip the write they were about to make.
//
// Growth is deliberately modest (one and a half times on a push) because the
// device has little memory; callers that know the final size reserve it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "base/memory/Memory.h"

namespace os {

// Binary-search key holder: compare() tells where an element sorts relative
// to the key it holds (negative before, zero equal, positive after).
template <class T>
class ElementComparator {
public:
    virtual ~ElementComparator() = default;
    virtual int compare(const T& element) const = 0;
};

namespace detail {

// Plain values move as raw bytes through the allocator's reallocate; records
// with constructors are moved element by element, since one may point into
// itself.
template <class T>
inline constexpr bool kRawRelocatable = std::is_trivially_copyable_v<T>;

template <class T>
inline bool sortLess(const T& a, const T& b) {
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        // Integer vectors sort by their unsigned value.
        using U = std::make_unsigned_t<T>;
        return static_cast<U>(a) < static_cast<U>(b);
    } else if constexpr (requires { T::compare(a, b); }) {
        return T::compare(a, b) < 0;
    } else if constexpr (requires { a.compare(b); }) {
        return a.compare(b) < 0;
    } else {
        return a < b;
    }
}

// Quicksort with a median-of-three pivot; short ranges finish with an
// insertion sort.  The smaller side is recursed into, so the depth stays
// logarithmic.
template <class T>
void quickSort(T* a, std::uint32_t n) {
    while (n > 16) {
        std::uint32_t mid = n / 2, last = n - 1;
        if (sortLess(a[mid], a[0])) std::swap(a[mid], a[0]);
        if (sortLess(a[last], a[0])) std::swap(a[last], a[0]);
        if (sortLess(a[last], a[mid])) std::swap(a[last], a[mid]);
        std::swap(a[mid], a[last - 1]);
        T& pivot = a[last - 1];
        std::uint32_t i = 0, j = last - 1;
        for (;;) {
            while (sortLess(a[++i], pivot)) {
            }
            while (sortLess(pivot, a[--j])) {
            }
            if (i >= j) break;
            std::swap(a[i], a[j]);
        }
        std::swap(a[i], a[last - 1]);
        std::uint32_t left = i, right = n - i - 1;
        if (left < right) {
            quickSort(a, left);
            a += i + 1;
            n = right;
        } else {
            quickSort(a + i + 1, right);
            n = left;
        }
    }
    for (std::uint32_t i = 1; i < n; ++i) {
        for (std::uint32_t j = i; j > 0 && sortLess(a[j], a[j - 1]); --j) std::swap(a[j], a[j - 1]);
    }
}

}  // namespace detail

template <class T>
class Vector {
public:
    Vector() = default;
    // A copy that runs out of memory is empty.
    Vector(const Vector& other) { append(other.begin_, other.size()); }
    Vector(Vector&& other) noexcept : begin_(other.begin_), end_(other.end_), capEnd_(other.capEnd_) {
        other.begin_ = other.end_ = other.capEnd_ = nullptr;
    }
    Vector& operator=(const Vector& other) {
        assign(other);
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            clearAndFree();
            begin_ = other.begin_;
            end_ = other.end_;
            capEnd_ = other.capEnd_;
            other.begin_ = other.end_ = other.capEnd_ = nullptr;
        }
        return *this;
    }
    ~Vector() { clearAndFree(); }

    std::uint32_t size() const { return static_cast<std::uint32_t>(end_ - begin_); }
    std::uint32_t capacity() const { return static_cast<std::uint32_t>(capEnd_ - begin_); }
    bool isEmpty() const { return end_ == begin_; }

    T* begin() { return begin_; }
    const T* begin() const { return begin_; }
    T* end() { return end_; }
    const T* end() const { return end_; }
    T* data() { return begin_; }
    const T* data() const { return begin_; }
    // No bounds check: the caller keeps i < size().
    T& operator[](std::uint32_t i) { return begin_[i]; }
    const T& operator[](std::uint32_t i) const { return begin_[i]; }
    T& back() { return end_[-1]; }
    const T& back() const { return end_[-1]; }

    // Exact: no rounding, no headroom, never shrinks.
    bool reserve(std::uint32_t n) {
        if (n == 0) return true;
        if (begin_ && capacity() >= n) return true;
        return relocate(n);
    }

    // Room for n more elements: a full vector grows by half its length (16
    // when empty), more when n asks for it.  False, unchanged, when the
    // room cannot be had.
    bool reserveMore(std::uint32_t n) {
        const std::uint64_t s = size();
        if (s + n > UINT32_MAX) return false;
        if (capacity() - s >= n) return true;
        std::uint64_t want = s == 0 ? 16 : s + (s / 2 > 1 ? s / 2 : 1);
        if (want < s + n || want > UINT32_MAX) want = s + n;
        return reserve(static_cast<std::uint32_t>(want));
    }

    // New elements are value-initialised (zero for plain values); a
    // shrinking resize keeps the storage.
    bool resize(std::uint32_t n) {
        std::uint32_t s = size();
        if (n > s) {
            if (!reserve(n)) return false;
            T* p = end_;
            try {
                for (; p != begin_ + n; ++p) ::new (static_cast<void*>(p)) T();
            } catch (...) {
                destroy(end_, p);
                throw;
            }
        } else {
            destroy(begin_ + n, end_);
        }
        end_ = begin_ + n;
        return true;
    }

    // The caller fills the new slots, so this is only for plain values.
    bool resizeNoInit(std::uint32_t n) {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                      "uninitialised slots only make sense for plain values");
        if (!reserve(n)) return false;
        end_ = begin_ + n;
        return true;
    }

    // Grows by one uninitialised slot; the caller writes back().
    bool expandByOne() {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                      "uninitialised slots only make sense for plain values");
        if (!growForOne()) return false;
        ++end_;
        return true;
    }

    bool pushBack() {
        if (!growForOne()) return false;
        ::new (static_cast<void*>(end_)) T();
        ++end_;
        return true;
    }

    bool pushBack(const T& value) {
        // The value may live in this vector; find it again after growing.
        if (end_ == capEnd_ && &value >= begin_ && &value < end_) {
            std::uint32_t at = static_cast<std::uint32_t>(&value - begin_);
            if (!growForOne()) return false;
            ::new (static_cast<void*>(end_)) T(begin_[at]);
        } else {
            if (!growForOne()) return false;
            ::new (static_cast<void*>(end_)) T(value);
        }
        ++end_;
        return true;
    }

    bool pushBack(T&& value) {
        if (end_ == capEnd_ && &value >= begin_ && &value < end_) {
            std::uint32_t at = static_cast<std::uint32_t>(&value - begin_);
            if (!growForOne()) return false;
            ::new (static_cast<void*>(end_)) T(std::move(begin_[at]));
        } else {
            if (!growForOne()) return false;
            ::new (static_cast<void*>(end_)) T(std::move(value));
        }
        ++end_;
        return true;
    }

    // Copies count elements from source to the end; source may point into
    // this vector.
    bool append(const T* source, std::uint32_t count) {
        if (count == 0) return true;
        if (static_cast<std::size_t>(capEnd_ - end_) < count) {
            std::uint64_t s = size();
            std::uint64_t want = count < s ? 2 * s : s + count;
            if (want > UINT32_MAX) return false;
            bool inside = source >= begin_ && source < end_;
            std::size_t offset = inside ? static_cast<std::size_t>(source - begin_) : 0;
            if (!reserve(static_cast<std::uint32_t>(want))) return false;
            if (inside) source = begin_ + offset;
        }
        // A record whose copy fails (std::bad_alloc on the thread that throws
        // on exhaustion) leaves the vector with its old elements only.
        T* out = end_;
        std::uint32_t i = 0;
        try {
            for (; i < count; ++i) ::new (static_cast<void*>(out + i)) T(source[i]);
        } catch (...) {
            destroy(out, out + i);
            throw;
        }
        end_ = out + count;
        return true;
    }

    bool assign(const Vector& other) {
        if (&other == this) return true;
        resize(0);
        return append(other.begin_, other.size());
    }

    // No bounds check: index < size().
    void eraseAt(std::uint32_t index) {
        T* p = begin_ + index;
        for (T* q = p + 1; q != end_; ++p, ++q) *p = std::move(*q);
        --end_;
        end_->~T();
    }

    bool popBack() {
        if (end_ != begin_) {
            --end_;
            end_->~T();
        }
        return true;
    }

    // Of a sorted vector: drops consecutive duplicates, keeping the first.
    void unique() {
        if (size() < 2) return;
        T* out = begin_;
        for (T* p = begin_ + 1; p != end_; ++p) {
            if (!(*p == *out)) {
                ++out;
                if (out != p) *out = std::move(*p);
            }
        }
        destroy(out + 1, end_);
        end_ = out + 1;
    }

    void reverse() {
        if (end_ == begin_) return;
        for (T *a = begin_, *b = end_ - 1; a < b; ++a, --b) std::swap(*a, *b);
    }

    // Room for exactly n elements, or for the present ones when n is fewer:
    // grows or gives spare slots back.
    bool setCapacity(std::uint32_t n) {
        if (n < size()) n = size();
        if (n == capacity()) return true;
        if (n == 0) return shrinkToFit();
        return relocate(n);
    }

    // Gives the spare slots back; an empty vector gives its whole storage.
    bool shrinkToFit() {
        if (!begin_) return true;
        if (end_ == begin_) {
            Memory::free(begin_);
            begin_ = end_ = capEnd_ = nullptr;
            return true;
        }
        if (end_ == capEnd_) return true;
        return relocate(size());
    }

    // Integers sort by unsigned value, records by their compare() or operator<.
    void sort() {
        if (size() < 2) return;
        detail::quickSort(begin_, size());
    }

    // Index of an element comparing equal to the comparator's key (any one
    // of a run of equal elements), or -1.
    std::int32_t binarySearch(const ElementComparator<T>& cmp) const {
        std::uint32_t n = size();
        if (n == 0) return -1;
        int c = cmp.compare(begin_[0]);
        if (c == 0) return 0;
        if (c > 0) return -1;
        std::uint32_t hi = n - 1;
        c = cmp.compare(begin_[hi]);
        if (c == 0) return static_cast<std::int32_t>(hi);
        if (c < 0) return -1;
        std::uint32_t lo = 0;
        while (lo != hi && hi - lo != 1) {
            std::uint32_t mid = (lo + hi) / 2;
            c = cmp.compare(begin_[mid]);
            if (c == 0) return static_cast<std::int32_t>(mid);
            if (c > 0)
                hi = mid;
            else
                lo = mid;
        }
        return -1;
    }

    bool indexOf(const T& value, std::uint32_t& index) const {
        for (const T* p = begin_; p != end_; ++p) {
            if (*p == value) {
                index = static_cast<std::uint32_t>(p - begin_);
                return true;
            }
        }
        return false;
    }

    // Releases the storage without running destructors (plain values only).
    void freeStorage() {
        static_assert(std::is_trivially_destructible_v<T>, "elements would leak");
        Memory::free(begin_);
        begin_ = end_ = capEnd_ = nullptr;
    }

    void clearAndFree() {
        destroy(begin_, end_);
        Memory::free(begin_);
        begin_ = end_ = capEnd_ = nullptr;
    }

    // For a vector of owned heap pointers: plain blocks go back through
    // os::Memory::free, objects with destructors through delete.
    void deleteAll() {
        static_assert(std::is_pointer_v<T>, "deleteAll needs a vector of pointers");
        using Pointee = std::remove_pointer_t<T>;
        for (T* p = begin_; p != end_; ++p) {
            if constexpr (std::is_void_v<Pointee> || std::is_trivially_destructible_v<Pointee>)
                Memory::free(const_cast<void*>(static_cast<const volatile void*>(*p)));
            else
                delete *p;
        }
        clearAndFree();
    }

private:
    bool growForOne() {
        if (end_ != capEnd_) return true;
        std::uint64_t s = size();
        std::uint64_t want = s == 0 ? 16 : s + (s / 2 > 1 ? s / 2 : 1);
        if (want > UINT32_MAX) return false;
        return reserve(static_cast<std::uint32_t>(want));
    }

    // Moves the elements into a block of exactly n slots (n >= size).
    bool relocate(std::uint32_t n) {
        std::uint32_t s = size();
        std::size_t bytes = static_cast<std::size_t>(n) * sizeof(T);
        T* block;
        if constexpr (detail::kRawRelocatable<T>) {
            block = static_cast<T*>(Memory::reallocate(begin_, bytes, true));
            if (!block) return false;
        } else {
            block = static_cast<T*>(Memory::reallocate(nullptr, bytes, true));
            if (!block) return false;
            for (std::uint32_t i = 0; i < s; ++i) {
                ::new (static_cast<void*>(block + i)) T(std::move(begin_[i]));
                begin_[i].~T();
            }
            Memory::free(begin_);
        }
        begin_ = block;
        end_ = block + s;
        capEnd_ = block + n;
        return true;
    }

    static void destroy(T* from, T* to) {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (; from != to; ++from) from->~T();
        }
    }

    T* begin_ = nullptr;
    T* end_ = nullptr;
    T* capEnd_ = nullptr;
};

// Holds a temporary heap block from os::Memory and frees it at scope end.
template <class T = void>
class ScopedArray {
public:
    explicit ScopedArray(T* block = nullptr) : block_(block) {}
    ScopedArray(const ScopedArray&) = delete;
    ScopedArray& operator=(const ScopedArray&) = delete;
    ~ScopedArray() { Memory::free(const_cast<void*>(static_cast<const volatile void*>(block_))); }

    T* get() const { return block_; }

private:
    T* block_;
};

}  // namespace os
