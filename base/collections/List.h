// The program's linked list: circular, doubly linked, with the sentinel inside
// the list object and a private chain of recycled nodes.  Nodes that leave the
// list wait there for reuse (oldest first) instead of going back to the heap;
// owners that hold memory for the memory registry hand them back with
// releaseFreeNodes().
//
// Positions are node links; the sentinel, endPosition(), stands for the end.
// Because the sentinels point into the list object, a list is never moved
// bitwise: copy it with the copy constructor, exchange contents with swap().
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <type_traits>

#include "base/memory/Memory.h"

namespace os {

struct ListLink {
    ListLink* next;
    ListLink* prev;
};

namespace detail {
[[noreturn]] void throwInvalidAllocatorType();
}  // namespace detail

template <class T>
class List {
public:
    using Position = ListLink*;

    struct Node : ListLink {
        alignas(T) unsigned char storage[sizeof(T)];
        T& value() { return *std::launder(reinterpret_cast<T*>(storage)); }
        const T& value() const { return *std::launder(reinterpret_cast<const T*>(storage)); }
    };
    static_assert(alignof(Node) <= alignof(std::max_align_t), "heap blocks would misalign T");

    // The bytes one node takes, as releaseFreeNodes() counts them.
    static constexpr std::size_t NodeSize = sizeof(Node);

    template <class V, class L>
    class Iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = V*;
        using reference = V&;

        Iterator() = default;
        explicit Iterator(L* link) : link_(link) {}
        V& operator*() const { return static_cast<Node*>(const_cast<ListLink*>(link_))->value(); }
        V* operator->() const { return &**this; }
        Iterator& operator++() {
            link_ = link_->next;
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++*this;
            return old;
        }
        Iterator& operator--() {
            link_ = link_->prev;
            return *this;
        }
        Iterator operator--(int) {
            Iterator old = *this;
            --*this;
            return old;
        }
        bool operator==(const Iterator& other) const { return link_ == other.link_; }
        L* position() const { return link_; }

    private:
        L* link_ = nullptr;
    };
    using iterator = Iterator<T, ListLink>;
    using const_iterator = Iterator<const T, const ListLink>;

    List() {
        selfLink(elements_);
        selfLink(recycled_);
    }

    List(const List& other) : List() {
        appendRange(endPosition(), other.elements_.next, const_cast<ListLink*>(&other.elements_));
    }

    ~List() {
        releaseFreeNodes();
        for (ListLink* p = elements_.next; p != &elements_;) {
            ListLink* next = p->next;
            destroyValue(p);
            Memory::free(p);
            p = next;
        }
    }

    List& operator=(const List&) = delete;

    std::uint32_t count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }

    Position firstPosition() { return elements_.next; }
    Position lastPosition() { return elements_.prev; }
    Position endPosition() { return &elements_; }
    static T& valueAt(Position p) { return static_cast<Node*>(p)->value(); }

    T& front() { return valueAt(elements_.next); }
    T& back() { return valueAt(elements_.prev); }

    iterator begin() { return iterator(elements_.next); }
    iterator end() { return iterator(&elements_); }
    const_iterator begin() const { return const_iterator(elements_.next); }
    const_iterator end() const { return const_iterator(&elements_); }

    // A node holding a copy of value, linked before position.
    Node* insert(Position position, const T& value) {
        Node* node;
        bool reused = recycled_.next != &recycled_;
        if (reused) {
            node = static_cast<Node*>(recycled_.next);
            unlink(node);
        } else {
            node = static_cast<Node*>(Memory::allocate(sizeof(Node)));
        }
        try {
            ::new (static_cast<void*>(node->storage)) T(value);
        } catch (...) {
            if (reused)
                linkBefore(node, recycled_.next);  // back where it was taken from
            else
                Memory::free(node);
            throw;
        }
        linkBefore(node, position);
        ++count_;
        return node;
    }

    Node* pushBack(const T& value) { return insert(endPosition(), value); }

    // Copies of the values from first up to (not including) last, in order,
    // before position.  The range must not contain position.
    void appendRange(Position position, Position first, Position last) {
        for (Position p = first; p != last; p = p->next) insert(position, valueAt(p));
    }

    // Unlink the first (last) node into the recycled chain and return it; its
    // value stays readable until the node is reused.  Null on an empty list.
    // Only for plain values, since the value is not destroyed.
    Node* popFront() { return popNode(elements_.next); }
    Node* popBack() { return popNode(elements_.prev); }

    // Destroys the value at position and recycles its node.
    void remove(Position position) {
        unlink(position);
        destroyValue(position);
        linkBefore(position, &recycled_);
        --count_;
    }

    // Every value destroyed, every node (in list order) to the end of the
    // recycled chain.
    void clear() {
        if (count_ == 0) return;
        for (ListLink* p = elements_.next; p != &elements_; p = p->next) destroyValue(p);
        ListLink* first = elements_.next;
        ListLink* last = elements_.prev;
        selfLink(elements_);
        first->prev = recycled_.prev;
        recycled_.prev->next = first;
        last->next = &recycled_;
        recycled_.prev = last;
        count_ = 0;
    }

    // Moves the nodes from first up to (not including) last so that they
    // stand before position.  Only within this list: another list throws
    // os::Exception "Invalid allocator type".  A position inside the range,
    // or a range that is already in place or not a range of this list, moves
    // nothing.
    void splice(Position position, List& other, Position first, Position last) {
        if (&other != this) detail::throwInvalidAllocatorType();
        if (first == last || position == first || position == last || position->prev == first) return;
        for (Position p = first; p != last; p = p->next) {
            if (p == position || p == &elements_) return;
        }
        Position lastMoved = last->prev;
        first->prev->next = last;
        last->prev = first->prev;
        first->prev = position->prev;
        position->prev->next = first;
        lastMoved->next = position;
        position->prev = lastMoved;
    }

    void swap(List& other) {
        if (&other == this) return;
        swapChains(elements_, other.elements_);
        swapChains(recycled_, other.recycled_);
        const std::uint32_t c = count_;
        count_ = other.count_;
        other.count_ = c;
    }

    // Frees the recycled nodes; returns the bytes so released.
    std::size_t releaseFreeNodes() {
        std::size_t nodes = 0;
        for (ListLink* p = recycled_.next; p != &recycled_;) {
            ListLink* next = p->next;
            Memory::free(p);
            p = next;
            ++nodes;
        }
        selfLink(recycled_);
        return nodes * NodeSize;
    }

private:
    static void selfLink(ListLink& sentinel) { sentinel.next = sentinel.prev = &sentinel; }

    static void unlink(ListLink* node) {
        node->prev->next = node->next;
        node->next->prev = node->prev;
    }

    static void linkBefore(ListLink* node, ListLink* position) {
        node->next = position;
        node->prev = position->prev;
        position->prev->next = node;
        position->prev = node;
    }

    static void destroyValue(ListLink* node) {
        if constexpr (!std::is_trivially_destructible_v<T>) static_cast<Node*>(node)->value().~T();
    }

    // Moves the chain of from onto the empty sentinel to.
    static void moveChain(ListLink& from, ListLink& to) {
        if (from.next == &from) {
            selfLink(to);
            return;
        }
        to.next = from.next;
        to.prev = from.prev;
        to.next->prev = &to;
        to.prev->next = &to;
        selfLink(from);
    }

    static void swapChains(ListLink& a, ListLink& b) {
        ListLink temporary;
        moveChain(a, temporary);
        moveChain(b, a);
        moveChain(temporary, b);
    }

    Node* popNode(ListLink* node) {
        static_assert(std::is_trivially_destructible_v<T>,
                      "popped values are left in place, so they must not need destruction");
        if (count_ == 0) return nullptr;
        unlink(node);
        linkBefore(node, &recycled_);
        --count_;
        return static_cast<Node*>(node);
    }

    std::uint32_t count_ = 0;
    ListLink elements_;
    ListLink recycled_;
};

}  // namespace os
