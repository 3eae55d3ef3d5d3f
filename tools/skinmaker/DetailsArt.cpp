/*
 * Decides by name which pictures of the object details are drawn here and builds their SVG text. A
 * name first loses its extension, then ratingStarsOf or a comparison with the dot's name picks the
 * drawing; isDetailsPicture and detailsPicture make the same tests, so a name the first accepts
 * never makes the second throw. Both need the same change when a picture is added.
 */
#include "tools/skinmaker/DetailsArt.h"

#include <stdexcept>

namespace skin::maker {

namespace {

const std::string kRatingHead = "ds_rating_stars_";
const std::string kDotBase = "search_results_object_point";

// Cuts at the first dot; a name without one comes back whole, since npos as a length means the
// rest of the string.
std::string baseOf(const std::string& name) { return name.substr(0, name.find('.')); }

// 0 to 5, -1 for a name that is no rating picture.
int ratingStarsOf(const std::string& base) {
    // The length test allows exactly one character after the head, so "ds_rating_stars_10" is
    // refused instead of being read by its last digit.
    if (base.rfind(kRatingHead, 0) != 0 || base.size() != kRatingHead.size() + 1) return -1;
    const char digit = base.back();
    return digit >= '0' && digit <= '5' ? digit - '0' : -1;
}

std::string svgOf(int width, int height, const char* viewBox, const std::string& body) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(width) + "' height='" +
           std::to_string(height) + "' viewBox='" + viewBox + "'>" + body + "</svg>";
}

std::string ratingSvg(int stars) {
    static constexpr int kStar[10][2] = {{12, 2},  {15, 9}, {22, 9}, {16, 14}, {18, 21},
                                         {12, 17}, {6, 21}, {8, 14}, {2, 9},   {9, 9}};
    std::string body;
    for (int i = 0; i < kRatingStars; ++i) {
        std::string points;
        // Each star has its own 24-unit cell, so the third star's tip lies at x = 12 + 48 = 60 and
        // five cells fill the 120 units of the view box.
        for (const auto& [x, y] : kStar) points += std::to_string(x + 24 * i) + "," + std::to_string(y) + " ";
        body += "<polygon points='" + points + "' fill='" + (i < stars ? "#f5b400" : "#c8c8c8") + "'/>";
    }
    return svgOf(120, 24, "0 0 120 24", body);
}

// The shown page's dot is larger and in the title's blue; the others are
// small grey dots, so that the row reads as "page k of n".
std::string pageDotSvg(bool current) {
    const std::string body = current ? "<circle cx='12' cy='12' r='8' fill='#1e63c8'/>"
                                       "<circle cx='12' cy='12' r='3.5' fill='#ffffff'/>"
                                     : "<circle cx='12' cy='12' r='5.5' fill='#9aa0a6'/>";
    return svgOf(24, 24, "0 0 24 24", body);
}

}  // namespace

bool isRouteActionButton(const std::string& name) {
    std::string base = baseOf(name);
    // Cuts the state ending so that one list serves every state: "cm_go_to_single_p" becomes
    // "cm_go_to_single". The match below is exact, so "cm_go_to_alt" fails.
    for (const std::string state : {"_p", "_d"})
        if (base.size() > state.size() && base.compare(base.size() - state.size(), state.size(), state) == 0)
            base.resize(base.size() - state.size());
    for (const char* button : {"cm_go_to", "cm_go_to_single", "cm_begin_route", "cm_begin_route_single",
                               "cm_insert_to_route", "cm_add_to_route"})
        if (base == button) return true;
    return false;
}

bool isDetailsPicture(const std::string& name) {
    const std::string base = baseOf(name);
    return ratingStarsOf(base) >= 0 || base == kDotBase || base == kDotBase + "_p";
}

DetailsPicture detailsPicture(const std::string& name) {
    const std::string base = baseOf(name);
    // Zero stars is a valid picture, hence the test against 0 and not for a true value.
    if (const int stars = ratingStarsOf(base); stars >= 0)
        return {ratingSvg(stars), kRatingStars * kRatingStarSide, kRatingStarSide};
    if (base == kDotBase || base == kDotBase + "_p")
        return {pageDotSvg(base != kDotBase), kPageDotSide, kPageDotSide};
    throw std::invalid_argument("no details picture is called " + name);
}

}  // namespace skin::maker
