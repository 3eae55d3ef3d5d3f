/*
 * Builds HTTP/1.1 replies as lists of steps and looks up headers in recorded requests. Most
 * builders format a status line and headers with head, add the blank line and the body, and pass
 * the bytes through raw, which stores them as a single send step. Those that must end the
 * connection then append a close step. Nothing here touches a socket: whoever plays the reply
 * walks steps() in order.
 */
#include "net/testing/HttpScript.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace net::testing {

namespace {

// Leaves out the blank line that ends a header block, so each caller appends one more CRLF before
// any body.
std::string head(int status, const HeaderLines& headers) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    return out;
}

bool sameName(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal takes only the start of b and would
    // otherwise run past its end. The casts matter because tolower is undefined for negative char
    // values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string hex(std::size_t n) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%zx", n);
    return buffer;
}

}  // namespace

std::string compress(const std::string& body, Coding coding) {
    z_stream z{};
    // zlib picks the wrapper from windowBits: 15 + 16 = 31 writes a gzip header and trailer, 15
    // the zlib format, and -15 bare deflate data. The window is 32 KB in all three cases.
    const int windowBits = coding == Coding::kGzip ? 15 + 16 : coding == Coding::kZlib ? 15 : -15;
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // Sized for the worst case up front, so that one deflate call with Z_FINISH can take the whole
    // input and there is no need for an output loop.
    std::string out(deflateBound(&z, body.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    z.avail_in = static_cast<uInt>(body.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    // total_out is the length really produced; it is read while the stream is still set up.
    // deflateEnd then runs before the result is checked, so the throw below does not leak zlib's
    // state.
    out.resize(z.total_out);
    deflateEnd(&z);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    return out;
}

Reply Reply::raw(std::string bytes) {
    Reply reply;
    reply.send(std::move(bytes));
    return reply;
}

Reply Reply::text(int status, std::string body, HeaderLines headers) {
    // The length is counted from the body and added after the caller's headers, so a
    // Content-Length passed in headers would appear twice.
    headers.emplace_back("Content-Length", std::to_string(body.size()));
    return raw(head(status, headers) + "\r\n" + body);
}

Reply Reply::chunked(int status, const std::string& body, std::vector<std::size_t> sizes,
                     const std::string& extension, HeaderLines trailer, HeaderLines headers) {
    headers.emplace_back("Transfer-Encoding", "chunked");
    std::string out = head(status, headers) + "\r\n";
    // Without sizes the whole body becomes one chunk. The list must not stay empty, since the loop
    // computes sizes.size() - 1.
    if (sizes.empty()) sizes.push_back(body.size() > 0 ? body.size() : 1);
    std::size_t at = 0;
    for (std::size_t i = 0; at < body.size(); ++i) {
        // Past the end of the list the last size is used again, and the result is cut to what is
        // left: 10 bytes with sizes {3, 4} go out as 3, 4 and 3. A size of 0 is raised to 1,
        // because a zero chunk would end the body early and at would never advance.
        const std::size_t size =
            std::min(std::max<std::size_t>(sizes[std::min(i, sizes.size() - 1)], 1), body.size() - at);
        out += hex(size) + extension + "\r\n" + body.substr(at, size) + "\r\n";
        at += size;
    }
    // The zero-size chunk ends the body, and the blank line after the trailer ends the message. An
    // empty body skips the loop and consists of just this part.
    out += "0" + extension + "\r\n";
    for (const auto& [name, value] : trailer) out += name + ": " + value + "\r\n";
    out += "\r\n";
    return raw(std::move(out));
}

Reply Reply::compressed(const std::string& body, Coding coding, bool chunkedBody, HeaderLines headers) {
    headers.emplace_back("Content-Encoding", coding == Coding::kGzip ? "gzip" : "deflate");
    const std::string packed = compress(body, coding);
    // Packed data goes out in chunks of 100 bytes, so 250 bytes make chunks of 100, 100 and 50
    // whose borders fall inside the compressed stream.
    if (chunkedBody) return chunked(200, packed, {100}, {}, {}, std::move(headers));
    return text(200, packed, std::move(headers));
}

Reply Reply::empty(int status, HeaderLines headers) { return raw(head(status, headers) + "\r\n"); }

Reply Reply::redirect(int status, const std::string& location, HeaderLines headers) {
    headers.emplace_back("Location", location);
    return text(status, "moved to " + location, std::move(headers));
}

Reply Reply::truncated(const std::string& body, std::size_t sent) {
    // The header announces the full size whatever is sent. A sent at or above body.size() is
    // clamped, and the reply is then complete.
    Reply reply = raw(head(200, {{"Content-Length", std::to_string(body.size())}}) + "\r\n" +
                      body.substr(0, std::min(sent, body.size())));
    reply.close();
    return reply;
}

Reply Reply::closeDelimited(const std::string& body, HeaderLines headers) {
    headers.emplace_back("Connection", "close");
    Reply reply = raw(head(200, headers) + "\r\n" + body);
    reply.close();
    return reply;
}

Reply Reply::closedMidBody(const std::string& body) {
    // For "abcdefgh" both halves are 4 bytes: the first chunk is whole, the second announces 4 but
    // carries only "ef" and no CRLF. The body needs at least two bytes, as a first half of 0 would
    // be written as the last chunk.
    const std::size_t first = body.size() / 2;
    const std::size_t second = body.size() - first;
    std::string out = head(200, {{"Transfer-Encoding", "chunked"}}) + "\r\n";
    out += hex(first) + "\r\n" + body.substr(0, first) + "\r\n";
    out += hex(second) + "\r\n" + body.substr(first, second / 2);
    Reply reply = raw(std::move(out));
    reply.close();
    return reply;
}

Reply Reply::silence(int milliseconds) {
    Reply reply;
    reply.steps_.push_back({Step::Kind::kSilence, {}, milliseconds});
    reply.close();
    return reply;
}

Reply& Reply::after(int interimStatus) {
    // Goes to the front of the list, so with several calls the one made last is sent first:
    // after(103).after(100) sends 100, then 103.
    steps_.insert(steps_.begin(), {Step::Kind::kSend, head(interimStatus, {}) + "\r\n", 0});
    return *this;
}

Reply& Reply::send(std::string bytes) {
    steps_.push_back({Step::Kind::kSend, std::move(bytes), 0});
    return *this;
}

Reply& Reply::pause(int milliseconds) {
    steps_.push_back({Step::Kind::kPause, {}, milliseconds});
    return *this;
}

Reply& Reply::close() {
    // At most one close step is added, so calling this on a reply that already closes changes
    // nothing. The step stays where it was, and steps appended later come behind it.
    if (!closes()) steps_.push_back({Step::Kind::kClose, {}, 0});
    return *this;
}

std::string Reply::bytes() const {
    std::string out;
    for (const Step& step : steps_) out += step.bytes;
    return out;
}

bool Reply::closes() const {
    return std::any_of(steps_.begin(), steps_.end(),
                       [](const Step& s) { return s.kind == Step::Kind::kClose; });
}

std::string reasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 101:
        return "Switching Protocols";
    case 102:
        return "Processing";
    case 103:
        return "Early Hints";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// An absent header and one with an empty value both give an empty string; hasHeader tells them
// apart.
std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return sameName(h.first, name); });
}

}  // namespace net::testing
