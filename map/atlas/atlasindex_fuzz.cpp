// Atlas index files come from outside (and with downloaded atlases): whatever
// a bare index or a ".ym7" file holds, opening it and reading every section
// the way the atlas does must end in tables or the index's own errors, never
// a crash, a hang or an allocation the file's size does not justify.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/system/Exception.h"
#include "base/text/LocalizedNames.h"
#include "base/text/String.h"
#include "map/atlas/AtlasIndexFile.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/FuzzSteps.h"

namespace {

// Enough of every list to reach each kind of record without making a large
// count a slow input.
constexpr std::size_t kMaxItems = 64;

using map::testing::guarded;

}  // namespace

// Entries and file records are read first because the later name, outline and entry loops run over
// them. Each section then gets its own guarded step, so that an error in one still leaves the
// sections after it to be read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    // Being volatile, the sum makes every value read count as used, so the optimiser can't drop
    // the work that produced it; as it is unsigned, it may wrap.
    volatile std::uint64_t sink = 0;
    map::testing::BorrowedSource source(data, size);
    std::unique_ptr<map::AtlasIndexFile> index;
    try {
        // Locating the index already reads the input, so it shares the try block with the
        // constructor. The index refers to the source, which is declared earlier and so outlives
        // it.
        index = std::make_unique<map::AtlasIndexFile>(source, map::AtlasIndexFile::locate(source));
    } catch (const os::Exception&) {
        return 0;
    }
    map::AtlasIndexFile& file = *index;

    std::vector<map::AtlasIndexEntry> entries;
    // The assignment happens only once the read has returned: after an error the list stays empty
    // and the loops over it do nothing.
    guarded([&] { entries = file.readEntries(); });
    std::vector<map::AtlasFileRecord> records;
    guarded([&] { records = file.readFileRecords(); });
    guarded([&] {
        std::unique_ptr<map::NameStoreReader> names = file.openNameStore();
        // With 100 entries this reads the names of 0 to 63. An error on one name ends the whole
        // step, the record names below included.
        for (std::size_t i = 0; i < entries.size() && i < kMaxItems; ++i) {
            os::String name;
            if (names->readText(entries[i].name, name)) sink = sink + name.length();
        }
        for (std::size_t i = 0; i < records.size() && i < kMaxItems; ++i) {
            os::String name;
            if (names->readText(records[i].nameOffset, name)) sink = sink + name.length();
        }
    });
    guarded([&] {
        os::String root;
        if (file.readRootFolder(root)) sink = sink + root.length();
    });
    for (int table = 0; table < 2; ++table) {
        guarded([&] {
            // The table is fetched inside the guard, so a failure in the first table still lets
            // the second be tried.
            map::LocalizedNameTableReader& t = table == 0 ? file.tableA() : file.tableB();
            for (std::uint32_t row = 0; row < t.rowCount() && row < kMaxItems; ++row) {
                os::LocalizedNames names;
                t.readRow(row, names);
                for (const os::LocalizedName& name : names) sink = sink + name.language + name.name.length();
            }
        });
    }
    guarded([&] {
        const map::LanguageTableReader languages = file.readLanguageTable();
        sink = sink + languages.languages().size() + languages.defaults().size() + languages.matrix().size();
    });
    guarded([&] {
        const std::vector<map::AtlasGraphStampSlot> slots = file.readGraphStampTable();
        for (std::size_t m = 0; m < slots.size() && m < kMaxItems; ++m) {
            std::uint32_t word = 0;
            // The inner guard confines an error to its slot, and the loop goes on with the next.
            guarded([&] {
                if (file.readGraphStampWord(slots[m], word)) sink = sink + word;
            });
        }
    });
    for (std::size_t m = 0; m < entries.size() && m < kMaxItems; ++m) {
        guarded([&] {
            for (const map::AtlasOutlineRing& ring : file.readOutline(entries[m])) {
                // The cast keeps a negative result to 32 bits: x = -1 and y = 0 add 0xFFFFFFFF,
                // not a sign-extended 64-bit value.
                for (const os::Point& p : ring) sink = sink + static_cast<std::uint32_t>(p.x ^ p.y);
            }
        });
    }
    guarded([&] {
        for (const map::AtlasSubAtlasRecord& r : file.readSubAtlasTable()) {
            sink = sink + r.folder.length() + r.mapNumbers.size() + r.attributeWord;
        }
    });
    guarded([&] {
        map::AtlasAttributeTable attributes;
        if (file.readAttributeTable(attributes))
            sink = sink + attributes.records.size() + attributes.keys.size() + attributes.dataWord;
    });
    guarded([&] {
        map::AtlasAttributeTable keys;
        // The table position is passed just as the input's header gives it, and a fresh table
        // keeps these keys apart from those read above.
        if (file.readGroupAttributeKeys(file.header().attributeTable, keys)) sink = sink + keys.keys.size();
    });
    guarded([&] { sink = sink + static_cast<std::uint32_t>(file.readSubAtlasCount()); });
    guarded([&] { sink = sink + file.readTrailer().size(); });
    return 0;
}
