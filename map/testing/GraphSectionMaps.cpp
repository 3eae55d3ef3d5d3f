/*
 * Writes map data into memory and opens it with the map's reading classes, so that sections can be
 * tested without a map file. GraphMapTexts codes the texts of all languages with one prefix code
 * and gives out the opened MapStrings; GraphSectionFiles can take that pointer, along with a
 * written graph, and builds the objects a section works on. Both hold the bytes next to the source
 * that reads them, so the bytes must stay in place as long as the object lives.
 */
#include "map/testing/GraphSectionMaps.h"

#include <map>
#include <stdexcept>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/BitSink.h"
#include "mapwriter/PrefixCodeWriter.h"
#include "mapwriter/StringSectionWriter.h"

namespace map::testing {
namespace {

writer::StringLanguage oneSet(std::uint16_t id, const std::vector<std::u16string>& texts) {
    writer::StringLanguage l;
    l.id = id;
    l.sets = {writer::BlockSetTexts{{writer::TextGroup{texts, 0}}}};
    return l;
}

}  // namespace

GraphMapTexts::GraphMapTexts(const Language& main, const std::vector<Language>& further) {
    // Character 0 starts with a count of 1, so the code has a symbol for it and is not empty even
    // when there are no texts.
    std::map<std::uint32_t, std::uint64_t> frequencies{{0, 1}};
    for (const Language* l : {&main})
        for (const std::u16string& text : l->second)
            for (char16_t c : text) ++frequencies[c];
    for (const Language& l : further)
        for (const std::u16string& text : l.second)
            for (char16_t c : text) ++frequencies[c];
    const writer::PrefixCode code = writer::PrefixCode::fromFrequencies(frequencies, 32, true);

    if (!loadTextCode(code, table_)) throw std::runtime_error("the text code cannot be read");

    std::vector<writer::StringLanguage> others;
    for (const Language& l : further) others.push_back(oneSet(l.first, l.second));
    const writer::StringSection section =
        writer::StringSectionWriter(code, nullptr).write(oneSet(0, main.second), others, 0);
    // Something in front, as the map's other data would be.
    bytes_.assign(16, 0xAA);
    bytes_.insert(bytes_.end(), section.bytes.begin(), section.bytes.end());
    // The source gets a pointer into bytes_, so it is made after the last insert: a vector that
    // grows can move its data.
    source_ = std::make_unique<BorrowedSource>(bytes_.data(), bytes_.size());
    strings_ = os::RefPtr<MapStrings>::adopt(new MapStrings);
    strings_->open(*source_, 16, section.languageTableOffset, main.first, &table_, nullptr);
    // As a map does once it is open: texts start in its own language.
    strings_->selectLanguage(MapStrings::kMainLanguage);
}

GraphMapTexts::~GraphMapTexts() = default;

// source_ points into the member written_, not the moved-from parameter, which relies on written_
// being declared before it.
GraphSectionFiles::GraphSectionFiles(writer::WrittenRoadGraph written, MapStrings* texts)
    : written_(std::move(written)), source_(written_.bytes.data(), written_.bytes.size()) {
    const std::unique_ptr<os::InputStream> header(source_.openStream(written_.headerOffset, 0));
    data_ = std::make_unique<RoadGraphData>(*header, source_, written_.headerOffset, false);
    data_->ensureTables(source_);
    streams_ = new GraphStreamSet(source_);
    context_ = os::RefPtr<MapSectionContext>::adopt(new MapSectionContext(texts, 0));
}

GraphSectionFiles::~GraphSectionFiles() {
    // This runs before the members are destroyed, so the stream set is released while source_
    // still exists.
    if (streams_) streams_->release();
}

}  // namespace map::testing
