// 3D model map files come from outside: whatever their bytes, opening them
// through the registry, loading them, counting, listing their kinds and
// searching, describing and drawing them must give answers, nothing or the
// program's errors, never a read outside the data, an endless walk or a
// huge allocation.
//
// Input: a whole ".y3d" file.  The map's own painter walks its drawing data.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/ModelMap.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/objects/FoundObject.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/PlainRenderContext.h"

namespace {

// Everything is visible; the clip is the view's square around the origin.
class Context : public map::testing::PlainRenderContext {
public:
    Context() { view.visible = os::Rect(-1000, -1000, 1000, 1000); }
    bool isRectVisible(const os::Rect&) const override { return true; }
    os::Rect clipRect() const override { return view.visible; }
};

void exercise(map::Map& map) {
    map.getObjectCount();
    std::unique_ptr<map::TypeCursor> types(map.createTypeCursor());
    map.load(0x1C);
    map::SearchRequest request;
    request.center = os::Point{10, 0};
    std::unique_ptr<map::FoundObjectIterator> found(map.searchObjects(request));
    if (found) {
        map::FoundObject* object = found->current();
        for (int i = 0; i < 64 && object; ++i) object = found->next();
    }
    Context context;
    map.drawCoverage(context, 1);
    os::Rect bounds;
    map::PolygonList polygons;
    map.getCoverage(context, bounds, polygons);
    map.draw(context, 0);
    std::unique_ptr<map::MapObjectList> near(map.findObjectsNear({}, 0, 0, 100, nullptr));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        map::registerModelAndTextureMapClasses();
        return true;
    }();
    static_cast<void>(registered);
    map::MapFileLocation location;
    location.path = os::String(u"\\fuzz.y3d");
    try {
        std::unique_ptr<map::Map> map(
            map::MapFormatRegistry::instance().createMap(new map::testing::BorrowedSource(data, size),
                                                         location, 0, 0, nullptr));
        if (map) exercise(*map);
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
    return 0;
}
