/*
 * Turns a TMC message into its sentence and its map item. tmcMapItem takes the pictogram and lanes
 * from the event table and the text from tmcEventText, which translates the phrase, has
 * resolveParts fill in the parentheses through tmcQuantityText, and appends the affected length.
 * The phrase and event tables are indexed by the same code and must agree: a phrase containing Q
 * is resolved only if its event entry has a quantifier type.
 */
#include "services/traffic/tmc/TmcEventText.h"

#include <array>

#include "app/modules/StatusText.h"
#include "base/text/Locale.h"
#include "services/traffic/tmc/TmcEventTable.h"
#include "services/traffic/tmc/TmcMessage.h"

namespace services::traffic {

namespace {

struct Phrase {
    std::uint16_t code;
    const char16_t* text;
};

constexpr Phrase kPhrases[] = {
    {1, u"traffic problem"},
    {2, u"queuing traffic (with average speeds Q). Danger of stationary traffic"},
    {12, u"(Q) accident(s), traffic being directed around accident area"},
    {24, u"bridge closed"},
    {101, u"stationary traffic"},
    {204, u"accident involving (a/Q) heavy lorr(y/ies)"},
    {1101, u"heavy snowfall (Q)"},
    {1610, u"delays up to 15 minutes for heavy lorr(y/ies)"},
    {1907, u"(null event) {no event description, but location etc. given in message}"},
    // Two spaces before the brace, as the phrase is listed.
    {2006, u"closed for vehicles with less than three occupants  {not valid for lorries}"},
};

constexpr std::array<os::TrText, TmcEventTable::kSize> makeTexts() {
    std::array<os::TrText, TmcEventTable::kSize> texts{};
    // A null text marks a code without a phrase; tmcEventText tests for it before translating.
    for (auto& t : texts) t = os::TrText{nullptr, nullptr};
    for (const Phrase& p : kPhrases) texts[p.code] = os::TrText{p.text, kTmcTextContext};
    return texts;
}

constexpr std::array<os::TrText, TmcEventTable::kSize> kTexts = makeTexts();

// The translated text is the format string, so a catalogue entry must keep the conversion: %d for
// this overload, %.1f for the double one.
os::String formatted(const char16_t* text, const char16_t* context, std::int32_t value) {
    return os::String::format(os::tr(text, context).c_str(), value);
}

os::String formatted(const char16_t* text, const char16_t* context, double value) {
    return os::String::format(os::tr(text, context).c_str(), value);
}

// 0.1 steps up to 10, then 0.5 steps.
double tenthsThenHalves(std::uint32_t v) { return v <= 100 ? 0.1 * v : 10.0 + 0.5 * (v - 100); }

// Resolves the parenthesised parts of a phrase, left to right.
os::String resolveParts(os::String text, const TmcMessage& m, std::uint32_t type) {
    // Code 12 with quantity 3 starts "3 accidents", without one "accident"; code 204 gives "2
    // heavy lorries" or "a heavy lorry".
    const bool hasQuantity = m.hasQuantity();
    std::uint32_t from = 0;
    for (;;) {
        const int open = text.find(u'(', from);
        if (open < 0) break;
        const int close = text.find(u')', std::uint32_t(open) + 1);
        // A translation with an unclosed part keeps the rest as it stands.
        if (close < 0) break;
        const os::String inside = text.substr(std::uint32_t(open) + 1, std::uint32_t(close - open - 1));
        const int slash = inside.find(u'/');
        os::String replacement;
        if (slash >= 0)
            replacement = hasQuantity ? inside.substr(std::uint32_t(slash) + 1)
                                      : inside.substr(0, std::uint32_t(slash));
        else if (hasQuantity)
            replacement = inside;
        if (hasQuantity) {
            const int q = replacement.find(u'Q');
            if (q >= 0) {
                // Only the chosen alternative is searched, and only its first Q replaced. A
                // quantity out of range has no text, so the whole part is dropped rather than left
                // with a gap.
                const os::String quantity = tmcQuantityText(type, m.quantity);
                replacement =
                    quantity.isEmpty() ? os::String() : replacement.replace(std::uint32_t(q), 1, quantity);
            }
        }
        std::uint32_t start = std::uint32_t(open);
        std::uint32_t end = std::uint32_t(close) + 1;
        if (replacement.isEmpty()) {
            // One space goes with the part, so that no double space is left.
            if (start > 0) {
                // Code 2 without a quantity becomes "queuing traffic. Danger", with no space
                // before the full stop.
                if (*text.charAt(start - 1) == u' ') --start;
            } else if (end < text.length() && *text.charAt(end) == u' ') {
                // A part at the very start, such as the "(Q) " of code 12, has no space before it,
                // so the one after it goes.
                ++end;
            }
        }
        text = text.replace(start, end - start, replacement);
        // Resuming behind the inserted text keeps it from being parsed again, and the rest shrinks
        // each round, so the loop ends.
        from = start + replacement.length();
    }
    return text;
}

os::String lengthText(std::uint32_t code) {
    code &= 31;
    if (code == 0) return os::tr(u"affected length is more than 100 km", kTmcTextContext);
    // Steps of 1, 2 and 5 km: 10 gives 10, 11 gives 12, 15 gives 20, 16 gives 25 and 31 gives 100.
    const std::int32_t km = code <= 10   ? std::int32_t(code)
                            : code <= 15 ? std::int32_t(code - 5) * 2
                                         : std::int32_t(code - 11) * 5;
    return formatted(u"affected length is %d km", kTmcTextContext, km);
}

}  // namespace

const os::TrText& TmcEventTexts::at(std::uint32_t code) { return kTexts[code & (TmcEventTable::kSize - 1)]; }

os::String tmcQuantityText(std::uint32_t type, std::uint32_t v) {
    // From here v is at least 1, so the formulas below start at their first step. A 0 in types 2
    // and 3 becomes 32, fails their range checks and yields no text.
    if (v == 0) v = type <= 5 ? 32 : 256;
    const std::int32_t n = std::int32_t(v);
    switch (type) {
    case 0:
        // 28 stays 28, 29 gives 30 and 32 gives 36.
        return os::String::format(u"%d", v <= 28 ? n : (n - 14) * 2);
    case 1:
        // 4 stays 4, 5 gives 10, 14 gives 100, 15 gives 150 and 32 gives 1000.
        return os::String::format(u"%d", v <= 4 ? n : v <= 14 ? (n - 4) * 10 : (n - 12) * 50);
    case 2:
        if (v > 30) return os::String();
        return formatted(u"less than %d m", u"traffic message visibility meters", 10 * n);
    case 3:
        if (v > 21) return os::String();
        return os::String::format(u"%d%%", 5 * n - 5);
    case 4:
        return formatted(u"of up to %d km/h", u"traffic message speed", 5 * n);
    case 5:
        if (v <= 10) return formatted(u"of up to %d min", u"traffic message duration minutes", 5 * n);
        // 11 gives 1 h and 22 gives 12 h; then 6-hour steps, 23 giving 18 h and 32 giving 72 h.
        return formatted(u"of up to %d h", u"traffic message duration hours",
                         v <= 22 ? n - 10 : (n - 20) * 6);
    case 6:
        if (v > 101) return os::String();
        return os::String::format(u"%d \u00B0C", n - 51);
    case 7: {
        if (v > 144) return os::String();
        const std::int32_t minutes = 10 * n - 10;
        // 1 gives 00:00 and 144 gives 23:50, the last ten-minute step of a day.
        return os::String::format(u"%02d:%02d", minutes / 60, minutes % 60);
    }
    case 8:
        if (v > 200) return os::String();
        // 120 gives 10.0 + 0.5 * 20 = 20.0 t; the limit of 200 gives 60.0 t.
        return formatted(u"%.1f t", u"traffic message weight tonnes", tenthsThenHalves(v));
    case 9:
        if (v > 240) return os::String();
        return formatted(u"%.1f m", u"traffic message limit meters", tenthsThenHalves(v));
    case 10:
        if (v == 256) return os::String();
        return formatted(u"of up to %d mm", u"traffic message rain/snow millimeters", n);
    case 11:
        if (v > 204) return os::String();
        return formatted(u"%.1f MHz", u"traffic message FM station", 87.5 + 0.1 * v);
    case 12:
        if (v > 135) return os::String();
        // The scale jumps between two bands: 15 gives 279 kHz, 16 gives 531 kHz and 135 gives 1602
        // kHz.
        return formatted(u"%d kHz", u"traffic message AM station", v < 16 ? 9 * n + 144 : 9 * n + 387);
    default:
        return os::String();
    }
}

os::String tmcEventText(const TmcMessage& m) {
    os::String text;
    const os::TrText& phrase = TmcEventTexts::at(m.eventCode());
    if (phrase.text != nullptr) {
        text = os::tr(phrase);
        const std::uint32_t type = TmcEventTable::at(m.eventCode()).quantifierType();
        // Without a quantifier type the parentheses are kept as text, as in "(null event)" of code
        // 1907.
        if (type != TmcEventEntry::kNoQuantifier) text = resolveParts(text, m, type);
        if (!text.isEmpty()) {
            // Must follow resolveParts: the phrase of code 12 begins with a parenthesis until its
            // parts are resolved. The write goes straight into text, so the empty case is excluded
            // first.
            char16_t* first = text.charAt(0);
            *first = char16_t(os::Locale::toUpper(*first));
        }
    }
    if (m.hasLength()) {
        // The comma only joins two parts; without a phrase the length stands alone.
        if (!text.isEmpty()) text.appendChars(u", ", 2);
        text.append(lengthText(m.length));
    }
    return text;
}

app::StatusText tmcMapItem(const TmcMessage& m) {
    const TmcEventEntry& event = TmcEventTable::at(m.eventCode());
    // Made now, so it carries the current time.
    app::StatusText item;
    item.kind = std::int32_t(event.pictogram());
    item.lanes = event.laneMask();
    item.readOnly = 1;
    item.text = tmcEventText(m);
    return item;
}

}  // namespace services::traffic
