// What the scripted test servers answer and what they saw: a reply is a list
// of steps (bytes to send, a pause, silence, the end of the connection) with
// builders for the answers the HTTP tests need, and a recorded request keeps
// the bytes exactly as they arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace net::testing {

using HeaderLines = std::vector<std::pair<std::string, std::string>>;

// How a body is compressed.
enum class Coding {
    kGzip,
    // The zlib format (RFC 1950), what servers send as "deflate".
    kZlib,
    // Deflate without the zlib wrapper, which some servers send as "deflate".
    kRawDeflate,
};

// The body in that coding, made with zlib.
std::string compress(const std::string& body, Coding coding);

class Reply {
public:
    struct Step {
        enum class Kind { kSend, kPause, kSilence, kClose };
        Kind kind;
        std::string bytes;
        int milliseconds = 0;
    };

    // Exactly these bytes, nothing added.
    static Reply raw(std::string bytes);
    // A status line, the headers and the body with its Content-Length.
    static Reply text(int status, std::string body, HeaderLines headers = {});
    // The body in chunks of the given sizes (the last one repeated for the
    // rest); each size line carries extension (";name=value", may be empty)
    // and the trailer lines follow the last chunk.  Sizes in lower-case hex.
    static Reply chunked(int status, const std::string& body, std::vector<std::size_t> sizes,
                         const std::string& extension = {}, HeaderLines trailer = {},
                         HeaderLines headers = {});
    // The body compressed, with its Content-Encoding ("gzip" or "deflate"),
    // sent with a Content-Length or chunked.
    static Reply compressed(const std::string& body, Coding coding, bool chunked = false,
                            HeaderLines headers = {});
    // No body and no Content-Length: 204, 304, or another code to see what a
    // client makes of it.
    static Reply empty(int status, HeaderLines headers = {});
    // status (301, 302, 303, 307, 308) to location, with a short body.
    static Reply redirect(int status, const std::string& location, HeaderLines headers = {});
    // Announces body.size() bytes, sends only the first sent of them, then
    // closes.
    static Reply truncated(const std::string& body, std::size_t sent);
    // Neither length nor chunks: the body ends when the server closes.
    static Reply closeDelimited(const std::string& body, HeaderLines headers = {});
    // A chunked body of which only the first chunk and part of the second
    // arrive before the server closes.
    static Reply closedMidBody(const std::string& body);
    // Reads the request and answers nothing for milliseconds (until the
    // server stops, at most), then closes.
    static Reply silence(int milliseconds = 30000);

    // 1xx answers sent before this one ("HTTP/1.1 100 Continue").
    Reply& after(int interimStatus);
    Reply& send(std::string bytes);
    Reply& pause(int milliseconds);
    // Ends the connection once the reply is out.
    Reply& close();

    const std::vector<Step>& steps() const { return steps_; }
    // Every byte the reply sends, pauses left out.
    std::string bytes() const;
    bool closes() const;

private:
    std::vector<Step> steps_;
};

// The usual reason phrase of a status ("OK", "Not Found"...), "Status" for
// those it does not know.
std::string reasonPhrase(int status);

struct RecordedRequest {
    // The request as it arrived: head and body, chunk lines included.
    std::string raw;
    std::string method;
    // As written on the request line, absolute form or not.
    std::string target;
    // The target's path and query, the scheme and authority of an
    // absolute-form target removed.
    std::string path;
    std::string version;
    HeaderLines headers;
    // The body, chunks joined.
    std::string body;
    // Which accepted connection it came on, from 1.
    int connection = 0;

    // The first header of that name (case ignored), empty when none.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

}  // namespace net::testing
