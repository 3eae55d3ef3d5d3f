// The node kinds of the routing engine's pooled hash maps, each with the
// fresh state its pool gives a new node.
//
// The value of a node kind is a template parameter, so that the search
// graphs and the label tables keep their own record types in the nodes; the
// default is the plain word layout.  A fresh node is prepared by bytes and
// words of the value as laid out below, so a value type must be a plain
// record of exactly that size (checked).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "routing/multimap/mapgraphs/PooledHashMap.h"

namespace routing::multimap {

template <std::size_t N>
using ValueWords = std::array<std::uint32_t, N>;

namespace nodepools {

template <class V>
void zeroBytes(V& value, std::size_t from, std::size_t count) {
    std::memset(reinterpret_cast<unsigned char*>(&value) + from, 0, count);
}

template <class V>
void setWord(V& value, std::size_t word, std::uint32_t v) {
    std::memcpy(reinterpret_cast<unsigned char*>(&value) + 4 * word, &v, 4);
}

}  // namespace nodepools

// The fields every node kind has: its key, its value and the next node of
// its bucket's chain.  kValueBytes, when not 0, is the size the kind's fresh
// state is laid out for.
template <class Node, class V, std::size_t kValueBytes = 0>
struct PooledNodeFields {
    static_assert(std::is_trivially_copyable_v<V> && (kValueBytes == 0 || sizeof(V) == kValueBytes),
                  "a plain value of the kind's size");
    std::uint32_t key;
    V value;
    Node* next;
};

// Junction candidates of the overview route build: a four-word value whose
// first three words start at 0.
template <class V = ValueWords<4>>
struct JunctionCandidateNode : PooledNodeFields<JunctionCandidateNode<V>, V, 16> {
    static void prepareFresh(JunctionCandidateNode& n) { nodepools::zeroBytes(n.value, 0, 12); }
};

// The overview route build's table: a thirteen-word value whose first ten
// words and the low half of the eleventh start at 0 and whose twelfth word
// starts at 1.
template <class V = ValueWords<13>>
struct OverviewTableNode : PooledNodeFields<OverviewTableNode<V>, V, 52> {
    static void prepareFresh(OverviewTableNode& n) {
        nodepools::zeroBytes(n.value, 0, 42);
        nodepools::setWord(n.value, 11, 1);
    }
};

// Element entries of a map search graph: a five-word value whose leading
// 16-bit field and the byte after it, its second to fourth words and the
// first byte of its fifth word start at 0.
template <class V = ValueWords<5>>
struct ElementEntryNode : PooledNodeFields<ElementEntryNode<V>, V, 20> {
    static void prepareFresh(ElementEntryNode& n) {
        nodepools::zeroBytes(n.value, 0, 3);
        nodepools::zeroBytes(n.value, 4, 13);
    }
};

// The word layout of a link record's value: an edge descriptor of eleven
// words, the virtual link record of sixteen words, and the link source
// that lists a link's elements.  A value type of its own must have these
// three members (edge and link plain records of these sizes, source a
// pointer).
struct LinkRecordWords {
    ValueWords<11> edge;
    ValueWords<16> link;
    const void* source;
};

// Link records of a map search graph: a fresh one has bits 1, 2 and 4 of
// the descriptor's word 3 cleared, the link record zeroed and no source.
template <class V = LinkRecordWords>
struct LinkRecordNode : PooledNodeFields<LinkRecordNode<V>, V> {
    static_assert(sizeof(V::edge) == 44 && sizeof(V::link) == 64 && std::is_pointer_v<decltype(V::source)>,
                  "an edge descriptor, a link record and a link source");

    static void prepareFresh(LinkRecordNode& n) {
        std::uint32_t flags;
        std::memcpy(&flags, reinterpret_cast<const unsigned char*>(&n.value.edge) + 12, 4);
        flags &= ~((1u << 1) | (1u << 2) | (1u << 4));
        std::memcpy(reinterpret_cast<unsigned char*>(&n.value.edge) + 12, &flags, 4);
        std::memset(static_cast<void*>(&n.value.link), 0, sizeof n.value.link);
        n.value.source = nullptr;
    }
};

// A counted buffer reference and a word.
struct BufferRefWords {
    const void* buffer;
    std::uint32_t word;
};

// Buffer references of a map search graph: handed out raw, the owner fills
// every field.
template <class V = BufferRefWords>
struct BufferRefNode : PooledNodeFields<BufferRefNode<V>, V> {
    static void prepareFresh(BufferRefNode&) {}
};

// The overview search's element table: a five-word value whose first word
// starts at 0, its second at -1, its third and fourth at 0 and the first
// byte of its fifth at 0.
template <class V = ValueWords<5>>
struct OverviewElementNode : PooledNodeFields<OverviewElementNode<V>, V, 20> {
    static void prepareFresh(OverviewElementNode& n) {
        nodepools::zeroBytes(n.value, 0, 17);
        nodepools::setWord(n.value, 1, 0xFFFFFFFFu);
    }
};

template <class V = ValueWords<4>>
using JunctionCandidateMap = PooledHashMap<JunctionCandidateNode<V>>;
template <class V = ValueWords<13>>
using OverviewTableMap = PooledHashMap<OverviewTableNode<V>>;
template <class V = ValueWords<5>>
using ElementEntryMap = PooledHashMap<ElementEntryNode<V>>;
template <class V = LinkRecordWords>
using LinkRecordMap = PooledHashMap<LinkRecordNode<V>>;
template <class V = BufferRefWords>
using BufferRefMap = PooledHashMap<BufferRefNode<V>>;
template <class V = ValueWords<5>>
using OverviewElementMap = PooledHashMap<OverviewElementNode<V>>;

}  // namespace routing::multimap
