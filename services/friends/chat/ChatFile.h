// "OrvalisTalks.bin", the conversations kept across runs, inside the
// "CRC2" frame: the header line "Tlks" and the version (7 is written, 5 to
// 7 are read) as UTF-16 with CR LF, the count, then the kind and the record
// of each conversation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/text/String.h"

namespace services {

class ChatContext;
class Conversation;

// The data ended inside a value, or a count promised more than is left.
class ChatFileEnd : public std::runtime_error {
public:
    ChatFileEnd() : std::runtime_error("chat file ends early") {}
};

// Reads the payload's values; never past its end.
class ChatFileReader {
public:
    ChatFileReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t u8();
    std::uint32_t u32();
    std::uint64_t u64();
    // A u32 count of UTF-16 units and the units.
    os::String string();
    // UTF-16 units up to LF; a CR before it is dropped.  Stops after
    // maxUnits without one.
    os::String line(std::size_t maxUnits);
    std::size_t remaining() const { return size_ - position_; }

private:
    void need(std::size_t count) const;

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

namespace chatfile {

inline constexpr std::int32_t kWrittenVersion = 7;
inline constexpr const char16_t* kFileName = u"OrvalisTalks.bin";
inline constexpr const char16_t* kTemporaryName = u"OrvalisTalks.tmp";

// The conversations of a payload, in file order.  A foreign header or an
// unknown version gives none; when the data ends early the conversations
// read whole so far are kept.
std::vector<std::unique_ptr<Conversation>> readPayload(const std::uint8_t* data, std::size_t size,
                                                       ChatContext& context);
// The payload of version 7 for the conversations, in the order given.
std::vector<std::uint8_t> writePayload(const std::vector<const Conversation*>& conversations);

// The file's conversations; none when it is missing or fails its check.
std::vector<std::unique_ptr<Conversation>> load(const os::String& path, ChatContext& context);
// Writes the frame to the temporary name beside path and renames it over
// path; false (and the old file untouched) when anything failed.
bool save(const os::String& path, const std::vector<const Conversation*>& conversations);

}  // namespace chatfile

}  // namespace services
