/*
 * Checks which catch clauses take the exceptions, what text and error code they carry, and what
 * ESEH keeps of its record. The first test runs a table of throwing lambdas past several base
 * classes through caughtAs. The other tests mostly build objects directly and compare their
 * accessors with literal values, also on copies, since a thrown object may be copied on its way to
 * the handler.
 */
#include "base/system/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/testing/CaughtAs.h"

namespace os {
namespace {

using testing::caughtAs;

// Makes a string of the message so that EXPECT_EQ compares characters; two char16_t pointers would
// be compared by address. The copy also outlives a temporary exception passed in.
std::u16string text(const Exception& e) { return std::u16string(e.message()); }

TEST(ExceptionFamily, CatchClausesFollowTheTree) {
    // Each flag says whether a catch clause for that base must take the exception. Exception
    // itself has no flag, because every row has to be caught by it.
    struct Case {
        const char* name;
        std::function<void()> thrower;
        bool io, format, eof, netService, getOpt;
    };
    // The rows reach different depths of the tree: WrongPacketVersion is an IOException by way of
    // PacketParsingException, while ESEH has all flags false because it derives straight from
    // Exception.
    const Case cases[] = {
        {"Exception", [] { throw Exception(u"x"); }, false, false, false, false, false},
        {"IOException", [] { throw IOException(u"x"); }, true, false, false, false, false},
        {"EOFException", [] { throw EOFException(); }, true, false, true, false, false},
        {"FileNotFound", [] { throw FileNotFoundException(u"\\a"); }, true, false, false, false, false},
        {"OutOfFreeSpace", [] { throw OutOfFreeSpaceIOException(u"\\a"); }, true, false, false, false, false},
        {"EStreamReadTimeout", [] { throw EStreamReadTimeout(u"x"); }, true, false, false, false, false},
        {"WrongPacketVersion", [] { throw proto::WrongPacketVersionException(u"x", 3); }, true, false, false,
         false, false},
        {"FormatException", [] { throw FormatException(u"x"); }, false, true, false, false, false},
        {"GetOptInvalidOption", [] { throw GetOptInvalidOptionException(u"x"); }, false, true, false, false,
         true},
        {"jams::JamFormat", [] { throw routing::jams::JamFormatException(u"x"); }, false, true, false, false,
         false},
        {"ParseNetMessage", [] { throw net::ParseNetMessageException(u"x"); }, false, false, false, true,
         false},
        {"ESEH", [] { throw ESEH(0, ExceptionRecord{}, 0, nullptr); }, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(caughtAs<Exception>(c.thrower));
        // Comparing with the flag also checks the negative case, so a class moved under the wrong
        // base fails here even though the root clause still catches it.
        EXPECT_EQ(caughtAs<IOException>(c.thrower), c.io);
        EXPECT_EQ(caughtAs<FormatException>(c.thrower), c.format);
        EXPECT_EQ(caughtAs<EOFException>(c.thrower), c.eof);
        EXPECT_EQ(caughtAs<net::NetServiceException>(c.thrower), c.netService);
        EXPECT_EQ(caughtAs<GetOptOptionsFormatException>(c.thrower), c.getOpt);
    }
}

TEST(ExceptionFamily, MessagesAndErrorCodes) {
    EXPECT_EQ(text(EOFException()), u"Unexpected end of file");
    EXPECT_EQ(EOFException().errorCode(), -1);
    // The file messages are compared with their English source formats, so these checks hold only
    // while tr gives back the source text.
    EXPECT_EQ(text(FileNotFoundException(String(u"\\Maps\\a.ym7"))), u"File \"\\Maps\\a.ym7\" not found");
    EXPECT_EQ(FileNotFoundException(u"x").errorCode(), -1);
    EXPECT_EQ(text(OutOfFreeSpaceIOException(u"\\b.tmp")), u"Out of free space for file [\\b.tmp]");
    // A path that looks like a format is inserted, not interpreted.
    EXPECT_EQ(text(FileNotFoundException(u"%d%ls")), u"File \"%d%ls\" not found");
    EXPECT_EQ(text(FileNotFoundException(u"File '%ls' was not found", String(u"%d"))),
              u"File '%d' was not found");
    EXPECT_EQ(IOException(u"x").errorCode(), -1);
    // An explicit code replaces the default -1 and is kept as given.
    EXPECT_EQ(IOException(u"x", 28).errorCode(), 28);

    // The two protocol errors build their message from their numbers.
    EXPECT_EQ(text(net::UnknownMessageIdException(7, -3)),
              u"UnknownMessageIdException(service 7 message_id -3)");
    EXPECT_EQ(text(net::UnknownTransactionIdException(2147483647)),
              u"UnknownTransactionIdException(transaction_id 2147483647)");
    EXPECT_TRUE(caughtAs<net::NetServiceException>([] { throw net::UnknownTransactionIdException(1); }));
    EXPECT_TRUE(caughtAs<net::NetServiceException>([] { throw net::UnknownMessageIdException(1, 2); }));

    // Copies carry the text and the fields.
    IOException original(String(u"disk"), 5);
    IOException copy(original);
    EXPECT_EQ(text(copy), u"disk");
    EXPECT_EQ(copy.errorCode(), 5);
}

TEST(ExceptionFamily, StructuredExceptionCopiesItsRecord) {
    ExceptionRecord record;
    record.code = 0xC0000005u;
    record.address = 0x1234;
    record.parameterCount = 40;  // more than the 15 words kept
    // Word i holds 100 + i, so a shifted or shortened copy shows up: word 14, the last one kept,
    // must read 114.
    for (std::uint32_t i = 0; i < ExceptionRecord::kMaxParameters; ++i) record.parameters[i] = 100 + i;
    auto reporter = [](const String&, std::uintptr_t) { return 9; };
    ESEH e(0xABC, record, 77, reporter);
    // Changed after e was built: word 1 must still read 101 below, which shows that ESEH holds its
    // own words and does not point into the record.
    record.parameters[1] = 0;
    ESEH copy(e);
    EXPECT_EQ(text(copy), u"SEH");
    EXPECT_EQ(copy.code(), 0xC0000005u);
    EXPECT_EQ(copy.address(), 0x1234u);
    EXPECT_EQ(copy.handlerAddress(), 0xABCu);
    EXPECT_EQ(copy.userValue(), 77u);
    // Calling through the copy shows that the function pointer came along; 9 is what the lambda
    // returns.
    EXPECT_EQ(copy.reporter()(String(), 0), 9);
    EXPECT_EQ(copy.information()[1], 101u);
    EXPECT_EQ(copy.information()[14], 114u);

    // The record still holds 102 in word 2, so the 0 expected there comes from the count of 2. The
    // 0 in word 1 is a copied value, set above.
    record.parameterCount = 2;
    ESEH few(0, record, 0, nullptr);
    EXPECT_EQ(few.information()[0], 100u);
    EXPECT_EQ(few.information()[1], 0u);
    EXPECT_EQ(few.information()[2], 0u);
}

}  // namespace
}  // namespace os
