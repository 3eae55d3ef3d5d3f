/*
 * Keeps the vocabulary for generated names in constant tables of German and English literals and
 * hands them out as read-only spans. The tables live as long as the program, so a span can be kept
 * and nothing is copied. Both languages of a name have to come from the same entry, or they stop
 * being translations of each other. Some tables hold parts that compound joins into a name, the
 * others finished names to be used as they stand. Reordering or inserting entries changes which
 * name a given index yields.
 */
#include "tools/demoatlas/TownWords.h"

namespace map::demo::words {
namespace {

// German bases are in the form they take inside a compound, so it is "Schul" and "Kirch" rather
// than the free-standing nouns. The 48 bases and the four kinds below give 192 combinations.
constexpr WordPair kStreetBases[] = {
    {u"Linden", u"Linden"},  {u"Eichen", u"Oak"},         {u"Birken", u"Birch"},
    {u"Ahorn", u"Maple"},    {u"Kastanien", u"Chestnut"}, {u"Buchen", u"Beech"},
    {u"Tannen", u"Fir"},     {u"Rosen", u"Rose"},         {u"Mühlen", u"Mill"},
    {u"Garten", u"Garden"},  {u"Schul", u"School"},       {u"Kirch", u"Church"},
    {u"Berg", u"Hill"},      {u"Brunnen", u"Well"},       {u"Wiesen", u"Meadow"},
    {u"Feld", u"Field"},     {u"Wald", u"Forest"},        {u"Bach", u"Brook"},
    {u"Sonnen", u"Sun"},     {u"Stern", u"Star"},         {u"Burg", u"Castle"},
    {u"Markt", u"Market"},   {u"Post", u"Post"},          {u"Hafen", u"Harbour"},
    {u"Brücken", u"Bridge"}, {u"Tor", u"Gate"},           {u"Turm", u"Tower"},
    {u"Schloss", u"Palace"}, {u"Kloster", u"Abbey"},      {u"Weiden", u"Willow"},
    {u"Erlen", u"Alder"},    {u"Holunder", u"Elder"},     {u"Flieder", u"Lilac"},
    {u"Tulpen", u"Tulip"},   {u"Nelken", u"Carnation"},   {u"Lerchen", u"Lark"},
    {u"Finken", u"Finch"},   {u"Amsel", u"Blackbird"},    {u"Falken", u"Falcon"},
    {u"Quellen", u"Spring"}, {u"Hecken", u"Hedge"},       {u"Steinbruch", u"Quarry"},
    {u"Schmiede", u"Forge"}, {u"Bäcker", u"Baker"},       {u"Weber", u"Weaver"},
    {u"Gerber", u"Tanner"},  {u"Kirschen", u"Cherry"},    {u"Apfel", u"Apple"},
};

// The German kinds are in lower case because they end a joined word, the English ones capitalised
// because they stand alone: "Schul" and "gasse" give "Schulgasse" and "School Lane".
constexpr WordPair kStreetKinds[] = {
    {u"straße", u"Street"},
    {u"weg", u"Way"},
    {u"gasse", u"Lane"},
    {u"allee", u"Avenue"},
};

// Finished names, not parts for compound. Two different ones are needed for the streets crossing
// in the centre, so the table must not shrink below two.
constexpr WordPair kMainStreets[] = {
    {u"Hauptstraße", u"Main Street"},
    {u"Bahnhofstraße", u"Station Road"},
    {u"Marktstraße", u"Market Road"},
    {u"Rathausstraße", u"Town Hall Road"},
};

constexpr WordPair kRingRoads[] = {
    {u"Stadtring", u"City Ring"},
    {u"Wallring", u"Rampart Ring"},
    {u"Alleenring", u"Avenue Ring"},
};

// With the 16 suffixes below these 16 prefixes give 256 town names. "Roten" and "Weißen" carry an
// ending so that the joined German word reads naturally, as in "Rotenbrunn".
constexpr WordPair kTownPrefixes[] = {
    {u"Neu", u"New"},    {u"Alt", u"Old"},      {u"Ober", u"Upper"}, {u"Unter", u"Lower"},
    {u"Groß", u"Great"}, {u"Klein", u"Little"}, {u"Hoch", u"High"},  {u"Nieder", u"Nether"},
    {u"Nord", u"North"}, {u"Süd", u"South"},    {u"West", u"West"},  {u"Ost", u"East"},
    {u"Roten", u"Red"},  {u"Weißen", u"White"}, {u"Grün", u"Green"}, {u"Stein", u"Stone"},
};

// Lower case in both languages, unlike kStreetKinds, since the English halves are joined without a
// space too: "Ober" and "furt" give "Oberfurt", "Upper" and "ford" give "Upperford".
constexpr WordPair kTownSuffixes[] = {
    {u"stadt", u"town"},  {u"burg", u"bury"},    {u"feld", u"field"}, {u"bach", u"brook"},
    {u"berg", u"hill"},   {u"furt", u"ford"},    {u"heim", u"ham"},   {u"hausen", u"stead"},
    {u"dorf", u"thorpe"}, {u"brück", u"bridge"}, {u"brunn", u"well"}, {u"wald", u"wood"},
    {u"au", u"mead"},     {u"born", u"bourne"},  {u"tal", u"dale"},   {u"hof", u"court"},
};

// The phrases bring their own preposition, so they can follow a joined name unchanged, as in
// "Neustadt am See" and "Newtown on the Lake".
constexpr WordPair kTownQualifiers[] = {
    {u"", u""},
    {u"am See", u"on the Lake"},
    {u"im Tal", u"in the Vale"},
    {u"an der Heide", u"on the Heath"},
    {u"am Wald", u"by the Wood"},
    {u"am Berg", u"under the Hill"},
};

constexpr WordPair kRivers[] = {
    {u"Silberbach", u"Silver Brook"}, {u"Erlenbach", u"Alder Brook"}, {u"Schwarzach", u"Blackwater"},
    {u"Weißach", u"Whitewater"},      {u"Klarbach", u"Clearbrook"},   {u"Mühlbach", u"Mill Brook"},
};

constexpr WordPair kParks[] = {
    {u"Stadtpark", u"City Park"},
    {u"Rosengarten", u"Rose Garden"},
    {u"Schlosspark", u"Palace Park"},
    {u"Kurpark", u"Spa Park"},
};

constexpr WordPair kLakes[] = {
    {u"Schwanenteich", u"Swan Pond"},
    {u"Entenweiher", u"Duck Pond"},
    {u"Mühlteich", u"Mill Pond"},
};

// With a single entry, 0 is the only valid index here.
constexpr WordPair kCountries[] = {
    {u"Musterland", u"Sampleland"},
};

constexpr WordPair kRegions[] = {
    {u"Mittelgau", u"Midshire"},
    {u"Seengau", u"Lakeshire"},
    {u"Hügelgau", u"Hillshire"},
};

// Five entries here, four in each of the other tables of places. The header promises at least four
// for a category, so those others can grow but not lose an entry.
constexpr WordPair kRestaurants[] = {
    {u"Gasthaus zum Hirschen", u"The Stag Inn"},
    {u"Zur Alten Mühle", u"The Old Mill"},
    {u"Ratskeller", u"Town Hall Cellar"},
    {u"Goldener Löwe", u"Golden Lion"},
    {u"Zum Anker", u"The Anchor"},
};
constexpr WordPair kCafes[] = {
    {u"Café am Markt", u"Market Café"},
    {u"Konditorei Sonne", u"Sun Patisserie"},
    {u"Café Lindenblüte", u"Linden Blossom Café"},
    {u"Kaffeehaus am Park", u"Park Coffee House"},
};
constexpr WordPair kFuel[] = {
    {u"Tankstelle am Ring", u"Ring Filling Station"},
    {u"Tankstelle Nord", u"North Filling Station"},
    {u"Tankstelle Süd", u"South Filling Station"},
    {u"Tankhof an der Brücke", u"Bridge Filling Station"},
};
constexpr WordPair kPharmacies[] = {
    {u"Löwen-Apotheke", u"Lion Pharmacy"},
    {u"Stern-Apotheke", u"Star Pharmacy"},
    {u"Rathaus-Apotheke", u"Town Hall Pharmacy"},
    {u"Park-Apotheke", u"Park Pharmacy"},
};
constexpr WordPair kBanks[] = {
    {u"Stadtbank", u"Town Bank"},
    {u"Handelsbank", u"Trade Bank"},
    {u"Bürgerbank", u"Citizens' Bank"},
    {u"Lindenbank", u"Linden Bank"},
};
constexpr WordPair kSupermarkets[] = {
    {u"Frischmarkt", u"Fresh Market"},
    {u"Marktscheune", u"Market Barn"},
    {u"Vorratshaus", u"Pantry House"},
    {u"Wochenmarkthalle", u"Weekly Market Hall"},
};
constexpr WordPair kHotels[] = {
    {u"Hotel zur Post", u"Post Hotel"},
    {u"Hotel Stadtblick", u"Town View Hotel"},
    {u"Gästehaus am Park", u"Park Guest House"},
    {u"Hotel Sonnenhof", u"Sun Court Hotel"},
};
constexpr WordPair kMuseums[] = {
    {u"Stadtmuseum", u"Town Museum"},
    {u"Heimatmuseum", u"Local History Museum"},
    {u"Mühlenmuseum", u"Mill Museum"},
    {u"Kunsthalle", u"Art Hall"},
};

}  // namespace

// Each span takes its length from the array's type, so a new row in a table needs no change here.
std::span<const WordPair> streetBases() { return kStreetBases; }
std::span<const WordPair> streetKinds() { return kStreetKinds; }
std::span<const WordPair> mainStreets() { return kMainStreets; }
std::span<const WordPair> ringRoads() { return kRingRoads; }
std::span<const WordPair> townPrefixes() { return kTownPrefixes; }
std::span<const WordPair> townSuffixes() { return kTownSuffixes; }
std::span<const WordPair> townQualifiers() { return kTownQualifiers; }
std::span<const WordPair> rivers() { return kRivers; }
std::span<const WordPair> parks() { return kParks; }
std::span<const WordPair> lakes() { return kLakes; }
std::span<const WordPair> countries() { return kCountries; }
std::span<const WordPair> regions() { return kRegions; }

std::span<const WordPair> poiNames(PoiCategory category) {
    // There is no default label, so a compiler that checks switches over enumerations can point
    // out a new category without a case.
    switch (category) {
    case PoiCategory::Restaurant:
        return kRestaurants;
    case PoiCategory::Cafe:
        return kCafes;
    case PoiCategory::Fuel:
        return kFuel;
    case PoiCategory::Pharmacy:
        return kPharmacies;
    case PoiCategory::Bank:
        return kBanks;
    case PoiCategory::Supermarket:
        return kSupermarkets;
    case PoiCategory::Hotel:
        return kHotels;
    case PoiCategory::Museum:
        return kMuseums;
    }
    // Reached only by a value without a case above. It still gets a filled table, so a caller
    // picking by index or by remainder of the size has something to pick from.
    return kRestaurants;
}

// Joins the halves separately for each language; the flag affects English only, as German always
// becomes one word. "Linden" and "straße" with the flag set give "Lindenstraße" and "Linden
// Street"; "Neu" and "stadt" with it clear give "Neustadt" and "Newtown". All four pointers must
// be non-null, as they are in the tables above.
Names compound(const WordPair& first, const WordPair& second, bool spaceInEnglish) {
    Names n;
    // The first half is made a string because two plain character pointers cannot be added.
    n.de = std::u16string(first.de) + second.de;
    // The parentheses are needed: + binds tighter than ?:, so without them the sum would become
    // the condition.
    n.en = std::u16string(first.en) + (spaceInEnglish ? u" " : u"") + second.en;
    return n;
}

}  // namespace map::demo::words
