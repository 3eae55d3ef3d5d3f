// Turns the RDS groups of one station into TMC messages.  It learns the
// service (country, location table, service id) from groups 1A and 3A,
// holds user groups back until the service is known, suppresses groups the
// station repeats, assembles multi-group messages with their optional
// fields, and gives each message its expiry time.
//
// The decoder never fails: a group that fits no rule is ignored.  It keeps
// no files, knows no map and has no lock; one thread feeds it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "services/traffic/tmc/TmcMessage.h"

namespace services::traffic {

// The four 16-bit blocks of an RDS group; a is the programme identification
// (PI).
struct RdsGroup {
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    std::uint16_t c = 0;
    std::uint16_t d = 0;

    friend bool operator==(const RdsGroup&, const RdsGroup&) = default;
};

// The stop code of a message without one.
inline constexpr std::uint32_t kTmcNoStopTime = 0xFFFF;

// When a message of the duration code (0-7) ends, received at t (seconds
// since 1970 UTC; days begin at 00:00 UTC).
std::uint64_t tmcPersistenceEnd(std::uint64_t t, std::uint32_t durationCode, bool longLasting);
// The same with a stop code (0-255) that names the time itself;
// kTmcNoStopTime, or any code above 255, falls back to tmcPersistenceEnd.
std::uint64_t tmcStopTime(std::uint64_t t, std::uint32_t durationCode, bool longLasting,
                          std::uint32_t stopCode);

class TmcDecoder {
public:
    // User groups held back while the service is not known; the newest
    // overwrite the oldest beyond this.
    static constexpr std::uint32_t kMaxPending = 300;
    // The application ids of the TMC system groups.
    static constexpr std::uint16_t kApplicationId = 0xCD46;
    static constexpr std::uint16_t kApplicationIdAlternate = 0x0D45;

    TmcDecoder();

    // Starts over for the station pi: its country code goes into the
    // service word (the table and service id stay), the system groups must
    // be seen again and any assembly is dropped.  Held-back groups and the
    // extended country code stay.
    void reset(std::uint16_t pi);

    // Handles one group received at receptionTime (seconds since 1970 UTC);
    // true when the output gained messages.
    bool processGroup(std::uint32_t receptionTime, const RdsGroup& group);

    // The messages decoded since the owner last took them.
    const std::vector<TmcMessage>& output() const { return output_; }
    // Swaps the output with the owner's vector, which is usually empty.
    void swapOutput(std::vector<TmcMessage>& other) { output_.swap(other); }

    std::uint16_t pi() const { return pi_; }
    // Country code, location table number and service id as in
    // TmcMessage::service.
    std::uint16_t serviceWord() const { return message_.service; }
    std::uint8_t extendedCountryCode() const { return message_.ecc; }
    // Both system group variants of the current station have been seen.
    bool serviceKnown() const { return variant0Seen_ && variant1Seen_; }
    std::uint32_t pendingCount() const { return std::uint32_t(pending_.size()); }

private:
    struct PendingGroup {
        std::uint32_t time;
        // A in the low half, B in the high half.
        std::uint32_t ab;
        // C in the low half, D in the high half.
        std::uint32_t cd;
    };

    void systemGroup(const RdsGroup& group);
    void userGroup(std::uint32_t time, const RdsGroup& group);
    void holdBack(std::uint32_t time, const RdsGroup& group);
    void replayPending();
    void decodeUserGroup(std::uint32_t time, std::uint16_t b, std::uint16_t c, std::uint16_t d);
    void startMessage(std::uint32_t time, std::uint16_t c, std::uint16_t d);
    void subsequentGroup(std::uint16_t c, std::uint16_t d);
    // Parses a complete assembly's optional fields when its length is known.
    void finishAssembly();
    void clearAssembly();
    void parseFreeFormat();
    // Appends the message under construction with its expiry.
    void emit(std::uint64_t expiry);

    std::vector<PendingGroup> pending_;
    std::int32_t ring_ = 0;
    std::uint16_t pi_ = 0;
    bool variant0Seen_ = false;
    bool variant1Seen_ = false;
    std::uint32_t lastAb_ = 0;
    std::uint32_t lastCd_ = 0;
    // The duration code of the message under construction, or the
    // continuity index while a multi-group message is assembled.
    std::uint8_t duration_ = 0;
    std::uint8_t received_ = 0;
    // 0 while unknown.
    std::uint8_t expected_ = 0;
    // The 28 free-format bits of each subsequent group, by slot.
    std::array<std::uint32_t, 4> freeFormat_{};
    // Its expiry holds the reception time until the message is handed out;
    // its service word and extended country code are the current service.
    TmcMessage message_;
    std::vector<TmcMessage> output_;
};

}  // namespace services::traffic
