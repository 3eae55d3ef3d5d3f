// A road graph written by the map file writer and opened the way a routing
// map opens it: the shared graph data with its tables loaded, the stream set
// and the section context, and a graph section of the test's choice over
// them.  Any section class that takes (data, streams, context) fits, so the
// tests of the derived sections share this fixture.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/memory/RefObject.h"
#include "map/formats/decoding/MapStrings.h"
#include "map/formats/decoding/PrefixCodeTable.h"

#include "map/sections/MapGraphSection.h"
#include "map/sections/MapSectionContext.h"
#include "map/sections/RoadGraphData.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/RoadGraphWriter.h"

namespace map::testing {

// The text tables of a graph's map: texts of the main language and of
// further languages, index by index, coded with one code made for them.
class GraphMapTexts {
public:
    using Language = std::pair<std::uint16_t, std::vector<std::u16string>>;

    GraphMapTexts(const Language& main, const std::vector<Language>& further);
    ~GraphMapTexts();
    GraphMapTexts(const GraphMapTexts&) = delete;
    GraphMapTexts& operator=(const GraphMapTexts&) = delete;

    MapStrings* strings() const { return strings_.get(); }

private:
    std::vector<std::uint8_t> bytes_;
    std::unique_ptr<BorrowedSource> source_;
    PrefixCodeTable table_;
    os::RefPtr<MapStrings> strings_;
};

class GraphSectionFiles {
public:
    // texts: the map's text tables, or null for a map without texts.
    explicit GraphSectionFiles(writer::WrittenRoadGraph written, MapStrings* texts = nullptr);
    ~GraphSectionFiles();
    GraphSectionFiles(const GraphSectionFiles&) = delete;
    GraphSectionFiles& operator=(const GraphSectionFiles&) = delete;

    RoadGraphData& data() const { return *data_; }
    GraphStreamSet& streams() const { return *streams_; }
    MapSectionContext& context() const { return *context_; }
    os::StreamSource& source() { return source_; }
    const writer::WrittenRoadGraph& written() const { return written_; }
    std::uint64_t at(const std::string& table) const { return written_.positions.at(table); }

private:
    writer::WrittenRoadGraph written_;
    BorrowedSource source_;
    std::unique_ptr<RoadGraphData> data_;
    GraphStreamSet* streams_ = nullptr;
    os::RefPtr<MapSectionContext> context_;
};

template <class Section = MapGraphSection>
class GraphSectionMap : public GraphSectionFiles {
public:
    explicit GraphSectionMap(writer::WrittenRoadGraph written, MapStrings* texts = nullptr)
        : GraphSectionFiles(std::move(written), texts),
          section_(std::make_unique<Section>(data(), streams(), context())) {}

    Section& section() const { return *section_; }

private:
    std::unique_ptr<Section> section_;
};

// A graph section whose composite edges split as a table says: edge ->
// (first part, second part); edges not in it do not split.
class SplittingSection : public MapGraphSection {
public:
    using MapGraphSection::MapGraphSection;

    bool splitCompositeEdge(const EdgeReference& edge, EdgeReference& first, EdgeReference& second) override {
        auto it = parts.find(edge.edge);
        if (it == parts.end()) return false;
        first = it->second.first;
        second = it->second.second;
        return true;
    }

    std::map<std::uint32_t, std::pair<EdgeReference, EdgeReference>> parts;
};

}  // namespace map::testing
