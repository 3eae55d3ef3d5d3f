// The "Contacts" screen over a small contacts index written here, and over
// none: the row texts, the queries as the user types, choosing an entry,
// Ok with the typed text, the keyboard's cancel key, the shared entry pool,
// and the screen drawn with the default skin (contacts_search.png in the
// look folder).
#include "screens/search/ContactsSearchDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/streams/BlockCache.h"
#include "screens/testing/PoiFilterFixture.h"
#include "search/testing/ContactsIndexWriter.h"
#include "search/textindex/IndexItems.h"
#include "search/textindex/TextIndexFile.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/keyboard/Keyboard.h"
#include "ui/keyboard/KeyboardLayout.h"
#include "ui/lists/ListView.h"

namespace screens {
namespace {

using search::SearchQuery;
using search::testing::ContactRecord;

// Fills the texts in order from texts[0], so a phone number must be the fifth in the list. The
// flags are stored as given and not derived from the texts.
SearchQuery contactRecord(std::uint32_t flags, std::initializer_list<const char16_t*> texts,
                          std::uint32_t extra = 0) {
    SearchQuery record;
    record.kind = flags;
    std::uint32_t i = 0;
    for (const char16_t* text : texts) record.texts[i++] = os::String(text);
    record.extra = extra;
    return record;
}

// The last case sets just the number flags and expects an empty name: a number never stands in for
// a missing name.
TEST(ContactsRows, NamesByTheirFlags) {
    const struct {
        std::uint32_t flags;
        const char16_t* expected;
    } cases[] = {
        {0x01 | 0x02 | 0x20, u"Anna Berg (Office)"},
        {0x01 | 0x02 | 0x20 | 0x04, u"Dr. Anna Berg (Office)"},
        {0x02, u"Berg"},
        {0x04 | 0x20, u"Dr. (Office)"},
        {0x20, u"(Office)"},
        {0x08 | 0x10, u""},
    };
    // The base holds all five texts and each case changes the flags alone, so a text showing up
    // without its flag would fail the test.
    const SearchQuery base = contactRecord(0, {u"Anna", u"Berg", u"Dr.", u"Office", u"+49 170"});
    for (const auto& c : cases) {
        SearchQuery record = base;
        record.kind = c.flags;
        EXPECT_EQ(ContactsListItem::displayName(record), c.expected) << std::hex << c.flags;
    }
}

TEST(ContactsRows, NumbersWithTheirKinds) {
    const char16_t* const suffixes[] = {u"(work)",   u"(work 2)", u"(mobile)",      u"(home)",
                                        u"(home 2)", u"(car 2)",  u"(assistant 2)", u"(radio 2)"};
    for (std::uint32_t kind = 0; kind < 8; ++kind)
        EXPECT_EQ(contactNumberSuffix(kind), suffixes[kind]) << kind;
    // Kinds 0 to 7 fill the table, so 8 is the first value past its end.
    EXPECT_TRUE(contactNumberSuffix(8).isEmpty());

    // Kind 0 with the flag must give "(work)": zero is a real kind, and only the flag tells
    // whether a kind is present.
    const struct {
        std::uint32_t flags, extra;
        const char16_t* expected;
    } cases[] = {
        {0x08 | 0x10, 2, u"+49 170 (mobile)"},
        {0x08 | 0x10, 9, u"+49 170"},
        // Without the kind flag the word means nothing.
        {0x08, 2, u"+49 170"},
        {0x08 | 0x10, 0, u"+49 170 (work)"},
    };
    for (const auto& c : cases) {
        const SearchQuery record = contactRecord(c.flags, {u"", u"", u"", u"", u"+49 170"}, c.extra);
        EXPECT_EQ(ContactsListItem::numberLine(record), c.expected) << std::hex << c.flags << " " << c.extra;
    }
}

class ContactsSearchTest : public testing::PoiFilterFixture {
protected:
    // The cache is shared by the whole process and outlives a single test, so it is emptied here
    // and again before the index file is written.
    void SetUp() override {
        PoiFilterFixture::SetUp();
        os::Cache::instance().purge();
        root_.makeFolder("contacts");
    }

    // Anna (mobile), Andreas (work), Bernd; every record carries a name and
    // a number.
    static std::vector<ContactRecord> people() {
        // The names overlap on purpose of the queries: "an" finds Anna, Andreas and, through his
        // second name Anders, Bernd; "ann" finds Anna alone; "ber" finds Berg and Bernd.
        std::vector<ContactRecord> r(3);
        r[0].texts[0] = u"Anna";
        r[0].texts[1] = u"Berg";
        r[0].texts[4] = u"+49 170 1234";
        r[0].extra = 2;
        r[1].texts[0] = u"Andreas";
        r[1].texts[1] = u"Meyer";
        r[1].texts[4] = u"+49 30 5555";
        r[1].extra = 0;
        r[2].texts[0] = u"Bernd";
        r[2].texts[1] = u"Anders";
        r[2].texts[4] = u"+43 1 999";
        r[2].extra = 3;
        // The kind flag is added to every record, so that Andreas's kind 0 counts as "(work)" too.
        for (ContactRecord& c : r) c.flags = search::testing::presenceFlags(c) | 0x10;
        return r;
    }

    // The file is written below the test's root and opened by its folder. The screen keeps a plain
    // pointer to the index, so a test must hold the returned owner longer than its dialog.
    std::unique_ptr<search::TextIndexFile> writeIndex() {
        const search::testing::ContactsPayload payload = search::testing::writeContactsPayload(people());
        const std::vector<std::uint8_t> file = search::testing::frameContacts(payload.bytes);
        os::Cache::instance().purge();
        root_.writeFile("contacts/Contacts.yci", std::string(file.begin(), file.end()));
        auto index = std::make_unique<search::TextIndexFile>(os::String(u"\\contacts"));
        EXPECT_TRUE(index->isOpen()) << "the index written for the test must open";
        return index;
    }

    // A key of the screen's own keyboard, as the keyboard posts it.
    static void screenKey(ContactsDlg& dialog, std::int32_t keyType, const os::String& text = os::String()) {
        // The key comes with a real event, unlike the constructor's own calls, which pass null;
        // that is why the keys are all enabled again after typing.
        ui::UIEvent event(ui::UIEvent::kClick);
        EXPECT_TRUE(dialog.list()->onKeyboardKey(keyType, text, &event));
    }
    static void type(ContactsDlg& dialog, std::u16string_view text) {
        // One key per character, so "an" runs two queries, for "a" and for "an". An empty text
        // sends no key and leaves the constructor's query in place.
        for (char16_t c : text) screenKey(dialog, ui::kKeyChar, os::String::fromChar(c));
    }
    // Lists the rows loaded so far. The names are sorted because the tests do not rely on the
    // index's order, and repeated names stay in, which the count of nine needs.
    static std::vector<std::string> rowNames(ContactsDlg& dialog) {
        std::vector<std::string> out;
        ContactsAdapter& adapter = *dialog.adapter();
        for (std::int32_t row = 0; row < adapter.count(); ++row) {
            search::IndexResultItem* entry = adapter.entryAt(row);
            out.push_back(entry ? text(ContactsListItem::displayName(entry->query())) : "<none>");
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    static bool keyEnabled(ContactsDlg& dialog, char16_t c) {
        ui::MultiLayoutKeyboard* keyboard = dialog.list()->keyboard();
        EXPECT_NE(keyboard, nullptr);
        // EXPECT_NE does not stop the helper, so the pointer is tested again before it is used.
        return keyboard != nullptr && keyboard->isCharAllowed(c);
    }
    // Hands the command straight to the dialog, as if its list had sent it, so its effect can be
    // checked on the next line.
    static void command(ContactsDlg& dialog, std::int32_t id, std::intptr_t value) {
        ui::Command posted(id, value);
        dialog.onWidgetCommand(dialog.list(), posted);
    }
};

TEST_F(ContactsSearchTest, TypingQueriesTheIndexAndChoosingAnswersTheEntry) {
    const std::unique_ptr<search::TextIndexFile> index = writeIndex();
    // Taken before the dialog exists and compared again after the inner block has destroyed it, so
    // a user that is never signed off shows up as a difference.
    const std::int32_t users = search::IndexItemPool::instance().users();
    {
        ContactsDlg dialog(os::String(), index.get());
        // The screen and its live query count among the pool's users.
        EXPECT_GT(search::IndexItemPool::instance().users(), users);
        EXPECT_EQ(dialog.caption(), u"Contacts");
        // Nothing typed: an entry for every indexed text (each contact's two
        // names and its number), and only the first characters of the
        // indexed texts are keys.
        std::vector<std::string> all = rowNames(dialog);
        // Three contacts with three indexed texts each give nine entries, and every contact's name
        // appears three times.
        EXPECT_EQ(all.size(), 9u);
        // std::unique drops neighbouring repeats only, which works because rowNames has sorted
        // them.
        all.erase(std::unique(all.begin(), all.end()), all.end());
        EXPECT_EQ(all, (std::vector<std::string>{"Andreas Meyer", "Anna Berg", "Bernd Anders"}));
        EXPECT_TRUE(keyEnabled(dialog, u'a'));
        // No indexed text starts with q, while Anna, Andreas and Anders start with a.
        EXPECT_FALSE(keyEnabled(dialog, u'q'));

        type(dialog, u"an");
        EXPECT_EQ(rowNames(dialog), (std::vector<std::string>{"Andreas Meyer", "Anna Berg", "Bernd Anders"}));
        type(dialog, u"n");
        EXPECT_EQ(rowNames(dialog), (std::vector<std::string>{"Anna Berg"}));
        // After a key press every key is enabled again.
        EXPECT_TRUE(keyEnabled(dialog, u'q'));
        // No typing error is allowed.
        type(dialog, u"x");
        // The text is now "annx"; a single allowed error would still have let "Anna" through.
        EXPECT_TRUE(rowNames(dialog).empty());
        screenKey(dialog, ui::kKeyBackspace);
        // Asserted and not just expected, because the activation of row 0 below relies on Anna
        // being the one row left.
        ASSERT_EQ(rowNames(dialog), (std::vector<std::string>{"Anna Berg"}));

        // A negative row or one past the list chooses nothing.
        command(dialog, ui::ListView::kActivateCommand, -1);
        command(dialog, ui::ListView::kActivateCommand, 5);
        EXPECT_FALSE(dialog.closed);
        command(dialog, ui::ListView::kActivateCommand, 0);
        EXPECT_TRUE(dialog.closed);
        EXPECT_EQ(dialog.answer, ContactsDlg::kEntryChosen);
        EXPECT_EQ(dialog.result, 0);
        ASSERT_NE(dialog.chosen(), nullptr);
        EXPECT_EQ(dialog.chosen()->query().texts[4], u"+49 170 1234");
        EXPECT_EQ(ContactsListItem::numberLine(dialog.chosen()->query()), u"+49 170 1234 (mobile)");
    }
    // The dialog and its query are both gone here, so the count must be back where it started.
    EXPECT_EQ(search::IndexItemPool::instance().users(), users);
}

TEST_F(ContactsSearchTest, AnInitialTextRunsItsQueryAndLeavesItsNextCharactersAsKeys) {
    const std::unique_ptr<search::TextIndexFile> index = writeIndex();
    // The constructor first queries with nothing typed and then with "BER", so the allowed keys
    // must be those of the second query.
    ContactsDlg dialog(os::String(u"BER"), index.get());
    EXPECT_EQ(dialog.list()->searchText(), u"BER");
    // Either case of the typed letters matches.
    EXPECT_EQ(rowNames(dialog), (std::vector<std::string>{"Anna Berg", "Bernd Anders"}));
    // After "BER" the next letter is g for Berg or n for Bernd; one of them being enabled is
    // enough here.
    EXPECT_TRUE(keyEnabled(dialog, u'g') || keyEnabled(dialog, u'n'));
    EXPECT_FALSE(keyEnabled(dialog, u'q'));
    // Ok takes the selected row.
    click(dialog, dialog.rightButton());
    EXPECT_EQ(dialog.answer, ContactsDlg::kEntryChosen);
    ASSERT_NE(dialog.chosen(), nullptr);
    // A real record number shows that Ok took the row preselected by the query and did not build
    // an entry from "BER".
    EXPECT_NE(dialog.chosen()->recordNumber(), search::IndexResultItem::kNoRecord);
}

// Covers the ways to reach Ok with an empty list. With nothing typed the answer still counts as
// chosen, and its number is an empty text.
TEST_F(ContactsSearchTest, OkWithoutAnEntryAnswersTheTypedText) {
    const std::unique_ptr<search::TextIndexFile> index = writeIndex();
    const struct {
        const char* what;
        bool withIndex;
        std::u16string typed;
    } cases[] = {
        {"no index, typed number", false, u"0170 55"},
        {"no index, nothing typed", false, u""},
        {"index, no match", true, u"zz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ContactsDlg dialog(os::String(), c.withIndex ? index.get() : nullptr);
        if (!c.withIndex) {
            // Checked without an index only, since the untyped query over the real index lists
            // contacts.
            EXPECT_EQ(dialog.adapter()->count(), 0);
        }
        type(dialog, c.typed);
        EXPECT_EQ(dialog.adapter()->count(), 0);
        click(dialog, dialog.rightButton());
        EXPECT_TRUE(dialog.closed);
        EXPECT_EQ(dialog.answer, ContactsDlg::kEntryChosen);
        EXPECT_EQ(dialog.result, 0);
        ASSERT_NE(dialog.chosen(), nullptr);
        EXPECT_EQ(dialog.chosen()->recordNumber(), search::IndexResultItem::kNoRecord);
        // 8 is the number flag alone, so a typed entry shows no name and no kind suffix.
        EXPECT_EQ(dialog.chosen()->query().kind, 8u);
        EXPECT_EQ(dialog.chosen()->query().texts[4], os::String(c.typed.c_str()));
    }
}

// All three ways out share the exit action and differ in the result. The initial text "12" is
// there to show that leaving builds no typed entry from it.
TEST_F(ContactsSearchTest, CancelBackAndTheKeyboardsCancelKeyChooseNothing) {
    const struct {
        const char* what;
        std::int32_t result;
    } cases[] = {{"Cancel", 0}, {"back", 0}, {"keyboard cancel", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ContactsDlg dialog(os::String(u"12"), nullptr);
        const std::string what = c.what;
        if (what == "Cancel") {
            click(dialog, dialog.leftButton());
        } else if (what == "back") {
            dialog.back();
        } else {
            // The dialog casts a command with this id to KeyDelegate, so the test must pass a real
            // one and not a plain Command.
            ui::KeyDelegate key(dialog.list()->keyboard(), ui::kKeyCancel, os::String());
            dialog.onWidgetCommand(dialog.list(), key);
        }
        EXPECT_TRUE(dialog.closed);
        EXPECT_EQ(dialog.answer, ContactsDlg::kNothingChosen);
        EXPECT_EQ(dialog.result, c.result);
        EXPECT_EQ(dialog.chosen(), nullptr);
    }
}

TEST_F(ContactsSearchTest, AModalRunWithScriptedKeysAnswersTheChosenNumber) {
    const std::unique_ptr<search::TextIndexFile> index = writeIndex();
    runInside([&] {
        // The dialog is a local of runContactsSearch, so the script, which runs during the modal
        // call below, can reach it only as the top window.
        auto* dialog = dynamic_cast<ContactsDlg*>(app_.topWindow());
        ASSERT_NE(dialog, nullptr);
        type(*dialog, u"and");
        draw(*dialog, "contacts_search");
        ASSERT_EQ(rowNames(*dialog), (std::vector<std::string>{"Andreas Meyer", "Bernd Anders"}));
        // Looks the row up by name because the order of the two matches is not fixed. The
        // assertion above guarantees that the name is there, so the search ends.
        std::int32_t andreas = 0;
        while (text(ContactsListItem::displayName(dialog->adapter()->entryAt(andreas)->query())) !=
               "Andreas Meyer")
            ++andreas;
        command(*dialog, ui::ListView::kActivateCommand, andreas);
    });
    SearchQuery out;
    ASSERT_TRUE(runContactsSearch(os::String(), index.get(), out));
    // The dialog has been destroyed by now, so this also checks that the record was copied out in
    // time.
    EXPECT_EQ(out.texts[4], u"+49 30 5555");
    EXPECT_EQ(ContactsListItem::numberLine(out), u"+49 30 5555 (work)");

    // Without an index the run answers what was typed.
    runInside([&] {
        auto* dialog = dynamic_cast<ContactsDlg*>(app_.topWindow());
        ASSERT_NE(dialog, nullptr);
        type(*dialog, u"555");
        click(*dialog, dialog->rightButton());
    });
    // The same out is used again, so kind 8 and "555" also show that Andreas's record was
    // replaced.
    ASSERT_TRUE(runContactsSearch(os::String(), nullptr, out));
    EXPECT_EQ(out.kind, 8u);
    EXPECT_EQ(out.texts[4], u"555");

    runInside([&] {
        auto* dialog = dynamic_cast<ContactsDlg*>(app_.topWindow());
        ASSERT_NE(dialog, nullptr);
        click(*dialog, dialog->leftButton());
    });
    // An index is given here, so the false comes from Cancel and not from a lack of contacts.
    EXPECT_FALSE(runContactsSearch(os::String(), index.get(), out));
}

}  // namespace
}  // namespace screens
