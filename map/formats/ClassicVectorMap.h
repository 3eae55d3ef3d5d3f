// The vector maps whose objects lie in an object table with spatial indexes
// (header word at 92 zero): header versions 20 and 21, 22 with the traffic
// location part, and 23, whose indexes start with a version byte.
#pragma once

#include <cstdint>
#include <memory>

#include "base/collections/BitSet.h"
#include "map/formats/RenderHook.h"
#include "map/formats/SpatialIndex.h"
#include "map/formats/TmcLocationTables.h"
#include "map/formats/VectorMapBase.h"

namespace map {

// How the readers of a classic map reach its indexes and records.
class ClassicIndexSource {
public:
    virtual ~ClassicIndexSource() = default;
    // Opens index at the header's index offset, to the end of the file.
    virtual void openIndex(SpatialIndex& index) = 0;
    // The reading of one point record (between these two) comes with the
    // object record reader, and so does the additional index's callback
    // (enumerating the address references) of the classic maps.
    // The flag with which object records read their name reference.
    virtual bool referenceFlag() = 0;
};

class ClassicVectorMap : public ClassicIndexSource, public virtual VectorMapBase {
public:
    explicit ClassicVectorMap(MapFileLocation& location);
    ~ClassicVectorMap() override;

    static Map* create(MapFileLocation& location) { return new ClassicVectorMap(location); }

    void openIndex(SpatialIndex& index) override;
    bool referenceFlag() override { return false; }

    bool hasModelContent() override { return true; }
    bool hasVectorContent() override { return true; }
    bool hasModelFlag3() override { return false; }
    // Both stored words start at -1, so a map not yet opened answers true.
    bool hasTable30Section() override { return table30Word() != 0; }
    std::uint8_t getRenderMode() override { return hasHook_; }
    void setRenderHook(RenderHook* hook) override;

    // The object records and the drawing of the classic layout have readers
    // of their own that these classes do not hold yet: until they do, a
    // classic map decodes and draws nothing.
    bool decodeObjects(std::uint32_t offset, SearchItem& info, const os::Point& reference,
                       std::int32_t referenceCosine, std::uint32_t flags) override;
    void draw(MapRenderContext& context, std::int32_t value) override;
    bool drawCoverage(MapRenderContext& context, std::uint32_t colour) override;

    // Operations that belong to road graphs: a classic map has none.
    void readRoutePart(os::InputStream& stream) override;
    RouteResult& buildRoute(RouteResult& result, const RoutingParameters* parameters) override;
    std::int32_t matchRoads(const os::Point* points, std::uint32_t count, RoadMatch* out) override;
    std::int32_t snapToRoad(const os::Point& point, std::int32_t viewLevel, RoadMatch& out) override;
    std::int32_t findNearestRoad(const os::Point& point, std::int32_t radius, RoadMatch& out) override;
    std::int32_t findRoadsNear(const os::Point& point, std::int32_t radius, std::vector<RoadMatch*>& out,
                               std::int32_t limit) override;
    std::int32_t getElementIdBits() override;
    std::int32_t countGraphElements(std::int32_t a, std::int32_t b) override;
    void getElementPoint(std::int32_t localId, os::Point& out) override;
    std::int32_t describeEdge(std::int32_t a, std::int32_t localId, EdgeInfo& out,
                              std::int32_t value) override;
    std::int32_t nextGraphElement(std::int32_t element, std::int32_t& out) override;
    std::int32_t getGraphLevel() override;
    bool loadElementParts(std::int32_t localId, RoadPoint* data, std::uint32_t parts,
                          std::int32_t value) override;
    std::int32_t getElementValue(std::int32_t localId) override;
    std::int32_t getEdgePair(std::int32_t a, std::int32_t b, std::uint8_t& out1, std::uint8_t& out2,
                             std::int32_t value) override;
    std::int32_t connectElements(std::int32_t a, std::int32_t b, std::int32_t c) override;

    SpatialIndex& indexA() { return indexA_; }
    SpatialIndex& indexB() { return indexB_; }
    SpatialIndex& indexC() { return indexC_; }
    RenderHook* renderHook() const { return renderHook_.get(); }
    os::BitSet& objectBits() { return objectBits_; }
    os::InputStream* secondStream() const { return secondStream_.get(); }
    void setSecondStream(std::unique_ptr<os::InputStream> stream) { secondStream_ = std::move(stream); }

protected:
    // For the derived classes, which construct VectorMapBase themselves.
    ClassicVectorMap();
    // The grid variant and version byte of this class's indexes.
    void openIndexWith(SpatialIndex& index, bool hasVersionByte, std::uint8_t variant);

private:
    // Declared so that they are destroyed in the order the map lets go of
    // them: the hook and the second stream, the bit set, then C, B and A.
    SpatialIndex indexA_;
    SpatialIndex indexB_;
    SpatialIndex indexC_;
    os::BitSet objectBits_;
    std::unique_ptr<os::InputStream> secondStream_;
    std::unique_ptr<RenderHook> renderHook_;
    std::uint8_t hasHook_ = 0;
};

// Header version 22: adds the traffic location part.
class ClassicVectorMapTmc : public TmcLocationTables, public ClassicVectorMap {
public:
    explicit ClassicVectorMapTmc(MapFileLocation& location);

    static Map* create(MapFileLocation& location) { return new ClassicVectorMapTmc(location); }

    void openIndex(SpatialIndex& index) override;
    bool referenceFlag() override { return referenceFlagBit(); }

protected:
    ClassicVectorMapTmc();
};

// Header version 23: its indexes start with a version byte.
class ClassicVectorMapV23 : public ClassicVectorMapTmc {
public:
    explicit ClassicVectorMapV23(MapFileLocation& location);

    static Map* create(MapFileLocation& location) { return new ClassicVectorMapV23(location); }

    void openIndex(SpatialIndex& index) override;
};

}  // namespace map
