// Hand-over records come from another process: any bytes must be refused or
// read without a read past them, and whatever is taken must be exactly what
// the sender's encoder would have written for it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/window/InstanceMessage.h"
#include "base/collections/ByteBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t command = 0;
    os::ByteBuffer bytes;
    if (app::parseInstanceRecord(data, size, command, bytes)) {
        const std::string again = app::encodeInstanceRecord(command, bytes.data(), bytes.size());
        // Bytes after the data are ignored, so the input starts with the
        // record as the encoder writes it.
        if (again.size() > size || std::memcmp(again.data(), data, again.size()) != 0) std::abort();
    }

    // And the other way: any command and data come back as they went.
    if (size >= 4 && size - 4 <= 0xFFFFFFFFu) {
        std::uint32_t sent = 0;
        std::memcpy(&sent, data, 4);
        const auto length = static_cast<std::uint32_t>(size - 4);
        const std::string record = app::encodeInstanceRecord(sent, data + 4, length);
        std::uint32_t received = ~sent;
        os::ByteBuffer back;
        if (!app::parseInstanceRecord(record.data(), record.size(), received, back) || received != sent ||
            back.size() != length || (length > 0 && std::memcmp(back.data(), data + 4, length) != 0))
            std::abort();
    }
    return 0;
}
