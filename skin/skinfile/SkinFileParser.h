// Reads one skin file ("day.skin" or "night.skin") into the skin data record
// and hands it to the skin factory.  Every value is checked against its range;
// the first fault raises one of the SkinFileParserFormatException family with
// the line it was found on, and nothing of the file is kept.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/memory/RefObject.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "graphics/skin/SkinData.h"
#include "skin/skinfile/SkinFileParserExceptions.h"
#include "skin/skinfile/SkinFileParserItemsDictionary.h"
#include "skin/skinfile/SkinFileParserTokenizer.h"

namespace os {
class InputStream;
}
namespace graphics {
class SkinProvider;
class SkinServices;
}  // namespace graphics

namespace skin {

class SkinFileParser {
public:
    using UnexpectedTokenException = SkinFileParserUnexpectedTokenException;

    // iconNumbers: the sorted POI icon numbers of the package; icons in the
    // file are stored as positions in it.  Neither is owned.
    SkinFileParser(os::InputStream& stream, const os::Vector<std::int32_t>& iconNumbers);
    ~SkinFileParser();
    SkinFileParser(const SkinFileParser&) = delete;
    SkinFileParser& operator=(const SkinFileParser&) = delete;

    // The whole file into out, a record no parse has filled yet.
    void parseInto(graphics::SkinData& out);
    // parseInto, then the skin object from SkinFactory::current(); null when
    // there is no factory or it has no memory.
    os::RefPtr<graphics::SkinServices> parse(graphics::SkinProvider& provider);
    static os::RefPtr<graphics::SkinServices> parseFile(os::InputStream& stream,
                                                        const os::Vector<std::int32_t>& iconNumbers,
                                                        graphics::SkinProvider& provider);

private:
    struct IconPair {
        std::int16_t first = -1, second = -1;
        bool firstNone = true, secondNone = true;
    };
    struct TypeList {
        os::Vector<std::uint16_t> types;
        std::uint16_t rangeEnd = 0;  // with a single type: the end of its range, 0 for none
    };

    void prepare(graphics::SkinData& out);
    std::uint32_t line() const;
    [[noreturn]] void unexpected(std::int32_t expectedKind) const;
    [[noreturn]] void unexpected(const os::String& expectedName) const;
    [[noreturn]] void formatError(const os::String& message) const;
    void expect(std::int32_t kind);
    std::int32_t skipEmptyLines();
    void endRecord();
    os::String readWord();

    void readHeader();
    void readSection(std::uint32_t section);

    // Value forms.
    std::int32_t readDecimal();
    std::uint32_t readUnsigned();
    std::uint8_t readByte();
    graphics::WidthPair readWidthPair();
    std::uint8_t readBoolean();
    double readFloat();
    std::uint32_t readColour();
    std::int32_t readFont();
    std::int16_t readPenStyle();
    std::uint16_t readType();
    std::uint32_t readOpacity();
    std::uint8_t readOpacityPercent();
    std::int16_t readIcon(bool allowNone);
    IconPair readIconPair();
    std::uint16_t readPreferredWidth();
    std::uint8_t readLayer();
    graphics::IconDescription readIconDescription();
    std::int8_t readPattern();
    std::uint8_t readStars();
    std::int16_t readBrandPoiIndex();
    std::int16_t readFogDistance();
    void readTypeList(TypeList& out);

    // Sections (the first four here, the map-object sections in SkinFileSections.cpp).
    void readGeneral();
    void readFonts();
    void readColours();
    void readPens();
    void readPolygons();
    void readPolylines();
    void readEvents(os::Vector<graphics::EventStyle>& table, bool withFlag);
    void readPoints();
    void readPointStyle(os::Vector<graphics::PointStyle>& table, std::int16_t group);
    void readStarPoints();
    void refuseBrandIndexPastInt16(const os::Vector<os::String>& names);
    void readBrandPoints();
    void readInterfaceIcons();
    void readInterfaceBrandPoints();
    void readImages3d();
    void readFogs();
    void readBuildingOpacities();
    void requireRecords(std::uint32_t count, std::uint32_t section) const;

    template <class T>
    T& appendRecord(os::Vector<T>& table) {
        SkinFileParserItemsDictionary::appendCapped(table, line());
        return table.back();
    }

    SkinFileParserTokenizer tokenizer_;
    const os::Vector<std::int32_t>* iconNumbers_;
    std::uint32_t version_ = 0;
    graphics::SkinData* data_ = nullptr;
    graphics::SkinData ownData_;
    SkinFileParserItemsDictionary fonts_;
    SkinFileParserItemsDictionary colours_;
    SkinFileParserItemsDictionary routeStyles_;
    SkinFileParserItemsDictionary generalNumbers_;
    SkinFileParserItemsDictionary generalFloats_;
    SkinFileParserItemsDictionary generalFlags_;
    SkinFileParserItemsDictionary sections_;
};

}  // namespace skin
