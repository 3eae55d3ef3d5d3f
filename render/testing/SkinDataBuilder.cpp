/*
 * Assembles skin tables in memory and serves font and brush files to code that expects a skin
 * package. The builder starts with small default tables, and its chained calls append style
 * records or overwrite single entries. The free record functions fill in a style from the few
 * values a test cares about, ready for add. FontPackage hands out streams over bytes given by the
 * test, falling back to the test fonts for the two font names.
 */
#include "render/testing/SkinDataBuilder.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/streams/MemoryStreams.h"
#include "graphics/testing/PngWriter.h"
#include "graphics/testing/TextFixtures.h"

namespace render::testing {

namespace {

// A stream over bytes it owns.
class BytesStream final : public os::CMemoryInputStream {
public:
    // The base is constructed before bytes_ exists, so it starts on nothing and is pointed at the
    // member in the body. Pointing it at the parameter would leave it reading a string that is
    // moved from and then destroyed.
    explicit BytesStream(std::string bytes) : os::CMemoryInputStream(nullptr, 0), bytes_(std::move(bytes)) {
        reset(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
    }

private:
    std::string bytes_;
};

// A file that cannot be opened gives an empty string, not an error.
std::string fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream read;
    read << file.rdbuf();
    return read.str();
}

template <class T>
void push(os::Vector<T>& table, const T& value) {
    // Turns a refused append into an exception, so a builder call cannot quietly leave a table
    // short.
    if (!table.pushBack(value)) throw std::bad_alloc();
}

}  // namespace

graphics::PolylineStyle lineRecord(std::uint16_t firstType, std::uint16_t lastType, std::int32_t levelBound,
                                   std::uint32_t colour, std::uint8_t pixels) {
    graphics::PolylineStyle r;
    r.typeBegin = firstType;
    r.typeEnd = lastType;
    r.n = levelBound;
    r.t1 = colour;
    r.main = graphics::WidthPair{pixels, 0, 1};
    r.outlinePen = 5;
    r.font = 3;
    return r;
}

graphics::PolygonStyle areaRecord(std::uint16_t firstType, std::uint16_t lastType, std::int32_t levelBound,
                                  std::uint32_t fill, std::int8_t pattern) {
    graphics::PolygonStyle r;
    r.typeBegin = firstType;
    r.typeEnd = lastType;
    r.n2 = levelBound;
    r.c1 = fill;
    r.patternIndex = pattern;
    r.font = 2;
    return r;
}

graphics::PointStyle pointRecord(std::uint16_t type, std::uint16_t rangeEnd, std::int32_t levelBound,
                                 std::int16_t icon) {
    graphics::PointStyle r;
    r.type = type;
    r.rangeEnd = rangeEnd;
    r.n = levelBound;
    r.p2[0] = icon;
    // The second icon is derived from the first so that the two can be told apart: icon 7 gives 7
    // and 107.
    r.p2[1] = static_cast<std::int16_t>(icon + 100);
    r.f1 = 1;
    r.f2 = 0;
    r.l1 = 0;
    r.l2 = 2;
    r.font = 1;
    return r;
}

SkinDataBuilder::SkinDataBuilder() {
    const std::uint32_t sizes[] = {0, 10, 12, 14, 16, 20};
    for (std::uint32_t i = 0; i < 6; ++i) {
        // Only font 4, of size 16, gets 1 in the second field; the others get 0.
        push(data_.fonts,
             graphics::SkinFontRecord{sizes[i], static_cast<std::uint8_t>(i == 4 ? 1 : 0), 1, 1});
    }
    // Colours carry their own index, so a wrong lookup shows in the value: entry 17 reads
    // 0xFF000011.
    for (std::uint32_t i = 0; i < 80; ++i) push(data_.colours, 0xFF000000u + i);
    push(data_.routeStyles, graphics::RouteStyle{0xFF0000FFu, graphics::WidthPair{3, 0, 1}});
    push(data_.routeStyles, graphics::RouteStyle{0xFFFFFFFFu, graphics::WidthPair{4, 0, 1}});
    // Entry 0 is 1 and the other fourteen are 0; general() changes them in place.
    for (std::uint32_t i = 0; i < 15; ++i) push(data_.generalNumbers, i == 0 ? 1u : 0u);
    push(data_.generalFloats, 3.5);
    push(data_.generalFloats, 2.5);
    for (std::uint32_t i = 0; i < 4; ++i) push(data_.generalFlags, std::uint8_t{0});
    push(data_.fogs, graphics::FogRecord{10, 5, 0xFF808080u, 50, 90});
    push(data_.buildingOpacities, graphics::BuildingOpacity{5, 127, 255});
}

SkinDataBuilder& SkinDataBuilder::add(const graphics::PolylineStyle& r) {
    push(data_.polylines, r);
    return *this;
}

SkinDataBuilder& SkinDataBuilder::add(const graphics::PolygonStyle& r) {
    push(data_.polygons, r);
    return *this;
}

SkinDataBuilder& SkinDataBuilder::add(const graphics::PointStyle& r) {
    push(data_.points, r);
    return *this;
}

SkinDataBuilder& SkinDataBuilder::add(const graphics::Image3dStyle& r) {
    push(data_.images3d, r);
    return *this;
}

SkinDataBuilder& SkinDataBuilder::event(std::int16_t icon, std::uint32_t levelBound) {
    graphics::EventStyle r;
    // The icon is stored in an unsigned field, so -1 becomes 65535.
    r.preferredWidth = static_cast<std::uint16_t>(icon);
    // The top bit is kept clear, leaving 31 bits for the bound: 0x80000005 is stored as 5.
    r.numberAndFlag = levelBound & 0x7FFFFFFFu;
    push(data_.events, r);
    return *this;
}

// Packs its record just as event does, but into the warnings table.
SkinDataBuilder& SkinDataBuilder::warning(std::int16_t icon, std::uint32_t levelBound) {
    graphics::EventStyle r;
    r.preferredWidth = static_cast<std::uint16_t>(icon);
    r.numberAndFlag = levelBound & 0x7FFFFFFFu;
    push(data_.warnings, r);
    return *this;
}

SkinDataBuilder& SkinDataBuilder::brand(const os::String& name, graphics::PointStyle r) {
    push(data_.brandNames, name);
    // The group is the index of the name just appended, so the name has to go in first: the first
    // brand gets 0, the second 1. Whatever group the caller's record had is replaced, in a copy. A
    // repeated name gets a new entry of its own.
    r.group = static_cast<std::int16_t>(data_.brandNames.size() - 1);
    push(data_.brandPoints, r);
    return *this;
}

SkinDataBuilder& SkinDataBuilder::rating(std::uint8_t stars, graphics::PointStyle r) {
    // Here the group holds the star count itself, not an index into a table.
    r.group = stars;
    push(data_.starPoints, r);
    return *this;
}

SkinDataBuilder& SkinDataBuilder::interfaceIcon(std::uint16_t type, std::uint16_t rangeEnd,
                                                std::int16_t icon) {
    graphics::InterfaceIcon r;
    r.type = type;
    r.rangeEnd = rangeEnd;
    r.icon = graphics::IconDescription{icon, -1, 0, 0, 1, 0};
    push(data_.interfaceIcons, r);
    return *this;
}

SkinDataBuilder& SkinDataBuilder::interfaceBrand(const os::String& name, std::uint16_t type,
                                                 std::int16_t icon, std::int16_t brandIcon) {
    push(data_.interfaceBrandNames, name);
    graphics::InterfaceBrandIcon r;
    r.type = type;
    // Indexes the interface's own name table, which is counted separately from the one brand()
    // fills.
    r.brand = static_cast<std::int16_t>(data_.interfaceBrandNames.size() - 1);
    r.icon = graphics::IconDescription{icon, -1, 0, 0, 1, 0};
    r.brandPoiA = brandIcon;
    r.brandPoiB = 0;
    push(data_.interfaceBrandIcons, r);
    return *this;
}

SkinDataBuilder& SkinDataBuilder::fogs(const std::vector<graphics::FogRecord>& steps) {
    // Replaces the default step instead of adding to it; an empty list leaves no fog steps.
    data_.fogs.resize(0);
    for (const graphics::FogRecord& s : steps) push(data_.fogs, s);
    return *this;
}

// Fills the gap with default pens when the index lies past the end: with the two default pens,
// index 4 appends three and then sets the last, leaving 2 and 3 at their defaults.
SkinDataBuilder& SkinDataBuilder::pen(std::uint32_t index, std::uint32_t colour, std::uint8_t pixels) {
    while (data_.routeStyles.size() <= index) push(data_.routeStyles, graphics::RouteStyle{});
    data_.routeStyles[index] = graphics::RouteStyle{colour, graphics::WidthPair{pixels, 0, 1}};
    return *this;
}

SkinDataBuilder& SkinDataBuilder::colour(std::uint32_t index, std::uint32_t value) {
    // Overwrites without growing the table, so the index must be below the 80 entries made in the
    // constructor.
    data_.colours[index] = value;
    return *this;
}

SkinDataBuilder& SkinDataBuilder::general(std::uint32_t index, std::uint32_t value) {
    // Likewise in place: the index must be below 15.
    data_.generalNumbers[index] = value;
    return *this;
}

SkinDataBuilder& SkinDataBuilder::defaultColours(std::uint32_t polygon, std::uint32_t polyline) {
    data_.defaultPolygonColour = polygon;
    data_.defaultPolylineColour = polyline;
    return *this;
}

FontPackage::FontPackage(graphics::ScreenTriple screen) : screen_(screen) {}

void FontPackage::rootFile(const std::string& name, std::string bytes) {
    // Empty bytes stand for a file that is absent, not for one of length zero.
    if (bytes.empty()) {
        files_.erase(name);
        missing_.push_back(name);
        return;
    }
    files_[name] = std::move(bytes);
}

os::InputStream* FontPackage::openRootFile(const os::String& name) {
    const std::string wanted(name.c_str(), name.c_str() + name.length());
    // Noted before the lookup, so names that turn out to be missing are listed too.
    opened.push_back(wanted);
    // Checked ahead of the fallbacks below, which lets a test take away "Font.ttf" or "FontBD.ttf"
    // although the test fonts exist.
    if (std::find(missing_.begin(), missing_.end(), wanted) != missing_.end()) return nullptr;
    const auto found = files_.find(wanted);
    // The stream gets its own copy of the bytes, so replacing the file later does not disturb it.
    // The caller receives a newly allocated stream.
    if (found != files_.end()) return new BytesStream(found->second);
    if (wanted == "Font.ttf") return new BytesStream(fileBytes(graphics::testing::dejaVuSansPath()));
    if (wanted == "FontBD.ttf") return new BytesStream(fileBytes(graphics::testing::dejaVuSansBoldPath()));
    return nullptr;
}

os::InputStream* FontPackage::openBrushes() { return brushes_.empty() ? nullptr : new BytesStream(brushes_); }

// Lays the colours side by side as squares: side 2 with three colours gives a picture 6 wide and 2
// high.
std::string brushStripPng(std::uint32_t side, const std::vector<std::uint32_t>& colours) {
    graphics::testing::PngPicture picture;
    picture.width = side * static_cast<std::uint32_t>(colours.size());
    picture.height = side;
    for (std::uint32_t y = 0; y < side; ++y) {
        std::vector<std::uint8_t> row;
        for (const std::uint32_t c : colours) {
            for (std::uint32_t x = 0; x < side; ++x) {
                // Bytes go out lowest first, with the top byte last as alpha: 0xFF0000FF becomes
                // FF 00 00 FF, an opaque red in a PNG's channel order.
                row.push_back(static_cast<std::uint8_t>(c & 0xFF));
                row.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
                row.push_back(static_cast<std::uint8_t>((c >> 16) & 0xFF));
                row.push_back(static_cast<std::uint8_t>(c >> 24));
            }
        }
        picture.rows.push_back(std::move(row));
    }
    const std::vector<std::uint8_t> bytes = graphics::testing::writePng(picture);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace render::testing
