// One whole frame over a map file that came from outside: whatever the file
// holds, the frame must end with the map drawn or with the damaged-map
// message on it, never a crash, a hang or a write outside a buffer.
//
// Input:
//   byte 0  bits 0-1 the file's name: 0 "town.ym2" (a classic map),
//           1 "roads.ym2" (a routing map), else "drawing.y3d" (a drawing
//           map); bit 2 the tilted view; bit 3 the map moves (a fast frame);
//           bits 4-7 the view level less 8, the finest first
//   then    the map file's bytes
// The seeds are the demo town's three maps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/system/Exception.h"
#include "base/testing/FuzzScratch.h"
#include "base/text/Units.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/text/Font.h"
#include "map/formats/Map.h"
#include "map/formats/MapFileLocation.h"
#include "map/formats/VectorMapClasses.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinHolder.h"
#include "render/frame/MapFrame.h"
#include "render/labels/TiledLabelLayout.h"
#include "render/view/MapViewport.h"
#include "skin/package/PackageSkinServices.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kWidth = 160;
constexpr std::int32_t kHeight = 96;

class MetricUnits final : public os::UnitPreferences {
public:
    void refresh() override {}
    bool groupDigits() const override { return false; }
};

struct Prepared {
    fs::path folder;
    render::SkinHolder* holder = nullptr;
    skin::PackageSkinServices* services = nullptr;
    os::RefPtr<render::Skin> skin;
};

Prepared* gPrepared = nullptr;

// The skin goes before the glyph pool does, with the glyphs its fonts
// cached.
void dropSkin() {
    gPrepared->skin = nullptr;
    delete gPrepared->holder;
    gPrepared->holder = nullptr;
}

// The default package's skin under a device root of the run's own, and the
// map classes registered.
const Prepared& prepared() {
    static const Prepared* made = [] {
        auto* p = new Prepared;
        static const os::testing::FuzzScratch scratch("mapframe_fuzz");
        const fs::path& root = scratch.root();
        fs::create_directories(root / "Program");
        fs::create_directories(root / "maps");
        fs::copy_file(ORVALIS_DEFAULT_SKIN, root / "Program" / "Orvalis.ys2",
                      fs::copy_options::overwrite_existing);
        ::setenv("ORVALIS_ROOT", root.c_str(), 1);
        render::SkinObjectFactory::install();
        auto* holder = new render::SkinHolder();
        holder->install();
        p->holder = holder;
        auto* services = new skin::PackageSkinServices();
        p->services = services;
        services->resources().setCacheFolder(u"\\Program");
        if (services->switchSkin(u"\\Program\\Orvalis.ys2", {800, 480, 32}, false) != 2) std::abort();
        p->skin = holder->skin();
        if (!p->skin) std::abort();
        map::registerVectorMapClasses();
        map::registerModelAndTextureMapClasses();
        p->folder = root / "maps";
        graphics::GlyphBitmap::destroy(graphics::GlyphBitmap::create(false));
        gPrepared = p;
        std::atexit(dropSkin);
        return p;
    }();
    return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 22)) return 0;
    const Prepared& p = prepared();
    const std::uint8_t head = data[0];
    const char* names[] = {"town.ym2", "roads.ym2", "drawing.y3d", "drawing.y3d"};
    const char16_t* paths[] = {u"\\maps\\town.ym2", u"\\maps\\roads.ym2", u"\\maps\\drawing.y3d",
                               u"\\maps\\drawing.y3d"};
    {
        std::ofstream out(p.folder / names[head & 3], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    map::MapFileLocation location;
    location.path = os::String(paths[head & 3]);
    std::unique_ptr<map::Map> opened;
    try {
        opened.reset(map::Map::open(location, 0x1C, 0, nullptr));
    } catch (const os::Exception&) {
        return 0;
    }
    if (!opened) return 0;

    const os::Rect b = opened->bounds();
    const os::Point centre = b.isNull()
                                 ? os::Point{0, 0}
                                 : os::Point{static_cast<std::int32_t>((std::int64_t{b.x0} + b.x1) / 2),
                                             static_cast<std::int32_t>((std::int64_t{b.y0} + b.y1) / 2)};
    const MetricUnits units;
    const os::Point screenSize{kWidth, kHeight};
    render::MapViewport view;
    view.setScreenRect(screenSize, 2);
    view.setScale(screenSize, units, nullptr, static_cast<float>(8 + (head >> 4)));
    view.setCenter(nullptr, centre);
    if (head & 4) view.setTilt(screenSize, 25);

    graphics::Painter painter(graphics::Argb32, kWidth, kHeight);
    const render::FrameScreen screen{kWidth, kHeight, 0};
    render::MapRenderContext ctx(screen, nullptr, &units, nullptr, false);
    ctx.setLabelLayout(std::make_unique<render::TiledLabelLayout>());
    ctx.setInteractive((head & 8) != 0);
    render::FrameRequest request;
    request.painter = &painter;
    request.drawRect = os::Rect(0, 0, kWidth, kHeight);
    request.view = &view;
    request.skin = p.skin;
    request.screen = screen;
    request.isMain = false;
    map::Map::setCurrentMap(opened.get());
    render::MapFrame::runFrame(ctx, request);
    map::Map::setCurrentMap(nullptr);
    return 0;
}
