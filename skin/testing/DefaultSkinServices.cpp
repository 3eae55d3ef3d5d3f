/*
 * Loads a skin package once and answers the widgets' questions from the parsed result. The
 * constructor puts a temporary holder in the process-wide holder slot, and the package switch
 * reaches the parser through that holder's reload, which fills data_. The fonts are then read from
 * the package and looked up once per record, so later queries are plain lookups with a fallback
 * for a missing entry. A night skin keeps a second holder installed for its lifetime, so such
 * objects have to be destroyed in the reverse order of their creation.
 */
#include "skin/testing/DefaultSkinServices.h"

#include <exception>
#include <memory>
#include <utility>

#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/text/FontCache.h"
#include "graphics/text/GlyphFont.h"
#include "skin/skinfile/SkinFileParser.h"

namespace skin::testing {

namespace {

// The whole stream, taken over; empty for none.
std::string readWhole(os::InputStream* taken) {
    // Owned before the null test and the reads, so the stream is freed on each way out, an
    // exception included.
    const std::unique_ptr<os::InputStream> stream(taken);
    std::string bytes;
    if (!stream) return bytes;
    char buffer[65536];
    for (;;) {
        const std::uint32_t n = stream->read(buffer, sizeof buffer);
        // A short read does not end the loop; only a read of zero bytes does.
        if (n == 0) break;
        bytes.append(buffer, n);
    }
    return bytes;
}

// The caller takes over the stream. It reads from the string's own buffer, so the string must
// outlive it and stay unchanged.
os::InputStream* memoryStream(const std::string& bytes) {
    return new os::CMemoryInputStream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// Stands in for the skin holder while the package loads: building the skin
// is parsing the day file into the record.  A parser exception is kept and
// thrown once the load is over, so that the package is never left half
// switched.
class ParsingHolder final : public graphics::SkinHolderSeam {
public:
    // Remembers the holder it replaces, which the destructor puts back; holders therefore have to
    // be nested like scopes.
    ParsingHolder(graphics::SkinData& out, bool night)
        : out_(out), previous_(graphics::SkinHolderSeam::current()), night_(night) {
        graphics::SkinHolderSeam::setCurrent(this);
    }
    ~ParsingHolder() override { graphics::SkinHolderSeam::setCurrent(previous_); }
    ParsingHolder(const ParsingHolder&) = delete;
    ParsingHolder& operator=(const ParsingHolder&) = delete;

    bool reload(graphics::SkinProvider& provider) override {
        try {
            // The argument is true for the day file, hence the negation. A missing or empty file
            // returns false without a kept exception, so rethrow does nothing and the
            // constructor's check of the result has to report it.
            const std::unique_ptr<os::InputStream> file(provider.openSkinFile(!night_));
            if (!file || file->size() == 0) return false;
            // Parsed into a local record and moved out only on success, so a parser exception half
            // way leaves out_ as it was.
            graphics::SkinData data;
            SkinFileParser(*file, provider.poiNumbers()).parseInto(data);
            out_ = std::move(data);
            return true;
        } catch (const os::Exception&) {
            // Holds the exception object itself, so rethrow throws it with its original type and
            // message.
            failure_ = std::current_exception();
            return false;
        }
    }
    void release() override {}
    bool isNight() const override { return night_; }
    void rethrow() const {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    graphics::SkinData& out_;
    graphics::SkinHolderSeam* previous_;
    bool night_;
    std::exception_ptr failure_;
};

// Keeps the night variants of the images chosen after the load.
class NightHolder final : public graphics::SkinHolderSeam {
public:
    NightHolder() : previous_(graphics::SkinHolderSeam::current()) {
        graphics::SkinHolderSeam::setCurrent(this);
    }
    ~NightHolder() override { graphics::SkinHolderSeam::setCurrent(previous_); }
    NightHolder(const NightHolder&) = delete;
    NightHolder& operator=(const NightHolder&) = delete;

    // Reports success without parsing: the colours and fonts were already read while ParsingHolder
    // was installed.
    bool reload(graphics::SkinProvider&) override { return true; }
    void release() override {}
    bool isNight() const override { return true; }

private:
    graphics::SkinHolderSeam* previous_;
};

// "DlgBgColor1" in the colour list.
constexpr std::int32_t kDialogBackgroundColour = 38;
// Positions of the general numbers and flags in the skin file's vocabulary.
constexpr std::uint32_t kHorizontalMarginValue = 6;
// These numbers repeat the order of kGeneralIntegerNames by hand; no compile-time check ties them,
// so a word inserted there means renumbering here.
constexpr std::uint32_t kMapProgressBarHeightValue = 1;
constexpr std::uint32_t kBottomMarginValue = 7;
constexpr std::uint32_t kSmallGaugeRowsValue = 8;
constexpr std::uint32_t kSmallGaugeColumnsValue = 9;
constexpr std::uint32_t kBigGaugeRowsValue = 10;
constexpr std::uint32_t kBigGaugeColumnsValue = 11;
constexpr std::uint32_t kMainMenuColumnsValue = 2;
constexpr std::uint32_t kMenuColumnsValue = 3;
// Flags have a table of their own and count from 0 again: "FlatKeyboardStyle" is the third word,
// so 2.
constexpr std::uint32_t kShowKeyboardHintsFlag = 0;
constexpr std::uint32_t kFlatKeyboardStyleFlag = 2;

// A list too short for the index gives 0 instead of a read past its end.
std::int32_t generalNumber(const graphics::SkinData& data, std::uint32_t index) {
    return index < data.generalNumbers.size() ? static_cast<std::int32_t>(data.generalNumbers[index]) : 0;
}

bool generalFlag(const graphics::SkinData& data, std::uint32_t index) {
    return index < data.generalFlags.size() && data.generalFlags[index] != 0;
}

}  // namespace

DefaultSkinServices::DefaultSkinServices(const os::String& packagePath, const graphics::ScreenTriple& screen,
                                         bool night)
    : package_(os::RefPtr<PackageSkinServices>::adopt(new PackageSkinServices())) {
    // For "\Program\Orvalis.ys2" the last backslash is at 8, so the folder is "\Program". A
    // package directly under the root has it at 0 and gets "\" rather than an empty folder name.
    const int slash = packagePath.findLast(u'\\');
    resources().setCacheFolder(slash > 0 ? packagePath.substr(0, static_cast<std::uint32_t>(slash))
                                         : os::String(u"\\"));
    int result;
    {
        // The block ends the holder's life before NightHolder is created; otherwise NightHolder
        // would remember this local object as the previous holder and later put back a dangling
        // pointer.
        ParsingHolder holder(data_, night);
        result = package_->switchSkin(packagePath, screen, false);
        // Comes before the test of the result, so a bad skin file surfaces as the parser's
        // exception and not as the general load failure below. The holder's destructor still runs
        // when this throws.
        holder.rethrow();
    }
    if (result != 2 || !package_->isFullyLoaded())
        throw os::IOException(os::String::format(u"The skin package %ls did not load", packagePath));
    if (night) nightHolder_ = std::make_unique<NightHolder>();
    // Both strings must have their final contents before the font cache is made, because its
    // streams read straight from them.
    regularBytes_ = readWhole(resources().openRootFile(u"Font.ttf"));
    boldBytes_ = readWhole(resources().openRootFile(u"FontBD.ttf"));
    fontCache_ = std::make_unique<graphics::FontCache>(memoryStream(regularBytes_), memoryStream(boldBytes_));
    // Sized like the record list so that one index serves both; slot 0 stays null because the loop
    // starts at 1.
    fonts_.assign(data_.fonts.size(), nullptr);
    for (std::uint32_t i = 1; i < data_.fonts.size(); ++i) {
        const graphics::SkinFontRecord& record = data_.fonts[i];
        fonts_[i] = getFont(record.size, record.bold, record.antialiased, record.outline);
    }
}

// Defined here, where FontCache is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it. The night holder is the last member, so it is
// destroyed first and gives the slot back while the package still exists.
DefaultSkinServices::~DefaultSkinServices() = default;

// The constructor calls this for each font record, so the font cache has to exist before that
// loop.
graphics::Font* DefaultSkinServices::getFont(std::uint32_t pixelSize, std::uint8_t bold,
                                             std::uint8_t antialias, std::uint32_t outlineWidth) {
    if (!fontCache_) return nullptr;
    return fontCache_->get(graphics::FontDescriptor{pixelSize, bold, antialias, outlineWidth});
}

graphics::Font* DefaultSkinServices::font(std::int32_t id) {
    // The sign is tested before the cast. With 124 records the ids 1 to 123 are looked up, while 0
    // and 124 give null.
    if (id <= 0 || static_cast<std::uint32_t>(id) >= fonts_.size()) return nullptr;
    return fonts_[static_cast<std::size_t>(id)];
}

std::uint8_t DefaultSkinServices::logPixel() const {
    // Entry 0 is "LogPixel". The result is one byte, so only the low eight bits are kept; an empty
    // list gives 0.
    return data_.generalNumbers.size() > 0 ? static_cast<std::uint8_t>(data_.generalNumbers[0] & 0xFF) : 0;
}

graphics::Color DefaultSkinServices::colour(std::int32_t index) const {
    // Negative indices are refused here too, with the same 0 as those past the end.
    if (index < 0 || static_cast<std::uint32_t>(index) >= data_.colours.size()) return 0;
    return data_.colours[static_cast<std::uint32_t>(index)];
}

void DefaultSkinServices::drawDialogBackground(graphics::Canvas& canvas, const graphics::Rect& rect) {
    canvas.fillRect(rect, colour(kDialogBackgroundColour));
}

std::int32_t DefaultSkinServices::horizontalMargin() const {
    return generalNumber(data_, kHorizontalMarginValue);
}

std::int32_t DefaultSkinServices::bottomMargin() const { return generalNumber(data_, kBottomMarginValue); }

std::int32_t DefaultSkinServices::mapProgressBarHeight() const {
    return generalNumber(data_, kMapProgressBarHeightValue);
}

std::int32_t DefaultSkinServices::menuColumns(bool submenu) const {
    return generalNumber(data_, submenu ? kMenuColumnsValue : kMainMenuColumnsValue);
}

std::int32_t DefaultSkinServices::dashboardColumns(bool big) const {
    return generalNumber(data_, big ? kBigGaugeColumnsValue : kSmallGaugeColumnsValue);
}

std::int32_t DefaultSkinServices::dashboardRows(bool big) const {
    return generalNumber(data_, big ? kBigGaugeRowsValue : kSmallGaugeRowsValue);
}

// Row counts are fractional and come from generalFloats, where the main menu is entry 0 and a
// submenu entry 1; the column counts are integers in generalNumbers.
double DefaultSkinServices::menuRows(bool submenu) const {
    const std::uint32_t index = submenu ? 1 : 0;
    return index < data_.generalFloats.size() ? data_.generalFloats[index] : 0.0;
}

bool DefaultSkinServices::keyboardHints() const { return generalFlag(data_, kShowKeyboardHintsFlag); }

bool DefaultSkinServices::flatKeyboard() const { return generalFlag(data_, kFlatKeyboardStyleFlag); }

}  // namespace skin::testing
