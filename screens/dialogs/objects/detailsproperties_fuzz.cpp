// The contact and online texts of a map object or an online point of
// interest as the details page reads them: UTF-8 lines "KEY=value" become a
// card's properties.  The readers never read past a text, a rating is 0 to
// 5, a score line holds a score part only for a score in (0, 10], phone
// numbers come out trimmed and without commas, a dialled number is digits
// with at most a leading '+', and an address that names a foreign scheme
// never reaches the browser.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/collections/StringMap.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "screens/dialogs/objects/KeyValueTable.h"
#include "screens/dialogs/objects/ObjectDetailsPages.h"
#include "screens/mapscreen/cards/ObjectCard.h"

namespace {

using screens::ObjectCard;

void detailsFuzzCheck(bool condition) {
    if (!condition) std::abort();
}

os::String detailsFuzzKey(const char16_t* key) { return os::String(key); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const os::String input = os::fromUtf8(reinterpret_cast<const char*>(data), size);
    ObjectCard card;
    std::uint32_t start = 0;
    while (start <= input.length()) {
        int end = input.find(u'\n', start);
        if (end < 0) end = static_cast<int>(input.length());
        const os::String line = input.substr(start, static_cast<std::uint32_t>(end) - start);
        const int equals = line.find(u'=');
        if (equals > 0)
            card.properties.set(line.substr(0, static_cast<std::uint32_t>(equals)), line.substr(equals + 1));
        start = static_cast<std::uint32_t>(end) + 1;
    }

    std::uint32_t id = 0;
    screens::detailsObjectId(card, id);
    std::int32_t stars = -1;
    if (screens::detailsStars(card, stars)) detailsFuzzCheck(stars >= 0 && stars <= 5);
    float score = 0;
    std::int32_t count = -1;
    if (screens::detailsReview(card, score, count)) {
        detailsFuzzCheck(std::isfinite(score));
        const os::String text = screens::detailsScoreText(score, count);
        const bool scorePart =
            text.findString(os::String(u"</b>/10 ")) >= 0 && text.startsWith(os::String(u"<b>"));
        detailsFuzzCheck(scorePart == (score > 0.0f && score <= 10.0f));
    }

    const os::String phone = screens::detailsProperty(card, detailsFuzzKey(u"PHONE_ID"));
    for (const os::String& number : screens::splitPhoneNumbers(phone)) {
        detailsFuzzCheck(!number.isEmpty() && number.find(u',') < 0);
        detailsFuzzCheck(number.equals(number.trim()));
        const os::String dialled = screens::normalizePhoneNumber(number);
        for (std::uint32_t i = 0; i < dialled.length(); ++i) {
            const char16_t c = *dialled.charAt(i);
            detailsFuzzCheck((c >= u'0' && c <= u'9') || (c == u'+' && i == 0));
        }
    }

    for (const char16_t* key : {u"WEBPAGE_ID", u"BOOKING_URL_ID", u"EMAIL_ID"}) {
        const os::String address = screens::detailsProperty(card, detailsFuzzKey(key));
        if (!screens::detailsLinkAllowed(address)) {
            const os::String lower = address.lowerCopy();
            for (const char16_t* allowed : {u"http:", u"https:", u"mailto:", u"tel:"})
                detailsFuzzCheck(!lower.startsWith(os::String(allowed)));
        }
    }

    // The contact rows as the page lays them out: the separator never ends
    // the last row, and the affixes keep their bound.
    std::vector<screens::KeyValueRow> rows;
    rows.emplace_back(os::String(u"Phone"), phone);
    rows.emplace_back(os::String(u"Fax"), screens::detailsProperty(card, detailsFuzzKey(u"FAX_ID")));
    const screens::KeyValueTableLayout layout(rows, 0, 0,
                                              screens::detailsProperty(card, detailsFuzzKey(u"SUFFIX")),
                                              screens::detailsProperty(card, detailsFuzzKey(u"SEPARATOR")));
    detailsFuzzCheck(layout.labelSuffix().length() <= screens::KeyValueTableLayout::kMaxAffix);
    detailsFuzzCheck(layout.rowSeparator().length() <= screens::KeyValueTableLayout::kMaxAffix);
    detailsFuzzCheck(layout.valueText(1).equals(rows[1].value()));
    screens::detailsAddressText(card);
    return 0;
}
