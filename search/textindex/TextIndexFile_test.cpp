// The contacts index read from files written here: the section by the map
// file writer, the character table and records packed by hand from the
// layout, the frame with its CRC.  Queries are judged against the words of
// the record texts.
#include "search/textindex/TextIndexFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/streams/BlockCache.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/SearchPattern.h"
#include "search/testing/ContactsIndexWriter.h"
#include "search/testing/NameSearchMatcher.h"

namespace search {
namespace {

using testing::ContactRecord;

// Text numbers and bits do not run in step: bit 4 belongs to the extra, text 4 has bit 5 and text
// 5 has bit 3.
constexpr std::uint32_t kText1 = 1u << 0, kText2 = 1u << 1, kText3 = 1u << 2, kText5 = 1u << 3,
                        kExtra = 1u << 4, kText4 = 1u << 5;

// Every word is three characters or longer, so each word start posts the
// trigram of its first three characters.
std::vector<ContactRecord> contacts() {
    // Five records with nine texts. Several tests count on their content: "Bo Ann Ann" holds one
    // word twice, "Anna Berg" begins with what "Bo Ann Ann" has inside, and record 3 fills the two
    // texts whose flags are out of order. "Bo" is posted with its blank, as "bo ".
    std::vector<ContactRecord> r(5);
    r[0].texts[0] = u"Anna Berg";
    r[0].texts[1] = u"+49 170 1234";
    r[1].texts[0] = u"Andreas Meyer";
    r[2].texts[0] = u"Bernd Anders";
    r[2].texts[2] = u"Aaron";
    r[3].texts[0] = u"Clara Ohm";
    r[3].texts[3] = u"Ostweg 12a";
    r[3].texts[4] = u"Nordring 700";
    r[3].extra = 9;
    r[4].texts[0] = u"Bo Ann Ann";
    // The flags are worked out from the finished texts and extra, so this has to come after all
    // the assignments above.
    for (ContactRecord& c : r) c.flags = testing::presenceFlags(c);
    return r;
}

std::string asString(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Folds A to Z only, which is enough because the texts and patterns compared through it are plain
// ASCII.
std::u16string lower(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    return s;
}

// Keeps the index in the folder "contacts" of a temporary device root, which the tests open as
// "\contacts". A test writes its file first and builds the TextIndexFile afterwards, since the
// constructor already opens it.
class TextIndexFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        os::Cache::instance().purge();
        root_.makeFolder("contacts");
    }

    // Writes folder/Contacts.yci; blocks cached from an earlier file of the
    // same name must not be read for this one.
    void writeIndex(const std::vector<std::uint8_t>& file) {
        os::Cache::instance().purge();
        root_.writeFile("contacts/Contacts.yci", asString(file));
    }
    // The returned payload carries the section and directory positions and the record of each
    // entry, which the tests take as the expected values.
    testing::ContactsPayload writeContacts(const std::vector<ContactRecord>& records,
                                           const map::writer::NameSearchOptions& options = {}) {
        testing::ContactsPayload payload = testing::writeContactsPayload(records, options);
        writeIndex(testing::frameContacts(payload.bytes));
        return payload;
    }

    os::testing::TempDeviceRoot root_;
};

// The record numbers of every item, in order.
std::vector<std::uint32_t> drain(IndexItemIterator& results) {
    // Reads current() before the first next(), as next() would step over the first result. The
    // limit ends an iterator that never runs out: it gives back 1001 records, which no expected
    // list here has.
    std::vector<std::uint32_t> records;
    for (IndexResultItem* item = results.current(); item != nullptr; item = results.next()) {
        records.push_back(item->recordNumber());
        if (records.size() > 1000) break;
    }
    return records;
}

// Drops the order but keeps the counts, so a record found through two of its texts must come
// twice.
std::multiset<std::uint32_t> asSet(const std::vector<std::uint32_t>& v) { return {v.begin(), v.end()}; }

std::vector<std::u16string> indexedNames(const std::vector<ContactRecord>& records,
                                         std::vector<std::uint32_t>& recordOfName) {
    // names and recordOfName run in parallel: for contacts() the second becomes 0, 0, 1, 2, 2, 3,
    // 3, 3, 4. recordOfName is only appended to, so the caller passes it empty.
    std::vector<std::u16string> names;
    for (std::size_t r = 0; r < records.size(); ++r)
        for (const std::u16string& text : records[r].texts)
            if (!text.empty()) {
                names.push_back(text);
                recordOfName.push_back(std::uint32_t(r));
            }
    return names;
}

TEST_F(TextIndexFileTest, ThePathIsTheFolderAndTheFileName) {
    struct Case {
        const char16_t* folder;
        const char16_t* path;
    };
    // No index has been written at this point. The path is put together before the file is opened,
    // so a closed object reports it too; a folder that already ends in a backslash gets no second
    // one.
    const Case cases[] = {
        {u"\\contacts", u"\\contacts\\Contacts.yci"},
        {u"\\contacts\\", u"\\contacts\\Contacts.yci"},
        {u"\\", u"\\Contacts.yci"},
    };
    for (const Case& c : cases) {
        TextIndexFile file{os::String(c.folder)};
        EXPECT_EQ(std::u16string(file.path().c_str()), std::u16string(c.path));
    }
    // No fixed buffer: a folder longer than 260 characters names its own file.
    writeContacts(contacts());
    std::string deep;
    std::u16string folder;
    // Each round adds a backslash and 100 characters, 303 in the end; the separator and the 12
    // characters of the file name make 316. deep names the same folders with forward slashes for
    // the test's own file calls.
    for (char c : {'d', 'e', 'f'}) {
        deep += (deep.empty() ? "" : "/") + std::string(100, c);
        folder += u"\\" + std::u16string(100, char16_t(c));
        root_.makeFolder(deep);
    }
    root_.writeFile(deep + "/Contacts.yci", root_.readFile("contacts/Contacts.yci"));
    TextIndexFile file{os::String(folder.c_str())};
    EXPECT_EQ(file.path().length(), 303 + 1 + 12u);
    EXPECT_TRUE(file.isOpen());
}

TEST_F(TextIndexFileTest, OnlyAWholeTaggedFileOpens) {
    const testing::ContactsPayload payload = testing::writeContactsPayload(contacts());
    const std::vector<std::uint8_t> good = testing::frameContacts(payload.bytes);
    // One flipped bit must be enough to keep the file closed.
    std::vector<std::uint8_t> badCrc = good;
    badCrc[good.size() / 2] ^= 0x10;
    // The payload ends with S and then R, four bytes each with the lowest byte first. Its last
    // byte is therefore the top byte of R and the fifth from the end the top byte of S; 0x7F there
    // makes a position of at least 0x7F000000. Both are framed again below with a CRC of their
    // own, so it is the position checks in open() that must refuse them.
    std::vector<std::uint8_t> badTrailer = payload.bytes;
    badTrailer[badTrailer.size() - 1] = 0x7F;  // R far past the end
    std::vector<std::uint8_t> sectionPastEnd = payload.bytes;
    sectionPastEnd[sectionPastEnd.size() - 5] = 0x7F;  // S far past the end
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        bool opens;
    };
    // The seven-byte payload is one byte short of the two trailing positions, so open() must give
    // up before it seeks to them.
    const std::vector<Case> cases = {
        {"CRC2", good, true},
        {"CRC1", testing::frameContacts(payload.bytes, "CRC1"), true},
        {"no tag", testing::frameContacts(payload.bytes, ""), false},
        {"bad CRC", badCrc, false},
        {"cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 3), false},
        {"payload under 8 bytes", testing::frameContacts({1, 0, 0, 0, 0, 0, 0}), false},
        {"table past the end", testing::frameContacts(badTrailer), false},
        {"section past the end", testing::frameContacts(sectionPastEnd), false},
        {"missing", {}, false},
    };
    for (const Case& c : cases) {
        // An empty vector stands for the missing file: nothing is written, and the folder opened
        // instead does not exist. Without the other folder the file of the previous case would
        // still be found.
        if (!c.file.empty()) writeIndex(c.file);
        TextIndexFile file{os::String(c.file.empty() ? u"\\nowhere" : u"\\contacts")};
        EXPECT_EQ(file.isOpen(), c.opens) << c.name;
        std::vector<char16_t> next;
        // Three typed characters take the section reader and one takes the short queries, so both
        // ways through query() meet the closed file.
        std::unique_ptr<IndexItemIterator> results =
            file.query(os::SearchPattern(os::String(u"ann"), true), next);
        std::unique_ptr<IndexItemIterator> shortResults =
            file.query(os::SearchPattern(os::String(u"a"), true), next);
        SearchQuery found;
        // A value no record here has as its flags, to show that findFirst leaves its output alone
        // when it fails.
        found.kind = 77;
        const bool foundAnna = file.findFirst(os::String(u"anna"), found);
        IndexResultItem item;
        // An item made by hand rather than by a query. Its first query() call asks the file for
        // record 0, so this checks loadRecord() on a closed file too.
        item.assign(0, &file);
        if (c.opens) {
            ASSERT_NE(results, nullptr) << c.name;
            EXPECT_NE(results->current(), nullptr) << c.name;
            ASSERT_NE(shortResults, nullptr) << c.name;
            EXPECT_TRUE(foundAnna) << c.name;
            EXPECT_EQ(std::u16string(found.texts[0].c_str()), u"Anna Berg") << c.name;
            EXPECT_TRUE(item.query().texts[0].equals(os::String(u"Anna Berg"))) << c.name;
        } else {
            EXPECT_EQ(results, nullptr) << c.name;
            EXPECT_EQ(shortResults, nullptr) << c.name;
            EXPECT_FALSE(foundAnna) << c.name;
            EXPECT_EQ(found.kind, 77u) << c.name << ": nothing copied";
            EXPECT_EQ(&item.query(), &IndexResultItem::emptyQuery()) << c.name;
            EXPECT_FALSE(item.isLoaded()) << c.name;
        }
    }
}

TEST_F(TextIndexFileTest, RecordsReadTheirFieldsInRecordOrder) {
    std::vector<ContactRecord> records = contacts();
    // Texts 4 and 5 both present: the fourth (flag 5) is stored first.
    records[3].texts[3] = u"fourth";
    records[3].texts[4] = u"fifth";
    // Flags without their text, an extra of 0 with its flag, an extra
    // without its flag, and bits no field stands for.
    records.push_back(ContactRecord{kText3 | kExtra | 0x40000000u, {u"", u"", u"Only three"}, 0});
    // Bit 8 stands for no field and must come back in kind unchanged. The extra of 5 has no flag,
    // so the expected value below is 0. These two records keep their flags as given, without
    // presenceFlags.
    records.push_back(ContactRecord{kText1 | 0x100u, {u"No extra flag"}, 5});
    const testing::ContactsPayload payload = writeContacts(records);

    TextIndexFile file{os::String(u"\\contacts")};
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.sectionPosition(), payload.section);
    EXPECT_EQ(file.directoryPosition(), payload.directory) << "R advanced past the character table";
    // Each record is read through a new item, and the texts are compared even where their flag is
    // missing, since those must stay empty. The same address from a second query() call shows that
    // the item kept its record.
    for (std::uint32_t r = 0; r < records.size(); ++r) {
        IndexResultItem item;
        item.assign(r, &file);
        const SearchQuery& q = item.query();
        ASSERT_TRUE(item.isLoaded()) << r;
        EXPECT_EQ(q.kind, records[r].flags) << r;
        for (int t = 0; t < 5; ++t)
            EXPECT_EQ(std::u16string(q.texts[t].c_str()), records[r].texts[t])
                << "record " << r << " text " << t + 1;
        EXPECT_EQ(q.extra, (records[r].flags & kExtra) ? records[r].extra : 0u) << r;
        EXPECT_EQ(&item.query(), &q) << "loaded once";
    }
    // Past the record count, and an item the caller fills itself.
    IndexResultItem past;
    // Record number 7 equals the count, the first number that loadRecord() must refuse.
    past.assign(std::uint32_t(records.size()), &file);
    EXPECT_EQ(&past.query(), &IndexResultItem::emptyQuery());
    IndexResultItem own;
    // Without a file there is nothing to load from, so the item answers with the empty record
    // until setQuery gives it one.
    own.assign(IndexResultItem::kNoRecord, nullptr);
    EXPECT_EQ(&own.query(), &IndexResultItem::emptyQuery());
    SearchQuery typed;
    typed.kind = 8;
    typed.texts[0] = os::String(u"typed");
    own.setQuery(typed);
    EXPECT_EQ(own.query().kind, 8u);
}

TEST_F(TextIndexFileTest, DamagedDirectoriesGiveTheEmptyRecord) {
    const std::vector<ContactRecord> records = contacts();
    const testing::ContactsPayload good = testing::writeContactsPayload(records);
    struct Case {
        const char* name;
        // Byte of the directory (from its start) and its new value.
        std::uint32_t at;
        std::uint8_t value;
    };
    const Case cases[] = {
        // The record count's top byte: a count far beyond the positions.
        {"count beyond the directory", 7, 0x7F},
        // Width 31 (bits 64-68): positions far past the end.
        {"positions past the end", 8, 0x1F},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = good.bytes;
        bytes[good.directory + c.at] = c.value;
        writeIndex(testing::frameContacts(bytes));
        TextIndexFile file{os::String(u"\\contacts")};
        ASSERT_TRUE(file.isOpen()) << c.name;
        // With the damaged count 0x7F000005 this number passes the count check, and only the
        // comparison with the payload's size in bits stops it. In the other case the count is
        // still 5 and stops it at once.
        IndexResultItem far;
        far.assign(0x7F000000u, &file);
        EXPECT_EQ(&far.query(), &IndexResultItem::emptyQuery()) << c.name;
        // Whatever the damaged positions name, reading stays inside the file.
        IndexResultItem last;
        // With the width forced to 31, the position of record 4 is looked for at bit 69 + 4 * 31 =
        // 193 of the directory. What is found there is arbitrary, so the content is compared only
        // in the count case, where widths and positions are intact.
        last.assign(4, &file);
        const SearchQuery& q = last.query();
        if (c.at == 7) {
            EXPECT_TRUE(q.texts[0].equals(os::String(u"Bo Ann Ann"))) << c.name;
        }
    }
}

// Three or more typed characters: the section reader's matches, ordered by
// entry index as unsigned numbers, so matches at a name's start (marked
// negative) come last; an entry reached twice the same way is listed once.
TEST_F(TextIndexFileTest, LongQueriesListTheEntriesOfTheReaderOnce) {
    const std::vector<ContactRecord> records = contacts();
    const testing::ContactsPayload payload = writeContacts(records);
    std::vector<std::uint32_t> recordOfName;
    const std::vector<std::u16string> names = indexedNames(records, recordOfName);
    const testing::NameSearchMatcher matcher(names);
    // Entry k of the section is name entryName[k].
    std::vector<std::size_t> entryName;
    {
        // The payload tells only the record of each entry. A record with several texts therefore
        // gives its names out in text order: the first entry of record 3 is taken as "Clara Ohm",
        // the next as "Ostweg 12a".
        std::map<std::uint32_t, std::vector<std::size_t>> namesOfRecord;
        for (std::size_t n = 0; n < names.size(); ++n) namesOfRecord[recordOfName[n]].push_back(n);
        for (std::uint32_t record : payload.entryRecords) {
            auto& left = namesOfRecord[record];
            entryName.push_back(left.front());
            left.erase(left.begin());
        }
    }

    TextIndexFile file{os::String(u"\\contacts")};
    ASSERT_TRUE(file.isOpen());
    // "nna" occurs in "Anna" but not at a word start, so it must find nothing, as "xyz" does. "170
    // 1" and "bo ann ann" run across blanks, and "ANN" must give the same as "ann".
    const char16_t* patterns[] = {u"ann", u"ANN", u"ber", u"and", u"andr", u"anders", u"170 1",
                                  u"+49", u"ohm", u"700", u"12a", u"nna",  u"xyz",    u"bo ann ann"};
    for (const char16_t* text : patterns) {
        const os::SearchPattern pattern(os::String(text), true);
        const std::u16string typed = lower(text);
        // Plain matches in entry order, then the matches from a name's start.
        std::vector<std::uint32_t> plain, fromStart;
        // Each entry adds at most one result per list. "ann" fits "Bo Ann Ann" at 3 and at 7 but
        // sets inside once, and "Anna Berg" sets atStart, so the expected records are 4 and then
        // 0.
        for (std::size_t k = 0; k < entryName.size(); ++k) {
            const std::u16string& name = matcher.names()[entryName[k]];
            bool atStart = false, inside = false;
            // Written as a sum because a subtraction would wrap around for a name shorter than the
            // typed text.
            for (std::size_t s = 0; s + typed.size() <= name.size(); ++s)
                if (testing::NameSearchMatcher::isWordStart(name, s) &&
                    name.compare(s, typed.size(), typed) == 0)
                    (s == 0 ? atStart : inside) = true;
            if (inside) plain.push_back(payload.entryRecords[k]);
            if (atStart) fromStart.push_back(payload.entryRecords[k]);
        }
        std::vector<std::uint32_t> expected = plain;
        expected.insert(expected.end(), fromStart.begin(), fromStart.end());

        std::vector<char16_t> next;
        std::unique_ptr<IndexItemIterator> results = file.query(pattern, next);
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(drain(*results), expected) << std::string(typed.begin(), typed.end());
        EXPECT_EQ(next, matcher.find(pattern).next) << std::string(typed.begin(), typed.end());
    }
}

TEST_F(TextIndexFileTest, FindFirstGivesTheRecordOfANumberOrName) {
    writeContacts(contacts());
    TextIndexFile file{os::String(u"\\contacts")};
    ASSERT_TRUE(file.isOpen());
    struct Case {
        const char16_t* text;
        bool found;
        const char16_t* name;
    };
    // The name compared is the first text of the record, whichever text was searched: "NORDRING"
    // is found in the fifth text of "Clara Ohm". "+49 171" shares its first six characters with a
    // stored number and must still fail.
    const Case cases[] = {
        {u"+49 170 1234", true, u"Anna Berg"},
        {u"NORDRING", true, u"Clara Ohm"},
        {u"meyer", true, u"Andreas Meyer"},
        {u"+49 171", false, u""},
        {u"Zoe", false, u""},
        // One or two characters go through the short queries.
        {u"Aa", true, u"Bernd Anders"},
        {u"q", false, u""},
    };
    for (const Case& c : cases) {
        SearchQuery out;
        EXPECT_EQ(file.findFirst(os::String(c.text), out), c.found) << std::u16string(c.text).size();
        EXPECT_EQ(std::u16string(out.texts[0].c_str()), std::u16string(c.name));
    }
    // findFirst destroys its iterator on each return, so after all the cases no user may be left
    // in the shared pool.
    EXPECT_EQ(IndexItemPool::instance().users(), 0);
    EXPECT_EQ(IndexItemPool::instance().blockCount(), 0u) << "the last iterator took the items with it";
}

// The characters that may follow one or two typed characters, worked out
// from the trigrams posted at the names' word starts.
std::vector<char16_t> followersOf(const std::vector<std::u16string>& names, const std::u16string& typed,
                                  std::uint32_t version) {
    // Text is compared as it stands and shorter names are skipped, so callers pass the matcher's
    // names and lowered typed text. The sets give sorted characters without duplicates, and the
    // result is compared in that order.
    std::set<std::u16string> trigrams;
    for (const std::u16string& name : names)
        for (std::size_t s = 0; s + 3 <= name.size(); ++s)
            if (testing::NameSearchMatcher::isWordStart(name, s)) trigrams.insert(name.substr(s, 3));
    std::set<char16_t> next;
    for (const std::u16string& t : trigrams) {
        if (t == u"   ") continue;
        const std::size_t p = typed.size();
        // From version 8 on, the text must stand at the trigram's start; before that it may stand
        // anywhere in it, and the first place that fits is the only one used. Typed "n" on "ann"
        // fits at 1 in version 7 and offers "n", while in version 8 it does not fit.
        for (std::size_t offset = 0; offset + p <= 3 && (offset == 0 || version < 8); ++offset) {
            if (t.compare(offset, p, typed) != 0) continue;
            if (offset + p <= 2) next.insert(t[offset + p]);
            // A trigram that begins with the typed character twice offers what follows each of
            // them: typed "a" on "aar" gives "a" and also "r".
            if (p == 1 && offset == 0 && t[1] == typed[0]) next.insert(t[2]);
            break;
        }
    }
    return {next.begin(), next.end()};
}

TEST_F(TextIndexFileTest, ShortQueriesGiveAnchorSubtreesFirstThenTheOtherPostings) {
    const std::vector<ContactRecord> records = contacts();
    std::vector<std::uint32_t> recordOfName;
    const std::vector<std::u16string> names = indexedNames(records, recordOfName);
    struct Case {
        const char16_t* typed;
        std::uint32_t version;
    };
    // The same text under two versions shows the difference in matching. "o" in version 8 fits
    // "ohm" and "ost", in version 7 also "nor" and "bo "; "nn" fits inside "ann" in version 7 and
    // nothing in version 8.
    const Case cases[] = {{u"a", 8},  {u"A", 8},  {u"b", 8},  {u"1", 8},  {u"o", 8},  {u"o", 7},
                          {u"n", 7},  {u"z", 8},  {u"an", 8}, {u"AN", 8}, {u"be", 8}, {u"bo", 8},
                          {u"aa", 8}, {u"+4", 8}, {u"q1", 8}, {u"nn", 7}, {u"nn", 8}, {u"er", 6},
                          {u"a", 4},  {u"an", 2}, {u"b", 1},  {u"a", 0}};
    for (const Case& c : cases) {
        map::writer::NameSearchOptions options;
        options.version = c.version;
        writeContacts(records, options);
        const testing::NameSearchMatcher matcher(names, c.version);
        TextIndexFile file{os::String(u"\\contacts")};
        ASSERT_TRUE(file.isOpen());
        const os::SearchPattern pattern(os::String(c.typed), true);
        const std::u16string typed = lower(c.typed);
        const std::string label = std::string(typed.begin(), typed.end()) + " v" + std::to_string(c.version);

        // The names whose posted trigrams match, once each; those that
        // begin with the typed text come first.
        std::multiset<std::uint32_t> all, first;
        // Counted by name, not by record: "o" in version 7 finds all three texts of record 3 and
        // the one of record 4, so all is 3, 3, 3, 4, and first holds a single 3 for "Ostweg 12a".
        for (std::size_t n : matcher.find(pattern).names) all.insert(recordOfName[n]);
        for (std::size_t n = 0; n < names.size(); ++n)
            if (matcher.names()[n].compare(0, typed.size(), typed) == 0) first.insert(recordOfName[n]);

        std::vector<char16_t> next;
        std::unique_ptr<IndexItemIterator> results = file.query(pattern, next);
        ASSERT_NE(results, nullptr) << label;
        const std::vector<std::uint32_t> found = drain(*results);
        EXPECT_EQ(asSet(found), all) << label;
        // Has to stop the test here, because the next check takes the first first.size() results
        // and would run past the end of a shorter list.
        ASSERT_GE(found.size(), first.size()) << label;
        EXPECT_EQ(asSet({found.begin(), found.begin() + std::ptrdiff_t(first.size())}), first) << label;
        EXPECT_EQ(next, followersOf(matcher.names(), typed, c.version)) << label;
    }
}

// Random name sets of every layout: one and two typed characters find each
// name with a matching posted trigram once, those beginning with the text
// first, and offer what the posted trigrams hold after the text.
TEST_F(TextIndexFileTest, ShortQueriesOverRandomNamesAgreeWithTheWordStarts) {
    // The letters must stay in the first three places, as the names below draw their sure letter
    // from there. The capital makes the folding of case part of the test.
    const std::u16string alphabet = u"aBc -";
    // The fixed seed gives the same sequence on each run, so the version and set in a failure's
    // label lead back to the same names.
    std::mt19937 random(111);
    // Five single characters and 25 pairs make 30 patterns, among them blanks and hyphens, which
    // separate words.
    std::vector<std::u16string> patterns;
    for (char16_t a : alphabet) {
        patterns.push_back(std::u16string(1, a));
        for (char16_t b : alphabet) patterns.push_back(std::u16string{a, b});
    }
    for (const std::uint32_t version : {8u, 7u, 5u, 4u, 1u, 0u}) {
        for (int set = 0; set < 6; ++set) {
            std::vector<ContactRecord> records(30);
            std::vector<std::u16string> names;
            for (ContactRecord& record : records) {
                std::u16string name(1 + random() % 12, u'a');
                for (char16_t& c : name) c = alphabet[random() % alphabet.size()];
                // A name needs a character that is no separator.
                name[random() % name.size()] = alphabet[random() % 3];
                record.texts[0] = name;
                record.flags = testing::presenceFlags(record);
                // With one text per record the index of a name is also its record number, which is
                // why the sets below take n directly.
                names.push_back(name);
            }
            map::writer::NameSearchOptions options;
            options.version = version;
            writeContacts(records, options);
            const testing::NameSearchMatcher matcher(names, version);
            TextIndexFile file{os::String(u"\\contacts")};
            ASSERT_TRUE(file.isOpen());
            for (const std::u16string& text : patterns) {
                const os::SearchPattern pattern(os::String(text.c_str()), true);
                const std::u16string typed = lower(text);
                std::multiset<std::uint32_t> all, first;
                for (std::size_t n : matcher.find(pattern).names) all.insert(std::uint32_t(n));
                for (std::size_t n = 0; n < names.size(); ++n)
                    if (matcher.names()[n].compare(0, typed.size(), typed) == 0)
                        first.insert(std::uint32_t(n));
                std::vector<char16_t> next;
                std::unique_ptr<IndexItemIterator> results = file.query(pattern, next);
                ASSERT_NE(results, nullptr);
                const std::vector<std::uint32_t> found = drain(*results);
                const std::string label = "v" + std::to_string(version) + " set " + std::to_string(set) +
                                          " \"" + std::string(typed.begin(), typed.end()) + "\"";
                EXPECT_EQ(asSet(found), all) << label;
                // Only guards the slice. When fewer results came than names begin with the text,
                // the comparison above has already failed, and the loop goes on with the next
                // pattern.
                if (found.size() >= first.size()) {
                    EXPECT_EQ(asSet({found.begin(), found.begin() + std::ptrdiff_t(first.size())}), first)
                        << label;
                }
                EXPECT_EQ(next, followersOf(matcher.names(), typed, version)) << label;
            }
        }
    }
}

TEST_F(TextIndexFileTest, NothingTypedGivesEveryEntryInEntryOrder) {
    const std::vector<ContactRecord> records = contacts();
    for (const std::uint32_t version : {8u, 7u}) {
        map::writer::NameSearchOptions options;
        options.version = version;
        const testing::ContactsPayload payload = writeContacts(records, options);
        TextIndexFile file{os::String(u"\\contacts")};
        ASSERT_TRUE(file.isOpen());
        std::vector<char16_t> next;
        // This pattern has no cells at all, so it goes through the short queries, which list the
        // entries by number instead of walking the trie.
        std::unique_ptr<IndexItemIterator> results = file.query(os::SearchPattern(true), next);
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(drain(*results), payload.entryRecords) << version;

        std::vector<std::uint32_t> recordOfName;
        std::vector<std::u16string> names = indexedNames(records, recordOfName);
        // No matcher is used here, so the names are lowered by hand before their characters and
        // trigrams are collected.
        for (std::u16string& name : names) name = lower(name);
        std::set<std::u16string> trigrams;
        std::set<char16_t> chars;
        for (const std::u16string& name : names) {
            chars.insert(name.begin(), name.end());
            for (std::size_t s = 0; s + 3 <= name.size(); ++s)
                if (testing::NameSearchMatcher::isWordStart(name, s)) trigrams.insert(name.substr(s, 3));
        }
        std::vector<char16_t> expected;
        // Duplicates are expected in this list: "aar", "and" and "ann" each give their own "a".
        if (version >= 8) {
            // The first character of every trigram, in table order.
            for (const std::u16string& t : trigrams) expected.push_back(t[0]);
        } else {
            // The whole character table; its space stays, as names hold one.
            expected.assign(chars.begin(), chars.end());
        }
        EXPECT_EQ(next, expected) << version;
    }
}

TEST_F(TextIndexFileTest, ShortQueriesWalkAtMost63CharactersBelowTheTrigram) {
    std::vector<ContactRecord> records(3);
    // Of the three names, this one ends exactly at kMaxDepth below its trigram, the next at 64,
    // and "abe" at the trigram itself. The names have no second word, so a walk from the first
    // trigram is the only way to reach them.
    records[0].texts[0] = u"abc" + std::u16string(63, u'x');  // ends 63 characters below "abc"
    records[1].texts[0] = u"abd" + std::u16string(64, u'y');  // one further
    records[2].texts[0] = u"abe";
    for (ContactRecord& c : records) c.flags = testing::presenceFlags(c);
    writeContacts(records);
    TextIndexFile file{os::String(u"\\contacts")};
    ASSERT_TRUE(file.isOpen());
    // One and two typed characters must leave out the same record 1, since the depth is counted
    // from the trigram and not from the typed text.
    for (const char16_t* typed : {u"a", u"ab"}) {
        std::vector<char16_t> next;
        std::unique_ptr<IndexItemIterator> results =
            file.query(os::SearchPattern(os::String(typed), true), next);
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(asSet(drain(*results)), (std::multiset<std::uint32_t>{0, 2}));
    }
    // The long query has no such bound.
    std::vector<char16_t> next;
    std::unique_ptr<IndexItemIterator> results =
        file.query(os::SearchPattern(os::String(u"abd"), true), next);
    EXPECT_EQ(drain(*results), (std::vector<std::uint32_t>{1}));
}

// A damaged section (found by the fuzzer) whose child offsets make trie
// nodes shared by many parents: walked position by position, its subtrees
// would take exponentially long.  The walks stop once they have visited as
// many positions and read as many entries as a sound section can hold.
TEST_F(TextIndexFileTest, SharedChildrenEndTheWalk) {
    // The path comes from the place of this source at build time, so the testdata folder must
    // still lie beside it when the test runs.
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "testdata" / "shared_children.yci",
                     std::ios::binary);
    ASSERT_TRUE(in) << "testdata/shared_children.yci";
    writeIndex(std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), {}});
    TextIndexFile file{os::String(u"\\contacts")};
    ASSERT_TRUE(file.isOpen());
    // Lengths from nothing to three characters, so that the entry listing, the short walks and the
    // section reader all meet the damaged trie.
    for (const char16_t* typed : {u"", u"a", u"an", u"ann", u"+49", u"1", u"e s"}) {
        std::vector<char16_t> next;
        // Declared outside the try block, so the results counted before an exception are checked
        // too; drain() would lose them.
        std::size_t count = 0;
        try {
            std::unique_ptr<IndexItemIterator> results =
                file.query(os::SearchPattern(os::String(typed), true), next);
            for (IndexResultItem* item = results ? results->current() : nullptr; item != nullptr;
                 item = results->next())
                ++count;
        } catch (const os::Exception&) {
            // The damage may also show as the section's format error.
        }
        EXPECT_LT(count, 1000u) << std::u16string(typed).size();
    }
}

TEST_F(TextIndexFileTest, TheBlankTrigramOffersNoCharacter) {
    // A one-character text is padded to "x  "; a blank text to three blanks.
    std::vector<ContactRecord> records(2);
    records[0].texts[0] = u" ";
    records[1].texts[0] = u"x";
    for (ContactRecord& c : records) c.flags = testing::presenceFlags(c);
    writeContacts(records);
    TextIndexFile file{os::String(u"\\contacts")};
    ASSERT_TRUE(file.isOpen());
    struct Case {
        const char16_t* typed;
        std::vector<char16_t> next;
    };
    // The trigrams are "x  " and the blank one. With nothing typed only "x" is offered, a typed
    // blank fits only the blank trigram and offers nothing, and "x" is followed by the blank that
    // pads it.
    const Case cases[] = {{u"", {u'x'}}, {u" ", {}}, {u"  ", {}}, {u"x", {u' '}}};
    for (const Case& c : cases) {
        std::vector<char16_t> next;
        std::unique_ptr<IndexItemIterator> results =
            file.query(os::SearchPattern(os::String(c.typed), true), next);
        ASSERT_NE(results, nullptr);
        // The order is not the point here, only which characters are offered.
        std::sort(next.begin(), next.end());
        EXPECT_EQ(next, c.next) << std::u16string(c.typed).size();
    }
}

TEST_F(TextIndexFileTest, ItemsLiveWhileAnIteratorLives) {
    writeContacts(contacts());
    TextIndexFile file{os::String(u"\\contacts")};
    ASSERT_TRUE(file.isOpen());
    IndexItemPool& pool = IndexItemPool::instance();
    // The pool is shared by the whole process. A user left over from elsewhere would shift all the
    // counts below, so the test stops here if there is one.
    ASSERT_EQ(pool.users(), 0);
    std::vector<char16_t> next;
    std::unique_ptr<IndexItemIterator> longResults =
        file.query(os::SearchPattern(os::String(u"ann"), true), next);
    std::unique_ptr<IndexItemIterator> shortResults =
        file.query(os::SearchPattern(os::String(u"b"), true), next);
    EXPECT_EQ(pool.users(), 2);
    IndexResultItem* item = longResults->current();
    ASSERT_NE(item, nullptr);
    // "Bo Ann Ann" comes before "Anna Berg" because matches at a name's start sort last in a long
    // query. The record is read from the file only in this call.
    EXPECT_TRUE(item->query().texts[0].equals(os::String(u"Bo Ann Ann")));
    EXPECT_TRUE(item->isLoaded());
    ASSERT_NE(shortResults->current(), nullptr);
    EXPECT_EQ(shortResults->current(), shortResults->current()) << "the cursor keeps its current item";

    // The item came from the iterator that goes now, but the pool drops its blocks only with the
    // last user. The pointer may therefore still be read below, until shortResults goes as well.
    longResults.reset();
    EXPECT_EQ(pool.users(), 1);
    EXPECT_EQ(pool.blockCount(), 1u) << "another iterator still lives";
    EXPECT_TRUE(item->isLoaded());
    shortResults.reset();
    EXPECT_EQ(pool.users(), 0);
    EXPECT_EQ(pool.blockCount(), 0u) << "the last one takes every item with it";
}

TEST(IndexItemPool, BlocksHandOutTheirLastItemFirst) {
    // A pool of its own, so the counts do not depend on the shared instance.
    IndexItemPool pool;
    IndexResultItem* a = pool.allocate();
    IndexResultItem* b = pool.allocate();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b, a - 1) << "item 1023 first, then 1022";
    EXPECT_EQ(pool.blockCount(), 1u);
    EXPECT_EQ(pool.freeCount(), 1022u);
    // Starts at 2 for the two items already taken; the 1022 calls use up the rest of the block of
    // 1024.
    for (std::uint32_t i = 2; i < IndexItemPool::kBlockSize; ++i) pool.allocate();
    EXPECT_EQ(pool.freeCount(), 0u);
    // With no free item left this call has to add a block. As a was the last item of the first
    // block, that block spans a - 1023 to a, and c must lie outside it.
    IndexResultItem* c = pool.allocate();
    EXPECT_EQ(pool.blockCount(), 2u);
    EXPECT_EQ(pool.freeCount(), 1023u);
    EXPECT_FALSE(c >= a - 1023 && c <= a) << "from the new block";

    // Blocks are tied to the number of users, not to the items handed out: the first removal
    // leaves one user and both blocks, the second drops everything, including the unused items.
    // After that a, b and c must not be read.
    pool.addUser();
    pool.addUser();
    pool.removeUser();
    EXPECT_EQ(pool.blockCount(), 2u);
    pool.removeUser();
    EXPECT_EQ(pool.blockCount(), 0u);
    EXPECT_EQ(pool.freeCount(), 0u);
    EXPECT_EQ(pool.users(), 0);
}

TEST(IndexResultList, StepsThroughItsItemsAndStopsAtTheEnd) {
    // These items belong to the test and not to the pool. They are declared before the lists, so
    // they outlive them.
    IndexResultItem first, second;
    IndexResultList list;
    EXPECT_EQ(list.current(), nullptr);
    EXPECT_EQ(list.next(), nullptr);
    IndexResultList filled;
    filled.append(&first);
    filled.append(&second);
    EXPECT_EQ(filled.current(), &first);
    // next() moves first and then answers, so after it current() gives the same item.
    EXPECT_EQ(filled.next(), &second);
    EXPECT_EQ(filled.current(), &second);
    // The end is final: stepping further keeps giving null, and current() no longer returns the
    // last item.
    EXPECT_EQ(filled.next(), nullptr);
    EXPECT_EQ(filled.next(), nullptr);
    EXPECT_EQ(filled.current(), nullptr);
}

}  // namespace
}  // namespace search
