// The named values of an online point of interest as its server sends them:
// UTF-8 lines "KEY=value" become a card's attributes, which every reader of
// the card then parses.  A value reads as a number only when it wholly is
// one, the stars never exceed 5, what reads back is what the text says, and
// merging the card into another keeps every value that was there.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/collections/StringMap.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "screens/mapscreen/cards/CardValues.h"
#include "screens/mapscreen/cards/ObjectCard.h"

namespace {

using screens::ObjectCard;

void fuzzCheck(bool condition) {
    if (!condition) std::abort();
}

bool allDigits(const os::String& text) {
    if (text.isEmpty()) return false;
    for (std::uint32_t i = 0; i < text.length(); ++i)
        if (*text.charAt(i) < u'0' || *text.charAt(i) > u'9') return false;
    return true;
}

// The value read back says what the text says, leading zeros aside.
void checkUnsigned(const os::String& text, std::uint32_t value) {
    fuzzCheck(allDigits(text));
    std::uint32_t first = 0;
    while (first + 1 < text.length() && *text.charAt(first) == u'0') ++first;
    fuzzCheck(os::String::fromUInt(value).equals(text.substr(first)));
}

void readAll(const ObjectCard& card) {
    os::String text;
    std::uint32_t value = 0;
    if (ObjectCard::objectId(card, value)) {
        fuzzCheck(card.properties.get(screens::CardAttributeKeys::objectId(), text));
        checkUnsigned(text, value);
    }
    if (ObjectCard::stars(card, value)) {
        fuzzCheck(value <= screens::kMaxStars);
        fuzzCheck(card.properties.get(screens::CardAttributeKeys::starsRating(), text));
        checkUnsigned(text, value);
    }
    float rating = 0;
    std::uint32_t count = 0;
    if (ObjectCard::review(card, rating, count)) {
        fuzzCheck(std::isfinite(rating));
        fuzzCheck(card.properties.get(screens::CardAttributeKeys::reviewVoices(), text));
        checkUnsigned(text, count);
    }
    os::String url, description;
    if (ObjectCard::bookingUrl(card, url))
        fuzzCheck(card.properties.get(screens::CardAttributeKeys::bookingUrl(), text));
    ObjectCard::onlineDescription(card, description);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const os::String input = os::fromUtf8(reinterpret_cast<const char*>(data), size);
    os::StringMap values;
    std::uint32_t start = 0;
    while (start <= input.length()) {
        int end = input.find(u'\n', start);
        if (end < 0) end = static_cast<int>(input.length());
        const os::String line = input.substr(start, static_cast<std::uint32_t>(end) - start);
        const int equals = line.find(u'=');
        if (equals > 0)
            values.set(line.substr(0, static_cast<std::uint32_t>(equals)), line.substr(equals + 1));
        start = static_cast<std::uint32_t>(end) + 1;
    }

    ObjectCard online;
    ObjectCard::setAttributes(online, &values);
    fuzzCheck(online.properties.count() == values.count());
    readAll(online);

    // Into a card of its own values and into one without: the merge keeps
    // the values of the card that has an object id already, and adds the
    // online card's everywhere.
    ObjectCard same;
    ObjectCard::setAttributes(same, &values);
    ObjectCard::mergeOnline(online, same);
    readAll(same);
    ObjectCard empty;
    ObjectCard::mergeOnline(online, empty);
    readAll(empty);
    std::uint32_t id = 0;
    if (ObjectCard::objectId(online, id)) {
        fuzzCheck(empty.properties.count() == values.count());
    } else {
        fuzzCheck(empty.properties.count() == 0);
    }

    // The setters write what the readers take back whole.
    ObjectCard written(online);
    ObjectCard::setObjectId(written, 4000000000u);
    ObjectCard::setStars(written, 5);
    ObjectCard::setReview(written, 4.5f, 12);
    std::uint32_t stars = 0, count = 0;
    float rating = 0;
    fuzzCheck(ObjectCard::objectId(written, id) && id == 4000000000u);
    fuzzCheck(ObjectCard::stars(written, stars) && stars == 5);
    fuzzCheck(ObjectCard::review(written, rating, count) && rating == 4.5f && count == 12);
    return 0;
}
