/*
 * Turns picture names of the search screens into art: a whole SVG for the two list icons and only
 * a glyph name for the clear-list menu icon. Every public function first reduces the name with
 * baseOf, so one comparison serves all states and extensions. ArtWriter::image asks
 * isSearchListIcon before it renders the SVG, while the glyph lookup in SkinArt.cpp asks
 * searchMenuGlyph ahead of its own table and goes on when the answer is empty.
 */
#include "tools/skinmaker/SearchArt.h"

namespace skin::maker {

namespace {

// The name without folder, extension and state suffix.
std::string baseOf(const std::string& name) {
    std::string base = name;
    if (const std::size_t slash = base.find_last_of("/\\"); slash != std::string::npos)
        base.erase(0, slash + 1);
    // Cuts at the first dot, so the folder has to be gone by now: a dot in a folder name would
    // otherwise cut away the file name.
    if (const std::size_t dot = base.find('.'); dot != std::string::npos) base.erase(dot);
    // At most one suffix comes off, and a name that is nothing but the suffix stays whole.
    for (const char* suffix : {"_p", "_d"}) {
        const std::string s(suffix);
        if (base.size() > s.size() && base.compare(base.size() - s.size(), s.size(), s) == 0) {
            base.erase(base.size() - s.size());
            break;
        }
    }
    return base;
}

std::string document(const std::string& body) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24'>" + body +
           "</svg>";
}

// A house: a white house on a brick-coloured plate.
std::string buildingBody(const IconFont& icons) {
    // The glyph's 24-unit square scaled by 0.75 is 18 units wide, so an offset of 3 centres it on
    // the plate, from 3 to 21.
    return "<rect x='0' y='0' width='24' height='24' rx='4' fill='#b5653a'/>"
           "<path d='" +
           icons.svgPath("home", 0.75, 3.0, 3.0) + "' fill='#ffffff'/>";
}

// A crossing: two roads across each other on a pale plate, with their
// centre lines broken where they meet.
std::string crossroadBody() {
    std::string body = "<rect x='0' y='0' width='24' height='24' rx='4' fill='#d9e1e8'/>";
    body += "<rect x='9' y='1' width='6' height='22' fill='#4a525a'/>";
    body += "<rect x='1' y='9' width='22' height='6' fill='#4a525a'/>";
    // Dashes 2 long start here, covering 2 to 4, 5 to 7, 17 to 19 and 20 to 22, which leaves the
    // shared square from 9 to 15 unmarked.
    for (int at : {2, 5, 17, 20}) {
        body += "<rect x='11.6' y='" + std::to_string(at) + "' width='0.8' height='2' fill='#ffffff'/>";
        body += "<rect x='" + std::to_string(at) + "' y='11.6' width='2' height='0.8' fill='#ffffff'/>";
    }
    return body;
}

}  // namespace

bool isSearchListIcon(const std::string& name) {
    const std::string base = baseOf(name);
    return base == "fba_building" || base == "fba_crossroad";
}

std::string searchListIconSvg(const IconFont& icons, const std::string& name) {
    const std::string base = baseOf(name);
    if (base == "fba_building") return document(buildingBody(icons));
    if (base == "fba_crossroad") return document(crossroadBody());
    return std::string();
}

std::string searchMenuGlyph(const std::string& name) {
    return baseOf(name) == "sm_delete_all_wp" ? "delete_sweep" : std::string();
}

}  // namespace skin::maker
