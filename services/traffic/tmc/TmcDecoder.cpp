/*
 * Decodes RDS groups into TMC messages and works out when each one expires. processGroup sends
 * each group by its type: system groups fill in the service word, and user groups wait in pending_
 * until both variants have come, then go to decodeUserGroup. message_ is both the current service
 * and the message being built, with the reception time in its expiry, so emit appends a copy with
 * the real expiry and leaves message_ as it is. duration_ also has two uses, the continuity index
 * during an assembly and the duration code while fields are parsed.
 */
#include "services/traffic/tmc/TmcDecoder.h"

#include "services/traffic/tmc/TmcEventTable.h"

namespace services::traffic {

namespace {

constexpr std::uint64_t kDay = 86400;
constexpr std::uint64_t kHour = 3600;
constexpr std::uint64_t kMinute = 60;

// Group type and version, bits 11-15 of block B.
constexpr std::uint32_t kGroup1A = 2;
constexpr std::uint32_t kGroup3A = 6;
constexpr std::uint32_t kGroup8A = 16;

constexpr std::uint32_t kSlotBits = 28;

// Value widths of the free-format labels 0-15.
constexpr std::uint8_t kLabelWidth[16] = {3, 3, 5, 5, 5, 8, 8, 8, 8, 11, 16, 16, 16, 16, 0, 0};

struct CivilDate {
    std::int64_t year;
    std::uint32_t month;  // 1-12
    std::uint32_t day;    // 1-31
};

// Days since 1970-01-01 of a proleptic Gregorian date; a day past the end of
// its month runs into the next one.
std::int64_t daysFromCivil(std::int64_t year, std::uint32_t month, std::uint32_t day) {
    // The year is counted from March, which puts a leap day at its end, so January and February
    // belong to the year before.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // 1 March is day 0 and 1 January is (153 x 10 + 2) / 5 = 306. day is simply added, which is
    // why day 31 of a 30-day month becomes the 1st of the next.
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

CivilDate civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const std::uint32_t day = std::uint32_t(dayOfYear - (153 * mp + 2) / 5 + 1);
    const std::uint32_t month = std::uint32_t(mp < 10 ? mp + 3 : mp - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::uint32_t daysInMonth(std::int64_t year, std::uint32_t month) {
    const std::int64_t next = month == 12 ? daysFromCivil(year + 1, 1, 1) : daysFromCivil(year, month + 1, 1);
    return std::uint32_t(next - daysFromCivil(year, month, 1));
}

std::uint64_t midnightOf(std::int64_t days) { return std::uint64_t(days) * kDay; }

bool longLastingEvent(std::uint32_t eventWord) {
    return TmcEventTable::at(eventWord & TmcMessage::kEventCodeMask).longLasting();
}

}  // namespace

std::uint64_t tmcPersistenceEnd(std::uint64_t t, std::uint32_t durationCode, bool longLasting) {
    const std::uint64_t endOfDay = (t / kDay + 1) * kDay;
    durationCode &= 7;
    if (longLasting) {
        switch (durationCode) {
        case 0:
            return t + kHour;
        case 1:
            return t + 2 * kHour;
        case 2:
            return endOfDay;
        default:
            return endOfDay + kDay;
        }
    }
    static constexpr std::uint64_t kDynamic[7] = {15 * kMinute, 15 * kMinute, 30 * kMinute, kHour,
                                                  2 * kHour,    3 * kHour,    4 * kHour};
    return durationCode == 7 ? endOfDay : t + kDynamic[durationCode];
}

std::uint64_t tmcStopTime(std::uint64_t t, std::uint32_t durationCode, bool longLasting,
                          std::uint32_t stopCode) {
    if (stopCode > 255) return tmcPersistenceEnd(t, durationCode, longLasting);
    const std::int64_t today = std::int64_t(t / kDay);
    const std::uint64_t timeOfDay = t % kDay;
    if (stopCode <= 95) {
        // Codes 0 to 95 are quarter hours of the day. At 10:00, code 40 is 10:00 and stays today,
        // while 39 is 09:45 and means tomorrow.
        const std::uint64_t at = stopCode * 15 * kMinute;
        return midnightOf(at >= timeOfDay ? today : today + 1) + at;
    }
    if (stopCode <= 200) return midnightOf(today + 1) + (stopCode - 96) * kHour;
    const CivilDate now = civilFromDays(today);
    if (stopCode <= 231) {
        // 201 to 231 are days of the month. A day already past means next month: 219 on 20
        // December is 19 January.
        const std::uint32_t day = stopCode - 200;
        if (day >= now.day) return midnightOf(daysFromCivil(now.year, now.month, day));
        return now.month == 12 ? midnightOf(daysFromCivil(now.year + 1, 1, day))
                               : midnightOf(daysFromCivil(now.year, now.month + 1, day));
    }
    // 232 to 255 are pairs for each month, its last day and its middle. Code 235 gives g = 3,
    // February, and 29 / 2 = 14 in a leap year. The current month stays in this year.
    const std::uint32_t g = stopCode - 232;
    const std::uint32_t month = g / 2 + 1;
    const std::int64_t year = month >= now.month ? now.year : now.year + 1;
    const std::uint32_t length = daysInMonth(year, month);
    const std::uint32_t day = g % 2 == 0 ? length : length / 2;
    return midnightOf(daysFromCivil(year, month, day));
}

TmcDecoder::TmcDecoder() = default;

void TmcDecoder::reset(std::uint16_t pi) {
    pi_ = pi;
    message_.service = std::uint16_t((message_.service & ~0x000Fu) | (pi >> 12));
    variant0Seen_ = false;
    variant1Seen_ = false;
    duration_ = 0;
    // Zeros match no group that gets through processGroup, whose PI has a low byte other than 0,
    // so the next user group cannot count as a repeat.
    lastAb_ = 0;
    lastCd_ = 0;
    clearAssembly();
}

bool TmcDecoder::processGroup(std::uint32_t receptionTime, const RdsGroup& group) {
    // Must come before the PI comparison, or a group with such a PI would reset the station in
    // use.
    if ((group.a & 0xFF) == 0) return false;
    if (group.a != pi_) reset(group.a);
    const std::size_t before = output_.size();
    switch (group.b >> 11) {
    case kGroup1A:
        // Variant 0 carries the extended country code.
        if (((group.c >> 12) & 7) == 0) message_.ecc = std::uint8_t(group.c & 0xFF);
        break;
    case kGroup3A:
        systemGroup(group);
        break;
    case kGroup8A:
        userGroup(receptionTime, group);
        break;
    default:
        break;
    }
    return output_.size() != before;
}

void TmcDecoder::systemGroup(const RdsGroup& group) {
    if ((group.c & 0x8000) != 0) return;
    if (group.d != kApplicationId && group.d != kApplicationIdAlternate) return;
    const std::uint16_t value = (group.c >> 6) & 0x3F;
    if ((group.c & 0x4000) == 0) {
        variant0Seen_ = true;
        message_.service = std::uint16_t((message_.service & ~0x03F0u) | value << 4);
    } else {
        variant1Seen_ = true;
        message_.service = std::uint16_t((message_.service & ~0xFC00u) | value << 10);
    }
    if (serviceKnown()) replayPending();
}

void TmcDecoder::userGroup(std::uint32_t time, const RdsGroup& group) {
    const std::uint32_t ab = group.a | std::uint32_t(group.b) << 16;
    const std::uint32_t cd = group.c | std::uint32_t(group.d) << 16;
    // Only the user group directly before is compared, so a, b, a gives three messages. The pair
    // is stored before the tuning check, so a tuning group also separates two equal ones.
    if (ab == lastAb_ && cd == lastCd_) return;
    lastAb_ = ab;
    lastCd_ = cd;
    // Tuning information names other stations; it is no message.
    if ((group.b & 0x10) != 0) return;
    if (!serviceKnown()) {
        holdBack(time, group);
        return;
    }
    replayPending();
    decodeUserGroup(time, group.b, group.c, group.d);
}

void TmcDecoder::holdBack(std::uint32_t time, const RdsGroup& group) {
    const PendingGroup entry{time, group.a | std::uint32_t(group.b) << 16,
                             group.c | std::uint32_t(group.d) << 16};
    if (pending_.size() < kMaxPending) {
        pending_.push_back(entry);
        return;
    }
    // Once full, ring_ marks the oldest entry. The 301st group overwrites entry 0 and moves ring_
    // to 1, where the replay then starts.
    pending_[std::size_t(ring_)] = entry;
    ring_ = (ring_ + 1) % std::int32_t(kMaxPending);
}

void TmcDecoder::replayPending() {
    // Oldest first: from the ring position to the end, then from the start.
    std::vector<PendingGroup> groups;
    groups.swap(pending_);
    const std::size_t n = groups.size();
    const std::size_t first = n == 0 ? 0 : std::size_t(ring_) % n;
    ring_ = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const PendingGroup& g = groups[(first + i) % n];
        // Groups held from a station left since then must not be decoded with the new one's
        // service.
        if ((g.ab & 0xFFFF) != pi_) continue;
        decodeUserGroup(g.time, std::uint16_t(g.ab >> 16), std::uint16_t(g.cd & 0xFFFF),
                        std::uint16_t(g.cd >> 16));
    }
}

void TmcDecoder::decodeUserGroup(std::uint32_t time, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    if ((b & 0x08) != 0) {
        // startMessage comes first: finishing an older assembly resets duration_, which would lose
        // the code set on the next line.
        startMessage(time, c, d);
        duration_ = std::uint8_t(b & 7);
        emit(tmcPersistenceEnd(message_.expiry, duration_, longLastingEvent(message_.eventWord)));
        duration_ = 0;
        return;
    }
    const std::uint8_t ci = std::uint8_t(b & 7);
    if (ci == 0) return;
    if ((c & 0x8000) != 0) {
        startMessage(time, c, d);
        duration_ = ci;
        return;
    }
    if (ci != duration_) {
        clearAssembly();
        return;
    }
    subsequentGroup(c, d);
}

void TmcDecoder::startMessage(std::uint32_t time, std::uint16_t c, std::uint16_t d) {
    // Must run before the fields below are overwritten, since it may still emit the previous
    // message from message_ and its slots.
    finishAssembly();
    clearAssembly();
    message_.expiry = time;
    message_.location = d;
    // The event code and a 3-bit extent; bit 15 (diversion advice, or the
    // first-group mark) is not kept.
    message_.eventWord = c & 0x3FFF;
    message_.flags = std::uint8_t((message_.flags & 0xF0) | ((c >> 14) & 1));
}

void TmcDecoder::subsequentGroup(std::uint16_t c, std::uint16_t d) {
    // gsi counts the groups still to come. A second group with gsi 2 announces three, which take
    // slots 0, 1 and 2 with gsi 2, 1 and 0. gsi is at most 3, so the four slots suffice.
    const std::uint32_t gsi = (c >> 12) & 3;
    if ((c & 0x4000) != 0) {
        if (expected_ != 0) return;
        expected_ = std::uint8_t(gsi + 1);
    } else if (expected_ == 0) {
        // The second group was lost: the message cannot be completed.
        clearAssembly();
        return;
    } else if (gsi >= expected_) {
        // Otherwise the unsigned slot below would wrap below 0 and index outside the array.
        return;
    }
    const std::uint32_t slot = expected_ - gsi - 1;
    freeFormat_[slot] = std::uint32_t(c & 0x0FFF) << 16 | d;
    received_ = std::uint8_t(received_ | 1u << slot);
    if (received_ == (1u << expected_) - 1) {
        parseFreeFormat();
        clearAssembly();
    }
}

void TmcDecoder::finishAssembly() {
    // An assembly whose length is known goes out even with gaps; one without its second group is
    // dropped.
    if (expected_ != 0) parseFreeFormat();
}

void TmcDecoder::clearAssembly() {
    received_ = 0;
    expected_ = 0;
    // Lost groups therefore read as zeros, which look like padding and end the parse.
    freeFormat_.fill(0);
}

void TmcDecoder::parseFreeFormat() {
    const std::uint32_t available = kSlotBits * expected_;
    std::uint32_t position = 0;
    // Reads width bits, highest first, across slot borders: position 28 is bit 27 of slot 1.
    auto read = [&](std::uint32_t width) {
        std::uint32_t value = 0;
        for (std::uint32_t i = 0; i < width; ++i, ++position) {
            const std::uint32_t slot = position / kSlotBits;
            const std::uint32_t bit = kSlotBits - 1 - position % kSlotBits;
            value = value << 1 | ((freeFormat_[slot] >> bit) & 1);
        }
        return value;
    };
    duration_ = 0;
    std::uint32_t stop = kTmcNoStopTime;
    bool inverted = false;
    // Evaluated at each emit, so the fields may come in any order. The != turns the event's kind
    // around when control code 3 was seen.
    auto expiry = [&] {
        return tmcStopTime(message_.expiry, duration_, longLastingEvent(message_.eventWord) != inverted,
                           stop);
    };
    while (available - position >= 4) {
        const std::uint32_t label = read(4);
        const std::uint32_t width = kLabelWidth[label];
        if (width > available - position) break;
        const std::uint32_t value = read(width);
        // Label 0 with value 0 is the padding after the last field.
        if (label == 0 && value == 0) break;
        switch (label) {
        case 0:
            duration_ = std::uint8_t(value);
            break;
        case 1:
            if (value == 2) message_.flags |= TmcMessage::kDirectionChanged;
            if (value == 3) inverted = true;
            // Bits 14 and 15 belong to the extent, which starts at bit 11, so code 6 adds 8 and
            // code 7 adds 16.
            if (value == 6) message_.eventWord |= 0x4000;
            if (value == 7) message_.eventWord |= 0x8000;
            break;
        case 2:
            message_.length = std::uint8_t(value);
            message_.flags |= TmcMessage::kHasLength;
            break;
        case 4:
        case 5: {
            message_.quantity = std::uint8_t(value);
            const bool small = TmcEventTable::at(message_.eventCode()).hasSmallQuantifier();
            // The value is stored either way; only the flag says whether it fits. A small type
            // takes values below 32.
            if (value < (small ? 32u : 256u))
                message_.flags |= TmcMessage::kHasQuantity;
            else
                message_.flags &= std::uint8_t(~TmcMessage::kHasQuantity);
            break;
        }
        case 8:
            stop = value;
            break;
        case 9:
            // Hands out the message so far, then goes on with a new event. The mask 0x3800 keeps
            // the extent from the first group and drops what codes 6 and 7 added.
            emit(expiry());
            duration_ = 0;
            message_.eventWord = std::uint16_t((message_.eventWord & 0x3800) | value);
            message_.flags &= std::uint8_t(
                ~(TmcMessage::kDirectionChanged | TmcMessage::kHasLength | TmcMessage::kHasQuantity));
            stop = kTmcNoStopTime;
            inverted = false;
            break;
        default:
            break;
        }
    }
    emit(expiry());
    duration_ = 0;
}

void TmcDecoder::emit(std::uint64_t expiry) {
    TmcMessage out = message_;
    out.expiry = expiry;
    output_.push_back(out);
}

}  // namespace services::traffic
