// Any bytes as any message type: the first byte picks the type, the rest is
// one message.  What parses must write bytes that parse again and write the
// same bytes once more (unknown fields and undeclared enum values are gone
// after the first pass, so the second one changes nothing); the array and
// the stream writers must agree on them, and reading the input through the
// stream adapter's blocks must take the same fields as reading it whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/collections/ByteBuffer.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/ProtobufMessage.h"
#include "base/streams/ProtobufStreams.h"
#include "proto/testing/MessageTypes.h"

namespace {

void fuzzCheck(bool condition) {
    if (!condition) std::abort();
}

bool sameBytes(const os::ByteBuffer& buffer, const os::Vector<std::uint8_t>& bytes) {
    if (buffer.size() != bytes.size()) return false;
    for (std::uint32_t i = 0; i < buffer.size(); ++i)
        if (buffer.byteAt(i) != bytes[i]) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto types = proto::testing::messageTypes();
    const proto::testing::MessageType& type = types[data[0] % types.size()];
    const std::uint8_t* body = data + 1;
    const std::size_t length = size - 1;

    std::unique_ptr<os::protobuf::Message> message(type.make());
    const bool parsed = os::protobuf::parseFromData(*message, body, length);

    std::unique_ptr<os::protobuf::Message> streamed(type.make());
    os::CMemoryInputStream input(body, static_cast<std::uint32_t>(length));
    fuzzCheck(os::protobuf::parseFromStream(*streamed, input) == parsed);
    if (!parsed) return 0;

    os::ByteBuffer first;
    fuzzCheck(os::protobuf::serializeToBuffer(*message, first));
    fuzzCheck(static_cast<std::uint32_t>(message->GetCachedSize()) == first.size());

    os::ByteBuffer fromStreamed;
    fuzzCheck(os::protobuf::serializeToBuffer(*streamed, fromStreamed));
    fuzzCheck(fromStreamed == first);

    os::CBufferOutputStream output(0);
    fuzzCheck(os::protobuf::serializeToStream(*message, output));
    fuzzCheck(sameBytes(first, output.bytes()));

    std::unique_ptr<os::protobuf::Message> again(type.make());
    fuzzCheck(os::protobuf::parseFromBuffer(*again, first));
    os::ByteBuffer second;
    fuzzCheck(os::protobuf::serializeToBuffer(*again, second));
    fuzzCheck(second == first);
    return 0;
}
