// What a server sends back: the status line, the header block and the body,
// framed by Content-Length, by chunks or by the end of the connection, and
// inflated when it is gzip or zlib compressed.  A response is an input
// stream over the decoded body.
//
// The reader is bounded: a line holds at most kMaxLineLength characters, a
// header block at most kMaxHeaderLines lines, and the decoded body at most
// the limit its request kind gave.
//
// A response and its streams belong to the thread that sent the request.
#pragma once

#include <cstdint>
#include <memory>

#include "base/streams/Stream.h"
#include "base/text/String.h"
#include "net/uri/Uri.h"

namespace net {

// Reads one line ending in CR LF (neither is part of it); each byte is one
// Latin-1 character and a lone LF is an ordinary one.  False at the end of
// the stream before the line is complete, for a CR followed by anything
// but LF, and for a line longer than maxLength.
bool readHttpLine(os::InputStream& source, os::String& line, std::uint32_t maxLength);

// The status and the framing of a response; the redirect target from
// "Location" is the URI it derives from.
class HttpStatusInfo : public URI {
public:
    static constexpr std::uint32_t kMaxLineLength = 8192;
    static constexpr std::uint32_t kMaxHeaderLines = 100;

    // Reads the status line, skipping interim (1xx) answers.  False with
    // the error text "Response is invalid" when it cannot.
    bool readStatus(os::InputStream& source);
    // Parses one status line into the version text, code and reason.
    bool parseStatusLine(const os::String& line);
    // Reads header lines up to the empty line (also the trailer of a
    // chunked body).  False with the error text set when it cannot; a
    // Location that is no URL throws HTTPProtocolException.
    bool readHeaders(os::InputStream& source);
    bool parseHeaderLine(const os::String& line);
    // Reads the next chunk size line into contentLength, and the trailer
    // after the last chunk.  False with the error text set.
    bool readChunkSize(os::InputStream& source);

    const os::String& reason() const { return reason_; }
    const os::String& version() const { return version_; }
    const os::String& errorText() const { return errorText_; }
    std::int32_t status() const { return status_; }
    std::uint64_t contentLength() const { return contentLength_; }
    bool chunked() const { return chunked_; }
    bool hasBody() const { return hasBody_; }
    bool compressed() const { return compressed_; }
    // Neither a length nor chunks: the body runs to the end of the stream.
    bool closeDelimited() const { return hasBody_ && !chunked_ && !hasLength_; }
    // The Location header was given (the URI then holds it, unless it was
    // a path on the same server: "/path").
    bool hasLocation() const { return hasLocation_; }
    // Where the Location points for a request to base: a path on the same
    // server replaces base's path, an absolute URL stands as it is.
    URI locationFor(const URI& base) const;

private:
    bool fail(const char16_t* text);

    os::String reason_;
    os::String version_;
    os::String errorText_;
    std::int32_t status_ = 0;
    std::uint64_t contentLength_ = 0;
    bool chunked_ = false;
    bool hasBody_ = true;
    bool compressed_ = false;
    bool hasLength_ = false;
    bool hasLocation_ = false;
    os::String locationPath_;
};

// The body as it comes over the wire, chunks removed.  Reads straight into
// the caller's buffer.
class HttpBodyStream final : public os::InputStream {
public:
    // The open-ended size of chunked, compressed and close-delimited bodies.
    static constexpr std::uint64_t kOpenEndedSize = 0xFFFFFFFFu;

    // Reads first chunk size of a chunked body (throws
    // HTTPProtocolException when it cannot).  owner keeps source alive.
    HttpBodyStream(os::InputStream& source, std::shared_ptr<void> owner, HttpStatusInfo& status,
                   std::uint64_t limit);
    ~HttpBodyStream() override;

    void close() override { closed_ = true; }
    const os::String& name() const override;
    std::uint64_t size() override;
    bool atEnd() override;
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    std::int32_t readByte() override;
    // Four bytes little-endian; 0 when fewer are left.
    std::uint32_t readUInt32() override;
    void seek(std::int64_t offset, std::int32_t origin) override;
    std::int64_t tell() override { return delivered_; }

private:
    os::InputStream& source_;
    std::shared_ptr<void> owner_;
    HttpStatusInfo& status_;
    std::uint64_t limit_;
    std::uint32_t delivered_ = 0;
    std::uint64_t total_ = 0;
    std::uint64_t remaining_ = 0;
    bool untilClose_ = false;
    bool closed_ = false;
};

// A gzip or zlib body inflated on the fly.
class HttpInflateStream final : public os::InputStream {
public:
    // Takes the source.  limit bounds the inflated bytes.
    HttpInflateStream(os::InputStream* source, std::uint64_t limit);
    ~HttpInflateStream() override;

    void close() override { source_->close(); }
    const os::String& name() const override { return source_->name(); }
    std::uint64_t size() override { return HttpBodyStream::kOpenEndedSize; }
    bool atEnd() override;
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    std::int32_t readByte() override;
    std::uint32_t readUInt32() override;
    void seek(std::int64_t offset, std::int32_t origin) override;
    std::int64_t tell() override;

private:
    struct Inflater;
    std::unique_ptr<os::InputStream> source_;
    std::unique_ptr<Inflater> inflater_;
    std::uint64_t limit_;
};

class HttpResponse final : public os::InputStream {
public:
    // What a body may hold unless the request kind says otherwise.
    static constexpr std::uint64_t kDefaultBodyLimit = 64ull << 20;

    // Reads the status and the headers from source and prepares the body;
    // throws HTTPProtocolException with the error text when they cannot be
    // read.  owner (may be null) keeps the source alive as long as the body.
    HttpResponse(os::InputStream& source, std::shared_ptr<void> owner,
                 std::uint64_t bodyLimit = kDefaultBodyLimit);
    ~HttpResponse() override;

    // Empty for 200 and 206; "Bad server response" for any other status
    // below 400; the reason phrase from 400 on.
    static os::String getErrorText(const HttpResponse& response);

    const HttpStatusInfo& statusInfo() const { return *status_; }
    std::int32_t status() const { return status_->status(); }

    void close() override { body_->close(); }
    const os::String& name() const override { return body_->name(); }
    std::uint64_t size() override { return body_->size(); }
    bool atEnd() override { return body_->atEnd(); }
    std::uint32_t read(void* buffer, std::uint32_t count) override { return body_->read(buffer, count); }
    std::int32_t readByte() override { return body_->readByte(); }
    std::uint32_t readUInt32() override;
    void seek(std::int64_t offset, std::int32_t origin) override;
    std::int64_t tell() override { return body_->tell(); }

private:
    std::unique_ptr<HttpStatusInfo> status_;
    std::unique_ptr<os::InputStream> body_;
};

// Reads the whole stream as UTF-8 into text: a leading byte-order mark is
// skipped, a zero character ends the text, an invalid sequence or a
// character beyond 16 bits gives U+FFFD.  An os::IOException gives false
// with its message in errorText.
// Four bytes of stream little-endian, through its read; 0 when fewer come.
std::uint32_t readHttpUInt32(os::InputStream& stream);

bool readUtf8Text(os::InputStream& input, os::String& text, os::String& errorText);

}  // namespace net
