// The pictures of the object details that no icon of the font stands for:
// the rating stars "ds_rating_stars_<n>" (n of five stars filled, so that a
// rating reads at a glance) and the dots of the page indicator,
// "search_results_object_point.png" for the other pages and "..._p.png" for
// the one shown.  Each comes back as the SVG text it is rendered from.
#pragma once

#include <string>

namespace skin::maker {

struct DetailsPicture {
    std::string svg;
    int width = 0;
    int height = 0;
};

// Whether the name (with its extension) is one of these pictures.
bool isDetailsPicture(const std::string& name);
// The picture of such a name; std::invalid_argument for any other.
DetailsPicture detailsPicture(const std::string& name);

// The route buttons of the details ("cm_go_to", "cm_begin_route",
// "cm_insert_to_route", "cm_add_to_route", the two-button row's
// "..._single" forms, each with its pressed and disabled states): a button
// face with its icon on the left and its caption beside it, so that the
// caption never covers the icon.
bool isRouteActionButton(const std::string& name);

// The stars' side and count: a rating picture is five sides wide.
inline constexpr int kRatingStarSide = 16;
inline constexpr int kRatingStars = 5;
// A page dot's square.
inline constexpr int kPageDotSide = 16;

}  // namespace skin::maker
