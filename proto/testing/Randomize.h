// Messages of every type filled with random values, for the tests that hold
// our encoding against an outside one.  The fillers are generated with the
// classes (proto/generate.sh); the values come from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "base/collections/ByteBuffer.h"
#include "base/text/String.h"

namespace os::protobuf {
class Message;
}  // namespace os::protobuf

namespace proto::testing {

// A fixed seed gives the same messages on every run and machine.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next();
    // 0 to bound - 1.
    std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(next() % bound); }

    // Whether an optional field is set: mostly, with gaps.
    bool present() { return below(4) != 0; }
    // How many elements a repeated field gets: 0 to 5.
    int count() { return static_cast<int>(below(6)); }

    // Small, large, negative and extreme values alike.
    std::int32_t int32();
    std::uint32_t uint32();
    bool flag() { return below(2) != 0; }
    // Any finite float, as its four bytes allow.
    float real();
    // Well-formed UTF-16 without zero characters: ASCII, two- and
    // three-byte characters and surrogate pairs.
    os::String text();
    // Zero bytes included.
    os::ByteBuffer bytes();

    // The declared values of one enum field in turn, from a random start,
    // so that a run of messages gives every one of them.
    template <std::size_t N>
    int cycle(const int (&values)[N]) {
        return cycle(values, N);
    }

private:
    int cycle(const int* values, std::size_t count);

    std::uint64_t state_;
    std::unordered_map<const int*, std::size_t> cycles_;
};

// Fills every field of a message of one of the schema types (those of
// messageTypes()); false for a type it does not know.
bool randomize(os::protobuf::Message& message, Random& random);

}  // namespace proto::testing
