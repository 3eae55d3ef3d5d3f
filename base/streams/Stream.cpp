/*
 * Gives input streams their empty defaults and builds the byte, integer, write-all and copy
 * helpers on the overridable read and write. A read may return fewer bytes than asked, and 0 means
 * the end of data. A write may also be partial, but there 0 is an error and throws.
 */
#include "base/streams/Stream.h"

#include "base/collections/Vector.h"
#include "base/memory/Memory.h"
#include "base/system/Exception.h"

namespace os {

InputStream::~InputStream() = default;

std::uint32_t InputStream::read(void*, std::uint32_t) { return 0; }

// A byte of FF gives 255, so -1 is left to mean the end.
std::int32_t InputStream::readByte() {
    std::uint8_t byte;
    return read(&byte, 1) == 1 ? byte : -1;
}

std::uint32_t InputStream::readUInt32() {
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    // Connections may hand over fewer bytes than are on their way; only the
    // end of data leaves the rest at 0.
    for (std::uint32_t got = 0; got < 4;) {
        const std::uint32_t n = read(bytes + got, 4 - got);
        if (n == 0) break;
        got += n;
    }
    // The lowest byte comes first: 2C 01 00 00 gives 300.
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

InputStream* InputStream::subStream(std::uint64_t, std::uint32_t) { return nullptr; }

OutputStream::~OutputStream() = default;

void OutputStream::writeAll(OutputStream& stream, const void* data, std::uint32_t count) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (count > 0) {
        std::uint32_t n = stream.write(p, count);
        if (n == 0) throw IOException(u"IO Exception");
        // A larger result would wrap count below zero and run past the data.
        if (n > count) n = count;
        p += n;
        count -= n;
    }
}

void copyStream(OutputStream& output, InputStream& input, std::uint64_t count, std::uint32_t chunkSize) {
    if (count == 0) return;
    // A chunk of 0 would ask for empty reads and look like the end.
    if (chunkSize == 0) chunkSize = 1;
    const std::uint32_t size = count < chunkSize ? static_cast<std::uint32_t>(count) : chunkSize;
    ScopedArray<std::uint8_t> buffer(static_cast<std::uint8_t*>(Memory::allocate(size)));
    while (count > 0) {
        const std::uint32_t want = count < size ? static_cast<std::uint32_t>(count) : size;
        const std::uint32_t got = input.read(buffer.get(), want);
        // Chunks copied before the early end stay in the output.
        if (got == 0) throw EOFException();
        OutputStream::writeAll(output, buffer.get(), got);
        count -= got;
    }
}

}  // namespace os
