// Skin files of the default package, mutated, parsed and built into the skin
// object over the real package (its fonts, brushes, 3D objects and icons);
// then every style the file named is looked up at a few views, and the fog
// and level tables are read.  A bad file must end in the program's
// exceptions, never in a crash, a hang or a runaway allocation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/FuzzScratch.h"
#include "graphics/skin/SkinData.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinHolder.h"
#include "render/view/MapViewport.h"
#include "skin/package/PackageSkinServices.h"
#include "skin/skinfile/SkinFileParser.h"

namespace {

// The default package, loaded once under a device root of its own.
skin::PackageSkinServices* package() {
    static skin::PackageSkinServices* loaded = [] {
        namespace fs = std::filesystem;
        static const os::testing::FuzzScratch scratch("skinobject_fuzz");
        const fs::path& root = scratch.root();
        fs::create_directories(root / "Program");
        fs::copy_file(ORVALIS_DEFAULT_SKIN, root / "Program" / "Orvalis.ys2",
                      fs::copy_options::overwrite_existing);
        ::setenv("ORVALIS_ROOT", root.c_str(), 1);
        // A full load builds its skin through the installed holder and
        // factory, as the program's does; both live for the whole run.
        render::SkinObjectFactory::install();
        (new render::SkinHolder())->install();
        auto* services = new skin::PackageSkinServices();
        services->resources().setCacheFolder(u"\\Program");
        if (services->switchSkin(u"\\Program\\Orvalis.ys2", {800, 480, 32}, false) != 2) std::abort();
        return services;
    }();
    return loaded;
}

render::MapViewport viewAt(std::uint32_t level, std::int32_t tilt) {
    render::MapViewport view;
    view.level = level;
    view.scale = static_cast<float>(level) + 0.5f;
    view.tiltInUse = tilt;
    view.skyRow = tilt == 90 ? 0 : 60;
    return view;
}

void readEverything(render::Skin& skin, const graphics::SkinData& parsed) {
    for (const std::uint32_t level : {0u, 7u, 16u, 28u}) {
        const render::MapViewport view = viewAt(level, level < 10 ? 30 : 90);
        for (const graphics::PolygonStyle& r : parsed.polygons) {
            skin.polygonFill(view, r.typeBegin);
            skin.polygonColor(view, r.typeEnd);
            skin.polygonFillColor(r.typeBegin);
        }
        for (const graphics::PolylineStyle& r : parsed.polylines) {
            skin.objectStyle(view, r.typeBegin, r.subBegin);
            skin.lineWidth(view, r.typeEnd, r.subEnd);
            std::int32_t n = 0;
            skin.lineStyleNoView(r.typeBegin, r.subBegin, n);
        }
        for (const std::uint32_t type : {273u, 274u, 304u, 75u}) skin.objectStyle(view, type, 0);
        const os::String brand(u"Fuel");
        for (const graphics::PointStyle& r : parsed.points) {
            render::IconSpec icon;
            std::uint8_t flag = 0;
            skin.pointIconAtRow(r.type, brand, 4, view, 480, 200, false, icon, flag);
            skin.pointLabelStyle(r.type, brand, view);
        }
        for (const graphics::Image3dStyle& r : parsed.images3d) skin.modelStyle(view, r.typeBegin);
        skin.eventMarker(view, 480, 100);
        skin.warningMarker(view, 480, 400);
        float arrow[4];
        skin.routeArrowSizes(view, arrow);
        std::int32_t nearPercent = 0, farPercent = 0, value = 0;
        render::Color colour = 0;
        skin.fogAt(static_cast<float>(level) * 1000.0f, nearPercent, farPercent, colour, value);
        skin.levelForScreenRow(480, static_cast<std::int32_t>(level) * 17, static_cast<std::int32_t>(level));
    }
    skin.roadPenColor1();
    skin.roadPenColor2();
    for (std::int32_t id = -1; id <= static_cast<std::int32_t>(skin.fontCount()); ++id) skin.fontClamped(id);
    skin.defaultFontMetric();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 18)) return 0;
    skin::PackageSkinServices* services = package();
    graphics::SkinProvider& provider = services->resources();
    os::CMemoryInputStream input(data, static_cast<std::uint32_t>(size));
    try {
        graphics::SkinData parsed;
        skin::SkinFileParser(input, provider.poiNumbers()).parseInto(parsed);
        // The lookups walk the records; the skin takes its own copy.
        graphics::SkinData kept;
        kept.polygons = parsed.polygons;
        kept.polylines = parsed.polylines;
        kept.points = parsed.points;
        kept.images3d = parsed.images3d;
        for (std::uint32_t i = 0; i < kept.polygons.size(); ++i) kept.polygons[i].pattern = nullptr;
        render::Skin skin(provider, parsed);
        readEverything(skin, kept);
    } catch (const os::Exception&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
