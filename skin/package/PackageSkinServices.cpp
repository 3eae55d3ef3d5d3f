#include "skin/package/PackageSkinServices.h"

#include <utility>

#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/text/FontCache.h"
#include "graphics/text/GlyphFont.h"
#include "skin/skinfile/SkinFileParser.h"

namespace skin {

namespace {

// The whole stream, taken over; empty for none.
std::string readWhole(os::InputStream* taken) {
    const std::unique_ptr<os::InputStream> stream(taken);
    std::string bytes;
    if (!stream) return bytes;
    char buffer[65536];
    for (;;) {
        const std::uint32_t n = stream->read(buffer, sizeof buffer);
        if (n == 0) break;
        bytes.append(buffer, n);
    }
    return bytes;
}

// "DlgBgColor1" in the colour list.
constexpr std::int32_t kDialogBackgroundColour = 38;

os::InputStream* memoryStream(const std::string& bytes) {
    return new os::CMemoryInputStream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// The variant's skin file parsed into out; false when the package has none or
// it is empty, and the parser's exception when it is bad.
bool parseVariant(graphics::SkinProvider& provider, bool night, graphics::SkinData& out) {
    const std::unique_ptr<os::InputStream> file(provider.openSkinFile(!night));
    if (!file || file->size() == 0) return false;
    SkinFileParser(*file, provider.poiNumbers()).parseInto(out);
    return true;
}

}  // namespace

// Stands in for the skin holder while the package loads: the package's load
// asks the holder to build the skin, which here is parsing the shown
// variant's file into the record.  A parser exception is kept and thrown once the load is over,
// so that the package is never left half switched.
class PackageSkinServices::Loader final : public graphics::SkinHolderSeam {
public:
    Loader(graphics::SkinData& out, bool night)
        : out_(out), previous_(graphics::SkinHolderSeam::current()), night_(night) {
        graphics::SkinHolderSeam::setCurrent(this);
    }
    ~Loader() override { graphics::SkinHolderSeam::setCurrent(previous_); }
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    bool reload(graphics::SkinProvider& provider) override {
        try {
            graphics::SkinData data;
            if (!parseVariant(provider, night_, data)) return false;
            out_ = std::move(data);
            parsed_ = true;
            return true;
        } catch (const os::Exception&) {
            failure_ = std::current_exception();
            return false;
        }
    }
    void release() override {}
    bool isNight() const override { return night_; }

    bool parsed() const { return parsed_; }
    std::exception_ptr failure() const { return failure_; }

private:
    graphics::SkinData& out_;
    graphics::SkinHolderSeam* previous_;
    bool night_;
    std::exception_ptr failure_;
    bool parsed_ = false;
};

PackageSkinServices::PackageSkinServices()
    : imageCache_(std::make_unique<graphics::ImageCache>(graphics::Point{0, 0}, &resources_)) {
    resources_.setImageCache(imageCache_.get());
}

PackageSkinServices::~PackageSkinServices() { resources_.setImageCache(nullptr); }

int PackageSkinServices::switchSkin(const os::String& path, const graphics::ScreenTriple& screen,
                                    bool splashOnly) {
    return runSwitch(screen, [&] { return resources_.switchSkin(path, screen, splashOnly); });
}

int PackageSkinServices::reloadForScreen(const graphics::ScreenTriple& screen) {
    return runSwitch(screen, [&] { return resources_.reloadForScreen(screen); });
}

int PackageSkinServices::runSwitch(const graphics::ScreenTriple& screen,
                                   const std::function<int()>& doSwitch) {
    loadFailure_ = nullptr;
    // Parsed into a copy: a switch that fails keeps the record it had.
    graphics::SkinData parsed;
    int result;
    bool wasParsed;
    {
        Loader loader(parsed, night_);
        result = doSwitch();
        loadFailure_ = loader.failure();
        wasParsed = loader.parsed();
    }
    if (!loadFailure_ && result == 2) {
        if (wasParsed) data_ = std::move(parsed);
        try {
            adoptLoad(screen, wasParsed);
        } catch (const os::Exception&) {
            // Fonts the package cannot open: no skin to draw with.
            loadFailure_ = std::current_exception();
            fonts_.clear();
            fontCache_.reset();
            fontsPackage_ = os::String();
        }
    }
    if (loadFailure_) result = 0;
    if (result == 0 && (loadFailure_ || resources_.packagePath().isEmpty())) fullyLoaded_ = false;
    return result;
}

void PackageSkinServices::rethrowLoadFailure() const {
    if (loadFailure_) std::rethrow_exception(loadFailure_);
}

void PackageSkinServices::adoptLoad(const graphics::ScreenTriple& screen, bool parsed) {
    imageCache_->setScreenSize(graphics::Point{screen.width, screen.height});
    imageCache_->flush();
    if (resources_.splashOnly()) {
        fullyLoaded_ = false;
        return;
    }
    if (parsed) {
        if (!fontCache_ || !(fontsPackage_ == resources_.packagePath())) openFonts();
        resolveFonts();
    }
    fullyLoaded_ = fontCache_ != nullptr;
}

void PackageSkinServices::resolveFonts() {
    fonts_.assign(data_.fonts.size(), nullptr);
    for (std::uint32_t i = 1; i < data_.fonts.size(); ++i) {
        const graphics::SkinFontRecord& record = data_.fonts[i];
        fonts_[i] = getFont(record.size, record.bold, record.antialiased, record.outline);
    }
}

int PackageSkinServices::showVariant(bool night) {
    if (night == night_) return 1;
    if (!fullyLoaded_) return 0;
    // Parsed into a copy: a variant that does not load leaves the shown one whole.
    graphics::SkinData parsed;
    try {
        if (!parseVariant(resources_, night, parsed)) return 0;
    } catch (const os::Exception&) {
        return 0;
    }
    data_ = std::move(parsed);
    night_ = night;
    resolveFonts();
    imageCache_->flush();
    return 2;
}

void PackageSkinServices::openFonts() {
    fonts_.clear();
    fontCache_.reset();
    regularBytes_ = readWhole(resources_.openRootFile(u"Font.ttf"));
    boldBytes_ = readWhole(resources_.openRootFile(u"FontBD.ttf"));
    fontCache_ = std::make_unique<graphics::FontCache>(memoryStream(regularBytes_), memoryStream(boldBytes_));
    fontsPackage_ = resources_.packagePath();
}

graphics::Font* PackageSkinServices::getFont(std::uint32_t pixelSize, std::uint8_t bold,
                                             std::uint8_t antialias, std::uint32_t outlineWidth) {
    if (!fontCache_) return nullptr;
    return fontCache_->get(graphics::FontDescriptor{pixelSize, bold, antialias, outlineWidth});
}

graphics::Font* PackageSkinServices::font(std::int32_t id) {
    if (id <= 0 || static_cast<std::uint32_t>(id) >= fonts_.size()) return nullptr;
    return fonts_[static_cast<std::size_t>(id)];
}

std::uint8_t PackageSkinServices::logPixel() const {
    return data_.generalNumbers.size() > 0 ? static_cast<std::uint8_t>(data_.generalNumbers[0] & 0xFF) : 0;
}

namespace {
// Positions of the general numbers in the skin file's vocabulary.
constexpr std::uint32_t kHorizontalMarginValue = 6;
constexpr std::uint32_t kBottomMarginValue = 7;
constexpr std::uint32_t kMainMenuColumnsValue = 2;
constexpr std::uint32_t kMenuColumnsValue = 3;
constexpr std::uint32_t kShowKeyboardHintsFlag = 0;
// "FlatKeyboardStyle": the keyboard draws no background of its own.
constexpr std::uint32_t kFlatKeyboardStyleFlag = 2;

std::int32_t generalNumber(const graphics::SkinData& data, std::uint32_t index) {
    return index < data.generalNumbers.size() ? static_cast<std::int32_t>(data.generalNumbers[index]) : 0;
}

bool generalFlag(const graphics::SkinData& data, std::uint32_t index) {
    return index < data.generalFlags.size() && data.generalFlags[index] != 0;
}
}  // namespace

std::int32_t PackageSkinServices::horizontalMargin() const {
    return generalNumber(data_, kHorizontalMarginValue);
}

std::int32_t PackageSkinServices::bottomMargin() const { return generalNumber(data_, kBottomMarginValue); }

std::int32_t PackageSkinServices::menuColumns(bool submenu) const {
    return generalNumber(data_, submenu ? kMenuColumnsValue : kMainMenuColumnsValue);
}

double PackageSkinServices::menuRows(bool submenu) const {
    const std::uint32_t index = submenu ? 1 : 0;
    return index < data_.generalFloats.size() ? data_.generalFloats[index] : 0.0;
}

bool PackageSkinServices::keyboardHints() const { return generalFlag(data_, kShowKeyboardHintsFlag); }

bool PackageSkinServices::flatKeyboard() const { return generalFlag(data_, kFlatKeyboardStyleFlag); }

graphics::Color PackageSkinServices::colour(std::int32_t index) const {
    if (index < 0 || static_cast<std::uint32_t>(index) >= data_.colours.size()) return 0;
    return data_.colours[static_cast<std::uint32_t>(index)];
}

void PackageSkinServices::drawDialogBackground(graphics::Canvas& canvas, const graphics::Rect& rect) {
    canvas.fillRect(rect, colour(kDialogBackgroundColour));
}

}  // namespace skin
