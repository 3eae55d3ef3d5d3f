// A user's waypoint: a named map point with a type, a time and optional
// measurements, as the waypoint store keeps it and the exchange formats read
// and write it.  The head (flags to temperature) mirrors the fixed part of a
// record of the waypoints file.
#pragma once

#include <cstdint>

#include "base/datetime/DateTime.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace os {
class DataWriter;
}  // namespace os

namespace proto::cloud {
class Waypoint;
}  // namespace proto::cloud

namespace tracks {

class Waypoint {
public:
    static constexpr std::uint32_t kRemoved = 0x0001;
    static constexpr std::uint32_t kNoAltitude = 0x0002;
    static constexpr std::uint32_t kHasDepth = 0x0008;
    static constexpr std::uint32_t kHasTemperature = 0x0010;
    static constexpr std::uint32_t kPlaceholder = 0x0100;
    static constexpr std::uint32_t kProximityGiven = 0x8000;

    static constexpr std::int32_t kDefaultType = 18;
    static constexpr std::int32_t kHomeType = 221;
    static constexpr std::int32_t kWorkType = 222;
    // Types run from 0 to this one; anything above marks a damaged record.
    static constexpr std::int32_t kLastType = 222;

    // Bytes of the fixed part of a file record, current and older form.
    static constexpr std::uint32_t kRecordSize = 71;
    static constexpr std::uint32_t kOldRecordSize = 39;

    // Position 0,0, a cleared time, empty texts, everything else zero.
    Waypoint() = default;
    ~Waypoint() = default;
    Waypoint(const Waypoint&) = delete;
    Waypoint& operator=(const Waypoint&) = delete;

    bool isRemoved() const { return (flags & kRemoved) != 0; }
    void markRemoved() { flags |= kRemoved; }
    bool isPlaceholder() const { return (flags & kPlaceholder) != 0; }
    void setPlaceholder(bool on);
    bool hasAltitude() const { return (flags & kNoAltitude) == 0; }

    // The 14-bit type kept in the low byte and the upper six bits of the
    // label byte.
    std::int32_t type() const { return typeLow + 256 * (labelModeAndTypeHigh >> 2); }
    void setType(std::int32_t type);
    // 0 no label, 1 the display name, 2 (and 3) the description.
    std::int32_t labelMode() const { return labelModeAndTypeHigh & 3; }
    void setLabelMode(std::int32_t mode);

    // Same position, type and (case-sensitive) name.
    bool equals(const Waypoint& other) const;
    // Copies the head, flags included, and the four texts.
    void assign(const Waypoint& other);
    // By x, then y, then type, then the names; negative, 0 or positive.
    static int compare(const Waypoint& a, const Waypoint& b);

    // The name as every screen shows it: "Home" and "Work" (any case)
    // translated, other names as stored.
    os::String displayName() const;
    // A name that is "Home" or "Work", untranslated or translated and in any
    // case, is stored as the untranslated word.
    void normalizeSpecialName();
    // "Home" gets the home type and "Work" the work type; the label mode
    // stays.
    void applySpecialType();

    // The head of a current record (kRecordSize bytes); the position as
    // stored (doubled).  The time is rebuilt as UTC from its calendar fields.
    void readRecord(const std::uint8_t* bytes);
    // The head of an older record (kOldRecordSize bytes); the position as
    // stored (doubled), the time from its OLE date.
    void readOldRecord(const std::uint8_t* bytes);
    // The current head, position doubled.
    void writeRecord(os::DataWriter& writer) const;
    void releaseTexts();

    void toProto(proto::cloud::Waypoint& message) const;
    void fromProto(const proto::cloud::Waypoint& message);

    // --- The head -----------------------------------------------------------
    std::uint32_t flags = 0;
    os::Point position;  // map units
    os::DateTime time;   // UTC
    float altitude = 0;  // metres, unless kNoAltitude
    // Metres of the proximity alarm; off below an absolute value of 1.
    float proximity = 0;
    std::uint8_t typeLow = 0;
    std::uint8_t labelModeAndTypeHigh = 0;
    // Carried through the MapSource formats (the cloud's colour code); 0 for
    // waypoints made here.
    std::uint8_t extraByte = 0;
    float depth = 0;        // with kHasDepth
    float temperature = 0;  // with kHasTemperature

    // --- The texts ----------------------------------------------------------
    os::String name;  // "Home" and "Work" stored untranslated
    os::String description;
    os::String notes;
    os::String extraText;

    // --- Kept by the store and the list -------------------------------------
    Waypoint* next = nullptr;
    Waypoint* nextNear = nullptr;
    // The record's index in the last saved file; removed ones not counted.
    std::int32_t fileIndex = 0;
    // Whole metres, cached by the waypoint list while it sorts.
    std::int32_t listDistance = 0;
};

}  // namespace tracks
