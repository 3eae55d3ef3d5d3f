// What one page of the object details shows, worked out from its card: the
// rating line, the address and its distance, the contact numbers, whether
// the coordinates may be shown.  The page itself is built by the dialog
// (PoiDetailsDlg::buildPage) from these.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace screens {

class ObjectCard;
class ObjectDetailsServices;

// The card's online identifier, when "OBJECT_ID" is a number.
bool detailsObjectId(const ObjectCard& card, std::uint32_t& out);
// "STARS_RATING_ID" when it is a number from 0 to 5.
bool detailsStars(const ObjectCard& card, std::int32_t& out);
// "REVIEW_RATING_ID" and "REVIEW_VOICES_ID", when both are there and
// numbers.
bool detailsReview(const ObjectCard& card, float& score, std::int32_t& count);

// The rating line's marked-up text: "<b>%0.1f</b>/10 " of the score when
// 0 < score <= 10, then, unless count is -1, "based on <b>one</b> review"
// or "based on <b>%u</b> reviews".
os::String detailsScoreText(float score, std::int32_t count);

// The address line of a page: the card's region text, else its composed
// address line; empty when it equals the name.
os::String detailsAddressText(const ObjectCard& card);
// The distance to the card in whole metres: from position when one is
// known, else from the card's squared distance in map units.
std::int64_t detailsDistanceMetres(const ObjectCard& card, const os::Point* position);
// The metres of a squared distance in map units: its integer square root
// times 20037508 / 2^30; a negative one counts as 0.
std::int64_t squaredMapDistanceMetres(std::int64_t squared);

// The card's map code bit 0 hides its coordinates.
bool detailsShowCoordinates(const ObjectCard& card, ObjectDetailsServices& services);
// The position a page shows and copies: the waypoint's for a waypoint
// card, else the card's.
os::Point detailsPosition(const ObjectCard& card);

// The numbers of a phone property: split at ',', each trimmed, empty ones
// left out.
std::vector<os::String> splitPhoneNumbers(const os::String& property);
// Digits only, a leading '+' kept.
os::String normalizePhoneNumber(const os::String& number);

// Whether an address from map or online data may go to the browser: not
// when it names a scheme of its own other than http, https, mailto and tel
// ("javascript:...", "file:..."), which the browser rule would otherwise
// take for a host name.  A host followed by a port names no scheme.
bool detailsLinkAllowed(const os::String& address);

// The card's property under key, empty when it has none.
os::String detailsProperty(const ObjectCard& card, const os::String& key);

}  // namespace screens
