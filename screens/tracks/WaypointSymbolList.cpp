/*
 * Builds the tree of waypoint symbols that a list shows and keeps the recent picks that form its
 * first group. A node's id carries the group in its low 16 bits and the symbol number plus one
 * above them, and the row methods decode it from there. The adapters share one recent store: the
 * first built in a run fills it from the setting, and a destroyed adapter writes it back unless it
 * is empty. A pick goes into that store first, and the group's nodes are then made from it. The
 * image and text methods answer for the list's current row.
 */
#include "screens/tracks/WaypointSymbolList.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/system/Exception.h"
#include "base/text/Locale.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/TextLayout.h"
#include "graphics/text/TextTypes.h"
#include "render/frame/WaypointSymbols.h"
#include "settings/Settings.h"
#include "ui/core/Toolkit.h"

namespace screens {

namespace img = graphics::img;

namespace {

struct SymbolGroup {
    const char16_t* name;
    std::vector<std::uint16_t> symbols;
};

// Both ends are included: run(21, 34) gives 14 symbols. last must be below 65535, since s would
// otherwise wrap to 0 and the loop would not end.
std::vector<std::uint16_t> run(std::uint16_t first, std::uint16_t last) {
    std::vector<std::uint16_t> out;
    for (std::uint16_t s = first; s <= last; ++s) out.push_back(s);
    return out;
}

std::vector<std::uint16_t> joined(std::vector<std::uint16_t> a, const std::vector<std::uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Groups 1 to 11; together they hold every symbol once.
const std::vector<SymbolGroup>& fixedGroups() {
    // A group's number is its place here plus one, as 0 is the recent group. The eleven entries
    // must stay in step with kGroupCount, which is twelve: with a larger count, groupName() and
    // groupSize() would index past the end.
    static const std::vector<SymbolGroup> groups = {
        {u"Outdoors",
         {117, 118, 38, 84, 47, 48, 61, 149, 50, 49, 152, 153, 55, 68, 46, 105, 41, 106, 99, 67, 40, 57}},
        {u"Business", {222, 6, 11, 13, 77, 82, 58, 87, 59, 74, 78, 79, 90, 80, 86, 73, 81, 88}},
        {u"Civil",
         {221, 43, 151, 139, 83, 10, 85, 94, 96, 1, 69, 70, 71, 72, 97, 56, 64, 101, 102, 60, 111, 112, 95}},
        {u"Transportation", {8, 89, 39, 42, 44, 45, 62, 75, 76, 154, 91, 92, 98, 103, 63, 66}},
        {u"Marine", {0,   155, 161, 162, 37,  163, 157, 7,  150, 4,  5,  20, 51,
                     100, 104, 158, 159, 160, 164, 14,  19, 52,  53, 54, 93}},
        {u"Aviation", {107, 108, 109, 110, 113, 114, 115, 116}},
        {u"Navigation Aid", joined(run(21, 34), {17, 36, 156, 9, 12})},
        {u"Contacts", {125, 126, 133, 120, 124, 136, 128, 129, 130, 119,
                       138, 132, 121, 122, 137, 127, 131, 134, 135, 123}},
        {u"Markers", joined(joined({3, 2, 168, 140, 142, 141, 143, 145, 144, 146, 148, 147, 165, 166, 167},
                                   run(169, 174)),
                            {220, 219, 218, 16, 15, 175, 65, 35, 18})},
        {u"Letter", run(176, 187)},
        {u"Number", run(188, 217)},
    };
    return groups;
}

// True once an adapter has read the setting; later adapters then use the picks in memory instead
// of loading the older text over them.
bool& recentLoaded() {
    static bool loaded = false;
    return loaded;
}

}  // namespace

// --- RecentWaypointSymbols ---------------------------------------------------------------------

RecentWaypointSymbols& RecentWaypointSymbols::instance() {
    static RecentWaypointSymbols store;
    return store;
}

void RecentWaypointSymbols::resetForTesting() {
    instance() = RecentWaypointSymbols();
    recentLoaded() = false;
}

// Expects a store whose slots are still empty, because they are filled from the front and not
// cleared first. With at least nine symbols, "5 0 5 x7 9 " gives 4 and 8: 0 is out of range, the
// second 5 is a repeat and x7 is not a number.
void RecentWaypointSymbols::load(const os::String& text) {
    const std::uint32_t symbols = render::waypointSymbolCount();
    std::size_t filled = 0;
    std::uint32_t i = 0;
    while (i < text.length() && filled < kSlots) {
        while (i < text.length() && *text.charAt(i) == u' ') ++i;
        std::uint32_t n = 0;
        bool digits = false, number = true;
        for (; i < text.length() && *text.charAt(i) != u' '; ++i) {
            const char16_t c = *text.charAt(i);
            // Stopping once n exceeds the symbol count keeps the multiplication from overflowing
            // on a long run of digits. The loop still walks to the next blank, so the rest of a
            // bad word is not read as a new number.
            if (c < u'0' || c > u'9' || n > symbols) {
                number = false;
                continue;
            }
            n = n * 10 + static_cast<std::uint32_t>(c - u'0');
            digits = true;
        }
        if (!digits || !number || n == 0 || n > symbols) continue;
        const auto symbol = static_cast<std::uint16_t>(n - 1);
        if (std::find(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(filled), symbol) !=
            slots_.begin() + static_cast<std::ptrdiff_t>(filled))
            continue;
        slots_[filled++] = symbol;
    }
}

os::String RecentWaypointSymbols::text() const {
    os::String out;
    for (std::uint16_t symbol : slots_) {
        // Slots fill from the front without gaps, so the first empty one ends the list. Symbols 4
        // and 8 give "5 9 "; load() accepts the blank at the end.
        if (symbol == kNoSymbol) break;
        out.append(os::String::format(u"%u ", static_cast<unsigned>(symbol) + 1));
    }
    return out;
}

bool RecentWaypointSymbols::add(std::uint16_t symbol) {
    if (std::find(slots_.begin(), slots_.end(), symbol) != slots_.end()) return false;
    // Moves slots 0 to 8 one place on and overwrites the oldest in slot 9. The ranges overlap, so
    // the copy must run from the back.
    std::copy_backward(slots_.begin(), slots_.end() - 1, slots_.end());
    slots_[0] = symbol;
    return true;
}

std::int32_t RecentWaypointSymbols::count() const {
    return static_cast<std::int32_t>(
        std::count_if(slots_.begin(), slots_.end(), [](std::uint16_t s) { return s != kNoSymbol; }));
}

// --- WaypointSymbolListAdapter -------------------------------------------------------------------

WaypointSymbolListAdapter::WaypointSymbolListAdapter() {
    if (!recentLoaded()) {
        recentLoaded() = true;
        RecentWaypointSymbols::instance().load(settings::Settings::instance().SelectWayPointDialog.get());
    }
    // The root is open but not shown itself, which makes the groups the top rows.
    root().expanded = 1;
    setIncludeRoot(false);
    for (std::int32_t group = 0; group < kGroupCount; ++group)
        if (groupSize(group) > 0) addGroup(group, root().children().size());
}

WaypointSymbolListAdapter::~WaypointSymbolListAdapter() {
    const os::String text = RecentWaypointSymbols::instance().text();
    // With no recent symbol the setting keeps the text it had.
    if (text.isEmpty()) return;
    // An exception leaving a destructor would end the program, so a failed write is caught here.
    try {
        settings::Settings::instance().SelectWayPointDialog.set(text);
    } catch (const os::IOException&) {
        // The recent symbols are a convenience; a store that cannot take
        // them loses nothing else.
    }
}

void WaypointSymbolListAdapter::addGroup(std::int32_t group, std::size_t at) {
    // The group's own id is the bare group number, so its symbol half is 0 and rowSymbol() answers
    // -1; findNode(0) finds the recent group by the same id.
    ui::TreeListNode* node = insertNode(root(), at, std::make_unique<ui::TreeListNode>(group));
    for (std::int32_t i = 0; i < groupSize(group); ++i)
        addNode(*node, std::make_unique<ui::TreeListNode>(nodeId(group, groupSymbol(group, i))));
}

os::String WaypointSymbolListAdapter::groupName(std::int32_t group) {
    if (group == 0) return os::tr(u"Last Selected");
    if (group < 0 || group >= kGroupCount) return os::String();
    return os::tr(fixedGroups()[static_cast<std::size_t>(group - 1)].name);
}

std::int32_t WaypointSymbolListAdapter::groupSize(std::int32_t group) {
    if (group == 0) return RecentWaypointSymbols::instance().count();
    if (group < 0 || group >= kGroupCount) return 0;
    return static_cast<std::int32_t>(fixedGroups()[static_cast<std::size_t>(group - 1)].symbols.size());
}

std::uint16_t WaypointSymbolListAdapter::groupSymbol(std::int32_t group, std::int32_t index) {
    // groupSize() is 0 for an unknown group, so this one check also keeps a bad group from the
    // index below.
    if (index < 0 || index >= groupSize(group)) return RecentWaypointSymbols::kNoSymbol;
    if (group == 0) return RecentWaypointSymbols::instance().at(static_cast<std::size_t>(index));
    return fixedGroups()[static_cast<std::size_t>(group - 1)].symbols[static_cast<std::size_t>(index)];
}

std::int32_t WaypointSymbolListAdapter::rowSymbol(std::int32_t row) const {
    const ui::TreeListNode* node = nodeAt(row);
    if (node == nullptr) return -1;
    // Symbol 8 in group 4 has the id 4 | (9 << 16) = 589828; the upper half is 9, and less one
    // that is 8. A group row has 0 there and gives -1.
    return ((node->id >> 16) & 0xFFFF) - 1;
}

std::int32_t WaypointSymbolListAdapter::rowGroup(std::int32_t row) const {
    const ui::TreeListNode* node = nodeAt(row);
    return node != nullptr ? (node->id & 0xFFFF) : -1;
}

void WaypointSymbolListAdapter::addRecent(std::int32_t row) {
    // Read before the tree changes: when the recent group appears or grows, the same row number
    // can stand for another row.
    const std::int32_t symbol = rowSymbol(row);
    if (symbol < 0) return;
    RecentWaypointSymbols& recent = RecentWaypointSymbols::instance();
    if (!recent.add(static_cast<std::uint16_t>(symbol))) return;
    ui::TreeListNode* group = findNode(0);
    if (group == nullptr) {
        // The recent group comes first once there is a symbol to show.
        addGroup(0, 0);
    } else {
        renumberRecent();
    }
    postChanged();
}

void WaypointSymbolListAdapter::renumberRecent() {
    ui::TreeListNode* group = findNode(0);
    if (group == nullptr) return;
    // Built anew from the slots: the group grows until it holds ten, and
    // stays folded or unfolded as it was.
    removeChildren(*group);
    for (std::int32_t i = 0; i < groupSize(0); ++i)
        addNode(*group, std::make_unique<ui::TreeListNode>(nodeId(0, groupSymbol(0, i))));
}

const graphics::ImageSpec* WaypointSymbolListAdapter::leadingImage() {
    return rowSymbol(currentIndex()) >= 0 ? &img::kPoiGroupSpace1 : nullptr;
}

const graphics::ImageSpec* WaypointSymbolListAdapter::checkImage(bool pressed) {
    const std::int32_t row = currentIndex();
    const ui::TreeListNode* node = nodeAt(row);
    // rowSymbol() is -1 for a missing row as well as for a group, so the node is tested on its
    // own.
    if (node == nullptr || rowSymbol(row) >= 0) return nullptr;
    if (node->expanded) return pressed ? &img::kPoiGroupTreeUnfoldP : &img::kPoiGroupTreeUnfold;
    return pressed ? &img::kPoiGroupTreeFoldP : &img::kPoiGroupTreeFold;
}

const graphics::ImageSpec* WaypointSymbolListAdapter::rowFrame(bool pressed) {
    if (rowSymbol(currentIndex()) < 0) return pressed ? &img::kPoiGroupBgCutP : &img::kPoiGroupBgCut;
    return pressed ? &img::kPoiGroupBgRoundP : &img::kPoiGroupBgRound;
}

const graphics::ImageSpec* WaypointSymbolListAdapter::icon() {
    const std::int32_t symbol = rowSymbol(currentIndex());
    const std::int32_t first = graphics::skinImageBlockFirst(graphics::SkinImageBlock::Wp);
    if (symbol < 0 || first < 0 || symbol >= graphics::skinImageBlockSize(graphics::SkinImageBlock::Wp))
        return nullptr;
    // The spec lives in a member because a pointer to it is returned; the next call that finds a
    // picture overwrites it.
    icon_ = graphics::ImageSpec(nullptr, first + symbol, 0, 0, 0, 1, nullptr);
    return &icon_;
}

void WaypointSymbolListAdapter::drawText(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    if (measureOnly || canvas == nullptr) {
        // Measuring lets the rectangle grow to the font's height; a taller one is left as it is.
        rect.y1 = std::max(rect.y1, rect.y0 + ui::skinFontHeight(kRowFont));
        return;
    }
    const std::int32_t row = currentIndex();
    if (nodeAt(row) == nullptr) return;
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(kRowFont) : nullptr;
    if (font == nullptr) return;
    os::String text;
    const std::int32_t symbol = rowSymbol(row);
    if (symbol >= 0) {
        render::waypointSymbolName(static_cast<std::uint32_t>(symbol), text);
    } else {
        text = groupName(rowGroup(row));
    }
    std::uint32_t flags = graphics::kTextSingleLine | graphics::kTextMiddle;
    if (os::Locale::instance().isRightToLeft()) flags |= graphics::kTextRight;
    const graphics::Picture& background = currentBackground();
    graphics::TextLayout layout(1);
    layout.drawOnCanvas(*canvas, rect, *font, background.colours[0], background.colours[2],
                        background.colours[1], graphics::TextRange(text), flags);
}

}  // namespace screens
