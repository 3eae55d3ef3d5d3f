// The demo town's classic map, written to a file as the demo atlas carries
// it, read in place through a file stream source: every name of its
// section finds its own object, and the keyboard's next characters are the
// ones that follow in the names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/files/SystemName.h"
#include "base/streams/StreamSource.h"
#include "base/testing/TempFolder.h"
#include "base/text/SearchPattern.h"
#include "mapwriter/NameSearchSectionWriter.h"
#include "mapwriter/SmallMapWriter.h"
#include "search/nameindex/NameSearchIndex.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace search {
namespace {

// The index is checked against the writer's own list of names, so what is compared is what was
// really stored, and a change in the generated town needs no change here.
TEST(NameSearchDemoTown, EveryNameFindsItsObjectInTheMapFile) {
    const map::demo::Model model = map::demo::generateTown(5);
    const map::writer::SmallMapFile written =
        map::writer::writeSmallMap(map::demo::classicMapDescription(model, 0));
    // Without a section, or with hardly any names, the loop below would pass while checking next
    // to nothing, so the test stops here instead.
    ASSERT_NE(written.file.nameSearchHeader, 0u);
    ASSERT_GT(written.nameSearch.size(), 10u);

    os::testing::TempFolder folder("nameindex");
    const std::string host = folder.hostOf("town.ym2");
    std::FILE* f = std::fopen(host.c_str(), "wb");
    ASSERT_TRUE(f);
    ASSERT_EQ(std::fwrite(written.file.bytes.data(), 1, written.file.bytes.size(), f),
              written.file.bytes.size());
    // Closing flushes the buffered bytes. The source below opens the file by its name and must
    // find all of them.
    std::fclose(f);
    os::FileStreamSource source(os::fromSystemName(host.c_str()));

    // The posting cache is shared by the whole process, so postings left by an earlier test are
    // dropped first.
    TrigramPostingCache::instance().clearAll();
    NameSearchIndex index;
    index.open(source, written.file.nameSearchHeader, 0);
    EXPECT_EQ(index.version(), 8u);
    EXPECT_EQ(index.entryCount(), written.nameSearch.size());

    std::size_t streets = 0, pois = 0, withUmlautOrSharpS = 0;
    for (const map::writer::NameSearchName& n : written.nameSearch) {
        SCOPED_TRACE(std::string(n.name.begin(), n.name.end()));
        // Patterns of one or two cells take the scan in find that leaves next untouched, so the
        // check for the 0 below could not hold for them.
        if (n.name.size() < 3) continue;
        std::vector<NameIndexEntry> found;
        std::vector<char16_t> next;
        index.find(os::SearchPattern(os::String(n.name.c_str()), true), nullptr, found, &next, nullptr, 0, 0);
        // Different objects can share a name, so one record that agrees in id, type and position
        // is enough.
        const bool own = std::any_of(found.begin(), found.end(), [&n](const NameIndexEntry& e) {
            return e.id == n.entry.objectId && e.group == n.entry.typeGroup && e.code == n.entry.typeCode &&
                   e.x == n.entry.x && e.y == n.entry.y;
        });
        EXPECT_TRUE(own);
        // The 0 stands for a name that ends right after the typed text. The binary search relies
        // on find handing out its characters sorted.
        EXPECT_TRUE(std::binary_search(next.begin(), next.end(), char16_t(0)));
        streets += n.entry.typeGroup == 5;
        pois += n.entry.typeGroup == 0;
        withUmlautOrSharpS +=
            n.name.find_first_of(u"\u00e4\u00f6\u00fc\u00df\u00c4\u00d6\u00dc") != std::u16string::npos;

        // The next characters after four typed ones include the name's
        // fifth, and every one offered continues some name.
        if (n.name.size() > 4) {
            const std::u16string start = map::writer::foldName(n.name.substr(0, 4));
            std::vector<std::uint32_t> trigrams;
            index.findNextChars(0, os::SearchPattern(os::String(start.c_str()), true), nullptr, next, nullptr,
                                trigrams);
            EXPECT_TRUE(std::binary_search(next.begin(), next.end(), map::writer::foldNameChar(n.name[4])));
            for (const char16_t c : next) {
                // 0 marks the end of a name and is no character to append.
                if (c == 0) continue;
                const std::u16string longer = start + c;
                const bool continues =
                    std::any_of(written.nameSearch.begin(), written.nameSearch.end(),
                                [&longer](const map::writer::NameSearchName& m) {
                                    // The text is looked for anywhere in the name, because a
                                    // trigram posting can also start a match inside a name.
                                    return map::writer::foldName(m.name).find(longer) != std::u16string::npos;
                                });
                EXPECT_TRUE(continues) << "offered " << int(c);
            }
        }
    }
    // These counters show that the loop really met both type groups and at least one non-ASCII
    // letter.
    EXPECT_GT(streets, 0u);
    EXPECT_GT(pois, 0u);
    EXPECT_GT(withUmlautOrSharpS, 0u) << "the town should have a German street name";
}

}  // namespace
}  // namespace search
