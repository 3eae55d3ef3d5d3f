/*
 * Turns conversations into the bytes of the chat file and back, and replaces the file on disk in
 * one step. Loading checks the CRC frame, takes the payload into memory and passes one
 * bounds-checked reader from conversation to conversation, so each record must consume exactly its
 * own bytes. Data that ends early is thrown as ChatFileEnd and stops that loop. Saving builds the
 * payload first, writes it framed under a temporary name and then renames it. I/O errors come out
 * as an empty list or false.
 */
#include "services/friends/chat/ChatFile.h"

#include <cstring>

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/CrcFile.h"
#include "base/streams/DataWriter.h"
#include "base/streams/FileStreams.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "services/friends/chat/Conversation.h"

namespace services {

namespace {

constexpr std::size_t kHeaderUnits = 64;
constexpr std::uint32_t kPiece = 4096;

// "Tlks" and a decimal number, as a scan of "Tlks%d" reads it; -1 when the
// line is not ours.
std::int32_t headerVersion(const os::String& line) {
    static const char16_t tag[] = u"Tlks";
    const std::uint32_t length = line.length();
    // The length is tested first, so the comparison does not run past a short line.
    if (length < 4 || std::memcmp(line.c_str(), tag, 4 * sizeof(char16_t)) != 0) return -1;
    const char16_t* text = line.c_str();
    std::uint32_t at = 4;
    while (at < length && (text[at] == u' ' || text[at] == u'\t')) ++at;
    bool negative = false;
    if (at < length && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
    std::int64_t value = 0;
    std::uint32_t digits = 0;
    // Ten digits at most keep the value well inside 64 bits. What follows the digits is ignored,
    // so "Tlks07 more" gives 7.
    for (; at < length && text[at] >= u'0' && text[at] <= u'9' && digits < 10; ++at, ++digits)
        value = value * 10 + (text[at] - u'0');
    // The bare tag gives -1 as well, which the caller's version range turns away.
    if (digits == 0) return -1;
    return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

void ChatFileReader::need(std::size_t count) const {
    // position_ never passes size_, so the subtraction cannot wrap, while position_ + count could
    // for a huge count.
    if (count > size_ - position_) throw ChatFileEnd();
}

std::uint8_t ChatFileReader::u8() {
    need(1);
    return data_[position_++];
}

std::uint32_t ChatFileReader::u32() {
    need(4);
    std::uint32_t value = 0;
    // Goes from the highest byte down, so 07 00 00 00 gives 7 on any host and the data need not be
    // aligned.
    for (int i = 3; i >= 0; --i) value = (value << 8) | data_[position_ + static_cast<std::size_t>(i)];
    position_ += 4;
    return value;
}

std::uint64_t ChatFileReader::u64() {
    // Two statements fix the order, low half first; inside one expression the two calls could run
    // in either order.
    const std::uint64_t low = u32();
    const std::uint64_t high = u32();
    return (high << 32) | low;
}

os::String ChatFileReader::string() {
    const std::uint32_t count = u32();
    // Halves what is left and does not double the count, which could overflow. It comes before the
    // allocation, so a false count such as 0x7fffffff reserves no memory.
    if (count > (size_ - position_) / 2) throw ChatFileEnd();
    std::u16string units(count, u'\0');
    for (std::uint32_t i = 0; i < count; ++i) {
        units[i] = static_cast<char16_t>(data_[position_] | (data_[position_ + 1] << 8));
        position_ += 2;
    }
    return os::String(units.data(), count);
}

os::String ChatFileReader::line(std::size_t maxUnits) {
    std::u16string units;
    while (units.size() < maxUnits) {
        need(2);
        const auto unit = static_cast<char16_t>(data_[position_] | (data_[position_ + 1] << 8));
        position_ += 2;
        // The LF is consumed but not kept. When maxUnits ends the loop instead, the next read
        // starts right after the last unit taken.
        if (unit == u'\n') break;
        units.push_back(unit);
    }
    if (!units.empty() && units.back() == u'\r') units.pop_back();
    return os::String(units.data(), static_cast<std::uint32_t>(units.size()));
}

namespace chatfile {

std::vector<std::unique_ptr<Conversation>> readPayload(const std::uint8_t* data, std::size_t size,
                                                       ChatContext& context) {
    // Declared outside the try, so what was gathered outlives the exception.
    std::vector<std::unique_ptr<Conversation>> conversations;
    ChatFileReader reader(data, size);
    try {
        const std::int32_t version = headerVersion(reader.line(kHeaderUnits));
        if (version < 5 || version > kWrittenVersion) return conversations;
        // Versions 5 and 6 have extra fields after each record; the flag tells the conversation to
        // step over them.
        const bool old = version < kWrittenVersion;
        const std::uint32_t count = reader.u32();
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t kind = reader.u32();
            // An unknown kind reads nothing: the next word is taken as a kind.
            std::unique_ptr<Conversation> conversation = Conversation::read(kind, reader, old, context);
            // A null result is left out but has used up one of the count's turns.
            if (conversation) conversations.push_back(std::move(conversation));
        }
    } catch (const ChatFileEnd&) {
        // What was read whole stays.
    }
    return conversations;
}

std::vector<std::uint8_t> writePayload(const std::vector<const Conversation*>& conversations) {
    os::CBufferOutputStream buffer(kPiece);
    os::DataWriter writer(buffer);
    writer.writeLine(os::String::format(u"Tlks%d", kWrittenVersion));
    writer.writeU32(static_cast<std::uint32_t>(conversations.size()));
    for (const Conversation* conversation : conversations) {
        writer.writeU32(conversation->key().kind);
        conversation->write(writer);
    }
    const auto& bytes = buffer.bytes();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + bytes.size());
}

std::vector<std::unique_ptr<Conversation>> load(const os::String& path, ChatContext& context) {
    try {
        std::unique_ptr<os::CrcFileSource> source(os::CrcFileSource::open(path));
        // Ours always carry the frame; a file without it is no file of ours.
        if (!source || !source->hasTag()) return {};
        std::unique_ptr<os::InputStream> in(source->openStream(0, 0));
        if (!in) return {};
        std::vector<std::uint8_t> payload(static_cast<std::size_t>(source->size()));
        if (!payload.empty() &&
            in->read(payload.data(), static_cast<std::uint32_t>(payload.size())) != payload.size())
            return {};
        return readPayload(payload.data(), payload.size(), context);
    } catch (const os::IOException&) {
        return {};
    }
}

bool save(const os::String& path, const std::vector<const Conversation*>& conversations) {
    const os::Path target(path);
    const os::Path temporary = target.parent().join(os::String(kTemporaryName));
    const std::vector<std::uint8_t> payload = writePayload(conversations);
    try {
        // Clears a temporary file left by a save that was broken off.
        os::File::remove(temporary, false);
        {
            // The inner block ends the streams before the file is removed or renamed.
            auto* raw = new os::FileOutputStream(temporary.text(), true);
            os::COutputStreamCRC32 out(new os::BufferedOutputStream(raw, kPiece));
            if (!payload.empty() &&
                out.write(payload.data(), static_cast<std::uint32_t>(payload.size())) != payload.size())
                throw os::IOException(u"short write");
            // Closed by hand inside the try, so that a failure in the last bytes reaches the catch
            // and the unfinished file does not replace the good one.
            out.close();
        }
    } catch (const os::IOException&) {
        os::File::remove(temporary, false);
        return false;
    }
    // The first step that touches the target; until here its old content is whole.
    if (os::File::replace(temporary, target)) return true;
    os::File::remove(temporary, false);
    return false;
}

}  // namespace chatfile

}  // namespace services
