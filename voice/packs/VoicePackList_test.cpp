// The voice pack list: its lines, columns and the exact error of each bad
// line with its number; what is kept in each sound format; and the fetch,
// which replaces the file only with a whole list.
#include "voice/packs/VoicePackList.h"

#include <gtest/gtest.h>

#include <string>

#include "app/online/ConnectionPermission.h"
#include "app/testing/FreshSettings.h"
#include "base/streams/MemoryStreams.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "net/requests/EndpointTable.h"
#include "net/testing/FakeLookup.h"
#include "net/testing/ScriptedHttpServer.h"
#include "net/testing/UsableNetwork.h"

namespace voice {
namespace {

std::string listUtf8(const os::String& value) { return os::toUtf8String(value); }

// Parses the text straight from memory, with no file or folder involved. The stream is built over
// the bytes of text, which outlives it here. An RVPLFormatException from read passes through to
// the calling test.
std::vector<VoicePackListEntry> readList(const std::string& text, bool wavMode = false) {
    os::CMemoryInputStream stream(text.data(), static_cast<std::uint32_t>(text.size()));
    std::vector<VoicePackListEntry> entries;
    VoicePackList::read(stream, wavMode, entries);
    return entries;
}

// Ends in a line break so that tests can join it with other lines. Its kind mark "(SPX)" belongs
// to column one and is absent from the name that identityOf gives.
const std::string kGoodListLine =
    "0419~Anna (SPX)\thttp://packs.example/v/0419~Anna.zip\tspx\t1234\t7\tanna-ru\n";

// Single spaces inside a column survive, as in "Anna (SPX)" and "anna ru", while the tab and space
// runs around columns are dropped along with the trailing carriage return. The format matches in
// any letter case, the WAV line is passed over without an error, and the last line needs no line
// break.
TEST(VoicePackListReadTest, ColumnsAreSplitAtRunsOfTabsAndSpaces) {
    const std::vector<VoicePackListEntry> entries = readList(
        "# a comment\n"
        "\n"
        "  0419~Anna (SPX)\t\t  http://packs.example/a.zip\tSPX\t1234\t7\tanna ru \t \r\n"
        "0407~Hans\thttp://packs.example/h.zip\twav\t10\t1\thans\n"
        "0407~Otto\thttp://packs.example/o.zip\tSpx\t4294967295\t0\totto");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(listUtf8(entries[0].identityText), "0419~Anna (SPX)");
    EXPECT_EQ(listUtf8(entries[0].url), "http://packs.example/a.zip");
    EXPECT_EQ(entries[0].size, 1234u);
    EXPECT_EQ(entries[0].version, 7u);
    EXPECT_EQ(listUtf8(entries[0].voiceId), "anna ru");
    EXPECT_EQ(listUtf8(entries[1].identityText), "0407~Otto");
    // 4294967295 is 2^32 - 1, the largest number the 32-bit size field can hold, so the whole
    // range must parse without wrapping or being refused.
    EXPECT_EQ(entries[1].size, 4294967295u);

    // The other format keeps only the WAV line.
    const std::vector<VoicePackListEntry> wav =
        readList("0407~Hans\thttp://packs.example/h.zip\twav\t10\t1\thans\n" + kGoodListLine, true);
    ASSERT_EQ(wav.size(), 1u);
    EXPECT_EQ(listUtf8(wav[0].voiceId), "hans");
}

// Each case is set between good lines, so a failure must come from the case itself and carry the
// right line number.
TEST(VoicePackListReadTest, EachBadLineFailsWithItsMessageAndLineNumber) {
    // With the five characters of "0419~" the text is exactly 256 long (5 + 251) and is accepted.
    // The case with one more "n" makes 257 and is refused, so the limit counts the language prefix
    // too.
    const std::string name256(256 - 5, 'n');
    struct Case {
        std::string line;
        const char* message;  // null: accepted
    };
    // The message is compared in full, including the URL it quotes. The control character case
    // still counts as six columns, but nothing follows the colon in its message. The accepted
    // "wav" line shows that a line of the other format is skipped, not treated as bad.
    const Case cases[] = {
        {"0419~Anna\thttp://a/b.zip\tspx\t1\t2\tid\textra", "Line contains 7 columns, 6 expected"},
        {"0419~Anna\thttp://a/b.zip\tspx\t1\t2", "Line contains 5 columns, 6 expected"},
        {"0419~Anna?\thttp://a/b.zip\tspx\t1\t2\tid", "Voice pack name contains invalid symbols"},
        {"0419~An:na\thttp://a/b.zip\tspx\t1\t2\tid", "Voice pack name contains invalid symbols"},
        {"0419~A/B\thttp://a/b.zip\tspx\t1\t2\tid", "Voice pack name contains invalid symbols"},
        {"0419~A\\B\thttp://a/b.zip\tspx\t1\t2\tid", "Voice pack name contains invalid symbols"},
        {"0419~A|B\thttp://a/b.zip\tspx\t1\t2\tid", "Voice pack name contains invalid symbols"},
        {"0419~A#B\thttp://a/b.zip\tspx\t1\t2\tid", "Voice pack name contains invalid symbols"},
        {"0419~" + name256 + "\thttp://a/b.zip\tspx\t1\t2\tid", nullptr},
        {"0419~" + name256 + "n\thttp://a/b.zip\tspx\t1\t2\tid", "Voice pack name contains invalid symbols"},
        {"0419~Anna\thttp://a:99999/b.zip\tspx\t1\t2\tid", "Invalid voice pack URL: http://a:99999/b.zip"},
        {"0419~Anna\t\x1f\tspx\t1\t2\tid", "Invalid voice pack URL: "},
        {"0419~Anna\thttp://a/b.zip\togg\t1\t2\tid", "Voice pack format should be WAV or SPX"},
        {"0419~Anna\thttp://a/b.zip\tspx\tbig\t2\tid", "File size has invalid format"},
        {"0419~Anna\thttp://a/b.zip\tspx\t1\tnew\tid", "Version field has invalid format"},
        {"0419~Anna\thttp://a/b.zip\twav\t1\t2\tid", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Comments and blank lines count: the bad line is line 4.
        const std::string text = kGoodListLine + "# note\n\n" + c.line + "\n" + kGoodListLine;
        if (c.message == nullptr) {
            EXPECT_NO_THROW(readList(text));
            continue;
        }
        // A plain try block is used because both the text and the line number of the exception are
        // checked. ADD_FAILURE does not throw, so the remaining cases still run after one that
        // raised no error.
        try {
            readList(text);
            ADD_FAILURE() << "no error";
        } catch (const RVPLFormatException& e) {
            EXPECT_EQ(listUtf8(e.messageText()), c.message);
            EXPECT_EQ(e.value(), 4);
        }
    }
}

// Gives each test a scripted server on this machine, a fake application that holds posted messages
// until delivered, and a temporary device root with a "Voices" folder.
class VoicePackListTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the server's port is known and can be
    // written into the endpoint table. That entry is what leads the list's fetch to the scripted
    // server.
    VoicePackListTest() {
        app::testing::freshSettings();
        app::ConnectionStatus::install(&network);
        lookup.answer("127.0.0.1", {{127, 0, 0, 1}});
        root.makeFolder("Voices");
        std::vector<std::string> problems;
        net::EndpointTable::process().read("voicelist http 127.0.0.1 " + std::to_string(server.port()),
                                           problems);
    }
    // Undoes the process-wide changes while the members still exist, since members are destroyed
    // after this body. The network must be uninstalled before the object it points to goes away.
    ~VoicePackListTest() override {
        net::EndpointTable::process() = net::EndpointTable();
        app::ConnectionStatus::install(nullptr);
        app::testing::dropSettings();
    }
    // Fetches and delivers the list's message; the result it carried.
    std::intptr_t fetchAndDeliver(VoicePackList& list) {
        // Taken before the fetch starts, because the worker may post its message before the next
        // line runs and that message must count as new.
        const std::size_t before = application.posted().size();
        EXPECT_TRUE(list.fetch());
        // Waits for one message more than the list had before. If one with this id was already
        // among the earlier posts, the wait is for two, so an old message cannot end it early.
        EXPECT_TRUE(application.waitForPosts(list.messageId(), 1 + countOf(before, list.messageId())));
        // The starting -1 differs from the 0 of a successful fetch, so a message that never came
        // cannot pass for success. The loop keeps the last match, which is the newest result.
        std::intptr_t result = -1;
        for (const os::testing::PostedMessage& m : application.posted())
            if (m.id == list.messageId()) result = m.parameter;
        // The file is read again only when the message is handled, so the list's entries must not
        // be checked before this call.
        application.deliver();
        return result;
    }
    // Counts the messages with this id among the first upTo posts. The comparison adds 1 or 0 to
    // the sum.
    std::size_t countOf(std::size_t upTo, std::int32_t id) {
        std::size_t n = 0;
        const auto posted = application.posted();
        for (std::size_t i = 0; i < upTo && i < posted.size(); ++i) n += posted[i].id == id;
        return n;
    }

    os::testing::FakeApplication application;
    net::testing::UsableNetwork network;
    net::testing::FakeLookup lookup;
    // Built from lookup, so it has to be declared after it. Members are destroyed in reverse
    // order, which ends this one first.
    net::testing::ScopedResolver scoped{lookup};
    net::testing::ScriptedHttpServer server;
    os::testing::TempDeviceRoot root;
};

TEST_F(VoicePackListTest, AMissingOrBadFileLeavesTheListEmptyAndABadReloadKeepsTheOld) {
    {
        VoicePackList list(os::Path(u"\\Voices"));
        EXPECT_EQ(list.size(), 0);
    }
    // The good first line is not kept either: one bad line makes the constructor leave the list
    // empty instead of half filled.
    root.writeFile("Voices/vplist.txt", kGoodListLine + "bad line\n");
    {
        VoicePackList list(os::Path(u"\\Voices"));
        EXPECT_EQ(list.size(), 0);
    }
    root.writeFile("Voices/vplist.txt", kGoodListLine);
    VoicePackList list(os::Path(u"\\Voices"));
    ASSERT_EQ(list.size(), 1);
    // Two good lines come before the bad one, so a list filled while reading would hold 2 entries.
    // The size staying 1 shows that the old entries were kept whole.
    root.writeFile("Voices/vplist.txt", kGoodListLine + kGoodListLine + "0419~x\t:nowhere\tspx\t1\t1\tx\n");
    EXPECT_THROW(list.load(), RVPLFormatException);
    EXPECT_EQ(list.size(), 1);

    // Column one "0419~Anna (SPX)" splits into the hexadecimal language 0x0419 and the name
    // "Anna", while the voice id comes from column six.
    const VoicePackIdentity identity = list.identityOf(0);
    EXPECT_EQ(identity.languageId, 0x0419);
    EXPECT_EQ(listUtf8(identity.name), "Anna");
    EXPECT_EQ(identity.kind, kPackKindSpx);
    EXPECT_EQ(listUtf8(identity.voiceId), "anna-ru");
    EXPECT_EQ(list.findByVoiceId(identity), 0);
    EXPECT_EQ(list.versionOf(identity), 7u);
    EXPECT_EQ(list.downloadSize(identity), 1234u);
    VoicePackIdentity unknown;
    unknown.voiceId = os::String(u"nobody");
    EXPECT_EQ(list.findByVoiceId(unknown), -1);
    EXPECT_EQ(list.downloadSize(unknown), 0u);
    // An index past the end gives an empty identity and does not throw.
    EXPECT_EQ(list.identityOf(5).languageId, 0);
}

TEST_F(VoicePackListTest, AFetchedListReplacesTheFileAndIsReadAgain) {
    root.writeFile("Voices/vplist.txt", kGoodListLine);
    VoicePackList list(os::Path(u"\\Voices"));
    const std::string fresh = "0407~Hans\thttp://packs.example/h.zip\tspx\t10\t3\thans\n" + kGoodListLine;
    // The "v5" in the path agrees with kServerVersion, so a change of that constant needs a change
    // here and in the other fetch test.
    server.on("/voices/v5/vplist.txt", net::testing::Reply::text(200, fresh));

    EXPECT_EQ(fetchAndDeliver(list), 0) << listUtf8(list.errorText());
    EXPECT_EQ(root.readFile("Voices/vplist.txt"), fresh);
    EXPECT_FALSE(root.existsOnHost("Voices/vplist-new.txt"));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(listUtf8(list.entry(0)->voiceId), "hans");
    // Handling the list's own message posts this one, so it comes last.
    EXPECT_EQ(application.postedIds().back(), VoicePackList::kListChangedMessage);
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests().back().path, "/voices/v5/vplist.txt");
}

TEST_F(VoicePackListTest, AFailedFetchLeavesTheFileAndTellsWhy) {
    root.writeFile("Voices/vplist.txt", kGoodListLine);
    VoicePackList list(os::Path(u"\\Voices"));
    server.on("/voices/v5/vplist.txt", net::testing::Reply::text(404, "nothing"));
    // The parameter is 0 for a completed download, so a 404 answer has to give some other value.
    EXPECT_NE(fetchAndDeliver(list), 0);
    EXPECT_FALSE(list.errorText().isEmpty());
    EXPECT_EQ(root.readFile("Voices/vplist.txt"), kGoodListLine);
    EXPECT_FALSE(root.existsOnHost("Voices/vplist-new.txt"));

    // A fetched list with a bad line is on the disk but not taken.
    server.on("/voices/v5/vplist.txt", net::testing::Reply::text(200, "0419~x\t:nowhere\tspx\t1\t1\tx\n"));
    // The result is still 0 because the download itself succeeded. The bad line is found only when
    // the delivered message has the file read again, and the old entry stays.
    EXPECT_EQ(fetchAndDeliver(list), 0);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(listUtf8(list.entry(0)->voiceId), "anna-ru");
}

}  // namespace
}  // namespace voice
