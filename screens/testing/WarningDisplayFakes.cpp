/*
 * Stands in for the skin and the warnings of the warning display, so that tests can check what is
 * drawn without real images or fonts. Images are reduced to names, and from a name come a size, a
 * flat colour and a text description; drawing fills plain rectangles and notes each call in lists
 * the tests read back. FakeWarning supplies warnings whose data view shows a camera record, a
 * route point or nothing, depending on which was set last or first by priority.
 */
#include "screens/testing/WarningDisplayFakes.h"

#include <cmath>

#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/ImageSpec.h"

namespace screens::testing {

using graphics::ImageSpec;

namespace {

std::string fakeAscii(const os::String& text) {
    std::string out;
    for (std::uint32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.c_str()[i];
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

// A name held by the image itself wins; without one the name is looked up by id among the
// registered images, which gives "?" for an unknown id.
std::string fakeNameOf(const ImageSpec& image) {
    if (image.kind != 1 || image.named.name == nullptr) return warningImageName(image.named.id);
    std::string out;
    for (const char16_t* c = image.named.name; *c != 0; ++c) out.push_back(static_cast<char>(*c));
    return out;
}

}  // namespace

// The first registered image of kind 1 with this id and a name decides; entries without a name are
// passed over, so a later one with the same id can still answer.
std::string warningImageName(std::int32_t id) {
    for (const ImageSpec* registered : ImageSpec::ms_registeredImages) {
        if (registered->kind != 1 || registered->named.id != id || registered->named.name == nullptr)
            continue;
        std::string out;
        for (const char16_t* c = registered->named.name; *c != 0; ++c) out.push_back(static_cast<char>(*c));
        return out;
    }
    return "?";
}

// The texts are what tests compare, so their form matters. Content "a" on frame "b" with width 48
// and height 1 reads "a on b 48x1": the numbers are those of the request, not the size imageSize
// works out. With a frame alone the text starts with a space, " on b 48x1".
std::string describeWarningImage(const ImageSpec& image) {
    if (image.kind == 0) return "none";
    if (image.kind == 1) return fakeNameOf(image);
    if (image.kind == 12) {
        std::string out = image.vector.contentId >= 0 ? warningImageName(image.vector.contentId) : "";
        if (image.vector.frameId >= 0) out += " on " + warningImageName(image.vector.frameId);
        return out + " " + std::to_string(image.vector.width) + "x" + std::to_string(image.vector.height);
    }
    if (image.kind == 2)
        return "box " + std::to_string(image.roundedBoxFields.width) + "x" +
               std::to_string(image.roundedBoxFields.height);
    return "kind " + std::to_string(image.kind);
}

FakeWarningSkin::FakeWarningSkin() = default;

ui::Size FakeWarningSkin::naturalOf(const std::string& name) const {
    const auto it = sizes.find(name);
    return it != sizes.end() ? it->second : ui::Size{24, 24};
}

graphics::Color FakeWarningSkin::colourOf(const std::string& name) const {
    const auto it = colours.find(name);
    if (it != colours.end()) return it->second;
    // 32-bit FNV-1a over the name: the same name gives the same colour in every run. The top byte
    // is then replaced by full opacity, so only 24 bits tell names apart and two names may share a
    // colour.
    std::uint32_t hash = 2166136261u;
    for (const char c : name) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return 0xFF000000u | (hash & 0x00FFFFFFu);
}

// On false, size is left as it was. Names listed in missing fail for kinds 1 and 12, while a box
// of kind 2 simply has the size it carries.
bool FakeWarningSkin::imageSize(const ImageSpec& image, ui::Size& size) const {
    if (image.kind == 1) {
        const std::string name = fakeNameOf(image);
        if (name.empty() || missing.count(name) != 0) return false;
        size = naturalOf(name);
        return true;
    }
    if (image.kind == 2) {
        size = {image.roundedBoxFields.width, image.roundedBoxFields.height};
        return true;
    }
    if (image.kind != 12) return false;
    // The content decides the proportions when there is one; the frame is asked only in its
    // absence.
    const std::int32_t id = image.vector.contentId >= 0 ? image.vector.contentId : image.vector.frameId;
    const std::string name = warningImageName(id);
    if (name == "?" || missing.count(name) != 0) return false;
    const ui::Size natural = naturalOf(name);
    const std::int32_t w = image.vector.width;
    const std::int32_t h = image.vector.height;
    // A side of 1 means "follow from the other side". With a natural size of 40x20, a request of
    // 60x1 gives 60 * 20 / 40 = 30, so 60x30, and 1x30 gives the same. If both sides are 1 the
    // size stays 1x1.
    if (h == 1 && w != 1)
        size = {w, static_cast<std::int32_t>(
                       std::lround(static_cast<double>(w) * natural.height / natural.width))};
    else if (w == 1 && h != 1)
        size = {static_cast<std::int32_t>(
                    std::lround(static_cast<double>(h) * natural.width / natural.height)),
                h};
    else
        size = {w, h};
    return true;
}

ui::Rect FakeWarningSkin::innerRect(const ImageSpec&, const ui::Rect& rect, std::int32_t state) const {
    const ui::Rect inner(rect.x0 + margin, rect.y0 + margin, rect.x1 - margin, rect.y1 - margin);
    // State 1 is a square at the left, state 0 what lies right of it.
    if (state == 1) return ui::Rect(inner.x0, inner.y0, inner.x0 + inner.height(), inner.y1);
    // Only a rect more than twice as wide as high is split. For 100x40 at the origin with margin 2
    // the inner rect is 2,2 to 98,38, so state 1 gets x from 2 to 38 and state 0 gets 38 to 98; a
    // 60x40 rect gives state 0 the whole inner rect.
    if (state == 0 && rect.height() < rect.width() / 2)
        return ui::Rect(inner.x0 + inner.height(), inner.y0, inner.x1, inner.y1);
    return inner;
}

bool FakeWarningSkin::drawImage(graphics::Canvas& canvas, const ImageSpec& image, const ui::Point& at) const {
    ui::Size size;
    if (!imageSize(image, size)) return false;
    const ui::Rect rect(at.x, at.y, at.x + size.width, at.y + size.height);
    // Noted only after the size is known, so an image that failed does not appear in drawn.
    drawn.push_back({describeWarningImage(image), rect});
    std::string colourName = describeWarningImage(image);
    // The bare content name, without frame and size, picks the colour, so a symbol keeps its
    // colour at whatever size it is drawn.
    if (image.kind == 12 && image.vector.contentId >= 0)
        colourName = warningImageName(image.vector.contentId);
    if (image.kind == 12 && image.vector.frameId >= 0) {
        // The base shows as a rim around its symbol.
        canvas.fillRect(rect, colourOf(warningImageName(image.vector.frameId)));
        // A sixth is left on each side: 48x48 gives a rim of 8 and a 32x32 symbol. Below 6 pixels
        // the division yields 0 and the symbol covers its base.
        const ui::Rect symbol(rect.x0 + size.width / 6, rect.y0 + size.height / 6, rect.x1 - size.width / 6,
                              rect.y1 - size.height / 6);
        canvas.fillRect(symbol, colourOf(colourName));
        return true;
    }
    // The arrow as an outline, so the icon under it still shows.
    if (colourName.rfind("cam_direction", 0) == 0) {
        canvas.drawFrame(rect, colourOf(colourName), 2);
        return true;
    }
    canvas.fillRect(rect, colourOf(colourName));
    return true;
}

void FakeWarningSkin::drawFrame(graphics::Canvas& canvas, const ui::Rect& rect,
                                const ImageSpec& frame) const {
    // The "frame " prefix lets drawnStarting tell frames from images; the colour below is taken
    // from the description without it.
    drawn.push_back({"frame " + describeWarningImage(frame), rect});
    canvas.fillRect(rect, colourOf(describeWarningImage(frame)));
}

std::int32_t FakeWarningSkin::fontPixelSize(std::int32_t font) const {
    return font == kDataFont ? dataFontSize : font == kUnitsFont ? unitsFontSize : 0;
}

std::int32_t FakeWarningSkin::textWidth(std::int32_t font, std::int32_t pixelSize,
                                        const os::String& text) const {
    widthSizes.push_back({font, pixelSize});
    // Every character is half the pixel size wide, and the halving comes last: 3 characters at
    // size 15 give 45 / 2 = 22, not 21.
    return static_cast<std::int32_t>(text.length()) * pixelSize / 2;
}

void FakeWarningSkin::drawText(graphics::Canvas&, std::int32_t font, std::int32_t pixelSize,
                               const os::String& text, const ui::Point& at, graphics::Color) const {
    // Text is only noted and leaves no pixels on the canvas, so picture checks see the images
    // alone.
    texts.push_back({font, pixelSize, fakeAscii(text), at});
}

bool FakeWarningSkin::colourBox(const os::String& name, std::int32_t size, ImageSpec& box) const {
    if (colourNames.count(fakeAscii(name)) == 0) return false;
    box = ImageSpec::roundedBox(graphics::Point{size, size}, 0xFF0000FFu, 0, 0, 0, 2, 15, 0, 0);
    return true;
}

bool FakeWarningSkin::colourBoxForIndex(std::uint32_t index, std::int32_t size, ImageSpec& box) const {
    if (index > 1) return false;
    // One pixel higher than wide, so that at size 20 this box is described as "box 20x21" and the
    // one found by colour name as "box 20x20".
    box = ImageSpec::roundedBox(graphics::Point{size, size + 1}, 0xFF00FF00u, 0, 0, 0, 2, 15, 0, 0);
    return true;
}

bool FakeWarningSkin::placeIcon(const warnings::WarningObject& place, const os::String& brandName,
                                ImageSpec& icon, ImageSpec& background) const {
    if (place.category() != warnings::kFuelCategory && place.category() != warnings::kFoodCategory)
        return false;
    // Without a brand the icon stands alone; with one it also gets a background, which lets tests
    // see which way was taken.
    if (brandName.length() == 0) {
        icon = WarningIcons::named(u"exit_to_poi_fuel.png");
        background = ImageSpec();
    } else {
        icon = WarningIcons::named(u"exit_to_poi_food.png");
        background = WarningIcons::named(u"exit_to_poi_bl.png");
    }
    return true;
}

std::int32_t FakeWarningSkin::brandNumber(const warnings::WarningObject& place) const {
    // A warning of another class has no brand field to read and counts as brand 0.
    const auto* fake = dynamic_cast<const FakeWarning*>(&place);
    return fake != nullptr ? fake->brand : 0;
}

os::String FakeWarningSkin::brandName(std::int32_t brandNumber) const {
    const auto it = brands.find(brandNumber);
    if (it == brands.end()) return os::String();
    os::String out;
    for (const char c : it->second) out.appendChar(static_cast<char16_t>(c));
    return out;
}

std::vector<std::string> FakeWarningSkin::drawnTexts() const {
    std::vector<std::string> out;
    for (const Text& t : texts) out.push_back(t.text);
    return out;
}

std::vector<FakeWarningSkin::Drawn> FakeWarningSkin::drawnStarting(const std::string& prefix) const {
    std::vector<Drawn> out;
    for (const Drawn& d : drawn)
        if (d.image.rfind(prefix, 0) == 0) out.push_back(d);
    return out;
}

// --- Warnings -----------------------------------------------------------------------------------

namespace {

// Raised before use, so the first warning gets 1. It runs on through the whole process, which
// keeps ids distinct across tests but makes their numbers depend on what ran before.
std::uint32_t gFakeWarningCounter = 0;

}  // namespace

FakeWarning::FakeWarning() { idValue = warnings::WarningId::fromWords(0xFA4E, ++gFakeWarningCounter, 0, 0); }

os::RefPtr<FakeWarning> FakeWarning::camera(std::int32_t type, float distance, std::int32_t x,
                                            std::int32_t limit) {
    os::RefPtr<FakeWarning> warning = os::RefPtr<FakeWarning>::adopt(new FakeWarning());
    warnings::SpeedcamAlertRecord r;
    r.type = type;
    r.speedLimit = limit;
    r.x = x;
    // Types below 2 are speed warnings, 2 to 17 cameras, and 18 upwards hazards.
    warning->categoryValue = type < 2     ? warnings::kSpeedCategory
                             : type <= 17 ? warnings::kCameraCategory
                                          : warnings::kHazardCategory;
    warning->ahead = distance;
    warning->endDistance = distance;
    // The alert starts 300 before the end: a distance of 1000 gives 700, and one under 300 gives a
    // negative value.
    warning->alertDistance = distance - 300.0f;
    warning->where = {x, 0};
    warning->useRecord(r);
    return warning;
}

// Keeps a copy, so the caller's record may go out of scope as the one in camera does. The category
// is left alone, unlike in useRoutePoint, which sets it but leaves the type.
void FakeWarning::useRecord(const warnings::SpeedcamAlertRecord& value) {
    record = value;
    hasRecord = true;
    typeValue = value.type;
    where = {value.x, value.y};
}

void FakeWarning::useRoutePoint(const guidance::RoutePoint& value, std::int32_t category) {
    routePoint = value;
    hasRoutePoint = true;
    categoryValue = category;
    where = {value.position.x, value.position.y};
}

// A record takes precedence over a route point when both were set. The view is given the address
// of this warning's own field; with neither set it is a found-place view over null.
os::RefPtr<warnings::WarningDataView> FakeWarning::dataView() const {
    if (hasRecord)
        return os::RefPtr<warnings::WarningDataView>::adopt(
            new warnings::WarningDataView(warnings::WarningDataView::alertRecordClass(), &record));
    if (hasRoutePoint)
        return os::RefPtr<warnings::WarningDataView>::adopt(
            new warnings::WarningDataView(warnings::WarningDataView::routePointClass(), &routePoint));
    return os::RefPtr<warnings::WarningDataView>::adopt(
        new warnings::WarningDataView(warnings::WarningDataView::foundPlaceClass(), nullptr));
}

// The list refers to the very same warnings in the order given, so a later change to one of them
// shows through the list.
warnings::WarningList warningListOf(std::initializer_list<os::RefPtr<FakeWarning>> warnings) {
    warnings::WarningList out;
    for (const os::RefPtr<FakeWarning>& w : warnings)
        out.push_back(os::RefPtr<warnings::WarningObject>(w.get()));
    return out;
}

}  // namespace screens::testing
