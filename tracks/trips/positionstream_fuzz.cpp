// A position stream from anywhere: whatever it holds, opening ends in the
// version error or a reader whose record count follows from the size;
// reading to the end takes at most one call per record, a failed read leaves
// the empty fix, and what was read writes out and reads back as the same
// number of records with the same times and no flag the first read lacked.
// The last four bytes also pick a record to seek to, which must succeed
// exactly when it lies within the stream.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "tracks/trips/PositionStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tracks::PositionStreamFormat;
    if (size > 0xFFFFFF) return 0;
    os::CMemoryInputStream in(data, static_cast<std::uint32_t>(size));
    try {
        tracks::PositionStreamReader reader(in);
        const std::uint32_t count = reader.recordCount();
        if (count != (size - PositionStreamFormat::kHeaderSize) / PositionStreamFormat::kRecordSize) {
            __builtin_trap();
        }

        os::CBufferOutputStream out(256);
        tracks::PositionStreamWriter writer(out);
        std::vector<app::GpsFix> fixes;
        app::GpsFix fix;
        std::uint32_t calls = 0;
        while (!reader.atEnd()) {
            if (++calls > count + 1) __builtin_trap();  // a read that does not move on
            if (reader.readNext(fix)) {
                fixes.push_back(fix);
                writer.write(fix);
            } else if (!fix.isEmpty()) {
                __builtin_trap();
            }
        }
        if (fixes.size() > count) __builtin_trap();

        const os::Vector<std::uint8_t>& written = out.bytes();
        os::CMemoryInputStream again(written.data(), written.size());
        if (!fixes.empty()) {
            tracks::PositionStreamReader second(again);
            if (second.recordCount() != fixes.size()) __builtin_trap();
            for (const app::GpsFix& first : fixes) {
                app::GpsFix back;
                if (!second.readNext(back)) __builtin_trap();
                if ((back.flags & ~first.flags) != 0) __builtin_trap();
                if (back.time.toUnixTime() != first.time.toUnixTime()) __builtin_trap();
            }
            if (!second.atEnd()) __builtin_trap();
        }

        if (size >= 8) {
            std::uint32_t pick;
            std::memcpy(&pick, data + size - 4, sizeof pick);
            const std::uint32_t n = pick % (count + 3);
            const bool inside = PositionStreamFormat::kHeaderSize +
                                    static_cast<std::uint64_t>(n) * PositionStreamFormat::kRecordSize <=
                                size;
            bool moved = true;
            try {
                reader.seek(n, true);
            } catch (const os::IOException&) {
                moved = false;
            }
            if (moved != inside) __builtin_trap();
            if (moved && reader.readNext(fix) != (n < count && data[4 + 29 * n] == 0xFF)) __builtin_trap();
        }
    } catch (const os::IOException&) {
        // The version word is not 1, or the stream is too short for it.
        if (size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0) __builtin_trap();
    }
    return 0;
}
