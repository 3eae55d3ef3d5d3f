/*
 * Lets the user find a phone contact by typing and hands back a record. Each change of the text
 * goes from the list widget's onSearchChanged through its filter to the adapter, which queries the
 * index and keeps pointers to the result's items, loading them row by row on demand. The dialog
 * turns row taps, title buttons and the keyboard's cancel key into one closing step that sets
 * answer, result and closed. The items belong to a shared pool, so the dialog registers as a pool
 * user before its first query and signs off after list and adapter are gone.
 */
#include "screens/search/ContactsSearchDlg.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "app/base/ApplicationBase.h"
#include "base/system/Exception.h"
#include "base/text/Locale.h"
#include "base/text/SearchPattern.h"
#include "base/text/Translate.h"
#include "search/textindex/IndexItems.h"
#include "search/textindex/TextIndexFile.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/keyboard/Keyboard.h"
#include "ui/keyboard/KeyboardLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/CharIndex.h"
#include "ui/lists/ListView.h"

namespace screens {

namespace {

// The caption and the title buttons: Cancel and Ok.
constexpr std::int32_t kContactsButtonKind = 2;
// A screen's worth below this loads this many rows at first.
constexpr std::int32_t kFewestFirstRows = 5;
constexpr std::int32_t kScreenRowsLimit = 6;
// The presence flags of an entry built from the typed text.
constexpr std::uint32_t kTypedEntryKind = ContactFlags::kNumber;

// Text numbers count from 1, so text 5, the phone number, is texts[4]. The number must be at least
// 1, since 0 would wrap round to a huge index.
const os::String& contactText(const search::SearchQuery& record, std::uint32_t number) {
    return record.texts[number - 1];
}

}  // namespace

os::String contactNumberSuffix(std::uint32_t kind) {
    static const char16_t* const kSuffixes[] = {
        u"(work)",   u"(work 2)", u"(mobile)",      u"(home)",
        u"(home 2)", u"(car 2)",  u"(assistant 2)", u"(radio 2)",
    };
    // The kind is unsigned, so this one test covers the whole range: 7 gives "(radio 2)", 8 and
    // above give an empty text, which numberLine takes as no suffix.
    if (kind >= std::size(kSuffixes)) return os::String();
    return os::tr(kSuffixes[kind]);
}

// --- Row texts -----------------------------------------------------------------------------

os::String ContactsListItem::displayName(const search::SearchQuery& record) {
    os::String name;
    // Puts the blank in front of a part and only when something already stands there: flags 0x04
    // and 0x20 give "Dr. (Office)", 0x20 alone gives "(Office)".
    const auto add = [&name](const os::String& part) {
        if (!name.isEmpty()) name = name.concat(os::String(u" "));
        name = name.concat(part);
    };
    if ((record.kind & ContactFlags::kLeadingName) != 0) name = contactText(record, 3);
    if ((record.kind & ContactFlags::kFirstName) != 0) add(contactText(record, 1));
    if ((record.kind & ContactFlags::kSecondName) != 0) add(contactText(record, 2));
    if ((record.kind & ContactFlags::kBracketed) != 0)
        add(os::String(u"(").concat(contactText(record, 4)).concat(os::String(u")")));
    return name;
}

os::String ContactsListItem::numberLine(const search::SearchQuery& record) {
    const os::String suffix =
        (record.kind & ContactFlags::kNumberKind) != 0 ? contactNumberSuffix(record.extra) : os::String();
    // A missing kind flag and an unknown kind both end here, so the line has no trailing blank.
    if (suffix.isEmpty()) return os::String::format(u"%ls", contactText(record, 5));
    return os::String::format(u"%ls %ls", contactText(record, 5), suffix);
}

// --- ContactsAdapter -----------------------------------------------------------------------

ContactsAdapter::ContactsAdapter(search::TextIndexFile* index) : index_(index) {}

// Defined in this file because the unique_ptr needs the full IndexItemIterator type to delete it,
// and the header only declares that name.
ContactsAdapter::~ContactsAdapter() = default;

// Five rows or fewer per screen give 5, six give 6, twelve give 12.
std::int32_t ContactsAdapter::firstRows() {
    const std::int32_t rows = rowsPerScreen();
    return rows < kScreenRowsLimit ? kFewestFirstRows : rows;
}

// The cached pointers come from the old result, so they must go with it before any row is read.
// ensureRows takes a row index, not a count: with wanted_ at 5 it loads rows 0 to 5, six entries
// if the result has them.
void ContactsAdapter::setSource(std::unique_ptr<search::IndexItemIterator> result) {
    result_ = std::move(result);
    loaded_.clear();
    wanted_ = firstRows();
    ensureRows(wanted_);
}

bool ContactsAdapter::ensureRows(std::int32_t row) {
    if (result_ == nullptr || row < 0) return false;
    ui::WaitCursor wait;
    // Loaded rows are never fetched again; the loop continues from where the result stands. The
    // item must be taken before next() moves on, or a row would be skipped.
    while (static_cast<std::int32_t>(loaded_.size()) < row + 1) {
        search::IndexResultItem* item = result_->current();
        if (item == nullptr) break;
        loaded_.push_back(item);
        result_->next();
    }
    return row < static_cast<std::int32_t>(loaded_.size());
}

search::IndexResultItem* ContactsAdapter::entryAt(std::int32_t row) {
    if (!ensureRows(row)) return nullptr;
    return loaded_[static_cast<std::size_t>(row)];
}

bool ContactsAdapter::canLoadMore() const { return result_ != nullptr && result_->current() != nullptr; }

// Counts the rows loaded so far, not all matches; the number grows as ensureRows reaches further.
std::int32_t ContactsAdapter::count() {
    return result_ == nullptr ? 0 : static_cast<std::int32_t>(loaded_.size());
}

std::int32_t ContactsAdapter::loadMore() {
    if (!canLoadMore()) return 0;
    const std::int32_t before = count();
    // The count is also the index of the first row not yet loaded, so this fetches exactly one
    // more entry: with 6 loaded it asks for row 6.
    ensureRows(before);
    return count() > before ? 1 : 0;
}

// The letter sets are emptied first, so a null index leaves no characters of the previous query
// behind. A null result still goes through setSource, which clears the old rows.
void ContactsAdapter::filter(const os::SearchPattern& pattern, ui::CharIndex& letters) {
    letters.nextLetters.clear();
    letters.otherLetters.clear();
    std::unique_ptr<search::IndexItemIterator> result;
    {
        ui::WaitCursor wait;
        if (index_ != nullptr) {
            try {
                result = index_->query(pattern, letters.nextLetters);
            } catch (const os::Exception&) {
                // A damaged index finds nothing, as a missing one does.
                result.reset();
                letters.nextLetters.clear();
            }
        }
    }
    setSource(std::move(result));
    matcher_.reset(pattern, false, -1);
    // Each query selects its first row, so Ok right after typing takes the first match; with no
    // match, onAccept finds no entry there.
    setSelectedRow(0);
}

void ContactsAdapter::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    // Measuring sets the height alone and needs no entry, so it loads nothing.
    if (measureOnly || canvas == nullptr) {
        const std::int32_t lines = ui::skinFontHeight(kLabelFont) + ui::skinFontHeight(kDescriptionFont);
        rect.y1 = rect.y0 + std::max(lines, minContentHeight());
        return;
    }
    search::IndexResultItem* entry = entryAt(currentRow());
    if (entry == nullptr) return;
    const search::SearchQuery& record = entry->query();
    drawTexts(*canvas, rect, ContactsListItem::displayName(record), ContactsListItem::numberLine(record),
              os::String());
}

// --- ContactsListWidget --------------------------------------------------------------------

ContactsListWidget::ContactsListWidget(ui::Widget* parent, ContactsAdapter* adapter)
    : ui::ListWidget(parent, adapter, os::Locale::instance().langId(), 0, false), adapter_(adapter) {
    // The base prepared its own pattern while it was built.
    preparePattern();
}

// A virtual call made while the base is being built reaches the base's version, so the constructor
// calls this one again; otherwise the first query would run on the base's pattern.
void ContactsListWidget::preparePattern() { pattern_.clearErrorSteps(); }

ui::CharIndex& ContactsListWidget::filter() {
    preparePattern();
    adapter_->filter(pattern_, letters_);
    if (listView_) listView_->ensureVisible();
    return letters_;
}

// A null event means the text was set by the program. That choice reaches setLetters as its second
// argument and decides whether the collected letters restrict the keys.
void ContactsListWidget::onSearchChanged(ui::UIEvent* event) {
    if (event) event->postCommand(new ui::Command(kSearchChangedCommand, this));
    ui::CharIndex& letters = filter();
    setLetters(letters, event != nullptr);
    layout();
}

// --- ContactsDlg ---------------------------------------------------------------------------

ContactsDlg::ContactsDlg(const os::String& initialText, search::TextIndexFile* index)
    : SearchScreenDlg(os::TrText{u"Contacts", nullptr}, true), index_(index) {
    search::IndexItemPool::instance().addUser();

    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    adapter_ = std::make_unique<ContactsAdapter>(index_);
    list_ = new ContactsListWidget(nullptr, adapter_.get());
    list_->setFlags(ui::Widget::kFillBoth);
    grid->addWidget(list_, 0, 0);
    setButtonBar(false, false);
    leftButton_ = addLeftButton(kContactsButtonKind, os::tr(u"Cancel"));
    rightButton_ = addRightButton(kContactsButtonKind, os::tr(u"Ok"));
    setFocusOrder(list_, 0);
    setFocusOrder(leftButton_, 1);
    setFocusOrder(rightButton_, 2);

    // The first query runs with nothing typed; its next characters alone
    // stay enabled, and so do those of the initial text's query.
    list_->setSearchText(os::String(), nullptr);
    if (!initialText.isEmpty()) list_->setSearchText(initialText, nullptr);
    setFocus(list_);
}

ContactsDlg::~ContactsDlg() {
    // The list draws from the adapter, which goes before the dialog's tree;
    // the query result goes with the adapter, before the pool may empty.
    delete list_;
    list_ = nullptr;
    adapter_.reset();
    search::IndexItemPool::instance().removeUser();
}

void ContactsDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ui::BaseDlg::onWidgetCommand(widget, command);
    // The base handler may already have closed the dialog; going on could overwrite its answer.
    if (closed) return;
    if (command.id == ui::KeyDelegate::kId) {
        if (static_cast<ui::KeyDelegate&>(command).type == ui::kKeyCancel) closeWith(-1, kNothingChosen);
        return;
    }
    if (command.id == ui::ListView::kActivateCommand) {
        choose(static_cast<std::int32_t>(command.value));
        return;
    }
    if (command.id == ui::MatchPreview::kEmptyTapCommand) {
        onAccept();
        return;
    }
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr) return;
    if (widget == leftButton_) {
        closeWith(0, kNothingChosen);
    } else if (widget == rightButton_) {
        onAccept();
    }
}

void ContactsDlg::choose(std::int32_t row) {
    // Checks against the loaded rows before entryAt, which would otherwise load further entries
    // for a row the list does not have.
    if (row < 0 || row >= adapter_->count()) return;
    search::IndexResultItem* entry = adapter_->entryAt(row);
    if (entry == nullptr) return;
    adapter_->setSelectedRow(row);
    chosen_ = entry;
    closeWith(0, kEntryChosen);
}

ui::Widget* ContactsDlg::currentList() { return list_; }

void ContactsDlg::onPick() { onAccept(); }

// A loaded or loadable selected row wins over the typed text, even if the user never tapped it.
// The typed entry carries kNoRecord, which tells it from an indexed contact.
void ContactsDlg::onAccept() {
    search::IndexResultItem* entry = adapter_->entryAt(adapter_->selectedRow());
    if (entry == nullptr) {
        search::SearchQuery typed;
        typed.kind = kTypedEntryKind;
        typed.texts[4] = list_->searchText();
        entry = search::IndexItemPool::instance().allocate();
        if (entry != nullptr) {
            entry->assign(search::IndexResultItem::kNoRecord, index_);
            entry->setQuery(typed);
        }
    }
    chosen_ = entry;
    closeWith(0, kEntryChosen);
}

void ContactsDlg::onStepBack() { closeWith(0, kNothingChosen); }

std::int32_t ContactsDlg::screenState() { return 0; }

// The result and the exit action are separate: the keyboard's cancel key gives -1 and the Cancel
// button 0, yet both answer kNothingChosen.
void ContactsDlg::closeWith(std::int32_t closingResult, std::int32_t exitAction) {
    answer = exitAction;
    result = closingResult;
    closed = true;
    ui::DialogServices::requestUpdate();
}

bool runContactsSearch(const os::String& initialText, search::TextIndexFile* index,
                       search::SearchQuery& out) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return false;
    ContactsDlg dialog(initialText, index);
    application->runModal(&dialog);
    // Both tests are needed, because onAccept answers kEntryChosen even when the pool gave no
    // entry. On false, out keeps its old value; on true, the record is copied while the dialog
    // still holds its place in the pool.
    if (dialog.answer != ContactsDlg::kEntryChosen || dialog.chosen() == nullptr) return false;
    out = dialog.chosen()->query();
    return true;
}

}  // namespace screens
