/*
 * Lays out a zone file in memory, with absolute file offsets as references. The calls on
 * TimeZoneFileWriter only collect objects and hand out their indexes as ids; bytes() then runs a
 * fresh Layout, which writes an object when something first refers to it and afterwards returns
 * the offset it noted. A table of references goes out as zeros and is patched once the objects
 * behind it have their offsets. An object that nothing refers to is not written.
 */
#include "device/testing/TimeZoneFileWriter.h"

#include <fstream>
#include <map>

namespace device::testing {

namespace {

class Bytes {
public:
    std::vector<std::uint8_t> out;

    std::size_t size() const { return out.size(); }
    void u8(std::uint8_t v) { out.push_back(v); }
    // Low byte first, whatever the machine's own order: 0x1234 becomes 34 12. u32() builds on
    // this.
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void date(const PackedDate& d) {
        u16(d.year);
        u8(d.month);
        u8(d.dayOfWeek);
        u8(d.day);
        u8(d.hour);
        u8(d.minute);
    }
    // Takes 64 bytes whatever the text: a shorter one is filled up with zeros, a longer one is
    // cut, and one of 32 units or more has no terminator.
    void name(const std::u16string& text) {
        for (std::size_t i = 0; i < 32; ++i) u16(i < text.size() ? text[i] : 0);
    }
    // The four bytes must exist already; this overwrites them and does not grow the file.
    void patch32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
};

// Writes objects once each, patching the references to them.
class Layout {
public:
    Layout(const std::vector<std::vector<std::pair<std::int16_t, std::int16_t>>>& polylines,
           const std::vector<std::vector<std::pair<std::uint8_t, std::uint32_t>>>& polygons,
           const std::vector<TimeZoneFileWriter::Zone>& zones)
        : polylines_(polylines), polygons_(polygons), zones_(zones) {}

    Bytes file;

    std::uint32_t zone(std::uint32_t id) {
        auto known = zoneAt_.find(id);
        if (known != zoneAt_.end()) return known->second;
        // An id that was never handed out makes at() throw std::out_of_range; polygon() and
        // polyline() do the same.
        const TimeZoneFileWriter::Zone& z = zones_.at(id);
        const auto at = static_cast<std::uint32_t>(file.size());
        zoneAt_[id] = at;
        file.name(z.key);
        file.name(z.daylightName);
        file.u16(static_cast<std::uint16_t>(z.bias));
        file.u16(static_cast<std::uint16_t>(z.daylightBias));
        file.date(z.toStandard);
        file.date(z.toDaylight);
        // The count lands 146 bytes into the record: 64 + 64 for the names, 2 + 2 for the biases
        // and 7 + 7 for the dates.
        file.u32(static_cast<std::uint32_t>(z.parts.size()));
        std::vector<std::size_t> slots;
        // The whole table must be out before the first polygon is written, because polygon()
        // appends to the same file and would split the table. The kind bytes lie between the
        // references, so the slots are noted one by one, 5 bytes apart.
        for (const auto& [kind, polygon] : z.parts) {
            file.u8(kind);
            slots.push_back(file.size());
            file.u32(0);
        }
        for (std::size_t i = 0; i < z.parts.size(); ++i) file.patch32(slots[i], polygon(z.parts[i].second));
        return at;
    }

private:
    std::uint32_t polygon(std::uint32_t id) {
        auto known = polygonAt_.find(id);
        if (known != polygonAt_.end()) return known->second;
        const auto& chains = polygons_.at(id);
        const auto at = static_cast<std::uint32_t>(file.size());
        polygonAt_[id] = at;
        file.u32(static_cast<std::uint32_t>(chains.size()));
        std::vector<std::size_t> slots;
        for (const auto& [direction, line] : chains) {
            file.u8(direction);
            slots.push_back(file.size());
            file.u32(0);
        }
        for (std::size_t i = 0; i < chains.size(); ++i) file.patch32(slots[i], polyline(chains[i].second));
        return at;
    }

    std::uint32_t polyline(std::uint32_t id) {
        auto known = polylineAt_.find(id);
        if (known != polylineAt_.end()) return known->second;
        const auto& points = polylines_.at(id);
        const auto at = static_cast<std::uint32_t>(file.size());
        polylineAt_[id] = at;
        // Four points take 4 + 4 * 4 = 20 bytes.
        file.u32(static_cast<std::uint32_t>(points.size()));
        for (const auto& [x, y] : points) {
            file.u16(static_cast<std::uint16_t>(x));
            file.u16(static_cast<std::uint16_t>(y));
        }
        return at;
    }

    const std::vector<std::vector<std::pair<std::int16_t, std::int16_t>>>& polylines_;
    const std::vector<std::vector<std::pair<std::uint8_t, std::uint32_t>>>& polygons_;
    const std::vector<TimeZoneFileWriter::Zone>& zones_;
    std::map<std::uint32_t, std::uint32_t> zoneAt_;
    std::map<std::uint32_t, std::uint32_t> polygonAt_;
    std::map<std::uint32_t, std::uint32_t> polylineAt_;
};

}  // namespace

std::uint32_t TimeZoneFileWriter::polyline(std::vector<std::pair<std::int16_t, std::int16_t>> points) {
    polylines_.push_back(std::move(points));
    return static_cast<std::uint32_t>(polylines_.size() - 1);
}

std::uint32_t TimeZoneFileWriter::polygon(std::vector<std::pair<std::uint8_t, std::uint32_t>> chains) {
    polygons_.push_back(std::move(chains));
    return static_cast<std::uint32_t>(polygons_.size() - 1);
}

// The first corner is not repeated at the end: square(0, 0, 10, 20) gives (0, 0), (10, 0), (10,
// 20), (0, 20).
std::uint32_t TimeZoneFileWriter::square(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1) {
    return polygon({{'f', polyline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}})}});
}

std::uint32_t TimeZoneFileWriter::zone(Zone zone) {
    zones_.push_back(std::move(zone));
    return static_cast<std::uint32_t>(zones_.size() - 1);
}

void TimeZoneFileWriter::periodBlock(PackedDate from, PackedDate until, std::vector<std::uint32_t> zones) {
    periods_.push_back({from, until, std::move(zones)});
}

std::vector<std::uint8_t> TimeZoneFileWriter::bytes() const {
    Layout layout(polylines_, polygons_, zones_);
    Bytes& file = layout.file;
    // Looping over a std::string leaves out the literal's terminating zero, which would shift
    // everything after it.
    for (char c : std::string("timezone")) file.u8(static_cast<std::uint8_t>(c));
    file.u32(static_cast<std::uint32_t>(base_.size()));
    std::size_t table = file.size();
    for (std::size_t i = 0; i < base_.size(); ++i) file.u32(0);
    for (std::size_t i = 0; i < base_.size(); ++i) file.patch32(table + 4 * i, layout.zone(base_[i]));

    for (const Period& period : periods_) {
        file.date(period.from);
        file.date(period.until);
        const std::size_t length = file.size();
        file.u32(0);
        // The length counts from here, after its own field, to the end of the last object the
        // block adds. A block with one zone that is already in the file has 8 + 4 + 4 = 16.
        const std::size_t start = file.size();
        for (int i = 0; i < 8; ++i) file.u8(0);
        file.u32(static_cast<std::uint32_t>(period.zones.size()));
        table = file.size();
        for (std::size_t i = 0; i < period.zones.size(); ++i) file.u32(0);
        for (std::size_t i = 0; i < period.zones.size(); ++i)
            file.patch32(table + 4 * i, layout.zone(period.zones[i]));
        file.patch32(length, static_cast<std::uint32_t>(file.size() - start));
    }
    return file.out;
}

void TimeZoneFileWriter::writeTo(const std::string& path) const {
    const std::vector<std::uint8_t> data = bytes();
    // Binary mode keeps bytes of value 10 from being turned into line ends on Windows.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

}  // namespace device::testing
