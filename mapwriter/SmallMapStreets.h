// The street data of a small map: the sub-area and extra-name tables its
// buildings refer to, and the street entries written behind the map, with
// the additional information header that sizes them.  writeSmallMap calls
// these when its description asks for street data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapwriter/SmallMapWriter.h"

namespace map::writer {

class SmallMapStreetData {
public:
    explicit SmallMapStreetData(const SmallMapDescription& description);

    // Texts the street data names beyond the streets and houses: sub-areas
    // and the streets crossed.
    std::vector<std::u16string> texts() const;
    // The second and fourth address references of house h of street s:
    // its sub-area and its number as an extra name (1-based; 0 none).
    std::uint32_t subAreaRef(std::size_t s, std::size_t h) const;
    std::uint32_t extraNameRef(std::size_t s, std::size_t h) const;
    // Adds the two tables to the directory; textRef gives a text's
    // reference index.
    template <class TextRef>
    void addTables(AddressDirectoryLayout& directory, TextRef textRef) const {
        directory.subAreas.emplace();
        for (const auto& name : subAreas_) directory.subAreas->push_back({textRef(name), 0, 0});
        directory.extraNames.emplace();
        for (const auto& name : extraNames_) directory.extraNames->push_back({textRef(name), 0, 0});
    }
    // Makes the entries (buildingOffsets: per street, per house, the record
    // offset from the object id base) and sets the map's additional
    // information header and outline count width.
    template <class TextRef>
    void prepare(VectorMapDescription& map, const std::vector<std::vector<std::uint32_t>>& buildingOffsets,
                 int referenceWidth, TextRef textRef) {
        std::vector<std::vector<std::uint32_t>> crossingNames;
        for (const SmallMapStreet& street : d_.streets) {
            crossingNames.emplace_back();
            for (const SmallMapCrossing& c : street.crossings)
                crossingNames.back().push_back(textRef(c.street));
        }
        prepareEntries(map, buildingOffsets, crossingNames, referenceWidth);
    }
    // Appends the entries to the written file and notes where they went.
    void append(SmallMapFile& file) const;

private:
    void prepareEntries(VectorMapDescription& map,
                        const std::vector<std::vector<std::uint32_t>>& buildingOffsets,
                        const std::vector<std::vector<std::uint32_t>>& crossingNames, int referenceWidth);

    const SmallMapDescription& d_;
    std::vector<std::u16string> subAreas_;
    std::vector<std::u16string> extraNames_;
    std::vector<std::vector<std::uint8_t>> entries_;
    std::vector<std::array<std::int32_t, 4>> bounds_;
};

}  // namespace map::writer
