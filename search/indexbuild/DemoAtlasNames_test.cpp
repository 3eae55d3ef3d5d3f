// The demo atlas's index carries the merged names of its maps (words 88
// and 92 of its header) once the search subsystem's builder is installed,
// as the program and make_demo_atlas install it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/streams/StreamSource.h"
#include "base/testing/TempFolder.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "map/atlas/AtlasIndexFile.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/indexwriter/TextSearchIndex.h"
#include "mapwriter/NameSearchSectionWriter.h"
#include "mapwriter/SmallMapWriter.h"
#include "search/indexbuild/SearchIndexFactory.h"
#include "search/nameindex/NameSearchIndex.h"
#include "search/nameindex/NodeTypeSummaryReader.h"
#include "search/testing/NameSearchMatcher.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/TownGenerator.h"

namespace search {
namespace {

namespace w = map::writer;

class InstalledBuilder {
public:
    InstalledBuilder() : previous_(map::TextSearchIndexFactory::installed()) {
        map::TextSearchIndexFactory::install(&SearchIndexFactory::instance());
    }
    ~InstalledBuilder() { map::TextSearchIndexFactory::install(previous_); }
    InstalledBuilder(const InstalledBuilder&) = delete;
    InstalledBuilder& operator=(const InstalledBuilder&) = delete;

private:
    map::TextSearchIndexFactory* previous_;
};

std::string narrowText(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// The first word-start prefix of at least five characters, as typed.
std::u16string typedPrefix(const std::u16string& name) {
    return name.substr(0, std::min<std::size_t>(name.size(), 7));
}

class DemoAtlasNames : public ::testing::Test {
protected:
    void SetUp() override {
        model_ = map::demo::generateTown(1);
        const std::string folder = temp_.hostOf("atlas");
        {
            InstalledBuilder installed;
            map::demo::writeDemoAtlas(map::demo::demoAtlasMaps(model_, 1), folder);
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("Index.", 0) == 0) indexPath_ = entry.path().string();
            // Nothing of the builders stays beside the maps.
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        }
        ASSERT_FALSE(indexPath_.empty());
        std::u16string path(indexPath_.begin(), indexPath_.end());
        index_ = std::make_unique<os::FileStreamSource>(os::String(path.c_str()));
        ASSERT_TRUE(map::AtlasIndexFile::readHeader(*index_, 0, header_));
        description_ = map::demo::classicMapDescription(model_, 0);
        names_ = w::writeSmallMap(description_).nameSearch;
    }

    std::vector<NameIndexEntry> find(NameSearchIndex& section, const std::u16string& text,
                                     std::vector<char16_t>* next) {
        std::vector<NameIndexEntry> found;
        section.find(os::SearchPattern(os::String(text.c_str()), true), nullptr, found, next, nullptr, 0, 0);
        return found;
    }

    // The name an entry stands for, as the town's classic map files its
    // object: a street by its directory record, a point of interest by its
    // record.
    std::u16string objectName(const NameIndexEntry& e) const {
        if (e.group == 5 && e.id >= 1 && e.id <= description_.streets.size())
            return description_.streets[e.id - 1].name;
        if (e.group == 0 && e.id < description_.pois.size() && description_.pois[e.id].typeCode == e.code)
            return description_.pois[e.id].name;
        if (e.group == 3 && e.id >= 1 && e.id <= description_.cities.size())
            return description_.cities[e.id - 1];
        return u"";
    }

    std::u16string english(const std::u16string& german) const {
        const auto& texts = description_.furtherLanguages.at(0).texts;
        const auto at = texts.find(german);
        return at == texts.end() ? std::u16string() : at->second;
    }

    os::testing::TempFolder temp_{"demo-names"};
    map::demo::Model model_;
    std::string indexPath_;
    std::unique_ptr<os::FileStreamSource> index_;
    map::AtlasIndexHeader header_;
    w::SmallMapDescription description_;
    std::vector<w::NameSearchName> names_;
};

TEST_F(DemoAtlasNames, TheMergedSectionFindsStreetsInBothLanguagesAndNamedPlaces) {
    ASSERT_NE(header_.nameSearchData, 0u);
    ASSERT_NE(header_.nameSearchExtra, 0u);
    NameSearchIndex section;
    section.open(*index_, header_.nameSearchData, header_.mapCount);
    EXPECT_EQ(section.entryCount(), names_.size());

    // A street whose English name differs, and a named point of interest.
    const w::SmallMapStreet* street = nullptr;
    for (const w::SmallMapStreet& s : description_.streets)
        if (!s.name.empty() && !english(s.name).empty() && english(s.name) != s.name) {
            street = &s;
            break;
        }
    ASSERT_NE(street, nullptr);
    const auto poi = std::find_if(description_.pois.begin(), description_.pois.end(),
                                  [](const w::SmallMapPoi& p) { return p.name.size() >= 3; });
    ASSERT_NE(poi, description_.pois.end());

    std::set<std::uint16_t> mapsSeen;
    for (const std::u16string& wanted : {street->name, english(street->name), poi->name}) {
        SCOPED_TRACE(narrowText(wanted));
        const std::vector<NameIndexEntry> found = find(section, typedPrefix(wanted), nullptr);
        std::set<std::u16string> objects;
        for (const NameIndexEntry& e : found) {
            objects.insert(objectName(e));
            mapsSeen.insert(e.extra);
        }
        // English names name the same object as the German ones.
        const std::u16string own = wanted == english(street->name) ? street->name : wanted;
        EXPECT_TRUE(objects.count(own)) << found.size() << " found";
        EXPECT_FALSE(objects.count(u"")) << "an entry names no object of the map";
    }
    // One classic map carries the names: every entry has its map number.
    ASSERT_EQ(mapsSeen.size(), 1u);
    EXPECT_LT(*mapsSeen.begin(), header_.mapCount);

    // The point found sits where the map has it.
    const std::vector<NameIndexEntry> atPoi = find(section, typedPrefix(poi->name), nullptr);
    const auto same = std::find_if(atPoi.begin(), atPoi.end(), [&](const NameIndexEntry& e) {
        return e.group == 0 && e.id == static_cast<std::uint32_t>(poi - description_.pois.begin());
    });
    ASSERT_NE(same, atPoi.end());
    const int shift = 31 - description_.coordinateBits;
    EXPECT_EQ(same->x, static_cast<std::int32_t>(static_cast<std::uint32_t>(poi->x) << shift));
    EXPECT_EQ(same->y, static_cast<std::int32_t>(static_cast<std::uint32_t>(poi->y) << shift));
}

TEST_F(DemoAtlasNames, TheKeyboardIsOfferedOnlyCharactersThatFollow) {
    NameSearchIndex section;
    section.open(*index_, header_.nameSearchData, header_.mapCount);
    std::vector<std::u16string> all;
    for (const w::NameSearchName& n : names_) all.push_back(n.name);
    const testing::NameSearchMatcher judge(all);
    const std::u16string name = w::foldName(description_.streets.at(0).name);
    for (std::size_t n = 3; n <= name.size(); ++n) {
        const std::u16string typed = name.substr(0, n);
        SCOPED_TRACE(narrowText(typed));
        const os::SearchPattern pattern(os::String(typed.c_str()), true);
        std::vector<char16_t> next;
        std::vector<std::uint32_t> trigrams;
        section.findNextChars(header_.nameSearchExtra, pattern, nullptr, next, nullptr, trigrams);
        EXPECT_EQ(next, judge.findNextChars(pattern));
        // The street's own next character is among them.
        const char16_t own = n < name.size() ? name[n] : 0;
        if (own != 0) {
            EXPECT_TRUE(std::binary_search(next.begin(), next.end(), own));
        }
    }

    // The summary behind the section has a record for each node the
    // anchors lead to, and every one of them passes an open filter.
    NodeTypeSummaryReader summary;
    summary.open(*index_, header_.nameSearchExtra);
    std::vector<NameAnchor> anchors;
    section.readAnchors(anchors);
    ASSERT_FALSE(anchors.empty());
    for (const NameAnchor& a : anchors) EXPECT_TRUE(summary.nodeHasWanted(a.node, section.types(), nullptr));
}

}  // namespace
}  // namespace search
