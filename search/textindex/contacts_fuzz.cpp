// "Contacts.yci" comes from outside the program: whatever it holds, opening
// it, querying it with zero to four typed characters, stepping through the
// results and loading their records must give records, no results or the
// format error of the section, never a crash, an endless walk or an
// unbounded allocation.
//
// Input: one byte choosing the frame (low 2 bits: 0 "CRC2" with its right
// check value, 1 "CRC1" likewise, 2 and 3 the rest taken as the whole file),
// then the payload.  The check value is made here, so that the fuzzer
// reaches the contents instead of failing the CRC.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/files/SystemName.h"
#include "base/streams/BlockCache.h"
#include "base/system/Checksums.h"
#include "base/system/Exception.h"
#include "base/testing/FuzzScratch.h"
#include "base/text/SearchPattern.h"
#include "search/nameindex/NameSearchIndex.h"
#include "search/textindex/TextIndexFile.h"

namespace {

void putWord(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

std::vector<std::uint8_t> frame(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t mode = data[0] & 3;
    std::vector<std::uint8_t> file;
    if (mode < 2) {
        const char* tag = mode == 0 ? "CRC2" : "CRC1";
        file.assign(tag, tag + 4);
    }
    file.insert(file.end(), data + 1, data + size);
    if (mode == 0) putWord(file, os::crc32(file.data(), file.size()));
    if (mode == 1) putWord(file, os::crc32(data + 1, size - 1));
    return file;
}

void exercise(search::TextIndexFile& file, const char16_t* typed) {
    try {
        std::vector<char16_t> next;
        std::unique_ptr<search::IndexItemIterator> results =
            file.query(os::SearchPattern(os::String(typed), true), next);
        if (results == nullptr) return;
        std::uint32_t n = 0;
        for (search::IndexResultItem* item = results->current(); item != nullptr && n < 200;
             item = results->next()) {
            const search::SearchQuery& record = item->query();
            (void)record.texts[4].length();
            ++n;
        }
    } catch (const os::Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const os::testing::FuzzScratch scratch("contacts_fuzz");
    static const os::String folder = os::fromSystemName(scratch.root().c_str());
    const std::string host = (scratch.root() / "Contacts.yci").string();

    const std::vector<std::uint8_t> bytes = frame(data, size);
    std::FILE* f = std::fopen(host.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    {
        search::TextIndexFile file(folder);
        if (file.isOpen()) {
            for (const char16_t* typed : {u"", u"a", u"an", u"ann", u"+49", u"1", u"e s"})
                exercise(file, typed);
            search::SearchQuery found;
            try {
                file.findFirst(os::String(u"+49 170"), found);
            } catch (const os::Exception&) {
            }
            for (std::uint32_t record : {0u, 1u, 2u, 1000u, 0xFFFFFFF0u}) {
                search::IndexResultItem item;
                item.assign(record, &file);
                try {
                    item.query();
                } catch (const os::Exception&) {
                }
            }
        }
    }
    // Every input is another section with a posting cache entry of its own,
    // which the program would drop when its search screens close.
    search::TrigramPostingCache::instance().clearAll();
    // The next input is written over this one in place: drop what the block
    // cache holds of this one first.
    os::File::remove(os::Path(os::fromSystemName(host.c_str())), false);
    os::Cache::instance().purge();
    return 0;
}
