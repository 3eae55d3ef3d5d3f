// An input stream over bytes held in memory that hands them out at most
// `perRead` bytes per read, as a socket does, and reports the end of data
// the way the socket streams do (readByte -1, read 0).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/streams/Stream.h"
#include "base/text/String.h"

namespace net::testing {

class ByteSource final : public os::InputStream {
public:
    explicit ByteSource(std::string bytes, std::uint32_t perRead = 0xFFFFFFFFu)
        : bytes_(std::move(bytes)), perRead_(perRead == 0 ? 1 : perRead) {}

    void close() override { position_ = bytes_.size(); }
    const os::String& name() const override {
        static const os::String name(u"ByteSource");
        return name;
    }
    std::uint64_t size() override { return bytes_.size(); }
    bool atEnd() override { return position_ >= bytes_.size(); }
    std::uint32_t read(void* buffer, std::uint32_t count) override {
        const std::size_t n = std::min<std::size_t>({count, perRead_, bytes_.size() - position_});
        if (n) std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return static_cast<std::uint32_t>(n);
    }
    std::int32_t readByte() override {
        return position_ < bytes_.size() ? static_cast<std::uint8_t>(bytes_[position_++]) : -1;
    }
    void seek(std::int64_t, std::int32_t) override {}
    std::int64_t tell() override { return static_cast<std::int64_t>(position_); }
    // Bytes not yet read.
    std::string rest() const { return bytes_.substr(position_); }

private:
    std::string bytes_;
    std::uint32_t perRead_;
    std::size_t position_ = 0;
};

}  // namespace net::testing
