// What a map asks of its painter: its requests turned into walks, the
// attributes of the last identified object, and the listing of a map's
// objects for its search index.
#include "map/decode/MapPainter.h"

#include <algorithm>
#include <optional>

#include "base/text/LocalizedNames.h"
#include "map/decode/MapSearchFilter.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/decoding/TinsData.h"
#include "map/formats/indexes/AdditionalIndex.h"
#include "map/formats/indexes/CategoryTable.h"
#include "map/formats/indexes/ObjectSelection.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/formats/objects/ObjectInfo.h"

namespace map {

namespace {

// Keeps the low 27 bits of an object reference before its points are read by offset: 0xF8000010
// becomes 0x00000010. The identify path passes the reference on unmasked.
constexpr std::uint32_t kRequestOffsetMask = 0x07FFFFFF;

// The tables of the address directory by text table kind: 3 city, 4
// district, 5 street, 6 extra names, 8 sub-area; -1 for none.
std::int32_t directoryIndexOf(std::uint32_t kind) {
    switch (kind) {
    case 3:
        return 2;
    case 4:
        return 7;
    case 5:
        return 4;
    case 6:
        return 5;
    case 8:
        return 3;
    default:
        return -1;
    }
}

// Files the listed objects that have a category in the additional index.
class CategoryFiler final : public ModelIndexBuilder {
public:
    explicit CategoryFiler(AdditionalIndex& index) : index_(index) {}
    void addObject(std::uint8_t kind, std::uint16_t code, std::uint16_t, const os::Rect& bounds,
                   const DescribedObjectReferences& refs) override {
        // Category 0 means the object has none, so it gets no entry in the index.
        if (refs.category == 0) return;
        CategoryReferences references;
        references.category = refs.category;
        // The four attribute values hold no parish, so the field gets -1 for every object.
        references.parish = -1;
        references.district = refs.district;
        references.street = refs.street;
        index_.categories().addObject(kind, code, bounds, references);
    }
    void addTextEntry(std::uint32_t, std::int32_t, const os::String&) override {}

private:
    AdditionalIndex& index_;
};

// The types a selection admits, as a type set.
ObjectTypeSet typesOf(ObjectSelection& selection) {
    // A selection that is already a type set is returned as a copy; any other kind is expanded
    // range by range below.
    if (auto* set = dynamic_cast<ObjectTypeSet*>(&selection)) return *set;
    ObjectTypeSet types;
    ObjectKey low, high;
    for (bool more = selection.firstRange(low, high); more; more = selection.nextRange(low, high))
        for (std::int32_t kind = 0; kind <= 2; ++kind) {
            std::uint32_t first = 0, end = 0;
            if (!codesOfKind(low, high, kind, first, end)) continue;
            // The range is half open, so first 5 and end 8 add the codes 5, 6 and 7. The 32-bit
            // counter can reach an end of 0x10000 without wrapping, and code 0xFFFF is never
            // added.
            for (std::uint32_t code = first; code < end && code < 0xFFFF; ++code)
                types.add(kind, static_cast<std::uint16_t>(code), 0);
        }
    return types;
}

}  // namespace

ProximityQuery::ProximityQuery(const os::Point& center, std::int32_t radius, ObjectSelection* selection)
    : center_(center), radius_(radius), selection_(selection) {
    area_.setAround(center, static_cast<float>(radius));
}

void prepareDrawStyle(DrawStyle& style, MapRenderContextSeam& context) {
    style.context = &context;
    style.levelScale = context.currentLevelScale();
    style.lineWidthFactor = context.lineWidthFactor();
    style.area = context.clipRect();
    const std::int32_t margin = context.searchMargin();
    // A null area stands for the whole data, so it must stay null; widening it would turn it into
    // a small real rectangle.
    if (!style.area.isNull() && margin > 0) style.area.inflate(margin, margin);
}

ModelIndexBuilder::~ModelIndexBuilder() = default;

MapPainter::MapPainter() { cache_.init(); }

MapPainter::~MapPainter() = default;

// Translates the request into walk parameters and runs one walk. The region and the filter are
// locals of this function and params holds only their addresses, so they must live until draw
// returns.
void MapPainter::drawMap(TinsDataBlock& data, DrawStyle& style) {
    MapDrawParams params;
    params.data = &data;
    params.alternateTree = style.tree;
    std::optional<RectRegion> region;
    std::optional<MapSearchFilter> filter;
    if (style.context) {
        MapDrawParams::init(params, style.context);
        params.heightUnit = style.context->heightUnit();
    }
    // Set after init, so that this mode holds for the walk whatever init left there.
    params.visibilityMode = MapDrawParams::kTestEach;
    // A frustum that is already in the parameters wins over the rectangle of the request.
    if (!params.frustum && !style.area.isNull()) {
        region.emplace(style.area);
        params.frustum = &*region;
    }
    if (style.mode == DrawStyle::kDescribe) {
        // Describing and listing look at every object, wherever it lies.
        params.visibilityMode = MapDrawParams::kNoCulling;
        // Without a context the leaves draw nothing, and their tests on the frame's stage and
        // label pass do not apply.
        params.ctx = nullptr;
        if (style.info && style.info->objectRef[2] != 0) {
            // The points are read directly only when a buffer, a count and the request bit are all
            // given; otherwise the object is identified into the info record.
            if (style.pointsOut && (style.requestFlags & 0x1000) && style.pointCount != 0) {
                readObjectGeometry(style.info->objectRef[2] & kRequestOffsetMask, params, style.pointsOut,
                                   style.pointCount, nullptr, 0);
                return;
            }
            params.identifyTarget = style.info;
            params.identifyFlags = style.requestFlags;
            params.identifyPoint = style.extraPoint;
        } else {
            params.results = style.objectIds;
            params.searchDetailLow = 0;
            params.searchDetailHigh = baseShiftByte(data);
        }
    } else {
        params.results = style.objectIds;
        params.sink = style.sink;
        if (style.proximity && style.proximity->selection()) {
            filter.emplace(style.proximity->center(), static_cast<float>(style.proximity->radius()),
                           typesOf(*style.proximity->selection()), os::String());
            params.filter = &*filter;
        }
        // The two limits may arrive in either order: level 12 with detail 5 searches from 5 to 12.
        params.searchDetailLow = std::min(style.level, style.detail);
        params.searchDetailHigh = std::max(style.level, style.detail);
    }
    draw(params);
}

void MapPainter::drawPlain(MapRenderContextSeam& ctx, TinsDataBlock& data) { drawInContext(ctx, data); }

void MapPainter::drawAndFinish(TinsDataBlock& data, DrawStyle& style) { drawMap(data, style); }

// Slots 0 to 3 are district, category, street and code list. They belong to the last
// identification, so read them before the next one.
DescribedObjectReferences MapPainter::lastReferences() const {
    DescribedObjectReferences refs;
    refs.district = static_cast<std::uint32_t>(lastAttributes_[0]);
    refs.category = static_cast<std::uint32_t>(lastAttributes_[1]);
    refs.street = static_cast<std::uint32_t>(lastAttributes_[2]);
    refs.codeList = static_cast<std::uint32_t>(lastAttributes_[3]);
    return refs;
}

bool MapPainter::readObjectCodesChecked(TinsDataBlock& data, const ObjectInfo& item,
                                        std::vector<os::LocalizedNames>& out) {
    if (item.objectRef[2] == 0) return false;
    // Cleared first, so that an object that is not found leaves zeros instead of the references of
    // the one before. lastAttributeText below works from these slots.
    lastAttributes_ = {};
    // A fresh record takes the result, because item is const and only its offset is needed to find
    // the object again.
    ObjectInfo work;
    work.objectRef[2] = item.objectRef[2];
    DrawStyle style;
    style.data = &data;
    style.mode = DrawStyle::kDescribe;
    style.info = &work;
    drawMap(data, style);
    os::String text;
    if (!lastAttributeText(data, text)) return false;
    os::LocalizedNames names;
    names.set(work.read.nameLanguage, text);
    out.push_back(std::move(names));
    return true;
}

void MapPainter::contributeAdditionalIndex(VectorMapBase&, TinsDataBlock& data, AdditionalIndex& index) {
    CategoryFiler filer(index);
    listObjects(data, filer);
}

bool MapPainter::hasTextTable(const TinsDataBlock& data, std::uint32_t kind) {
    const std::int32_t i = kind == 4 ? -1 : directoryIndexOf(kind);
    // A directory position of 0 means there is no address directory, which is tested before any
    // count in it is used.
    return i >= 0 && data.header().directoryPosition != 0 &&
           data.header().addressDirectory[static_cast<std::size_t>(i)].count != 0;
}

// Works in two steps: one walk collects the offsets of the objects, then each object is identified
// by a walk of its own. The first walk has ended before the others start, since walks must not
// re-enter the painter. An object with more than one point has its geometry read once more for its
// bounds.
void MapPainter::listObjects(TinsDataBlock& data, ModelIndexBuilder& builder) {
    std::vector<std::uint32_t> offsets;
    {
        MapDrawParams params;
        params.data = &data;
        params.visibilityMode = MapDrawParams::kNoCulling;
        params.results = &offsets;
        params.searchDetailLow = 0;
        params.searchDetailHigh = baseShiftByte(data);
        draw(params);
    }
    std::vector<os::Point> points;
    for (std::uint32_t offset : offsets) {
        ObjectInfo item;
        item.objectRef[2] = offset;
        // Reset for each object, otherwise one without attributes would be listed with the
        // references of the object before it.
        lastAttributes_ = {};
        MapDrawParams params;
        params.data = &data;
        params.visibilityMode = MapDrawParams::kNoCulling;
        params.identifyTarget = &item;
        params.identifyFlags = 0x2 | 0x400 | 0x1000;
        draw(params);
        const DescribedObjectReferences refs = lastReferences();
        // Starts as an empty rectangle at the object's position, which is final for a single
        // point. It also stays when reading the geometry gives no points.
        os::Rect bounds(item.position.x, item.position.y, item.position.x, item.position.y);
        if (item.read.pointCount > 1) {
            // The vector is shared by all objects to reuse its memory, so the points of the last
            // one are removed first.
            points.clear();
            MapDrawParams again;
            again.data = &data;
            again.visibilityMode = MapDrawParams::kNoCulling;
            const std::uint32_t n = readObjectGeometry(offset, again, nullptr, 0, &points, 0);
            if (n != 0) os::Rect::boundsOfPoints(bounds, points.data(), n);
        }
        builder.addObject(static_cast<std::uint8_t>(item.kind), item.typeCode, item.read.nameLanguage, bounds,
                          refs);
    }
    for (std::uint32_t table : {3u, 4u, 5u}) {
        if (!hasTextTable(data, table)) continue;
        const std::int32_t i = directoryIndexOf(table);
        const std::uint32_t count = data.header().addressDirectory[static_cast<std::size_t>(i)].count;
        const std::int32_t first = table == 4 ? 1 : 0;
        for (std::uint32_t n = 0; n < count; ++n) {
            os::String text;
            const std::int32_t number = static_cast<std::int32_t>(n) + first;
            data.addressText(table, number, text, nullptr);
            builder.addTextEntry(table, number, text);
        }
    }
}

}  // namespace map
