// What atlas creation gathers for the models index: the models of the
// atlas's model maps (each map's model records), and for each model the
// buildings of the detailed maps it stands on, found around the model and
// matched to its footprint, so that the 3D view can draw the model in their
// place.  It writes the section that ModelsIndex reads.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "map/atlas/indexwriter/AtlasCreation.h"
#include "map/atlas/indexwriter/ModelsIndexWriter.h"
#include "map/formats/decoding/TinsData.h"

namespace map {

class ModelAssociationBuilder final : public ModelsIndexCollector {
public:
    // The object types a model may stand for: the areas of buildings.
    static constexpr std::uint16_t kBuildingTypes[] = {6, 19, 108, 109, 110, 111};

    // The map's model records become a model map record; every model is
    // linked by its id.
    void addModelMap(std::uint16_t mapNumber, Map& map) override;
    // A model map all of whose models another model map (not itself left
    // out) also holds is left out of the index.
    void resolve() override;
    // The map (opened here, once, when any model overlaps its bounds) is
    // searched around every model not yet matched, on each of the model's
    // level ranges, for buildings whose outline meets the model's
    // footprint; each one found is filed under every id of that level
    // entry, keyed by the object's kind.
    void scanMap(const MapFileLocation& location, const os::Rect& bounds, std::uint16_t mapNumber) override;
    std::uint32_t write(os::OutputStream& stream) override;

    // The records as the writer gets them.
    std::vector<ModelMapObjects> records() const;
    std::uint32_t skippedRecords() const { return skipped_; }

    // Whether the points meet the footprint: a point on an edge or inside a
    // part, or inside the first part.
    static bool meetsFootprint(const std::vector<os::Point>& points,
                               const std::vector<ModelFootprint>& parts);

private:
    struct Model {
        ModelRecord record;
        bool done = false;
    };
    struct Record {
        ModelMapObjects objects;
        std::vector<Model> models;
        os::Rect bounds;
    };

    ModelBlock& blockOf(Record& record, std::uint32_t key);

    std::vector<Record> records_;
    std::uint32_t skipped_ = 0;
};

}  // namespace map
