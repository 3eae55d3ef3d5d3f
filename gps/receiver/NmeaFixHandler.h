// Turns the decoded sentences of an NMEA-0183 receiver into fixes.  A
// receiver sends one burst of sentences per position epoch, all with the
// same UTC time; their values collect in the epoch builder, and the first
// sentence with a new time publishes the epoch: its values are merged into
// the published builder, whose fix goes to the hub as a complete fix.
// Values the receiver stops sending leave the published fix 5 s later.
#pragma once

#include <cstdint>

#include "base/collections/BitSet.h"
#include "base/datetime/DateTime.h"
#include "gps/NmeaParser.h"
#include "gps/receiver/FixBuilder.h"

namespace gps {

class NmeaReceiver;

class NmeaFixHandler final : public NmeaSentenceHandler {
public:
    // Satellite systems, found from the talker and from satellite numbers;
    // the last takes every other talker and number.
    static constexpr std::int32_t kSystemCount = 6;
    // Satellite numbers 0 to 330 have a usage bit.
    static constexpr std::uint32_t kSatelliteNumbers = 331;
    // An epoch's usage bits and published values last this long.
    static constexpr std::uint32_t kValueLifetime = 5000;  // ms

    NmeaFixHandler();

    // When the receiver opens: the publication clock and the satellite state
    // start again; the builders, the last sentence time and the known date
    // stay.
    void reset(NmeaReceiver* receiver);

    // Publishes the epoch when it has values that were not published and
    // the last publication is more than maxAge ms back.
    void publishIfStale(std::uint32_t maxAge);
    // Whether anything was published since reset, and when.
    bool hasPublished() const { return published_; }
    std::uint32_t lastPublishTick() const { return lastPublishTick_; }

    const FixBuilder& epochFix() const { return epochFix_; }
    const FixBuilder& publishedFix() const { return publishedFix_; }
    // The time of the last published epoch with a valid fix; invalid until
    // there is one.
    const os::DateTime& knownDate() const { return knownDate_; }

    void onGga(const NmeaGga& sentence) override;
    void onGll(const NmeaGll& sentence) override;
    void onGsa(const NmeaGsa& sentence) override;
    void onGsv(const NmeaGsv& sentence) override;
    void onRmc(const NmeaRmc& sentence) override;
    void onHdg(const NmeaHdg& sentence) override;
    void onMmf(const NmeaMmf& sentence) override;
    void onDpt(const NmeaDpt& sentence) override;
    void onDbt(const NmeaDbt& sentence) override;
    void onMtw(const NmeaMtw& sentence) override;
    void onGarminAltitude(const NmeaGarminAltitude& sentence) override;
    void onGarminErrors(const NmeaGarminErrors& sentence) override;

private:
    struct GsvSlots {
        NmeaGsvEntry entries[NmeaGsv::kMaxEntries];
    };

    // Publishes the epoch when the sentence's time differs from the last
    // one (an absent time counts as midnight).
    void onSentenceTime(const NmeaTime& time, bool hasTime);
    // Whether the epoch builder was set since the last publication.
    bool epochChanged() const;
    void publish();
    // The date of a GGA or GLL time from the known date; false when no
    // date is known or the time is no time of day.
    bool dateTimeOf(const NmeaTime& time, os::DateTime& result) const;
    void reportEpochAsUpdate();
    void updateSatellitesInUse(const NmeaGsa& sentence);

    NmeaReceiver* receiver_ = nullptr;
    FixBuilder epochFix_;
    FixBuilder publishedFix_;
    std::uint32_t lastPublishTick_ = 0;
    // Clear after reset: then any epoch counts as stale and a chunk without
    // data as the protocol's absence, as if the last publication were long
    // ago.
    bool published_ = false;
    NmeaTime lastSentenceTime_{};
    bool hasSentenceTime_ = false;
    os::DateTime knownDate_;
    os::BitSet satellitesInUse_;
    std::uint32_t systemClearTicks_[kSystemCount] = {};
    GsvSlots gsvSlots_[kSystemCount] = {};
};

}  // namespace gps
