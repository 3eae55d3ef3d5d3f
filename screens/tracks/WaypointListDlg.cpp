/*
 * Turns the store's linked waypoints into list rows and turns widget commands into changes of the
 * store. The model's rebuild() fills two parallel vectors, one of waypoint pointers and one of
 * matched ranges, and drawing and row lookups read them by row number. onWidgetCommand() sends
 * taps and clicks to the dialog's action methods. A method that alters waypoints lets the store
 * finish first, then calls rebuild() and afterwards markChanged(), whose flag is what run()
 * answers. Row numbers and placeholder pointers hold only until the next rebuild, so no action may
 * carry them across one.
 */
#include "screens/tracks/WaypointListDlg.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "app/base/ApplicationBase.h"
#include "base/system/Geo.h"
#include "base/text/SearchPattern.h"
#include "base/text/TextMatch.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/HighlightTextLayout.h"
#include "graphics/text/TextBlocks.h"
#include "screens/tracks/ExportCommands.h"
#include "screens/tracks/ImportCommands.h"
#include "screens/tracks/PositionSource.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TextFields.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListView.h"

namespace screens {

namespace {

namespace img = graphics::img;

constexpr std::int32_t kListBackKind = 1;
constexpr std::int32_t kListEditKind = 3;
constexpr std::int32_t kListPlainKind = 0;
constexpr std::int32_t kFilterFont = 5;

// Where the filter matches a stored name: at a word start first, else
// anywhere; not found without a match.
os::TextMatch filterMatch(const os::SearchPattern& pattern, const os::String& name) {
    // With the filter "par" and the name "spar park", the word start at 5 wins over the earlier
    // hit at 1; the second search runs only when no word begins with the pattern.
    os::TextMatch match = os::SearchPattern::findIn(pattern, name, 0, true, 0, true, nullptr);
    if (!match.found()) match = os::SearchPattern::findIn(pattern, name, 0, false, 0, true, nullptr);
    return match;
}

// The group is decided by the shown name alone, not by type(), so the result follows the current
// translation of the word.
bool showsHome(const tracks::Waypoint& w) { return w.displayName().compareRangeNoCase(os::tr(u"Home")) == 0; }
bool showsWork(const tracks::Waypoint& w) { return w.displayName().compareRangeNoCase(os::tr(u"Work")) == 0; }

// Draws the filter's match of a name in the bold form of the row font.
class MatchedNameLayout final : public graphics::HighlightTextLayout {
public:
    MatchedNameLayout(WaypointListModel::Highlight range, graphics::Font* bold)
        : HighlightTextLayout(1, bold), range_(range) {}
    void prepareRuns(const graphics::TextRange& text, const graphics::Rect&, graphics::Font&) override {
        // Runs of an earlier text are dropped first, so each early return below leaves the name
        // without a bold part.
        styleRuns.resize(0);
        spans.resize(0);
        if (highlightFont == nullptr) return;
        const std::int32_t length = text.length();
        // The range was measured in the stored name while the text drawn is displayName(), so both
        // ends are held inside the drawn text. A range of start 4 and length 5 on a text of 6
        // gives 4 to 6; an empty result draws no bold.
        const std::int32_t a = std::clamp(range_.start, 0, length);
        const std::int32_t b = std::clamp(range_.start + range_.length, 0, length);
        if (a >= b) return;
        graphics::StyleRun run;
        run.value = reinterpret_cast<std::uintptr_t>(highlightFont);
        // The run's ends are 16 bits wide. Without the cap an end of 70000 would wrap to 4464;
        // with it the end becomes 65534.
        run.start = static_cast<std::uint16_t>(std::min(a, 0xFFFE));
        run.end = static_cast<std::uint16_t>(std::min(b, 0xFFFE));
        styleRuns.pushBack(run);
    }

private:
    WaypointListModel::Highlight range_;
};

// Takes size, antialiasing and outline from the given font, so the bold part fits the rest of the
// name. A null result is allowed: prepareRuns() then leaves the name plain.
graphics::Font* boldFontLike(graphics::SkinServices& skin, graphics::Font* font) {
    if (font == nullptr) return nullptr;
    const graphics::FontDescriptor* d = font->descriptor();
    if (d == nullptr) return nullptr;
    return skin.getFont(d->pixelSize, 1, d->antialias, d->outlineWidth);
}

// A record is three neighbouring colours, so record 1 reads entries 3, 4 and 5. There is no bounds
// check; the caller asks only for records the picture has.
graphics::TextColours coloursOfRecord(const graphics::Picture& picture, std::int32_t record) {
    return {picture.colours[record * 3], picture.colours[record * 3 + 1], picture.colours[record * 3 + 2]};
}

}  // namespace

// --- WaypointListModel ----------------------------------------------------------------------

WaypointListModel::WaypointListModel(tracks::WaypointStore& store, bool showPlaceholders)
    : ui::ListAdapter(false), store_(store), showPlaceholders_(showPlaceholders ? 1 : 0) {
    setEmptyText(os::tr(u"No waypoint matches the search criteria."));
}

WaypointListModel::~WaypointListModel() = default;

// Only stores the text. Rows and highlights stay as they were until rebuild() runs.
void WaypointListModel::setFilter(const os::String& text) { filter_ = text; }

void WaypointListModel::rebuild() {
    const os::SearchPattern pattern(filter_, true);
    std::vector<std::pair<tracks::Waypoint*, Highlight>> special;
    std::vector<std::pair<tracks::Waypoint*, Highlight>> others;
    // An empty filter accepts the waypoint and leaves the range at 0, 0, which draws no bold part.
    // Otherwise the stored name is searched, not the shown one.
    const auto matches = [&](const tracks::Waypoint& w, Highlight& range) {
        if (filter_.isEmpty()) return true;
        const os::TextMatch match = filterMatch(pattern, w.name);
        if (!match.found()) return false;
        range = {match.start, match.length};
        return true;
    };
    for (tracks::Waypoint* w = store_.head(); w != nullptr; w = w->next) {
        // Removed waypoints can still be linked in the store's list, so they are passed over here.
        if (w->isRemoved()) continue;
        Highlight range;
        if (!matches(*w, range)) continue;
        // The rounded distance is written into the store's own object, where sorting and
        // rightText() read it. It is therefore only as fresh as the last rebuild and its reference
        // point.
        w->listDistance =
            static_cast<std::int32_t>(std::lround(os::geo::distancePrecise(referencePoint_, w->position)));
        if (showsHome(*w) || showsWork(*w)) {
            special.emplace_back(w, range);
        } else {
            others.emplace_back(w, range);
        }
    }
    // Compares rounded distances, and std::sort keeps no order among equals: waypoints at 119.6
    // and 120.4 both count as 120 and may come out either way round.
    std::sort(others.begin(), others.end(),
              [](const auto& a, const auto& b) { return a.first->listDistance < b.first->listDistance; });

    // This frees the old placeholders while rows_ may still point at them, so nothing may read
    // rows_ until it is filled again below. A caller's pointer to a placeholder is dead from here
    // on.
    homePlaceholder_.reset();
    workPlaceholder_.reset();
    if (showPlaceholders_) {
        const auto hasGroup = [&](bool home) {
            return std::any_of(special.begin(), special.end(), [home](const auto& e) {
                return home ? showsHome(*e.first) : showsWork(*e.first);
            });
        };
        // The new waypoint is held by the model's unique_ptr and not added to the store here.
        // INT_MAX as its distance is a sort key that puts it at the head of the group; rightText()
        // never formats it as a distance.
        const auto placeholder = [&](const char16_t* name, std::int32_t type) {
            const os::String text(name);
            std::unique_ptr<tracks::Waypoint> w(
                store_.createWaypoint(referencePoint_, os::DateTime(true), 0, false, &text, nullptr));
            w->setType(type);
            w->setPlaceholder(true);
            w->listDistance = INT_MAX;
            return w;
        };
        settings::Settings& settings = settings::Settings::instance();
        if (!hasGroup(true) && !settings.SpecialWpHomeDeleted.get()) {
            homePlaceholder_ = placeholder(u"Home", tracks::Waypoint::kHomeType);
            Highlight range;
            // A placeholder has to pass the filter like a stored waypoint; one that fails is freed
            // at once, so isPlaceholder() has nothing to compare with.
            if (matches(*homePlaceholder_, range)) {
                special.emplace_back(homePlaceholder_.get(), range);
            } else {
                homePlaceholder_.reset();
            }
        }
        if (!hasGroup(false) && !settings.SpecialWpWorkDeleted.get()) {
            workPlaceholder_ = placeholder(u"Work", tracks::Waypoint::kWorkType);
            Highlight range;
            if (matches(*workPlaceholder_, range)) {
                special.emplace_back(workPlaceholder_.get(), range);
            } else {
                workPlaceholder_.reset();
            }
        }
    }
    // Larger distances come first here, opposite to the other group, which lifts the INT_MAX
    // placeholders to the top: a Work placeholder stands before a stored Home at 800. With two
    // placeholders the stable sort keeps Home before Work, the order they were added in.
    std::stable_sort(special.begin(), special.end(), [](const auto& a, const auto& b) {
        return a.first->listDistance > b.first->listDistance;
    });

    rows_.clear();
    highlights_.clear();
    // Both vectors grow in the same step, so one row number is valid for both.
    for (const auto* group : {&special, &others}) {
        for (const auto& [w, range] : *group) {
            rows_.push_back(w);
            highlights_.push_back(range);
        }
    }
    // Keeps the selection inside the new rows before the view hears of the change. With row 4
    // selected and 4 rows left it moves to 3; with no rows left it becomes -1, which waypointAt()
    // answers with null.
    if (selectedRow() >= count()) setSelectedRow(count() - 1);
    postChanged();
}

std::int32_t WaypointListModel::count() { return static_cast<std::int32_t>(rows_.size()); }

tracks::Waypoint* WaypointListModel::waypointAt(std::int32_t row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return nullptr;
    return rows_[static_cast<std::size_t>(row)];
}

bool WaypointListModel::isPlaceholder(std::int32_t row) const {
    const tracks::Waypoint* w = waypointAt(row);
    // The null test on w comes first because an absent placeholder is null too and would otherwise
    // equal a missing row.
    return w != nullptr && (w == homePlaceholder_.get() || w == workPlaceholder_.get());
}

WaypointListModel::Highlight WaypointListModel::highlight(std::int32_t row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= highlights_.size()) return {};
    return highlights_[static_cast<std::size_t>(row)];
}

std::int32_t WaypointListModel::rowOf(const tracks::Waypoint* waypoint) const {
    // Compares addresses only and never looks into the waypoint, so a pointer that is no longer in
    // the list simply gives -1.
    const auto at = std::find(rows_.begin(), rows_.end(), waypoint);
    return at == rows_.end() ? -1 : static_cast<std::int32_t>(at - rows_.begin());
}

os::String WaypointListModel::rightText(std::int32_t row) const {
    const tracks::Waypoint* w = waypointAt(row);
    // Edit mode is tested before the placeholder case, so placeholders lose their text as well.
    if (w == nullptr || editMode_) return os::String();
    if (isPlaceholder(row)) return os::tr(u"Create waypoint");
    os::String text;
    const os::SettingsUnitPreferences preferences;
    os::Units::formatDistance(text, static_cast<float>(w->listDistance), preferences);
    return text;
}

void WaypointListModel::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    const std::int32_t textHeight = ui::skinFontHeight(kLabelFont) + ui::skinFontHeight(kDescriptionFont);
    const std::int32_t first = graphics::skinImageBlockFirst(graphics::SkinImageBlock::Wp);
    const tracks::Waypoint* w = waypointAt(currentRow_);
    // Measuring changes only the bottom edge of rect. A missing canvas, waypoint or skin takes the
    // same path, so the row still gets a height but nothing is drawn.
    if (measureOnly || canvas == nullptr || w == nullptr || !skin) {
        rect.y1 = rect.y0 + std::max(textHeight, minContentHeight());
        return;
    }
    graphics::Rect box = rect;
    const std::int32_t type = w->type();
    // The waypoint's type is an offset into the image block: with a first image of 100, type 3
    // draws 103. A type past the block draws no icon and the text starts at the left edge.
    if (first >= 0 && type < graphics::skinImageBlockSize(graphics::SkinImageBlock::Wp)) {
        const graphics::ImageSpec icon(nullptr, first + type, 0, 0, 0, 1, nullptr);
        const graphics::Picture picture = ui::loadPicture(icon);
        // Centres the icon by its natural height: in a box 48 high, a picture of 32 starts 8 below
        // the top.
        const std::int32_t top = box.y0 + (box.height() - picture.naturalHeight) / 2;
        ui::drawFrameBox(*canvas,
                         graphics::Rect(box.x0, top, box.x0 + picture.naturalWidth,
                                        top + picture.naturalHeight),
                         icon);
        // The text starts one and a quarter icon widths in, so a picture 32 wide moves it by 40.
        box.x0 += picture.naturalWidth + picture.naturalWidth / 4;
    }
    const os::String name = w->displayName();
    const os::String right = rightText(currentRow_);
    graphics::Font* mainFont = skin->font(kLabelFont);
    // The block below keeps only pointers to the two layouts, so both must live until drawEx()
    // returns.
    MatchedNameLayout mainLayout(highlight(currentRow_), boldFontLike(*skin, mainFont));
    graphics::TextLayout secondLayout(2);
    graphics::TextBlockTexts block;
    block.mainText = graphics::TextRange(name);
    block.mainFont = mainFont;
    block.mainLayout = &mainLayout;
    block.secondaryText = graphics::TextRange(w->description);
    block.secondaryFont = skin->font(kDescriptionFont);
    block.secondaryLayout = &secondLayout;
    block.thirdText = graphics::TextRange(right);
    block.thirdFont = skin->font(kDistanceFont);
    // The right-hand text takes the name's colours: the rows' frames give
    // colours for the two left lines only, and the third record would fall
    // back to white, which vanishes on the light rows.
    block.colours = {coloursOfRecord(currentBackground(), 0), coloursOfRecord(currentBackground(), 1),
                     coloursOfRecord(currentBackground(), 0)};
    graphics::TextLayout::drawEx(*canvas, box, graphics::TextSize{}, block, false);
}

// --- WaypointRowRenderer --------------------------------------------------------------------

WaypointRowRenderer::WaypointRowRenderer(WaypointListModel& model, WaypointListDlg& dialog)
    : ui::ListRowRenderer(model, true), model_(model), dialog_(dialog) {
    // Starts switched off to agree with the dialog's initial editMode_ of 0; setEditMode()
    // switches both together.
    setActive(false);
}

// Goes through the dialog because a deletion also has to rebuild the rows and mark the change,
// which the renderer can't do alone.
void WaypointRowRenderer::deleteRow(std::int32_t row) { dialog_.deleteRow(row); }

void WaypointRowRenderer::editRow(std::int32_t row) {
    // Placeholders never open for deletion, matching the dialog's deleteRow(), which ignores them.
    if (row >= 0 && row < model_.count() && !model_.isPlaceholder(row)) setEditingRow(row);
}

// --- WaypointListDlg ------------------------------------------------------------------------

WaypointListDlg::WaypointListDlg(tracks::WaypointStore& store, bool selecting, WaypointScreenHooks hooks)
    : ui::StdDlg({u"Waypoints", nullptr}, true, true, true, false),
      store_(store),
      hooks_(withProgramHooks(std::move(hooks))),
      selecting_(selecting ? 1 : 0) {
    // Fills only the hooks that are still empty after withProgramHooks(). The lambdas capture this
    // dialog, so a copy of hooks_ must not call them after it is gone.
    if (!hooks_.exportWaypoints) hooks_.exportWaypoints = [this] { WaypointExport::run(store_); };
    if (!hooks_.importWaypoints) hooks_.importWaypoints = [this] { return WaypointImport::run(store_); };
    // Select mode has no placeholders because select() returns the chosen pointer after the dialog
    // and its model are destroyed; a placeholder would die with them, while a store waypoint does
    // not.
    model_ = std::make_unique<WaypointListModel>(store_, !selecting);
    renderer_ = std::make_unique<WaypointRowRenderer>(*model_, *this);
    model_->setDecorator(renderer_.get());

    auto* grid = new ui::GridLayout(contentWidget(), 0, 4, ui::Widget::kFillBoth);
    filterField_ = new ui::DialogTextEdit(nullptr, os::String(), ui::TextEdit::kSizeLines, 1, kFilterFont,
                                          &img::kNpCombobox, 0, os::String(u"Waypoints"), os::String());
    filterField_->setFlags(ui::Widget::kFillWidth);
    grid->addWidget(filterField_, 0, 0);
    list_ = new ui::ListView(nullptr, model_.get(), true, true);
    list_->setFlags(ui::Widget::kFillBoth);
    list_->setRowListener(renderer_.get());
    grid->addWidget(list_, 0, 1);

    setButtonBar(true, false);
    backButton_ = addLeftButton(kListBackKind, os::String());
    editButton_ = addRightButton(kListEditKind, os::String());
    if (!selecting_) {
        addButton_ = addDialogButton(os::tr(u"Add waypoint"), img::kBmWpAdd, &img::kBmWpAddP, nullptr, -1);
        exportButton_ =
            addDialogButton(os::tr(u"Export"), img::kBmWpExport, &img::kBmWpExportP, &img::kBmWpExportD, -1);
        importButton_ = addDialogButton(os::tr(u"Import"), img::kBmWpImport, &img::kBmWpImportP, nullptr, -1);
    }
    // Each widget's place starts one past the value returned for the one before. The buttons that
    // select mode leaves null are skipped and take no place.
    std::int32_t position = 0;
    for (ui::Widget* widget : {static_cast<ui::Widget*>(filterField_), static_cast<ui::Widget*>(list_),
                               static_cast<ui::Widget*>(addButton_), static_cast<ui::Widget*>(exportButton_),
                               static_cast<ui::Widget*>(importButton_), static_cast<ui::Widget*>(backButton_),
                               static_cast<ui::Widget*>(editButton_)})
        if (widget != nullptr) position = setFocusOrder(widget, position) + 1;

    // Has to come after the buttons are made, since updateButtons() uses editButton_ without a
    // null test.
    rebuild();
    setFocus(list_);
}

WaypointListDlg::~WaypointListDlg() {
    // The view listens to the model and the renderer, which go before the
    // dialog's tree.
    root_.reset();
}

void WaypointListDlg::installAsPicker(tracks::WaypointStore& store) {
    PositionSource::installWaypointPicker([&store] { return WaypointListDlg::select(store); });
}

bool WaypointListDlg::run(tracks::WaypointStore& store, WaypointScreenHooks hooks) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return false;
    WaypointListDlg screen(store, false, std::move(hooks));
    application->runModal(&screen);
    // The answer comes from the changed flag, not from how the dialog closed: back() always closes
    // as rejected, even after edits.
    return screen.changed();
}

tracks::Waypoint* WaypointListDlg::select(tracks::WaypointStore& store, WaypointScreenHooks hooks) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return nullptr;
    WaypointListDlg screen(store, true, std::move(hooks));
    application->runModal(&screen);
    return screen.chosen();
}

void WaypointListDlg::rebuild() {
    // The reference point is fetched anew on each rebuild and must be set before the model
    // computes its distances. The buttons follow last, as they depend on the new row count.
    model_->setReferencePoint(hooks_.referencePoint());
    model_->rebuild();
    updateButtons();
    ui::DialogServices::requestUpdate();
}

void WaypointListDlg::updateButtons() {
    // Counts the rows shown, so a filter without matches disables the buttons too, while
    // placeholders count as rows: an empty store showing both gives 2 and leaves them enabled.
    const bool empty = model_->count() == 0;
    editButton_->setDisabled(empty);
    if (exportButton_ != nullptr) exportButton_->setDisabled(empty);
}

void WaypointListDlg::markChanged() {
    changed_ = 1;
    hooks_.redraw();
}

void WaypointListDlg::closeWith(tracks::Waypoint* chosen) {
    chosen_ = chosen;
    answer = chosen != nullptr ? kAccepted : kRejected;
    closed = true;
    result = 0;
}

void WaypointListDlg::back() { closeWith(nullptr); }

bool WaypointListDlg::runAction(std::int32_t action) {
    if (action != WaypointDlg::kShowAction) return ui::StdDlg::runAction(action);
    // In select mode activateRow() does nothing, yet the action still counts as handled and does
    // not reach the base class.
    activateRow(model_->selectedRow());
    return true;
}

void WaypointListDlg::onWaypointsReloaded() {
    // The rows are raw pointers into the store, so a reload calls for new ones. Once closeWith()
    // has run, the list is no longer rebuilt.
    if (!closed) rebuild();
}

void WaypointListDlg::filterChanged(const os::String& text) {
    // When the field itself reported the text, the two are equal and nothing is written back; only
    // a call from elsewhere updates the field.
    if (filterField_->text() != text) filterField_->setText(text);
    model_->setFilter(text);
    rebuild();
}

void WaypointListDlg::setEditMode(bool on) {
    // An empty list can't enter edit mode; the request is treated as switching it off.
    if (on && model_->count() == 0) on = false;
    // Must be worked out before editMode_ is overwritten. The button and title are redone only on
    // a real switch, while the open delete control is closed on every call.
    const bool switched = on != (editMode_ != 0);
    editMode_ = on ? 1 : 0;
    model_->setEditMode(on);
    renderer_->setActive(on);
    renderer_->setEditingRow(-1);
    if (switched) {
        if (on) {
            setButtonKind(editButton_, kListPlainKind, os::tr(u"Done"));
        } else {
            setButtonKind(editButton_, kListEditKind, os::String());
        }
        relayoutTitle();
    }
    // The rows stay the same, so a redraw is enough and no rebuild is needed: only the right-hand
    // text and the delete control differ.
    model_->postChanged();
    ui::DialogServices::requestUpdate();
}

void WaypointListDlg::tapRow(std::int32_t row) {
    tracks::Waypoint* w = model_->waypointAt(row);
    if (w == nullptr) return;
    if (selecting_) {
        closeWith(w);
        return;
    }
    if (model_->isPlaceholder(row)) {
        if (!hooks_.choosePosition) return;
        os::Point point;
        os::String text;
        // Leaving the position choice without a result creates nothing, and the placeholder stays
        // in the list.
        if (!hooks_.choosePosition(point, text)) return;
        // A separate object is handed to the store, since the model owns the placeholder itself.
        // The copy must be taken before rebuild(), which frees w.
        auto* made = new tracks::Waypoint();
        made->assign(*w);
        made->position = point;
        made->description = text;
        made->setPlaceholder(false);
        // Continue with the returned pointer: after a merge the waypoint in the store need not be
        // the object passed in.
        made = store_.addOrMerge(made);
        store_.commit();
        rebuild();
        markChanged();
        // Uses made and not w, because the rebuild above has already destroyed the placeholder.
        hooks_.showCard(*made);
        return;
    }
    if (WaypointDlg::edit(store_, *w, hooks_)) {
        rebuild();
        markChanged();
    }
}

void WaypointListDlg::activateRow(std::int32_t row) {
    tracks::Waypoint* w = model_->waypointAt(row);
    if (w == nullptr || selecting_) return;
    // A placeholder has no stored waypoint to show a card for, so activating it starts its
    // creation instead.
    if (model_->isPlaceholder(row)) {
        tapRow(row);
        return;
    }
    hooks_.showCard(*w);
}

void WaypointListDlg::detailsRow(std::int32_t row) {
    tracks::Waypoint* w = model_->waypointAt(row);
    if (w == nullptr) return;
    if (selecting_) {
        closeWith(w);
        return;
    }
    if (model_->isPlaceholder(row)) {
        tapRow(row);
        return;
    }
    hooks_.showDetails(*w);
}

void WaypointListDlg::deleteRow(std::int32_t row) {
    tracks::Waypoint* w = model_->waypointAt(row);
    if (w == nullptr || model_->isPlaceholder(row)) return;
    deleteWaypoint(store_, *w, false);
    rebuild();
    // Row numbers have shifted: after deleting row 2, the former row 3 is row 2 and would inherit
    // the open delete control.
    renderer_->setEditingRow(-1);
    // The rebuild has just disabled the edit button of an empty list, so "Done" could not be
    // pressed; edit mode is ended here instead.
    if (model_->count() == 0) setEditMode(false);
    markChanged();
}

void WaypointListDlg::addWaypoint() {
    // The new waypoint is offered at the cursor point, which is a different hook from the
    // reference point that distances are measured from.
    if (createWaypointWithDialog(store_, hooks_.cursorPoint(), os::DateTime(true), 0, false, hooks_)) {
        rebuild();
        markChanged();
    }
}

void WaypointListDlg::exportWaypoints() {
    if (hooks_.exportWaypoints) hooks_.exportWaypoints();
}

void WaypointListDlg::importWaypoints() {
    // An import that answers false ends here, with no commit, no rebuild and no change mark.
    if (!hooks_.importWaypoints || !hooks_.importWaypoints()) return;
    store_.commit();
    rebuild();
    list_->ensureVisible();
    markChanged();
}

void WaypointListDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ui::StdDlg::onWidgetCommand(widget, command);
    // The list's activate command is a tap and leads to tapRow(), not to activateRow(), which
    // serves the key binding. The row comes with the command.
    if (command.id == ui::ListView::kActivateCommand) {
        tapRow(static_cast<std::int32_t>(command.value));
        return;
    }
    if (command.id == ui::ListView::kRowEventCommand) {
        // The row is taken from the model's selection here, not from the command's value.
        detailsRow(model_->selectedRow());
        return;
    }
    // List commands are handled above whatever widget is given. From here on widget is compared
    // with members, and a null one would equal a button that select mode never made.
    if (widget == nullptr) return;
    if (command.id == ui::TextEdit::kChangedCommand && widget == filterField_) {
        filterChanged(filterField_->text());
        return;
    }
    if (command.id != ui::ClickableImage::kClickCommand) return;
    if (widget == backButton_) {
        back();
    } else if (widget == editButton_) {
        setEditMode(!editMode_);
    } else if (addButton_ != nullptr && widget == addButton_) {
        addWaypoint();
    } else if (exportButton_ != nullptr && widget == exportButton_) {
        exportWaypoints();
    } else if (importButton_ != nullptr && widget == importButton_) {
        importWaypoints();
    }
}

}  // namespace screens
