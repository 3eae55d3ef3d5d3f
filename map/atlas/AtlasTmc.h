// Traffic messages name road locations by location codes: a country (its
// extended country code and country code), a location table number and a
// 16-bit code, plus an extent that counts further locations along the road.
// An atlas group may carry a table of such codes in its index (header offset
// 148): which code follows which in either direction of a road, how linear
// locations are made of point locations, and which codes stand for another.
// AtlasTmcTable reads that table and walks the chain of codes a message
// covers; the Atlas runs it over its groups.
//
// Countries are numbered by the rows of a fixed country table (row 0 stands
// for none).  A key packs a country code (bits 0 to 7), an extended country
// code (bits 8 to 15, 0 = any) and a location table number (bits 16 to 23).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace os {
class InputStream;
class StreamSource;
}  // namespace os

namespace map {

struct AtlasGroup;

// {extended country code, country code, first table number, last table number}
struct TmcCountryRow {
    std::uint8_t ecc = 0;
    std::uint8_t cc = 0;
    std::uint8_t firstTable = 0;
    std::uint8_t lastTable = 0;
};

inline constexpr std::uint32_t kTmcCountryRowCount = 59;
extern const TmcCountryRow kTmcCountryRows[kTmcCountryRowCount];

inline std::uint32_t tmcCountryCode(std::uint32_t key) { return key & 0xFF; }
inline std::uint32_t tmcExtendedCountryCode(std::uint32_t key) { return (key >> 8) & 0xFF; }
inline std::uint32_t tmcTableNumber(std::uint32_t key) { return (key >> 16) & 0xFF; }

// Whether the group's index holds a table: a position, in an index version
// that knows the field.
bool hasTmcTable(const AtlasGroup& group);

class AtlasTmcTable {
public:
    // Reads the header of the table at position (bytes) of source, which
    // must outlive the table.  A table whose fields are wider than 32 bits or
    // whose records run past the end of the source throws
    // MapFormatException; stream failures pass through.
    AtlasTmcTable(os::StreamSource& source, std::uint32_t position);
    ~AtlasTmcTable();
    AtlasTmcTable(const AtlasTmcTable&) = delete;
    AtlasTmcTable& operator=(const AtlasTmcTable&) = delete;

    // Only the two bases, as a quick test of which country and table the
    // table serves; the same errors as the constructor for a table whose
    // first six bytes lie past the end.
    static void readBases(os::StreamSource& source, std::uint32_t position, std::uint32_t& countryBase,
                          std::uint32_t& tableBase);

    std::uint32_t countryBase() const { return countryBase_; }
    std::uint32_t tableBase() const { return tableBase_; }
    std::uint32_t linkCount() const { return links_.count; }
    std::uint32_t segmentCount() const { return segments_.count; }
    std::uint32_t aliasCount() const { return aliases_.count; }
    // Whether the stored widths reach the country index and table number.
    bool covers(std::uint32_t country, std::uint32_t table) const;

    // A record: its code and its further codes (the links 0 and 1; the first,
    // second and third code; the further code).
    struct Record {
        std::uint16_t code = 0;
        std::uint16_t words[3] = {0, 0, 0};
    };
    enum class Part { Links, Segments, Aliases };
    // Binary search of one part by (country, table, code).
    bool find(Part part, std::uint32_t country, std::uint32_t table, std::uint16_t code, Record& out);

    // Appends the codes that a message at start covers in direction (0 or
    // not 0) with extent further locations; with endToo, the code the walk
    // ends on as well.  Appends nothing when the table does not know start.
    // However the table is linked, the walk makes at most linkCount() steps.
    void walk(std::uint32_t country, std::uint32_t table, std::uint16_t start, std::uint32_t direction,
              std::uint32_t extent, bool endToo, std::vector<std::uint16_t>& out);

private:
    struct Layout {
        std::uint32_t startBit = 0;  // from the table's position
        std::uint32_t count = 0;
        std::uint32_t recordBits = 0;
        std::uint32_t words = 0;
    };
    const Layout& layout(Part part) const;
    std::int64_t compare(const Layout& layout, std::uint32_t index, std::uint32_t country,
                         std::uint32_t table, std::uint16_t code, Record& out);
    std::uint32_t readCount(std::uint32_t bit);

    std::unique_ptr<os::InputStream> stream_;
    std::uint32_t position_;
    std::uint32_t countryWidth_ = 0;
    std::uint32_t tableWidth_ = 0;
    std::uint32_t countryBase_ = 0;
    std::uint32_t tableBase_ = 0;
    Layout links_, segments_, aliases_;
};

}  // namespace map
