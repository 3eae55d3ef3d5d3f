/*
 * Feeds scripted bytes to HttpResponse and checks what it makes of them: status line, headers,
 * body framing, inflation, limits, errors and UTF-8 text. Most tests go through readResponse,
 * which parses the head, reads the body to its end and hands back a plain record to compare with a
 * table row. The others build the response themselves, because they need one particular read, seek
 * or exception. Tables are often run with several source read sizes, so that a result may not
 * depend on how the bytes happen to arrive.
 */
#include "net/http/HttpResponse.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "base/testing/Printers.h"
#include "base/text/Encoding.h"
#include "net/socket/StreamExceptions.h"
#include "net/testing/ByteSource.h"
#include "net/testing/HttpScript.h"

namespace net {
namespace {

using testing::ByteSource;

// A response flattened into plain values. The head and the body have separate error fields, since
// the constructor parses the head and throws on its own, while framing and inflation errors can
// come up later in read.
struct Outcome {
    // Empty when the head was read; the exception's message otherwise.
    std::string headError;
    std::int32_t status = 0;
    std::string reason;
    std::string version;
    std::string body;
    // The message of an exception while reading the body.
    std::string bodyError;
    std::uint64_t size = 0;
    // What the source still holds after the body.
    std::string rest;
};

// Catches os::Exception at both stages and records its message, so a table can list failures
// beside successes. An exception of another type still escapes and fails the test.
Outcome readResponse(const std::string& raw, std::uint32_t perRead,
                     std::uint64_t limit = HttpResponse::kDefaultBodyLimit) {
    Outcome outcome;
    ByteSource source(raw, perRead);
    // Declared outside the try block because the constructor may throw, while the finished
    // response is needed after the block.
    std::unique_ptr<HttpResponse> response;
    try {
        response = std::make_unique<HttpResponse>(source, nullptr, limit);
    } catch (const os::Exception& e) {
        // The remaining fields keep their defaults here, which is why rows with a head error
        // expect status 0 and empty strings.
        outcome.headError = os::toUtf8String(e.messageText());
        return outcome;
    }
    outcome.status = response->status();
    outcome.reason = os::toUtf8String(response->statusInfo().reason());
    outcome.version = os::toUtf8String(response->statusInfo().version());
    // Taken before the first read, so it shows what the head alone tells about the size, even when
    // the body fails later.
    outcome.size = response->size();
    try {
        // Odd-sized reads cross chunk boundaries.
        char block[7];
        while (std::uint32_t got = response->read(block, sizeof block)) outcome.body.append(block, got);
        // A read that returned 0 and atEnd must agree that the body is over.
        EXPECT_TRUE(response->atEnd());
    } catch (const os::Exception& e) {
        // The bytes read before the failure stay in body.
        outcome.bodyError = os::toUtf8String(e.messageText());
    }
    // Shows whether the response stopped exactly at the end of its framing or consumed bytes that
    // follow it.
    outcome.rest = source.rest();
    return outcome;
}

// With 1, CR and LF, chunk sizes and header names are split at every byte; 3 shifts the splits to
// other places; the largest value leaves the source unrestricted.
constexpr std::uint32_t kReadSizes[] = {1, 3, 0xFFFFFFFFu};

// One reply and what its head and body should give. A row with a headError has status 0 and an
// empty reason and body, the defaults that Outcome keeps.
struct HeadCase {
    const char* what;
    std::string raw;
    std::string headError;
    std::int32_t status;
    std::string reason;
    std::string body;
};

// Every row must give the same outcome for all three read sizes, and no row may fail in the body:
// errors expected here come out of the constructor.
TEST(HttpResponseTest, StatusLinesHeadersAndFraming) {
    const std::string invalid = "Response is invalid";
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    // Of the two framing headers the later one wins. Chunked followed by Content-Length: 10 reads
    // ten raw bytes, while the reverse order decodes the chunk 5, hello. Two lengths, 9 and then
    // 2, likewise give the two bytes ab. An interim answer is skipped only if an empty line
    // directly follows its status line. The port 99999 is above 65535, and the address parser's
    // own message reaches the caller in place of the general one.
    const std::vector<HeadCase> cases = {
        {"length", ok + "Content-Length: 5\r\n\r\nhello", "", 200, "OK", "hello"},
        {"no blank after the code", "HTTP/1.1 200\r\n\r\n", invalid, 0, "", ""},
        {"empty reason", "HTTP/1.1 404 \r\nContent-Length: 0\r\n\r\n", "", 404, "", ""},
        {"reason with blanks", "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n", "", 404, "Not Found",
         ""},
        {"blank first", " 200 OK\r\n\r\n", invalid, 0, "", ""},
        {"no code", "HTTP/1.1 abc OK\r\n\r\n", invalid, 0, "", ""},
        {"no line at all", "", invalid, 0, "", ""},
        {"CR without LF", "HTTP/1.1 200 OK\rX\n\r\n", invalid, 0, "", ""},
        {"lone LF is data", "HTTP/1.1 200 OK\nX\r\nContent-Length: 1\r\n\r\nz", "", 200, "OK\nX", "z"},
        {"100-continue", "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\nok", "", 200, "OK",
         "ok"},
        {"two interim answers",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\n" + ok + "Content-Length: 1\r\n\r\nx",
         "", 200, "OK", "x"},
        {"interim with a header", "HTTP/1.1 100 Continue\r\nX: y\r\n\r\n" + ok + "\r\n", invalid, 0, "", ""},
        {"204 ignores its length", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nhello", "", 204,
         "No Content", ""},
        {"304 ignores its length", "HTTP/1.1 304 Not Modified\r\nContent-Length: 5\r\n\r\nhello", "", 304,
         "Not Modified", ""},
        {"chunked, then a length", ok + "Transfer-Encoding: chunked\r\nContent-Length: 10\r\n\r\n0123456789",
         "", 200, "OK", "0123456789"},
        {"a length, then chunked",
         ok + "Content-Length: 10\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", "", 200,
         "OK", "hello"},
        {"any coding but identity is chunked", ok + "Transfer-Encoding: gzip\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         "", 200, "OK", "abc"},
        {"identity", ok + "transfer-encoding:  IDENTITY \r\nContent-Length: 3\r\n\r\nabc", "", 200, "OK",
         "abc"},
        {"names without case, later wins", ok + "content-length: 9\r\nCONTENT-LENGTH: 2\r\n\r\nabcdef", "",
         200, "OK", "ab"},
        {"no colon", ok + "Broken\r\n\r\n", invalid, 0, "", ""},
        {"colon first", ok + ": value\r\n\r\n", invalid, 0, "", ""},
        {"length no number", ok + "Content-Length: abc\r\n\r\n", invalid, 0, "", ""},
        {"length beyond 64 bits", ok + "Content-Length: 99999999999999999999\r\n\r\n", invalid, 0, "", ""},
        {"end in the headers", ok + "Content-Length: 2\r\n", invalid, 0, "", ""},
        {"close-delimited body is read", ok + "Server: t\r\n\r\nall of it", "", 200, "OK", "all of it"},
        {"bad Location", ok + "Location: http://host:99999/x\r\nContent-Length: 0\r\n\r\n",
         "Port too big or not a number", 0, "", ""},
    };
    for (const auto& c : cases) {
        for (std::uint32_t perRead : kReadSizes) {
            // The same assertions run for many rows and sizes, so the trace has to name both.
            SCOPED_TRACE(std::string(c.what) + ", perRead " + std::to_string(perRead));
            const Outcome outcome = readResponse(c.raw, perRead);
            EXPECT_EQ(outcome.headError, c.headError);
            EXPECT_EQ(outcome.status, c.status);
            EXPECT_EQ(outcome.reason, c.reason);
            EXPECT_EQ(outcome.body, c.body);
            EXPECT_EQ(outcome.bodyError, "");
        }
    }
    // The rows have no version column, so the version is checked once, on the first row.
    EXPECT_EQ(readResponse(cases[0].raw, 1).version, "HTTP/1.1");
}

// Tests each bound from both sides: the largest accepted input and the smallest refused one.
TEST(HttpResponseTest, LinesAndHeaderBlocksAreBounded) {
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    std::string hundred;
    // Makes X-0 to X-99. With the Content-Length line behind them the block has 101 headers and is
    // refused.
    for (int i = 0; i < 100; ++i) hundred += "X-" + std::to_string(i) + ": v\r\n";
    // The name, colon and blank of "X: " take three characters, so the line is exactly
    // kMaxLineLength long without its CR LF. One more v puts it past the bound.
    const std::string longValue(HttpStatusInfo::kMaxLineLength - 3, 'v');
    struct Case {
        const char* what;
        std::string raw;
        std::string headError;
    };
    // Cutting after the first line feed removes X-0. The 99 headers left and Content-Length make
    // 100, which is still accepted.
    const std::vector<Case> cases = {
        {"100 headers", ok + hundred + "Content-Length: 0\r\n\r\n", "Response is invalid"},
        {"99 headers and a length", ok + hundred.substr(hundred.find('\n') + 1) + "Content-Length: 0\r\n\r\n",
         ""},
        {"a line at the bound", ok + "X: " + longValue + "\r\nContent-Length: 0\r\n\r\n", ""},
        {"a line past the bound", ok + "X: " + longValue + "v\r\nContent-Length: 0\r\n\r\n",
         "Response is invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readResponse(c.raw, 0xFFFFFFFFu).headError, c.headError);
    }
}

// Each row sends one chunk, whose size line is written out separately from the number of data
// bytes, so the two can disagree.
TEST(HttpResponseTest, ChunkSizesExtensionsAndTrailers) {
    const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* what;
        std::string sizeLine;
        std::size_t size;  // of the one chunk
        // What comes after the chunk's data and its CR LF. When empty, that CR LF is left out too
        // and the input stops there.
        std::string ending;
        std::string error;
        // Compared only in rows that expect no error.
        std::string rest;
    };
    const std::string last = "0\r\n\r\n";
    // Sixteen hexadecimal digits fill 64 bits. Leading zeros count as digits: 0000000000000010 is
    // 16, but one more zero in front makes the line invalid although its value would be the same.
    // A trailer is consumed up to its empty line, and a Content-Length in it must not swallow the
    // four bytes of NEXT.
    const std::vector<Case> cases = {
        {"lower case", "1a", 26, last, "", ""},
        {"upper case and extension", "1A;name=value", 26, last, "", ""},
        {"sixteen digits", "0000000000000010", 16, last, "", ""},
        {"seventeen digits", "00000000000000010", 0, "", "Response body invalid", ""},
        {"not hex", "1g", 0, "", "Response body invalid", ""},
        {"trailer", "3", 3, "0;last\r\nX-Checksum: 1\r\nX-More: 2\r\n\r\nNEXT", "", "NEXT"},
        {"a trailer's length frames nothing", "3", 3, "0\r\nContent-Length: 4\r\n\r\nNEXT", "", "NEXT"},
        {"bad trailer", "3", 3, "0\r\nbroken\r\n\r\n", "Response is invalid", ""},
        {"end inside a chunk", "10", 0, "", "Response body is incomplete", ""},
    };
    for (const auto& c : cases) {
        for (std::uint32_t perRead : kReadSizes) {
            SCOPED_TRACE(std::string(c.what) + ", perRead " + std::to_string(perRead));
            std::string raw = head + c.sizeLine + "\r\n" + std::string(c.size, 'a');
            if (!c.ending.empty()) raw += "\r\n" + c.ending;
            const Outcome outcome = readResponse(raw, perRead);
            // At most one of the two is set, because readResponse returns at once on a head error.
            // Joining them leaves open whether the constructor or a read reports the fault.
            const std::string error = outcome.headError + outcome.bodyError;
            EXPECT_EQ(error, c.error);
            if (c.error.empty()) {
                EXPECT_EQ(outcome.body, std::string(c.size, 'a'));
                EXPECT_EQ(outcome.rest, c.rest);
            }
        }
    }
}

// The first read gets "hell". The second finds only "o" while six bytes are still due, and must
// throw rather than return that single byte as a short read.
TEST(HttpResponseTest, ShortBodiesFailOnTheReadThatHitsTheEnd) {
    ByteSource source("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello");
    HttpResponse response(source, nullptr);
    char buffer[4];
    EXPECT_EQ(response.read(buffer, 4), 4u);
    try {
        response.read(buffer, 4);
        // Reached only when read returned normally. An exception of another type than the one
        // caught below fails the test as well.
        ADD_FAILURE() << "no exception";
    } catch (const HTTPProtocolException& e) {
        EXPECT_EQ(os::toUtf8String(e.messageText()), "Response body is incomplete");
    }
}

TEST(HttpResponseTest, CompressedBodiesAreInflated) {
    std::string body;
    // Gives 28890 bytes, so the inflated text is spread over thousands of the 7-byte reads in
    // readResponse.
    for (int i = 0; i < 3000; ++i) body += "line " + std::to_string(i) + "\n";
    struct Case {
        const char* what;
        testing::Coding coding;
        bool chunked;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"gzip", testing::Coding::kGzip, false, ""},
        {"gzip chunked", testing::Coding::kGzip, true, ""},
        {"zlib", testing::Coding::kZlib, false, ""},
        // zlib's own message, whatever the first bytes make of the header.
        {"raw deflate", testing::Coding::kRawDeflate, false, "unknown compression method"},
    };
    for (const auto& c : cases) {
        for (std::uint32_t perRead : {1u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(std::string(c.what) + ", perRead " + std::to_string(perRead));
            // The reply carries its own status line and headers, so the coding and the framing are
            // both found by the parser.
            const std::string raw = testing::Reply::compressed(body, c.coding, c.chunked).bytes();
            const Outcome outcome = readResponse(raw, perRead);
            EXPECT_EQ(outcome.headError, "");
            EXPECT_EQ(outcome.bodyError, c.error);
            if (c.error.empty()) {
                EXPECT_EQ(outcome.body, body);
            }
            // The length of the packed bytes says nothing about the inflated length, so the size
            // is reported as open-ended even without chunks. The raw deflate row gets it too, as
            // its error appears only on reading.
            EXPECT_EQ(outcome.size, 0xFFFFFFFFu);
        }
    }
}

// Chunked bodies and bodies that run to the end of the input report 0xFFFFFFFF, although size is
// 64 bits wide. Only a Content-Length gives a real number.
TEST(HttpResponseTest, SizesOfOpenEndedAndFramedBodies) {
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    EXPECT_EQ(readResponse(ok + "Transfer-Encoding: chunked\r\n\r\n1\r\na\r\n0\r\n\r\n", 1).size,
              0xFFFFFFFFull);
    EXPECT_EQ(readResponse(ok + "\r\nto the end", 1).size, 0xFFFFFFFFull);
    EXPECT_EQ(readResponse(ok + "Content-Length: 3\r\n\r\nabc", 1).size, 3u);
}

// The limit is inclusive: with 10, ten bytes pass and eleven fail. A Content-Length of 11 is
// refused by the constructor, before any body is read. The chunks of 6 and 5 exceed the limit only
// together, so that error, like the one of the open-ended body, comes from read.
TEST(HttpResponseTest, BodiesBeyondTheirLimitFail) {
    const std::string tooLarge = "Response body is too large";
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    EXPECT_EQ(readResponse(ok + "Content-Length: 11\r\n\r\nhello world", 1, 10).headError, tooLarge);
    EXPECT_EQ(readResponse(ok + "Content-Length: 10\r\n\r\nhello worl", 1, 10).body, "hello worl");
    EXPECT_EQ(readResponse(ok + "Transfer-Encoding: chunked\r\n\r\n6\r\nhello \r\n5\r\nworld\r\n0\r\n\r\n", 3,
                           10)
                  .bodyError,
              tooLarge);
    EXPECT_EQ(readResponse(ok + "\r\nhello world", 3, 10).bodyError, tooLarge);
    // A small packed body that inflates past the limit.
    const std::string bomb =
        testing::Reply::compressed(std::string(1 << 20, 'z'), testing::Coding::kGzip).bytes();
    // The limit applies to inflated bytes: 1048576 of them against 100000.
    const Outcome inflated = readResponse(bomb, 0xFFFFFFFFu, 100000);
    // On a mismatch the output shows whether the head failed instead and how many bytes got
    // through.
    EXPECT_EQ(inflated.bodyError, tooLarge) << inflated.headError << " " << inflated.body.size();
}

// The success codes 200 and 206 give no text, but 201 and 302 count as bad answers here. For 404
// and 503 the text is the reason the server sent, as "Try Later" shows, and not a standard phrase.
TEST(HttpResponseTest, ErrorTextsOfStatuses) {
    struct Case {
        const char* line;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"HTTP/1.1 200 OK", ""},
        {"HTTP/1.1 206 Partial Content", ""},
        {"HTTP/1.1 302 Found", "Bad server response"},
        {"HTTP/1.1 201 Created", "Bad server response"},
        {"HTTP/1.1 404 Not Found", "Not Found"},
        {"HTTP/1.1 503 Try Later", "Try Later"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ByteSource source(std::string(c.line) + "\r\nContent-Length: 0\r\n\r\n");
        HttpResponse response(source, nullptr);
        EXPECT_EQ(os::toUtf8String(HttpResponse::getErrorText(response)), c.text);
    }
}

// The bytes 1, 2, 3, 4 make 0x04030201, lowest byte first. The same five bytes come plain, in
// chunks of 3 and 2 so that the value crosses a chunk boundary, and packed.
TEST(HttpResponseTest, FourByteReadsAreLittleEndianOrNothing) {
    const std::string packed =
        testing::Reply::compressed("\x01\x02\x03\x04\x05", testing::Coding::kZlib).bytes();
    for (const std::string& raw :
         {std::string("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n\x01\x02\x03\x04\x05"),
          std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "3\r\n\x01\x02\x03\r\n2\r\n\x04\x05\r\n0\r\n\r\n"),
          packed}) {
        // One byte per source read forces readUInt32 to gather its four bytes over several reads.
        ByteSource source(raw, 1);
        HttpResponse response(source, nullptr);
        EXPECT_EQ(response.readUInt32(), 0x04030201u);
        // One byte left: no partial value.
        EXPECT_EQ(response.readUInt32(), 0u);
    }
}

// The second reply announces gzip with an empty body, so the name and the refusal to seek are also
// checked for a response with a coding.
TEST(HttpResponseTest, ResponsesCannotSeek) {
    for (const char* raw : {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx",
                            "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 0\r\n\r\n"}) {
        ByteSource source(raw);
        HttpResponse response(source, nullptr);
        EXPECT_EQ(os::toUtf8String(response.name()), "HttpResponse");
        try {
            response.seek(0, os::kSeekBegin);
            ADD_FAILURE() << "no exception";
        } catch (const os::IOException& e) {
            EXPECT_EQ(os::toUtf8String(e.messageText()), "HttpResponse is not support seeking.");
        }
    }
}

// Malformed input never fails the conversion; it becomes U+FFFD, one for a whole broken sequence
// in these rows.
TEST(HttpResponseTest, Utf8TextOfABody) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string text;
    };
    // The zero row passes its length, since the literal would otherwise end at the zero. Literals
    // are split before b because a hexadecimal escape would take that letter as another digit. A
    // four-byte character gives one U+FFFD and not a surrogate pair.
    const std::vector<Case> cases = {
        {"plain", "abc", u"abc"},
        {"byte-order mark", "\xEF\xBB\xBF\xC5\x81od\xC5\xBA", u"\u0141od\u017A"},
        {"zero ends", std::string("ab\0cd", 5), u"ab"},
        {"invalid byte",
         "a\xFF"
         "b",
         u"a\uFFFDb"},
        {"beyond 16 bits",
         "a\xF0\x9F\x98\x80"
         "b",
         u"a\uFFFDb"},
        {"cut short", "a\xE2\x82", u"a\uFFFD"},
        {"overlong", "\xE0\x80\xAF", u"\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reads of two bytes split the three-byte mark and the longer sequences. The source is
        // read directly, without an HTTP head.
        ByteSource source(c.bytes, 2);
        os::String text;
        os::String error;
        ASSERT_TRUE(readUtf8Text(source, text, error));
        EXPECT_EQ(std::u16string(text.c_str(), text.length()), c.text);
    }
    ByteSource cut("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc");
    HttpResponse response(cut, nullptr);
    os::String text;
    os::String error;
    // The exception that read throws for a short body comes back as false and a message.
    EXPECT_FALSE(readUtf8Text(response, text, error));
    EXPECT_EQ(os::toUtf8String(error), "Response body is incomplete");
}

}  // namespace
}  // namespace net
