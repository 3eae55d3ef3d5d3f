// The push actions of links read with the push schema's classes: what the
// link command performs for the bytes a link carries.
#include "proto/push/PushActionDecoder.h"

#include <gtest/gtest.h>

#include <string>

#include "base/collections/ByteBuffer.h"
#include "base/testing/Printers.h"

namespace proto::push {
namespace {

using Kind = app::PushAction::Kind;

TEST(PushActionDecoder, ReadsTheActionAndWhatItHolds) {
    struct Case {
        std::string bytes;
        bool ok;
        Kind kind;
        std::uint32_t newsId;
        bool hasProduct;
        std::string product;  // UTF-8
    } const cases[] = {
        // An empty message is a show-news action without an item.
        {"", true, Kind::ShowNews, 0, false, ""},
        {std::string("\x08\x00\x12\x02\x08\x07", 6), true, Kind::ShowNews, 7, false, ""},
        {"\x12\x02\x08\x2a", true, Kind::ShowNews, 42, false, ""},
        {"\x08\x01\x12\x04\x0a\x02p1", true, Kind::ShowMarket, 0, true, "p1"},
        // The kind may follow the action it names.
        {"\x12\x04\x0a\x02p1\x08\x01", true, Kind::ShowMarket, 0, true, "p1"},
        {"\x08\x01\x12\x05\x0a\x03x>?", true, Kind::ShowMarket, 0, true, "x>?"},
        {std::string("\x08\x01\x12\x02\x0a\x00", 6), true, Kind::ShowMarket, 0, true, ""},
        {std::string("\x08\x01\x12\x00", 4), true, Kind::ShowMarket, 0, false, ""},
        {"\x08\x01", true, Kind::ShowMarket, 0, false, ""},
        // Text outside ASCII travels as UTF-8 inside the action.
        {"\x08\x01\x12\x0b\x0a\x09S\xc3\xbc\x64 \xf0\x9f\x97\xba", true, Kind::ShowMarket, 0, true,
         "S\xc3\xbc\x64 \xf0\x9f\x97\xba"},
        // Illegal UTF-8 reads as an empty product, still named.
        {"\x08\x01\x12\x03\x0a\x01\xff", true, Kind::ShowMarket, 0, true, ""},
        // Undeclared kinds are dropped on parsing: the message shows the news.
        {"\x08\x02", true, Kind::ShowNews, 0, false, ""},
        {"\x08\x02\x12\x04\x0a\x02p1", true, Kind::ShowNews, 0, false, ""},
        {"\x08\xff\xff\xff\xff\x0f", true, Kind::ShowNews, 0, false, ""},
        // A kind given twice: the last declared one counts.
        {"\x08\x01\x08\x02", true, Kind::ShowMarket, 0, false, ""},
        // Unknown fields are skipped; a known number of another wire type too.
        {"\x18\x05\x22\x01z\x08\x01", true, Kind::ShowMarket, 0, false, ""},
        {"\x0a\x01q", true, Kind::ShowNews, 0, false, ""},
        // An action that does not parse counts as one without its field.
        {std::string("\x08\x00\x12\x01\x08", 5), true, Kind::ShowNews, 0, false, ""},
        {"\x08\x01\x12\x04\x0a\x05p1", true, Kind::ShowMarket, 0, false, ""},
        {std::string("\x08\x01\x12\x02\x0a\x00\x12\x02\x0a\x01", 10), true, Kind::ShowMarket, 0, false, ""},
        // Damaged messages: length overruns, a cut varint, a zero tag.
        {"\x08\x01\x12\x09", false, Kind::ShowNews, 0, false, ""},
        {"\x08\x01\x12", false, Kind::ShowNews, 0, false, ""},
        {"\x08\x01\x12\x05\x0a\x03", false, Kind::ShowNews, 0, false, ""},
        {"\x08\x01\x12\x05\x0a\x03x>", false, Kind::ShowNews, 0, false, ""},
        {"\x12\x05"
         "ab",
         false, Kind::ShowNews, 0, false, ""},
        {"\x08", false, Kind::ShowNews, 0, false, ""},
        {std::string("\x00", 1), false, Kind::ShowNews, 0, false, ""},
    };
    PushActionDecoder decoder;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        // What an earlier link left must not show through.
        app::PushAction action;
        action.kind = Kind::ShowMarket;
        action.newsId = 99;
        action.hasProduct = true;
        action.product = u"earlier";
        const os::ByteBuffer bytes(static_cast<std::uint32_t>(c.bytes.size()), c.bytes.data());
        ASSERT_EQ(decoder.decode(bytes, action), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(action.kind, c.kind);
        EXPECT_EQ(action.newsId, c.newsId);
        EXPECT_EQ(action.hasProduct, c.hasProduct);
        EXPECT_EQ(os::testing::toUtf8(action.product), c.product);
    }
}

}  // namespace
}  // namespace proto::push
