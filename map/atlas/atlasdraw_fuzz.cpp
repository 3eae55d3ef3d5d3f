// Atlas indexes come from outside, and drawing reads more of them than any
// other request: every entry's levels, flags and bounds, and the outlines
// bit-packed in the index.  Whatever an index holds, a frame's selection,
// drawing, fitting the view and walking the outlines must end in answers or
// an exception, never a crash, an endless loop or a read outside the file.
// Each input is written as an index beside four maps "m0.ym2" to "m3.ym2"
// whose stamps are 0x5100 to 0x5103, and is drawn at a coarse and at a fine
// level over the atlas's bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/BlockCache.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "map/atlas/Atlas.h"
#include "map/formats/Map.h"
#include "map/formats/MapOutlineReader.h"
#include "map/formats/VectorMapClasses.h"
#include "map/testing/CellGridContext.h"
#include "map/testing/FuzzDeviceRoot.h"
#include "mapwriter/SmallMapWriter.h"

namespace {

const std::string& deviceRoot() { return map::testing::fuzzDeviceRoot("atlasdraw_fuzz"); }

void removeDeviceRoot() { map::testing::removeFuzzDeviceRoot(u"\\atlasdraw_fuzz"); }

bool prepared() {
    static const bool made = [] {
        deviceRoot();
        os::Cache::instance();
        std::atexit(removeDeviceRoot);
        map::registerVectorMapClasses();
        map::registerAtlasClass();
        os::File::createDirectory(os::Path(u"\\atlasdraw_fuzz"), true);
        map::writer::SmallMapDescription d;
        d.country = u"Freedonia";
        d.cities = {u"Springfield"};
        const std::vector<std::uint8_t> base = map::writer::writeSmallMap(d).file.bytes;
        for (std::uint32_t i = 0; i < 4; ++i) {
            std::vector<std::uint8_t> bytes = base;
            const std::uint32_t stamp = 0x5100 + i;
            for (int b = 0; b < 4; ++b) bytes[12 + b] = static_cast<std::uint8_t>(stamp >> (8 * b));
            const std::u16string name = u"\\atlasdraw_fuzz\\m" + std::u16string(1, u'0' + i) + u".ym2";
            map::testing::writeFuzzFile(os::Path(os::String(name.c_str())), bytes);
        }
        return true;
    }();
    return made;
}

void drawAround(map::Atlas& atlas) {
    const os::Rect b = atlas.bounds();
    const std::int64_t width = b.isNull() ? 0 : std::int64_t{b.x1} - b.x0 + 1;
    const auto units = static_cast<std::int32_t>(width / 64 + 1 > 1000000 ? 1000000 : width / 64 + 1);
    for (const std::int32_t level : {20, 26}) {
        map::testing::CellGridContext context;
        context.show(os::Point{b.isNull() ? 0 : b.x0, b.isNull() ? 0 : b.y0}, units, os::Point{64, 32});
        context.levelValue = level;
        context.view.level = level == 26 ? 3 : 8;
        try {
            atlas.draw(context, 0);
        } catch (const os::Exception&) {
        }
        os::Point center{0, 0};
        std::int32_t fitted = 0;
        try {
            atlas.prepareView(context, center, fitted);
        } catch (const os::Exception&) {
        }
    }
    try {
        std::unique_ptr<map::GraphTableReader> walk(atlas.createGraphTableReader());
        os::Point p;
        while (walk->nextRing()) {
            while (walk->nextPoint(p)) {
            }
        }
    } catch (const os::Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 24) || !prepared()) return 0;
    const os::Path file(u"\\atlasdraw_fuzz\\Index.yti");
    map::testing::writeFuzzFile(file, std::vector<std::uint8_t>(data, data + size));
    map::MapFileLocation location;
    location.path = file.text();
    try {
        std::unique_ptr<map::Map> opened(map::Map::open(location, 0, 1033, nullptr));
        auto* atlas = dynamic_cast<map::Atlas*>(opened.get());
        if (atlas) drawAround(*atlas);
    } catch (const os::Exception&) {
    }
    return 0;
}
