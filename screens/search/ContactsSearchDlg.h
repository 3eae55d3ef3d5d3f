// The "Contacts" screen: the user picks a phone contact from the contacts
// text index as it is typed, or types a number or name freely.  Every change
// of the typed text runs a new index query (no typing error allowed); the
// list shows each matching entry's name and its number with the number's
// kind.  The screen answers the chosen entry, or, when the user confirms
// without choosing one, an entry built from the typed text (kind 8, the text
// as its number).  Without an index every query finds nothing, so Ok
// answers the typed text.
//
// The entries live in the index's shared item pool; every open contacts
// screen counts as one of its users, so a caller reads the chosen entry
// before it destroys the screen.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/PatternMatcher.h"
#include "base/text/String.h"
#include "screens/dialogs/objects/SearchScreenDlg.h"
#include "ui/lists/ListWidget.h"
#include "ui/lists/SearchListModel.h"

namespace search {
class IndexItemIterator;
class IndexResultItem;
class TextIndexFile;
struct SearchQuery;
}  // namespace search

namespace ui {
class ImageButton;
}  // namespace ui

namespace screens {

// The presence flags of a contact record and what they name.
struct ContactFlags {
    static constexpr std::uint32_t kFirstName = 0x01;
    static constexpr std::uint32_t kSecondName = 0x02;
    static constexpr std::uint32_t kLeadingName = 0x04;
    static constexpr std::uint32_t kNumber = 0x08;
    static constexpr std::uint32_t kNumberKind = 0x10;
    static constexpr std::uint32_t kBracketed = 0x20;
};

// The translated suffix of a number kind: "(work)" for 0 up to "(radio 2)"
// for 7; empty for any other kind.
os::String contactNumberSuffix(std::uint32_t kind);

// The texts of one contact row.
class ContactsListItem {
public:
    // Text 3 (flag 4), then text 1 (flag 1), text 2 (flag 2) and "(" text 4
    // ")" (flag 0x20), each after a blank once the text is not empty.
    static os::String displayName(const search::SearchQuery& record);
    // The number (text 5) and, with flag 0x10 and a known kind, a blank and
    // the kind's suffix.
    static os::String numberLine(const search::SearchQuery& record);
};

// The rows of the contacts list: the entries of one query, loaded as the
// list reaches them (at least five, or a screen's worth).
class ContactsAdapter final : public ui::SearchListModel {
public:
    // The index the queries go to; null: every query finds nothing.
    explicit ContactsAdapter(search::TextIndexFile* index);
    ~ContactsAdapter() override;
    ContactsAdapter(const ContactsAdapter&) = delete;
    ContactsAdapter& operator=(const ContactsAdapter&) = delete;

    // Drops the old result and its loaded entries, keeps the new one (or
    // none) and loads the first rows.
    void setSource(std::unique_ptr<search::IndexItemIterator> result);
    // Loads entries until row is loaded or the result ends; whether it is.
    bool ensureRows(std::int32_t row);
    // The entry of the row, loading up to it; null when there is none.
    search::IndexResultItem* entryAt(std::int32_t row);
    // A result is set and has a current item.
    bool canLoadMore() const;

    // The index query of the pattern; letters receive the characters that
    // can follow it.
    void filter(const os::SearchPattern& pattern, ui::CharIndex& letters) override;

    std::int32_t count() override;
    std::int32_t loadMore() override;
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

    search::TextIndexFile* index() const { return index_; }
    // The number of rows loaded at first, at least 5.
    std::int32_t firstRows();
    // The typed pattern, which marks the matched parts of a row.
    os::PatternMatcher& matcher() { return matcher_; }

private:
    search::TextIndexFile* index_;
    std::unique_ptr<search::IndexItemIterator> result_;
    std::vector<search::IndexResultItem*> loaded_;
    std::int32_t wanted_ = 5;
    os::PatternMatcher matcher_;
};

// The search list of the contacts: the typed text runs a query at once and
// allows no typing error.
class ContactsListWidget final : public ui::ListWidget {
public:
    // The list does not own the adapter.
    ContactsListWidget(ui::Widget* parent, ContactsAdapter* adapter);

    // Only the error steps go: no typing error is allowed.
    void preparePattern() override;
    // The query; the keys then follow the characters it collected.
    ui::CharIndex& filter() override;
    // After a key press every key is enabled again; only the screen's first
    // queries leave the next characters alone enabled.
    void onSearchChanged(ui::UIEvent* event) override;

    ContactsAdapter* adapter() const { return adapter_; }

private:
    ContactsAdapter* adapter_;
};

class ContactsDlg final : public SearchScreenDlg {
public:
    // Exit actions (the answer).
    static constexpr std::int32_t kNothingChosen = 0;
    static constexpr std::int32_t kEntryChosen = 1;

    // initialText may be empty; index null: no contacts.
    ContactsDlg(const os::String& initialText, search::TextIndexFile* index);
    ~ContactsDlg() override;

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    // --- SearchScreenDlg ----------------------------------------------------------------
    ui::Widget* currentList() override;
    // The selected row's entry, else one built from the typed text; closes
    // with exit action 1.
    void onPick() override;
    void onAccept() override;
    // Closes with result 0 and exit action 0.
    void onStepBack() override;
    std::int32_t screenState() override;

    // Null until an entry was chosen or built.  Owned by the pool.
    search::IndexResultItem* chosen() const { return chosen_; }
    ContactsListWidget* list() const { return list_; }
    ContactsAdapter* adapter() const { return adapter_.get(); }
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }

private:
    void closeWith(std::int32_t closingResult, std::int32_t exitAction);
    // The row chosen in the list.
    void choose(std::int32_t row);

    search::TextIndexFile* index_;
    std::unique_ptr<ContactsAdapter> adapter_;
    ContactsListWidget* list_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
    ui::ImageButton* leftButton_ = nullptr;
    search::IndexResultItem* chosen_ = nullptr;
};

// Runs the contacts screen modally; true with the chosen or typed entry's
// record in out (its text 5 is the number or the typed text), false when the
// user left without one.
bool runContactsSearch(const os::String& initialText, search::TextIndexFile* index, search::SearchQuery& out);

}  // namespace screens
