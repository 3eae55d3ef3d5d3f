// Our side of the test that holds the message classes against protoc's
// Python classes (protoc_judge.py), over standard input and output:
//
//   judge parse         each line "<type> <hex>": "ok <hex of our
//                       re-serialisation>", or "refused"
//   judge build SEED N  N random messages of every type, "<type> <hex>"
//   judge text          each line the UTF-16 code units of a text, as hex
//                       (four digits each): the text as the code of a
//                       proto.common.Language, "ok <hex> <ByteSize>"
//
// What the classes log goes to the standard error stream as always.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/collections/ByteBuffer.h"
#include "base/streams/ProtobufMessage.h"
#include "base/streams/ProtobufStreams.h"
#include "base/text/String.h"
#include "proto/Common.pb.h"
#include "proto/testing/MessageTypes.h"
#include "proto/testing/Randomize.h"

namespace {

// Keeps only the low byte of each unit, so a name survives intact only if it is plain ASCII. The
// pointer must be non-null and the name must end in a zero unit.
std::string ascii(const char16_t* name) {
    std::string out;
    for (; *name; ++name) out.push_back(static_cast<char>(*name));
    return out;
}

// Two lower-case digits per byte, high half first: byte 0xA5 gives "a5". An empty buffer gives an
// empty string.
std::string hex(const os::ByteBuffer& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint32_t i = 0; i < bytes.size(); ++i) {
        out.push_back(digits[bytes.byteAt(i) >> 4]);
        out.push_back(digits[bytes.byteAt(i) & 15]);
    }
    return out;
}

// Returns -1 for a character that is no hex digit, which unhex() takes as its sign to give up.
int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The contents of out count only when this returns true: an odd length leaves the old bytes there,
// a bad digit those decoded so far. Empty text is valid and gives no bytes.
bool unhex(const std::string& text, std::vector<std::uint8_t>& out) {
    if (text.size() % 2 != 0) return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

// The pointer leads into the list from messageTypes(), so that list has to outlive this call.
const proto::testing::MessageType* findType(const std::string& name) {
    for (const proto::testing::MessageType& type : proto::testing::messageTypes())
        if (ascii(type.name) == name) return &type;
    return nullptr;
}

// A failure is also a single word on the answer's line, so answers stay paired with input lines.
std::string serialized(const os::protobuf::Message& message) {
    os::ByteBuffer bytes;
    if (!os::protobuf::serializeToBuffer(message, bytes)) return "unwritable";
    return "ok " + hex(bytes);
}

int parseLines() {
    std::string line;
    std::vector<std::uint8_t> bytes;
    while (std::getline(std::cin, line)) {
        // Without a space, find() gives npos and substr(0, npos) is the whole line, so a bare type
        // name stands for a message of zero bytes.
        const std::size_t space = line.find(' ');
        const proto::testing::MessageType* type = findType(line.substr(0, space));
        if (!type || !unhex(space == std::string::npos ? std::string() : line.substr(space + 1), bytes)) {
            std::cerr << "judge: bad line: " << line << '\n';
            return 2;
        }
        // A new object for each line, so no field carries over from the message before.
        const std::unique_ptr<os::protobuf::Message> message(type->make());
        // A refusal is an answer to be compared, not an error, so the loop goes on; only a
        // malformed line ends the run with 2.
        if (os::protobuf::parseFromData(*message, bytes.data(), bytes.size()))
            std::cout << serialized(*message) << '\n';
        else
            std::cout << "refused\n";
    }
    return 0;
}

int build(std::uint64_t seed, int count) {
    // One generator serves the whole run and is not reseeded per type or message.
    proto::testing::Random random(seed);
    for (const proto::testing::MessageType& type : proto::testing::messageTypes()) {
        for (int i = 0; i < count; ++i) {
            const std::unique_ptr<os::protobuf::Message> message(type.make());
            if (!proto::testing::randomize(*message, random)) {
                std::cerr << "judge: no filler for " << ascii(type.name) << '\n';
                return 2;
            }
            os::ByteBuffer bytes;
            os::protobuf::serializeToBuffer(*message, bytes);
            std::cout << ascii(type.name) << ' ' << hex(bytes) << '\n';
        }
    }
    return 0;
}

int texts() {
    std::string line;
    std::vector<std::uint8_t> bytes;
    while (std::getline(std::cin, line)) {
        // A unit takes two bytes, so "0041" passes while "00" is a bad line. An empty line is an
        // empty text.
        if (!unhex(line, bytes) || bytes.size() % 2 != 0) {
            std::cerr << "judge: bad line: " << line << '\n';
            return 2;
        }
        // High byte first: "20ac" becomes the unit 0x20AC. Surrogates are not checked, so unpaired
        // ones reach the String too.
        std::u16string units;
        for (std::size_t i = 0; i < bytes.size(); i += 2)
            units.push_back(static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1]));
        proto::common::Language language;
        language.set_code(os::String(units.data(), static_cast<std::uint32_t>(units.size())));
        // Asked for before serialized() runs, so the size comes from a message that has not yet
        // been written.
        const int size = language.ByteSize();
        std::cout << serialized(language) << ' ' << size << '\n';
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // Stands for wrong usage; the modes return the same 2 for input they cannot handle.
    int result = 2;
    if (mode == "parse" && argc == 2)
        result = parseLines();
    else if (mode == "build" && argc == 4)
        result = build(std::strtoull(argv[2], nullptr, 10), std::atoi(argv[3]));
    else if (mode == "text" && argc == 2)
        result = texts();
    else
        std::cerr << "usage: judge parse | judge build SEED COUNT | judge text\n";
    std::cout.flush();
    return result;
}
