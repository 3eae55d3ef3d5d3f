/*
 * Turns one town of a model into a map description and the description into file bytes.
 * featuresByTown sorts the model's streets, buildings, number ranges and points of interest by
 * town, so a caller with several towns can do that once and pass the result on. The description is
 * filled in a fixed order: streets first, then houses from buildings, then houses from number
 * ranges, and only then the range points, which are measured from the bounds of the finished
 * houses. English texts gather on the side throughout and are added at the end.
 */
#include "tools/demoatlas/ClassicMapOutput.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "mapwriter/BitSink.h"

namespace map::demo {

namespace w = map::writer;

const PoiCategoryType& poiCategoryType(PoiCategory category) {
    // Rows are picked by the numeric value of the category, so their order must follow the
    // enumeration. The table is static, so the returned reference stays valid.
    static const PoiCategoryType kTypes[kPoiCategoryCount] = {
        {0x2A00, u"Restaurant", u"Restaurant"},
        {0x2A0E, u"Café", u"Cafe"},
        {0x2F01, u"Tankstelle", u"Fuel station"},
        {0x2E05, u"Apotheke", u"Pharmacy"},
        {0x2F06, u"Bank", u"Bank"},
        {0x2E02, u"Supermarkt", u"Supermarket"},
        {0x2B01, u"Hotel", u"Hotel"},
        {0x2C02, u"Museum", u"Museum"},
    };
    const auto index = static_cast<std::size_t>(category);
    if (index >= kPoiCategoryCount) throw std::invalid_argument("unknown point of interest category");
    return kTypes[index];
}

namespace {

const Node& nodeAt(const Model& model, std::uint32_t node) {
    if (node >= model.nodes.size()) throw std::invalid_argument("a node that is not there");
    return model.nodes[node];
}

std::u16string digits(std::uint32_t n) {
    const std::string text = std::to_string(n);
    return {text.begin(), text.end()};
}

// The texts of the map in its main language, and their English forms.
class Naming {
public:
    // Keeps a reference: each call may add a text to this language, which must outlive the object
    // and be complete before it is copied.
    explicit Naming(w::SmallMapLanguage& english) : english_(english) {}

    std::u16string operator()(const Names& names) const {
        // A thing with only an English name uses that as its main text and gets no English form of
        // its own.
        const std::u16string main = names.de.empty() ? names.en : names.de;
        // One text has one English form: the first thing named so decides.
        if (!names.en.empty() && names.en != main) english_.texts.emplace(main, names.en);
        return main;
    }

private:
    w::SmallMapLanguage& english_;
};

// Starts inside out, with x0 greater than x1, which marks it as empty; the first point added sets
// all four sides.
struct StoredBounds {
    std::int64_t x0 = std::numeric_limits<std::int64_t>::max();
    std::int64_t y0 = std::numeric_limits<std::int64_t>::max();
    std::int64_t x1 = std::numeric_limits<std::int64_t>::min();
    std::int64_t y1 = std::numeric_limits<std::int64_t>::min();
    void add(std::int64_t x, std::int64_t y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
};

}  // namespace

std::vector<InterpolatedNumber> interpolatedNumbers(const Model& model, const Interpolation& interpolation) {
    if (interpolation.nodes.size() < 2)
        throw std::invalid_argument("an interpolation line of fewer than two nodes");
    // Entry i is the distance along the line from the first node to node i, so the last entry is
    // the whole length.
    std::vector<double> along{0.0};
    for (std::size_t i = 1; i < interpolation.nodes.size(); ++i) {
        const Node& a = nodeAt(model, interpolation.nodes[i - 1]);
        const Node& b = nodeAt(model, interpolation.nodes[i]);
        along.push_back(along.back() +
                        std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y));
    }
    const std::uint32_t step = interpolation.scheme == Interpolation::Scheme::All ? 1 : 2;
    const std::uint32_t first = interpolation.first;
    const std::uint32_t last = interpolation.last;
    // Subtracts the smaller from the greater, as the unsigned difference would wrap otherwise.
    const std::uint32_t span = first < last ? last - first : first - last;
    // The size of one map step in model coordinates: 24 coordinate bits give 2 to the power of 7,
    // or 128.
    const double unit = std::ldexp(1.0, 31 - model.coordinateBits);
    std::vector<InterpolatedNumber> out;
    for (std::uint32_t offset = 0; offset <= span; offset += step) {
        // When first equals last there is one number, placed at the first node, and no division by
        // zero.
        const double fraction = span == 0 ? 0.0 : double(offset) / span;
        const double target = fraction * along.back();
        // Finds the first segment whose end reaches the target. The search stops at the last
        // segment, so rounding in the distance cannot carry it past the end.
        std::size_t i = 1;
        while (i + 1 < along.size() && along[i] < target) ++i;
        const Node& a = nodeAt(model, interpolation.nodes[i - 1]);
        const Node& b = nodeAt(model, interpolation.nodes[i]);
        const double length = along[i] - along[i - 1];
        // Two nodes on one spot make a segment without length; its start is used then.
        const double t = length > 0 ? (target - along[i - 1]) / length : 0.0;
        // At the map's precision, like every other point of the model.
        const auto snap = [unit](double v) {
            // With a step of 128, 200 becomes 256. The later shift to stored coordinates then
            // loses nothing.
            return static_cast<std::int32_t>(std::llround(v / unit) * unit);
        };
        const std::uint32_t number = first < last ? first + offset : first - offset;
        out.push_back({digits(number),
                       {snap(a.x + t * (static_cast<double>(b.x) - a.x)),
                        snap(a.y + t * (static_cast<double>(b.y) - a.y))}});
    }
    return out;
}

// Gives one element per town, empty ones included, with indexes in ascending model order. Features
// whose town is not in the model are dropped.
std::vector<TownFeatures> featuresByTown(const Model& model) {
    std::vector<TownFeatures> out(model.towns.size());
    const auto add = [&out](std::uint32_t town, std::vector<std::uint32_t> TownFeatures::*list,
                            std::size_t i) {
        if (town < out.size()) (out[town].*list).push_back(static_cast<std::uint32_t>(i));
    };
    for (std::size_t i = 0; i < model.streets.size(); ++i)
        add(model.streets[i].town, &TownFeatures::streets, i);
    for (std::size_t i = 0; i < model.buildings.size(); ++i)
        add(model.buildings[i].town, &TownFeatures::buildings, i);
    for (std::size_t i = 0; i < model.interpolations.size(); ++i)
        add(model.interpolations[i].town, &TownFeatures::interpolations, i);
    for (std::size_t i = 0; i < model.pois.size(); ++i) add(model.pois[i].town, &TownFeatures::pois, i);
    return out;
}

// Sorts the whole model on each call; for many towns, call featuresByTown once and use the other
// overload.
w::SmallMapDescription classicMapDescription(const Model& model, std::uint32_t town) {
    return classicMapDescription(model, featuresByTown(model), town);
}

w::SmallMapDescription classicMapDescription(const Model& model, const std::vector<TownFeatures>& features,
                                             std::uint32_t town) {
    if (town >= model.towns.size() || town >= features.size())
        throw std::invalid_argument("a town that is not there");
    const TownFeatures& own = features[town];
    // Keeps the shift below between 0 and 20.
    if (model.coordinateBits < 11 || model.coordinateBits > 31)
        throw std::invalid_argument("coordinate bits outside 11 to 31");
    const int shift = 31 - model.coordinateBits;
    // Rounds down, also below zero: with a shift of 7, 200 becomes 1 and -200 becomes -2.
    const auto stored = [shift](std::int32_t v) { return static_cast<std::int32_t>(v >> shift); };

    w::SmallMapDescription d;
    d.version = 21;
    d.language = kGerman;
    d.coordinateBits = model.coordinateBits;
    d.indexes = true;
    d.streetData = true;
    // The atlas merges the maps' name-search sections into its own index.
    d.nameSearch = true;
    d.buildingTypeCode = kHouseTypeCode;
    // A fixed date and a stamp per town: one model, one file.
    d.stamp = 0x0DE40000u + town + 1;
    d.year = 2026;
    d.month = 1;
    d.day = 1;
    w::SmallMapLanguage english{kEnglish, {}};
    const Naming name(english);
    d.country = name(model.country);
    d.region = name(model.region);
    d.cities = {name(model.towns[town].name)};

    std::map<std::uint32_t, std::uint32_t> local;  // model street -> map street
    // All streets go in before anything else refers to them. d.streets must not grow after this
    // loop, because streetOf, ranged and bounds work with pointers to its elements.
    for (std::uint32_t s : own.streets) {
        local[s] = static_cast<std::uint32_t>(d.streets.size());
        d.streets.push_back({name(model.streets[s].name), 0, {}});
    }
    // An index outside the model throws, while a street of another town gives null, and the
    // callers then leave out the house, range or link.
    const auto streetOf = [&](std::uint32_t s) -> w::SmallMapStreet* {
        if (s >= model.streets.size()) throw std::invalid_argument("a street that is not there");
        const auto it = local.find(s);
        return it == local.end() ? nullptr : &d.streets[it->second];
    };

    // Buildings stand at the middle of their outline.
    std::map<std::uint32_t, std::set<std::u16string>> numbered;
    for (std::uint32_t index : own.buildings) {
        const Building& b = model.buildings[index];
        // Tested before the outline, so a building that is skipped anyway may lack one.
        if (!b.street || b.number.empty()) continue;
        if (b.outline.empty()) throw std::invalid_argument("a building without an outline");
        w::SmallMapStreet* street = streetOf(*b.street);
        if (!street) continue;
        // The mean of the outline's nodes, summed in 64 bits so that many large coordinates cannot
        // overflow. Stored x values of 10, 10, 20 and 20 give 15.
        std::int64_t x = 0, y = 0;
        for (std::uint32_t n : b.outline) {
            x += stored(nodeAt(model, n).x);
            y += stored(nodeAt(model, n).y);
        }
        const auto count = static_cast<std::int64_t>(b.outline.size());
        street->houses.push_back(
            {b.number, static_cast<std::int32_t>(x / count), static_cast<std::int32_t>(y / count)});
        numbered[*b.street].insert(b.number);
    }
    // Interpolated numbers join the houses where no building carries them,
    // so the street lists them; their ranges go into the street data too.
    std::vector<std::pair<w::SmallMapStreet*, const Interpolation*>> ranged;
    for (std::uint32_t index : own.interpolations) {
        const Interpolation& i = model.interpolations[index];
        w::SmallMapStreet* street = streetOf(i.street);
        if (!street) continue;
        // A street with a building numbered 4 and the even range 2 to 8 gains 2, 6 and 8.
        // Overlapping ranges add a number once as well.
        for (const InterpolatedNumber& n : interpolatedNumbers(model, i))
            if (numbered[i.street].insert(n.number).second)
                street->houses.push_back({n.number, stored(n.at.x), stored(n.at.y)});
        // Kept even if buildings carry all its numbers. A range yields at least one number, so
        // each street listed here has a house and its bounds cannot stay empty.
        ranged.emplace_back(street, &i);
    }
    // The range points: offsets from the street's bounds origin (its
    // houses, as the street data stores them), x in the low half of the
    // width and y in the high half.
    std::map<const w::SmallMapStreet*, StoredBounds> bounds;
    // One width serves the whole map, so the widest extent over all ranged streets must be known
    // before the first point is packed; hence two loops.
    int half = 0;
    for (const auto& [street, interpolation] : ranged) {
        StoredBounds& b = bounds[street];
        // Empty only when the street is met for the first time; further ranges reuse its bounds.
        if (b.x0 > b.x1)
            for (const w::SmallMapHouse& h : street->houses) b.add(h.x, h.y);
        half = std::max({half, w::bitWidth(static_cast<std::uint64_t>(b.x1 - b.x0)),
                         w::bitWidth(static_cast<std::uint64_t>(b.y1 - b.y0))});
    }
    // Houses all on one spot have no extent, yet a point still needs a width.
    half = std::max(half, 1);
    for (const auto& [street, interpolation] : ranged) {
        const StoredBounds& b = bounds[street];
        w::StreetRangeGroup group;
        for (std::uint32_t n : interpolation->nodes) {
            const Node& node = nodeAt(model, n);
            // A node of the line may lie outside the houses' bounds. Clamping it to the edge keeps
            // the offset from going negative or outgrowing its half.
            const std::int64_t x = std::clamp<std::int64_t>(stored(node.x), b.x0, b.x1) - b.x0;
            const std::int64_t y = std::clamp<std::int64_t>(stored(node.y), b.y0, b.y1) - b.y0;
            // With a half of 9 bits, x = 5 and y = 3 give 5 + 3 * 512 = 1541.
            group.points.push_back(static_cast<std::uint64_t>(x) | (static_cast<std::uint64_t>(y) << half));
        }
        // Cannot wrap: interpolatedNumbers has already refused lines of fewer than two nodes.
        const auto lastPoint = static_cast<std::uint32_t>(group.points.size() - 1);
        group.ranges.push_back({0, lastPoint, interpolation->first, interpolation->last, 0, 0});
        street->rangeGroups.push_back(std::move(group));
    }
    if (!ranged.empty()) d.rangePointBits = static_cast<std::uint8_t>(2 * half);

    for (std::uint32_t index : own.pois) {
        const Poi& p = model.pois[index];
        const PoiCategoryType& type = poiCategoryType(p.category);
        const Node& at = nodeAt(model, p.node);
        w::SmallMapPoi poi;
        poi.name = name(p.name);
        poi.typeName = type.de;
        // Types spelled alike in both languages, such as "Restaurant", need no English entry. A
        // text that a name has already registered keeps its first English form.
        if (poi.typeName != type.en) english.texts.emplace(type.de, type.en);
        poi.typeCode = type.typeCode;
        poi.x = stored(at.x);
        poi.y = stored(at.y);
        // Stores the position in this map's street list, not the model's index. With a street of
        // another town the point stays in the map without the link.
        if (p.street && streetOf(*p.street)) poi.street = local.at(*p.street);
        d.pois.push_back(std::move(poi));
    }
    // A copy, so it must follow the last use of name() and the last type name.
    d.furtherLanguages = {english};
    return d;
}

std::vector<std::uint8_t> writeClassicMap(const Model& model, std::uint32_t town) {
    return writeClassicMap(model, featuresByTown(model), town);
}

std::vector<std::uint8_t> writeClassicMap(const Model& model, const std::vector<TownFeatures>& features,
                                          std::uint32_t town) {
    return w::writeSmallMap(classicMapDescription(model, features, town)).file.bytes;
}

}  // namespace map::demo
