// The text tables of an atlas index come from outside: whatever the header
// words at 36, 40, 104, 108 and 144 point at, reading the name store, the
// language table and both localized tables must end in texts, a refused
// text or the stream's IO error, never a crash, a hang or an unbounded
// allocation.
#include <cstddef>
#include <cstdint>

#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "map/atlas/IndexTextTables.h"
#include "map/testing/BorrowedSource.h"

namespace {

std::uint32_t wordAt(const std::uint8_t* data, std::size_t at) {
    return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
}

template <typename Step>
void guarded(Step step) {
    try {
        step();
    } catch (const os::IOException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 156 || size > 0xFFFFFFFFu) return 0;
    volatile std::uint64_t sink = 0;

    guarded([&] {
        map::testing::BorrowedSource source(data, size);
        map::NameStoreReader names(source, wordAt(data, 36), wordAt(data, 40));
        std::uint32_t offset = 0;
        for (int i = 0; i < 16; ++i) {
            os::String text;
            if (!names.readText(offset, text)) break;
            sink = sink + text.length();
            offset += text.length() + 1;
        }
    });
    guarded([&] {
        os::CMemoryInputStream stream(data, static_cast<std::uint32_t>(size));
        stream.seek(wordAt(data, 104), os::kSeekBegin);
        map::LanguageTableReader languages;
        languages.read(stream);
        sink = sink + languages.languages().size() + languages.defaults().size() + languages.matrix().size();
    });
    for (std::size_t header : {108u, 144u}) {
        guarded([&] {
            os::CMemoryInputStream stream(data, static_cast<std::uint32_t>(size));
            stream.seek(wordAt(data, header), os::kSeekBegin);
            map::LocalizedNameTableReader table;
            table.load(stream);
            for (std::uint32_t row = 0; row < table.rowCount() && row < 16; ++row) {
                os::LocalizedNames names;
                table.readRow(row, names);
                for (const os::LocalizedName& name : names) sink = sink + name.language + name.name.length();
            }
        });
    }
    return 0;
}
