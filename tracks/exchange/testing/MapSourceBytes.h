// Hand-assembled MapSource and Garmin GPS database bytes for the tests and
// the fuzz seeds, built field by field from the record layouts and sharing
// nothing with the program's writers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tracks::mpsbytes {

class Bytes {
public:
    Bytes& u8(std::uint32_t v) {
        data_.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Bytes& u16(std::uint32_t v) { return u8(v & 0xFF).u8(v >> 8 & 0xFF); }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& s32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    Bytes& f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return u32(static_cast<std::uint32_t>(bits)).u32(static_cast<std::uint32_t>(bits >> 32));
    }
    // The bytes as they stand, no terminator.
    Bytes& raw(const std::string& s) {
        data_.insert(data_.end(), s.begin(), s.end());
        return *this;
    }
    // The bytes and a zero byte.
    Bytes& text(const std::string& s) { return raw(s).u8(0); }
    Bytes& fill(std::uint8_t byte, std::size_t count) {
        data_.insert(data_.end(), count, byte);
        return *this;
    }
    Bytes& append(const Bytes& other) {
        data_.insert(data_.end(), other.data_.begin(), other.data_.end());
        return *this;
    }
    // A record: the body's length, the type letter and the body.
    Bytes& record(char type, const Bytes& body) {
        u32(static_cast<std::uint32_t>(body.size())).u8(static_cast<std::uint8_t>(type));
        return append(body);
    }
    std::size_t size() const { return data_.size(); }
    const std::vector<std::uint8_t>& data() const { return data_; }

private:
    std::vector<std::uint8_t> data_;
};

// The headers as the program writes them, and the trailer.
inline Bytes mpsHeader() {
    Bytes b;
    b.raw(std::string("MsRcd\0", 6)).u32(2).raw("D").u16(104);
    b.u32(26).raw("A").u16(413).text("OV").text("Jan  1 2026").text("12:00:00");
    return b;
}
inline Bytes gdbHeader(std::uint16_t version = 109) {
    Bytes b;
    b.raw(std::string("MsRcf\0", 6)).u32(2).raw("D").u16(version);
    b.u32(26).raw("A").u16(600).text("OV").text("Jan  1 2026").text("11:59:59");
    return b.text("MapSource");
}
inline Bytes trailer() { return Bytes().u32(2).raw("V").u8(0).u8(1); }

// A 31-byte MapSource track point; absent values are zero bytes.
struct MpsPoint {
    std::int32_t lat = 0, lon = 0;
    bool hasAltitude = false;
    double altitude = 0;
    bool hasTime = false;
    std::uint32_t time = 0;
    bool hasDepth = false;
    double depth = 0;
};
inline Bytes mpsPoint(const MpsPoint& p) {
    Bytes b;
    b.s32(p.lat).s32(p.lon);
    b.u8(p.hasAltitude).f64(p.hasAltitude ? p.altitude : 0);
    b.u8(p.hasTime).u32(p.hasTime ? p.time : 0);
    return b.u8(p.hasDepth).f64(p.hasDepth ? p.depth : 0);
}

// The body of a MapSource 'T' record.
inline Bytes mpsTrack(const std::string& name, const std::vector<MpsPoint>& points,
                      std::uint32_t claimed = 0xFFFFFFFF) {
    Bytes b;
    b.text(name).u8(0).u32(0).u32(claimed == 0xFFFFFFFF ? static_cast<std::uint32_t>(points.size())
                                                        : claimed);
    for (const MpsPoint& p : points) b.append(mpsPoint(p));
    return b;
}

// The 35-byte block of a database waypoint: class, the fixed runs and the
// position.
inline Bytes gdbWaypointBlock(std::uint32_t pointClass, std::int32_t lat, std::int32_t lon,
                              std::uint32_t word23 = 0xFFFFFFFF) {
    Bytes b;
    b.u32(pointClass).fill(0, 9).fill(0xFF, 8).fill(0, 2).u32(word23);
    return b.s32(lat).s32(lon);
}

// A database waypoint body in the layout of the version given.
struct GdbWaypoint {
    std::string name;
    std::uint32_t pointClass = 0;
    std::uint32_t word23 = 0xFFFFFFFF;
    std::int32_t lat = 0, lon = 0;
    bool hasAltitude = false;
    double altitude = 0;
    std::string comment;
    bool hasProximity = false;
    double proximity = 0;
    std::uint32_t labelMode = 0;
    std::uint32_t type = 18;
    bool hasDepth = false;
    double depth = 0;
    std::vector<std::string> notes;
    bool hasTemperature = false;
    double temperature = 0;
    bool hasTime = false;
    std::uint32_t time = 0;
};
inline Bytes gdbWaypoint(const GdbWaypoint& w, std::uint16_t version) {
    Bytes b;
    b.text(w.name).append(gdbWaypointBlock(w.pointClass, w.lat, w.lon, w.word23));
    b.u8(w.hasAltitude);
    if (w.hasAltitude) b.f64(w.altitude);
    b.text(w.comment).u8(w.hasProximity);
    if (w.hasProximity) b.f64(w.proximity);
    b.u32(w.labelMode).u32(0).u32(w.type).u32(0);
    b.u8(w.hasDepth);
    if (w.hasDepth) b.f64(w.depth);
    b.fill(0, 7);
    if (version > 108) {
        b.u32(static_cast<std::uint32_t>(w.notes.size()));
        for (const std::string& n : w.notes) b.text(n);
    } else {
        b.text(w.notes.empty() ? std::string() : w.notes.back());
    }
    b.fill(0, 2).u8(w.hasTemperature);
    if (w.hasTemperature) b.f64(w.temperature);
    b.u8(w.hasTime);
    if (w.hasTime) b.u32(w.time);
    if (version > 108) b.fill(0, 6);
    return b;
}

}  // namespace tracks::mpsbytes
