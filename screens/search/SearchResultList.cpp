/*
 * Runs the name search for one address level and turns each found object into a drawn row.
 * SearchResultList::fill prepares the pattern, gets a cursor from AddressQueries and hands it to
 * NameCursorAdapter, which pulls objects into its row vector in steps as rows are needed. For
 * drawing, NameResultAdapter::rowTexts picks a name, finds the match in it and, for streets, lets
 * MarkedName move the outer parts to the second line; RangeTextLayout then draws the matched
 * ranges in bold. The list and the adapter share the pattern through resetHighlight, so the
 * highlighting changes only when that is called, not whenever the typed text does.
 */
#include "screens/search/SearchResultList.h"

#include <algorithm>

#include "app/diagnostics/DiagnosticCounters.h"
#include "base/system/Clock.h"
#include "base/text/Locale.h"
#include "base/text/SearchPattern.h"
#include "base/text/TextMatch.h"
#include "base/text/Translate.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/HighlightTextLayout.h"
#include "graphics/text/TextBlocks.h"
#include "map/formats/objects/MapObject.h"
#include "settings/Settings.h"
#include "ui/lists/ListView.h"

namespace screens {
namespace {

// The two characters of this separator are also counted as a literal 2 in MarkedName::split and
// splitHighlighted; a separator of another length needs those changed too, or the highlights
// shift.
constexpr char16_t kListSeparator[] = u", ";

// The ranges that fall into [from, from + length) of a text, moved by shift.
void moveRanges(const std::vector<TextRange16>& ranges, std::int32_t from, std::int32_t length,
                std::int32_t shift, std::vector<TextRange16>& out) {
    // Works on half-open ranges and cuts each to the window before moving it. With from 5, length
    // 4 and shift 2, the range {3, 5} covers 3 to 8, is cut to 5 to 8 and comes out as {2, 3}. A
    // range that only touches the window gives a == b and is dropped.
    for (const TextRange16& r : ranges) {
        const std::int32_t a = std::max(r.start, from);
        const std::int32_t b = std::min(r.start + r.length, from + length);
        if (a < b) out.push_back({a - from + shift, b - a});
    }
}

// Where the typed pattern matches a name: at a word start first, else
// anywhere; nothing without a pattern.
std::vector<TextRange16> matchRangesIn(const os::PatternMatcher& matcher, const os::String& text) {
    std::vector<TextRange16> out;
    if (!matcher.hasQuery() || text.isEmpty()) return out;
    // The word-start pass runs first so that a match inside an earlier word does not win over a
    // later word that begins with the typed text. At most one range comes out, and a match of
    // length zero gives none.
    os::TextMatch match = os::SearchPattern::findIn(matcher.pattern(), text, 0, true, -1, true, nullptr);
    if (!match.found())
        match = os::SearchPattern::findIn(matcher.pattern(), text, 0, false, -1, true, nullptr);
    if (match.found() && match.length > 0) out.push_back({match.start, match.length});
    return out;
}

// The name that matched the search: in the language the search recorded,
// else (and always for sub-areas) the first name.
os::String matchedName(map::MapObject& object, std::uint16_t& language) {
    // The language argument is written only when a name source is chosen; a caller must preset it,
    // because an object without details or names leaves it as it was. An empty name in the
    // recorded language falls through to the first name, which then overwrites the language.
    map::MapObjectDetails* details = object.ensureDetails();
    const bool recorded =
        object.matchLanguage != map::MapObject::kNoLanguage && object.kind != map::MapObject::kSubArea;
    if (recorded) {
        language = object.matchLanguage;
        const os::String& name = object.nameInLanguage(object.matchLanguage);
        if (!name.isEmpty()) return name;
    }
    if (details && !details->names.isEmpty()) {
        language = details->names[0].language;
        return details->names[0].name;
    }
    return os::String();
}

// A picture keeps its colours as consecutive triples, one per record: record 1 reads entries 3, 4
// and 5.
graphics::TextColours rowColours(const graphics::Picture& picture, std::int32_t record) {
    return {picture.colours[record * 3], picture.colours[record * 3 + 1], picture.colours[record * 3 + 2]};
}

// A layout that draws fixed character ranges of its text in a highlight
// font.
class RangeTextLayout final : public graphics::HighlightTextLayout {
public:
    // The ranges are held by reference, so the vector must outlive the layout. In drawContent it
    // belongs to the local RowTexts, which is declared before the layouts.
    RangeTextLayout(std::int32_t lines, const std::vector<TextRange16>& ranges, graphics::Font* highlight)
        : HighlightTextLayout(lines, highlight), ranges_(ranges) {}
    void prepareRuns(const graphics::TextRange& text, const graphics::Rect&, graphics::Font&) override {
        // Old runs are dropped first, so a repeated call does not pile them up, and a missing
        // highlight font leaves the text without any styled run.
        styleRuns.resize(0);
        spans.resize(0);
        if (highlightFont == nullptr) return;
        const std::int32_t length = text.length();
        for (const TextRange16& r : ranges_) {
            // Ranges are clamped to the text actually passed in, and those left empty are skipped.
            // The run fields have 16 bits, so positions are also capped at 0xFFFE before the
            // narrowing cast, which would otherwise wrap.
            const std::int32_t a = std::clamp(r.start, 0, length);
            const std::int32_t b = std::clamp(r.start + r.length, 0, length);
            if (a >= b) continue;
            graphics::StyleRun run;
            run.value = reinterpret_cast<std::uintptr_t>(highlightFont);
            run.start = static_cast<std::uint16_t>(std::min(a, 0xFFFE));
            run.end = static_cast<std::uint16_t>(std::min(b, 0xFFFE));
            styleRuns.pushBack(run);
        }
    }

private:
    const std::vector<TextRange16>& ranges_;
};

// The skin font like the one given, in bold: the matched part of a name.
graphics::Font* boldLike(graphics::SkinServices& skin, graphics::Font* font) {
    // A null result is allowed: RangeTextLayout then draws the text without highlighting.
    if (font == nullptr) return nullptr;
    const graphics::FontDescriptor* d = font->descriptor();
    if (d == nullptr) return nullptr;
    return skin.getFont(d->pixelSize, 1, d->antialias, d->outlineWidth);
}

}  // namespace

// --- MarkedName ------------------------------------------------------------------------------

MarkedName::MarkedName(const os::String& text) : text_(text) {
    // Stopping before kAbsent keeps a real position from being taken for "no marker", as 0xFFFF
    // means that. When a marker occurs more than once, its last position wins.
    for (std::uint32_t i = 0; i < text.length() && i < kAbsent; ++i) {
        if (*text.charAt(i) == kProperStart) start_ = static_cast<std::uint16_t>(i);
        if (*text.charAt(i) == kProperEnd) end_ = static_cast<std::uint16_t>(i);
    }
}

// Second is both input and output: what it holds on entry, such as a description, ends up last.
// With U+001E at 2 and U+001F at 5 in a text of 7 characters, the prefix has 2 characters, the
// middle 2 and the suffix 1. If the prefix is "ab", the suffix "e" and second held "x", second
// becomes "ab, e, x". The markers themselves appear in neither text.
void MarkedName::split(os::String& main, os::String& second) {
    const std::int32_t length = static_cast<std::int32_t>(text_.length());
    const std::int32_t middleStart = start_ != kAbsent ? start_ + 1 : 0;
    std::int32_t middleEnd = end_ != kAbsent ? end_ : length;
    // A end marker before the start marker leaves no middle.
    if (middleEnd < middleStart) middleEnd = middleStart;
    prefixLength_ = start_ != kAbsent ? start_ : 0;
    suffixLength_ = end_ != kAbsent ? length - end_ - 1 : 0;
    middleLength_ = middleEnd - middleStart;

    os::String out;
    if (start_ != kAbsent) out = text_.substr(0, static_cast<std::uint32_t>(prefixLength_));
    if (end_ != kAbsent) {
        if (start_ != kAbsent) out.append(os::String(kListSeparator));
        out.append(text_.substr(static_cast<std::uint32_t>(end_) + 1));
    }
    if (!second.isEmpty()) {
        if (!out.isEmpty()) out.append(os::String(kListSeparator));
        out.append(second);
    }
    main = text_.substr(static_cast<std::uint32_t>(middleStart), static_cast<std::uint32_t>(middleLength_));
    second = out;
    // Where the suffix starts in the second text when there is a prefix: behind the prefix and the
    // two separator characters. Without a start marker the suffix comes first, so the shift is 0.
    highlightShift_ = start_ != kAbsent ? prefixLength_ + 2 : 0;
}

void MarkedName::splitHighlighted(const std::vector<TextRange16>& ranges, os::String& main,
                                  std::vector<TextRange16>& mainRanges, os::String& second,
                                  std::vector<TextRange16>& secondRanges) {
    // The input ranges must not be the same vector as mainRanges or secondRanges, since both
    // outputs are emptied before the input is read.
    mainRanges.clear();
    if (!hasMarkers()) {
        main = text_;
        mainRanges = ranges;
        return;
    }
    // The second text's own ranges move behind the parts put before it.
    const std::vector<TextRange16> oldSecond = secondRanges;
    // The split comes before any range is moved, because it sets the prefix, middle and suffix
    // lengths used below.
    split(main, second);
    secondRanges.clear();
    // From here, at follows the write position in the second text, in step with how split joins
    // it. With markers at 2 and 5 in 7 characters, the range {1, 3} gives {0, 1} in main and {1,
    // 1} in second, the marker between them being cut out. A suffix range {6, 1} moves to 4,
    // behind the prefix and separator, and an old range at 0 moves to 4 + 1 + 2 = 7.
    const std::int32_t middleStart = start_ != kAbsent ? start_ + 1 : 0;
    moveRanges(ranges, middleStart, middleLength_, 0, mainRanges);
    std::int32_t at = 0;
    if (start_ != kAbsent) {
        moveRanges(ranges, 0, prefixLength_, 0, secondRanges);
        at = prefixLength_;
    }
    if (end_ != kAbsent) {
        if (start_ != kAbsent) at += 2;
        moveRanges(ranges, end_ + 1, suffixLength_, at, secondRanges);
        at += suffixLength_;
    }
    if (!oldSecond.empty()) {
        if (at > 0) at += 2;
        for (const TextRange16& r : oldSecond) secondRanges.push_back({r.start + at, r.length});
    }
}

// Works in place, so prefix and suffix are cut out before text is overwritten with the middle.
// Without markers the text stays whole; an end marker that lies before the start marker gives an
// empty middle, since the end is raised to the start.
void splitMarkedName(os::String& text, os::String& prefix, os::String& suffix) {
    const std::int32_t start = text.find(MarkedName::kProperStart);
    std::int32_t end = -1;
    for (std::uint32_t i = 0; i < text.length(); ++i)
        if (*text.charAt(i) == MarkedName::kProperEnd) end = static_cast<std::int32_t>(i);
    const std::int32_t length = static_cast<std::int32_t>(text.length());
    prefix = start >= 0 ? text.substr(0, static_cast<std::uint32_t>(start)) : os::String();
    suffix = end >= 0 ? text.substr(static_cast<std::uint32_t>(end) + 1) : os::String();
    const std::int32_t from = start >= 0 ? start + 1 : 0;
    const std::int32_t to = std::max(end >= 0 ? end : length, from);
    text = text.substr(static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to - from));
}

// --- NameResultAdapter ----------------------------------------------------------------------

void NameResultAdapter::filter(const os::SearchPattern& pattern, ui::CharIndex&) { resetHighlight(pattern); }

void NameResultAdapter::resetHighlight(const os::SearchPattern& pattern) {
    // A pattern without cells goes through clearHighlight, so the matcher does not keep the
    // previous pattern.
    if (pattern.cellCount() == 0) {
        clearHighlight();
        return;
    }
    highlight_.reset(pattern, false, -1);
}

void NameResultAdapter::clearHighlight() { highlight_.reset(os::SearchPattern(), false, -1); }

std::int32_t NameResultAdapter::symbolSizeValue(std::uint8_t sizeClass) {
    if (sizeClass == 0) return 1;
    // Smaller classes give larger values: class 2 gives 17 * 256 = 0x1100 and class 18 gives 256.
    // Class 1 and classes above 18 get the same value as class 2.
    if (sizeClass >= 2 && sizeClass <= 18) return (19 - sizeClass) * 256;
    return 0x1100;
}

NameResultAdapter::RowTexts NameResultAdapter::rowTexts(map::MapObject& object) {
    RowTexts out;
    const std::uint16_t language =
        static_cast<std::uint16_t>(settings::Settings::instance().MapLanguage.get());
    std::uint16_t descriptionLanguage = language;
    os::String name = object.nameInLanguage(language);
    os::String own = object.nameInLanguage(object.getLanguage());
    // While a search is highlighted, the map-language name is kept only if the pattern occurs in
    // it; otherwise the row shows the name that matched, so the user sees why it was found. The
    // description language follows that choice. Without a highlight the order is map language, US
    // English, then the object's own language.
    if (hasHighlight()) {
        if (name.isEmpty() ||
            !os::SearchPattern::findIn(highlight_.pattern(), name, 0, false, -1, true, nullptr).found())
            name = matchedName(object, descriptionLanguage);
        if (name.isEmpty()) name = own;
    } else {
        if (name.isEmpty() && language != kUsEnglish) name = object.nameInLanguage(kUsEnglish);
        if (name.isEmpty()) name = own;
    }
    os::String description;
    if (detailKind_ != kNoDetail)
        description = queries_.descriptionText(object, descriptionLanguage, detailKind_);

    // Ranges are found in the whole name, markers included, because splitHighlighted expects
    // positions in the unsplit text.
    std::vector<TextRange16> nameRanges = matchRangesIn(highlight_, name);
    if (object.kind == map::MapObject::kStreet) {
        MarkedName marked(name);
        os::String main;
        marked.splitHighlighted(nameRanges, main, out.mainRanges, description, out.descriptionRanges);
        // MarkedName refers to this string without copying it, so name may be overwritten only
        // after the split.
        name = main;
        os::String prefix, suffix;
        // Only the proper part of the own name is kept, so that the comparison below sets proper
        // part against proper part and the brackets show no markers.
        splitMarkedName(own, prefix, suffix);
    } else {
        out.mainRanges = nameRanges;
    }
    if (own.isEmpty() || own.equals(name)) {
        out.main = name;
    } else {
        // The name stays in front, so the main ranges remain valid; the own name in brackets is
        // not highlighted.
        out.main = os::String::format(u"%ls (%ls)", name, own);
    }
    out.description = description;
    return out;
}

void NameResultAdapter::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    // Measuring changes only the bottom edge of the rectangle and needs no row object; drawing
    // works on a copy and leaves the rectangle alone.
    if (measureOnly || canvas == nullptr) {
        rect.y1 = rect.y0 + std::max(minContentHeight(), rowHeight());
        return;
    }
    map::MapObject* object = rowObject(currentRow());
    if (object == nullptr) return;
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    if (!skin) return;
    const RowTexts texts = rowTexts(*object);
    graphics::Rect box = rect;
    // A settlement shows its map symbol in front, sized by its size class.
    const std::uint8_t kind = object->kind;
    if (kind == map::MapObject::kCity || kind == map::MapObject::kDistrict ||
        kind == map::MapObject::kSubArea) {
        const map::MapObjectDetails* details = object->ensureDetails();
        const std::int32_t value = symbolSizeValue(details ? details->sizeClass : 0);
        const graphics::Point size = skin->mapIconSize();
        // Centres the symbol vertically: a box 40 high with a symbol 16 high puts it 12 below the
        // top. The text moves right only if the symbol was drawn, so a failed draw leaves no gap.
        const graphics::Point at{box.x0, box.y0 + (box.height() - size.y) / 2};
        if (skin->drawMapIcon(*canvas, at, static_cast<std::uint16_t>(value))) box.x0 += size.x + 4;
    }
    graphics::Font* mainFont = skin->font(kLabelFont);
    graphics::Font* secondFont = skin->font(kDescriptionFont);
    RangeTextLayout mainLayout(1, texts.mainRanges, boldLike(*skin, mainFont));
    RangeTextLayout secondLayout(2, texts.descriptionRanges, boldLike(*skin, secondFont));
    graphics::TextBlockTexts block;
    block.mainText = graphics::TextRange(texts.main);
    block.mainFont = mainFont;
    block.mainLayout = &mainLayout;
    block.secondaryText = graphics::TextRange(texts.description);
    block.secondaryFont = secondFont;
    block.secondaryLayout = &secondLayout;
    block.colours = {rowColours(currentBackground(), 0), rowColours(currentBackground(), 1),
                     rowColours(currentBackground(), 2)};
    graphics::TextLayout::drawEx(*canvas, box, graphics::TextSize{}, block, false);
}

std::int32_t NameResultAdapter::rowHeight() {
    const std::int32_t base = ui::ListAdapter::rowHeight();
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    if (!skin) return base;
    // Room for one line in each font with a small gap, though never less than the base class asks
    // for.
    const std::int32_t texts =
        ui::skinFontHeight(kDescriptionFont) + skin->logPixel() + ui::skinFontHeight(kLabelFont);
    return std::max(base, texts);
}

// --- NameCursorAdapter ----------------------------------------------------------------------

NameCursorAdapter::~NameCursorAdapter() = default;

void NameCursorAdapter::setSource(std::unique_ptr<NameResultCursor> cursor) {
    // The old rows go first, so that row 0 is the first object of the new cursor.
    rows_.clear();
    cursor_ = std::move(cursor);
    endReached_ = cursor_ ? 0 : 1;
    // A screen of 9 rows asks for row index 8, a screen of 3 rows for index 4. With a null cursor
    // ensureRows returns at once and the list stays empty.
    std::int32_t target = rowsPerScreen();
    if (target < 6) target = kMinimumRows;
    rowsAsked_ = target;
    ensureRows(target - 1);
}

// Rows are appended in cursor order and never skipped, so reaching row n loads everything before
// it. The cursor is left on the first object not yet stored, which is what canLoadMore tests. If
// it ends early, the rows read so far stay and the result is false.
bool NameCursorAdapter::ensureRows(std::int32_t n) {
    if (!cursor_) return false;
    // The waiting text replaces the empty text only during the load and is put back afterwards, so
    // a message set by the list is not lost.
    const os::String previousEmpty = emptyText();
    setEmptyText(os::tr(u"Searching, please wait..."));
    {
        ui::WaitCursor wait;
        while (static_cast<std::int32_t>(rows_.size()) < n + 1) {
            map::MapObject* object = cursor_->current();
            if (object == nullptr) break;
            rows_.push_back(object);
            cursor_->advance();
        }
        endReached_ = cursor_->current() == nullptr ? 1 : 0;
    }
    setEmptyText(previousEmpty);
    return n < static_cast<std::int32_t>(rows_.size());
}

map::MapObject* NameCursorAdapter::rowObject(std::int32_t row) {
    if (row < 0) return nullptr;
    if (row < static_cast<std::int32_t>(rows_.size())) return rows_[static_cast<std::size_t>(row)];
    // Asking for a row beyond the loaded ones reads the cursor up to it, so even rowFlags can
    // trigger loading.
    if (ensureRows(row)) return rows_[static_cast<std::size_t>(row)];
    return nullptr;
}

// Counts the rows loaded so far, not all the matches; the number grows as loadMore runs.
std::int32_t NameCursorAdapter::count() { return cursor_ ? static_cast<std::int32_t>(rows_.size()) : 0; }

bool NameCursorAdapter::canLoadMore() { return cursor_ && cursor_->current() != nullptr; }

std::int32_t NameCursorAdapter::loadMore() {
    if (!canLoadMore()) return 0;
    const std::size_t before = rows_.size();
    // Adds one screen, but at least five rows: with 9 rows loaded and 9 per screen it asks for
    // index 17, which makes 18 rows. Fewer may arrive at the end of the cursor, and one new row is
    // enough to return 1.
    ensureRows(static_cast<std::int32_t>(before) + std::max(rowsPerScreen(), kMinimumRows) - 1);
    return rows_.size() > before ? 1 : 0;
}

std::uint32_t NameCursorAdapter::rowFlags(std::int32_t row) {
    map::MapObject* object = rowObject(row);
    return object ? object->flags : 0;
}

// --- SearchResultList -----------------------------------------------------------------------

SearchResultList::SearchResultList(ui::Widget* parent, NameCursorAdapter* model, AddressQueries& queries,
                                   std::int32_t kind, std::uint16_t language)
    : ui::ListWidget(parent, model, language, 0, false),
      model_(model),
      queries_(queries),
      levelIndex_(kind),
      kind_(kind) {}

// Parents are compared by pointer, not by content.
bool SearchResultList::needsRefill() const { return parent_ != lastParent_ || !text_.equals(lastText_); }

void SearchResultList::preparePattern() {
    // The base version runs first, so the three values set here are the ones that hold for the
    // search.
    ui::ListWidget::preparePattern();
    pattern_.strictLastCell = false;
    pattern_.substituteCost = 1;
    pattern_.transposeCost = -1;
}

void SearchResultList::fill() {
    ui::WaitCursor wait;
    const std::uint32_t start = os::getTickCount();
    // An unchanged text and parent keep the loaded rows, the selection and the next characters.
    // The filled flag is needed for the first call, when an empty text and a null parent already
    // equal the remembered values.
    if (!needsRefill() && filled()) return;
    letters_.clear();
    preparePattern();
    ++searchCount_;
    // The first screen is loaded inside setSource, so the time measured below includes it and
    // count() already tells whether anything was found.
    model_->setSource(queries_.nameSearch(pattern_, letters_, parent_, kind_));
    lastText_ = text_;
    lastParent_ = parent_;
    filled_ = 1;
    const bool streets = kind_ == AddressQueries::kStreetSearch;
    app::DiagnosticCounters::at(streets ? app::DiagnosticCounters::kFs1st : app::DiagnosticCounters::kFc1st) =
        static_cast<std::int32_t>(os::getTickCount() - start);
    app::DiagnosticCounters::markHeap(streets ? app::DiagnosticCounters::kFs1sh
                                              : app::DiagnosticCounters::kFc1sh);
    if (model_->count() > 0) {
        model_->setSelectedRow(0);
        model_->resetHighlight(pattern_);
    } else {
        // The message is set after the search, because ensureRows restores the earlier empty text
        // when it finishes. Setting a null source then returns before touching that text, so the
        // message stays.
        model_->setEmptyText(os::String::format(os::tr(u"No items found: '%ls'").c_str(), text_));
        model_->setSource(nullptr);
    }
    if (listView_) {
        listView_->markDirty();
        listView_->ensureVisible();
    }
}

ui::CharIndex& SearchResultList::filter() {
    // For an unchanged search this returns the next characters kept from the last one, without
    // asking the map.
    if (needsRefill() || !filled()) {
        letters_.clear();
        fill();
    }
    return letters_;
}

void SearchResultList::setParent(map::MapObject* object, bool refill) {
    map::MapObject* previous = parent_;
    // Without refill only the pointer changes; needsRefill notices the difference at the next fill
    // or filter.
    parent_ = object;
    if (refill && object != previous) {
        text_ = os::String();
        // The pattern is rebuilt from the emptied text before filling, so the new parent is not
        // searched with the old text. The letters are passed on last, once the search has written
        // them.
        rebuildPattern();
        fill();
        setLetters(letters_, false);
    }
}

void SearchResultList::clear() {
    text_ = os::String();
    rebuildPattern();
    letters_.clear();
    letters_.cleared = 0;
    model_->setSource(nullptr);
    model_->clearHighlight();
}

void SearchResultList::restoreTypedText() {
    // Restores the text and its highlighting but starts no search; the rows change only with a
    // later fill or filter. The entry is chosen by levelIndex_, which starts equal to the search
    // kind but can be set separately.
    text_ = settings::Settings::instance().PAItemSearch.getAt(static_cast<std::uint32_t>(levelIndex_));
    rebuildPattern();
    preparePattern();
    model_->resetHighlight(pattern_);
}

map::MapObject* SearchResultList::currentObject() { return model_->rowObject(model_->selectedRow()); }

}  // namespace screens
