// Vector map files come from outside: whatever a header, its extension and
// the sections it points to hold, opening and loading a map and reading its
// texts must end in a map, a refusal, the map format error or the bit
// decoders' IO error, never a crash, a hang or an unbounded allocation.
// The same bytes then open as a classic map, whose object table, records,
// indexes, queries (area, nearest, callback, drawing) and name data are
// asked too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/text/LocalizedNames.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/formats/ClassicVectorMap.h"
#include "map/formats/MapObjectList.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/VectorMapBase.h"
#include "map/formats/indexes/CategoryTable.h"
#include "map/formats/indexes/ObjectKindIndex.h"
#include "map/formats/indexes/TypeTableReader.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/SearchItem.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/TestVectorMap.h"

namespace {

using namespace map;

// The tests' least concrete vector map.
class FuzzVectorMap : public map::testing::TestVectorMap {
public:
    using map::testing::TestVectorMap::TestVectorMap;

    // Name references read at any bit of the file.
    void readReferencesAt(std::uint32_t byteOffset, std::uint32_t bitOffset) {
        // Both readers start at the same bit, so skipping and decoding meet identical input.
        // Skipping runs first, on its own reader, and leaves the second reader's position alone.
        os::BitReader skipping = os::BitReader::BitReaderAt(*mapStream(), byteOffset, bitOffset);
        for (int i = 0; i < 4; ++i) skipNameRef(skipping);
        os::BitReader reading = os::BitReader::BitReaderAt(*mapStream(), byteOffset, bitOffset);
        // Starts at 0 so that the last call below has a defined position even if the first read
        // leaves it untouched.
        std::uint64_t more = 0;
        readNameRefs(reading, true, &more);
        readNameRefs(reading, false, nullptr);
        readNameRefs(reading, true, nullptr);
        std::vector<os::LocalizedNames> further;
        readObjectCodesAt(more, further);
    }
};

// The data and size given here must be the bytes the map itself was built over, because positions
// are picked from them below. A refused open ends the run early, and errors thrown by any later
// step pass to the caller.
void exercise(FuzzVectorMap& map, const std::uint8_t* data, std::size_t size) {
    if (!map.open(0)) return;
    map.load(0x04);
    // As bits, 0x2C is 0x20, 0x08 and 0x04, so this call asks again for what the line above
    // already requested.
    map.load(0x2C);
    os::LocalizedNames names, descriptions, extra;
    map.getTitles(names, descriptions, extra);
    std::vector<std::uint16_t> languages;
    map.getLanguages(languages);
    // The language changes after opening, on a map that was opened under 1031. References 0 to 3
    // are asked for whether or not the file has that many texts.
    for (std::uint16_t language : {std::uint16_t{1033}, std::uint16_t{1036}}) {
        map.setLanguage(language);
        for (std::int32_t ref = 0; ref < 4; ++ref) {
            os::String text;
            map.nameText(ref, text, nullptr);
        }
    }
    map.getAdditionalInfoHeader();
    // The type records hold no name references, but any bits must do.  Their
    // position is the extension's word at 216, behind the 208-byte header.
    std::vector<os::LocalizedNames> further;
    // The word takes up bytes 216 to 219, so 220 bytes are the least that can hold it.
    if (size >= 220) {
        // Put together byte by byte, low byte first, so the host's byte order and the buffer's
        // alignment play no part. Bytes 10 01 00 00 (hex) give 0x110, which is 272.
        const std::uint32_t typeRecords = static_cast<std::uint32_t>(data[216]) |
                                          (std::uint32_t{data[217]} << 8) | (std::uint32_t{data[218]} << 16) |
                                          (std::uint32_t{data[219]} << 24);
        // Widened before the multiplication, as a large word times 8 no longer fits 32 bits. The 3
        // makes the position start inside a byte: word 272 gives bit 2179.
        map.readObjectCodesAt(std::uint64_t{typeRecords} * 8 + 3, further);
    }
    std::unique_ptr<map::MapInfoReader> reader(map.createInfoReader());
    map::MapInfo info;
    reader->fill(0, info, 0x7F);
    // The file's last bytes choose where name references are read.
    if (size >= 5) {
        // Five bytes are needed: four form the offset and the one before them gives the bit.
        const std::uint32_t tail =
            static_cast<std::uint32_t>(data[size - 4]) | (std::uint32_t{data[size - 3]} << 8) |
            (std::uint32_t{data[size - 2]} << 16) | (std::uint32_t{data[size - 1]} << 24);
        // The remainder keeps the offset inside the file and the mask keeps the bit inside its
        // byte. With 300 bytes and a tail of 1000, reading starts at byte 100.
        map.readReferencesAt(static_cast<std::uint32_t>(tail % size), data[size - 5] & 7u);
    }
}

// Answers every drawing question so that a draw walks all it can.
class DrawEverything : public map::MapRenderContextSeam {
public:
    std::int32_t stage() const override { return 0; }
    void setStage(std::int32_t) override {}
    void drawQueuedObjects() override {}
    bool dualClip() const override { return false; }
    void setDualClip(bool) override {}
    // The map readers never ask for the view itself.
    const graphics::MapViewportSeam& viewport() const override { std::abort(); }
    std::uint32_t backgroundColour() const override { return 0; }
    void fillSurface(std::uint32_t) override {}
    // Only counts the call; the points are not looked at.
    void fillPolygon(const os::Point*, std::uint32_t, std::uint32_t) override { ++polygons; }
    // Together with isPointVisible, this rules nothing out, so a hostile coordinate is not dropped
    // by a visibility test before the map's own code has handled it.
    bool isRectVisible(const os::Rect&) const override { return true; }
    bool isDrawing() const override { return true; }
    os::Rect clipRect() const override { return clip; }
    bool isPointVisible(const os::Point&) const override { return true; }
    std::int32_t projection() const override { return 2; }
    std::int32_t scaleLevel() const override { return 3; }
    std::int32_t currentLevelScale() const override { return levelScale; }
    // Whole-number division: 270 becomes 10, and lengths from -26 to 26 become 0, so callers also
    // meet zero pixel sizes.
    std::int32_t mapLengthToPixels(std::int32_t length) const override { return length / 27; }
    // Only the address matters, as a non-null answer for every type. No style object lies behind
    // it, which is why fontUsable ignores its argument.
    const map::PointStyle* pointStyle(std::uint16_t, const os::String&) override {
        static const char style = 0;
        return reinterpret_cast<const map::PointStyle*>(&style);
    }
    bool fontUsable(const map::PointStyle&) override { return true; }
    std::int32_t pointSpacing() override { return spacing; }
    void addPointLabel(const map::PointLabelRequest&) override { ++labels; }

    // Set by the caller before drawing; clipRect hands it back unchanged.
    os::Rect clip;
    std::int32_t levelScale = 3;
    std::int32_t spacing = 0;
    std::uint32_t labels = 0;
    std::uint32_t polygons = 0;
};

// Claims to know every id and hands out the same group set for each, so no lookup ends for want of
// an entry. The entry points into this object, which therefore has to outlive the search.
class AnyEntry : public map::SearchObjectProvider {
public:
    bool entryFor(std::int32_t, Entry& out) override {
        out.groupSetCache = &groups;
        return true;
    }
    os::BitSet groups;
};

class Count : public map::SearchCallback {
public:
    void onRecord(std::uint32_t, std::int32_t, void*, std::uint8_t) override { ++records; }
    std::uint32_t records = 0;
};

// Takes ownership of the stream, and a null stream counts as nothing found. The limit bounds the
// walk even if the stream never ends: with 20, current() is followed by at most 20 calls of
// next().
void walk(map::FoundObjectStream* found, int limit) {
    std::unique_ptr<map::FoundObjectStream> owned(found);
    if (!owned) return;
    for (map::FoundObject* f = owned->current(); f && limit > 0; f = owned->next(), --limit) {
    }
}

// The tail picks the records to decode, so a changed file ending reaches other records without
// touching the rest of the map.
void exerciseClassic(map::ClassicVectorMap& map, std::uint32_t tail) {
    if (!map.open(0x2C)) return;
    const std::uint32_t count = map.getObjectCount();
    map.getTypeTable();
    {
        std::unique_ptr<map::TypeTableReader> types(map.createTypeTable());
        // The cap of 64 steps keeps the running time independent of any count the file claims. The
        // cursor below is held to the same cap.
        for (int i = 0; types && types->current() && i < 64; ++i) types->advance();
        std::unique_ptr<map::ObjectKindCursor> kinds(map.createTypeCursor());
        for (int i = 0; kinds && kinds->next() && i < 64; ++i) {
        }
    }
    // Records the file's tail chooses, decoded with every flag and with 2.
    for (std::uint32_t i = 0; count != 0 && i < 3; ++i) {
        // Each pass drops one more low byte of the tail. With tail 0x00030201 and 100 objects the
        // ids are 21, 70 and 3. The loop condition keeps a count of 0 away from the division.
        const std::uint32_t id = (tail >> (8 * i)) % count;
        const std::uint64_t position = map.recordOffset(id) + map.objectIdBase();
        // The decoder takes 32-bit positions; the cast below would wrap a larger one round to an
        // unrelated place.
        if (position > 0xFFFFFFFFu) continue;
        map::SearchItem info;
        // The follow-up readers work from what the decode left in info, so they run only after it
        // succeeded.
        if (map.decodeObjects(static_cast<std::uint32_t>(position), info, os::Point(), 0, 0xFFFFFFFFu)) {
            std::unique_ptr<os::StringMap> contacts(map.readContacts(info));
            std::vector<os::Point> points;
            std::vector<os::String> names;
            map.readNamedPoints(info, points, names);
            std::vector<os::LocalizedNames> further;
            map.readObjectCodes(info, further);
        }
        // A fresh item, so nothing from the full decode shows through. This decode runs even when
        // the full one was refused.
        map::SearchItem brief;
        map.decodeObjects(static_cast<std::uint32_t>(position), brief, os::Point(), 0, 2);
    }
    const os::Rect& b = map.bounds();
    // The sum is formed in 64 bits because two coordinates can exceed 32 together: 2000000000 and
    // 2100000000 add up to 4100000000, while their middle, 2050000000, fits again.
    const os::Point middle{static_cast<std::int32_t>((std::int64_t{b.x0} + b.x1) / 2),
                           static_cast<std::int32_t>((std::int64_t{b.y0} + b.y1) / 2)};
    {
        // A null list is accepted, and at most 16 of its objects are decoded.
        std::unique_ptr<map::MapObjectList> near(map.findObjectsNear({}, middle.x, middle.y, 500, nullptr));
        for (std::uint32_t i = 0; near && i < near->count() && i < 16; ++i) {
            map::SearchItem item;
            near->get(i, item, 0x8002);
        }
    }
    // Covers a negative and a zero radius, each with a new request so that no state carries over
    // from the first search.
    for (float radius : {-1.0f, 0.0f}) {
        map::SearchRequest request;
        request.center = middle;
        request.radius = radius;
        walk(map.searchObjects(request), 20);
    }
    {
        // The request keeps a plain pointer to the provider, so the provider is declared first and
        // destroyed last.
        AnyEntry provider;
        Count consumer;
        map::SearchRequest request;
        request.id = 1;
        request.objectProvider = &provider;
        map.searchObjectsWithCallback(b, request, consumer);
    }
    DrawEverything context;
    context.clip = b;
    map.draw(context, 0);
    // The same context draws twice, first with a point spacing of 0 and then with 1000, so both
    // settings are tried on the same objects.
    context.spacing = 1000;
    map.draw(context, 0);
    map.drawCoverage(context, 1);
    os::Rect covered;
    map::PolygonList polygons;
    map.getCoverage(context, covered, polygons);
    map::CategoryTable categories;
    categories.build({os::String(u"a"), os::String(u"b")});
    map.enumerateAddressRefs(categories);
    // The name data the atlas index creation copies: all of it must read.
    std::uint32_t length = 0;
    std::uint32_t header = 0;
    if (std::unique_ptr<os::InputStream> names = map.nameData(length, header)) {
        std::vector<std::uint8_t> copy(length);
        // A stream shorter than its announced length aborts, which the fuzzer reports as a crash;
        // a thrown IO error is still an accepted outcome. A length of 0 has to read as 0 bytes.
        if (names->read(copy.data(), length) != length) std::abort();
    }
}

std::unique_ptr<map::ClassicVectorMap> classicFor(const std::uint8_t* data, std::size_t size,
                                                  map::MapFileLocation& location) {
    // Byte 4 alone selects the class, and inputs of up to four bytes count as version 0. Every
    // value other than 22 and 23 gets the plain classic map, which must cope with it.
    const std::uint32_t version = size > 4 ? data[4] : 0;
    if (version == 22) return std::make_unique<map::ClassicVectorMapTmc>(location);
    if (version == 23) return std::make_unique<map::ClassicVectorMapV23>(location);
    return std::make_unique<map::ClassicVectorMap>(location);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Offsets are handed on as 32-bit numbers, so larger inputs are left out.
    if (size > 0xFFFFFFFFu) return 0;
    // Declared outside the try block, so the location outlives the map built from it even when an
    // exception unwinds. The classic pass gets its own location and source and inherits no state
    // from this one.
    map::MapFileLocation location;
    location.streamSource = new map::testing::BorrowedSource(data, size);
    try {
        FuzzVectorMap map(location);
        // Set before opening, so the open itself already runs with a chosen language.
        map.setLanguage(1031);
        exercise(map, data, size);
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
    map::MapFileLocation classicLocation;
    classicLocation.streamSource = new map::testing::BorrowedSource(data, size);
    try {
        std::unique_ptr<map::ClassicVectorMap> map = classicFor(data, size, classicLocation);
        // Set before the map is opened, so code that looks up the current map during the run finds
        // this one.
        map::Map::setCurrentMap(map.get());
        const std::uint32_t tail =
            size >= 4 ? static_cast<std::uint32_t>(data[size - 4]) | (std::uint32_t{data[size - 3]} << 8) |
                            (std::uint32_t{data[size - 2]} << 16) | (std::uint32_t{data[size - 1]} << 24)
                      : 0;
        exerciseClassic(*map, tail);
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
    // Placed behind the handlers so that it runs after a caught error too. Otherwise the next
    // input would start with a pointer to a destroyed map.
    map::Map::setCurrentMap(nullptr);
    return 0;
}
