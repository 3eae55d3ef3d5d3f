// The corpus of chattalks_fuzz: payloads of versions 5, 6 and 7 with a
// conversation of each kind, and damaged ones (cut short, a count beyond
// the data, an unknown kind, a version that is not read), each with the
// number of conversations it gives and the bytes it is written again as.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "services/friends/chat/ChatFile.h"
#include "services/friends/chat/Conversation.h"
#include "services/friends/testing/FakeChatFriends.h"

namespace services {
namespace {

struct Payload {
    std::vector<std::uint8_t> data;
    Payload& u8(std::uint8_t value) {
        data.push_back(value);
        return *this;
    }
    // Lowest byte first, so 0x01020304 is stored as 04 03 02 01.
    Payload& u32(std::uint32_t value) {
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    Payload& units(const std::u16string& text) {
        for (char16_t unit : text)
            u8(static_cast<std::uint8_t>(unit)).u8(static_cast<std::uint8_t>(unit >> 8));
        return *this;
    }
    // The length counts 16-bit units, not bytes: u"Mum" gives the number 3 and then six bytes.
    Payload& str(const std::u16string& text) {
        return u32(static_cast<std::uint32_t>(text.size())).units(text);
    }
    // The id is given as its low half and the u32(0) after it fills the high half, since the
    // reader takes 64 bits. The empty string is the subject. Coordinates follow only when the
    // location byte is 1, and the negative one checks that the sign survives.
    Payload& message(std::uint32_t flags, std::uint32_t id, std::uint32_t time, const std::u16string& text,
                     bool located) {
        u32(flags).u32(id).u32(0).u32(time).str(u"").str(text).u8(located ? 1 : 0);
        return located ? u32(100).u32(static_cast<std::uint32_t>(-200)) : *this;
    }
    // The fields that skipOldFields reads past: a string, a byte and two numbers. Without them an
    // old payload would lose its place at the next conversation.
    Payload& tail(bool old) { return old ? str(u"x").u8(1).u32(2).u32(3) : *this; }
};

// Builds one SMS, one user and one group conversation in the order their read methods take the
// fields. The digit in the signature comes from the number, so version(8) differs from version(7)
// in that one character.
Payload version(int number) {
    const bool old = number < 7;
    Payload p;
    p.units(u"Tlks" + std::u16string(1, static_cast<char16_t>(u'0' + number)) + u"\r\n").u32(3);
    p.u32(0).str(u"+79160000001").str(u"Mum").u32(2).str(u"b").u32(20);
    p.message(3, 1, 10, u"a", false).message(1, 2, 20, u"b", true).tail(old);
    p.u32(2).u32(7).str(u"Ann").u32(1).str(u"yo").u32(30).message(0x40, 9, 30, u"yo", false).tail(old);
    // A group has its summary before the count, and the count is 0 because no messages are stored
    // for it.
    p.u32(3).u32(3).str(u"Club").str(u"last").u32(40).u32(0).tail(old);
    return p;
}

TEST(ChatTalksFuzzSeedsTest, TheCorpusReadsAsItsNamesSay) {
    Payload cut = version(7);
    // The group takes the last 40 bytes, so 10 remain: its kind, its id and half of the title's
    // length. The two conversations before it are whole and still count.
    cut.data.resize(cut.data.size() - 30);
    Payload tooMany;
    // Nothing follows the summary, so even a count of 1 would be refused here.
    tooMany.units(u"Tlks7\r\n").u32(1).u32(0).str(u"1").str(u"").u32(1000000).str(u"").u32(0);
    Payload unknown;
    // Kind 9 has no fields of its own. The group right after it must still be read, which gives 1.
    unknown.units(u"Tlks7\r\n").u32(2).u32(9).u32(3).u32(3).str(u"G").str(u"t").u32(5).u32(0);

    const std::vector<std::pair<std::string, std::pair<Payload, std::size_t>>> seeds = {
        {"version5", {version(5), 3}},  {"version6", {version(6), 3}}, {"version7", {version(7), 3}},
        {"version8", {version(8), 0}},  {"cut_short", {cut, 2}},       {"count_too_large", {tooMany, 0}},
        {"unknown_kind", {unknown, 1}},
    };
    testing::FakeChatFriends friends;
    ChatContext context(friends, ChatHooks());
    map::testing::FuzzSeeds corpus;
    for (const auto& [name, seed] : seeds) {
        EXPECT_EQ(chatfile::readPayload(seed.first.data.data(), seed.first.data.size(), context).size(),
                  seed.second)
            << name;
        corpus.push_back({name, seed.first.data});
    }
    map::testing::expectCommittedFuzzSeeds(__FILE__, "chattalks_fuzz", corpus);
}

}  // namespace
}  // namespace services
