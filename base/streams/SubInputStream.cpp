/*
 * Presents a byte range of another stream as a stream with its own position, adding the start of
 * the range whenever it addresses the source. The position stays between 0 and the length, and
 * reading and seeking both rely on that.
 */
#include "base/streams/SubInputStream.h"

#include "base/system/Exception.h"
#include "base/text/String.h"

namespace os {

SubInputStream::SubInputStream(InputStream* source, std::uint64_t start, std::uint32_t length,
                               bool ownsSource)
    : ownedSource_(ownsSource ? source : nullptr),
      source_(source),
      start_(start),
      position_(0),
      length_(length) {
    if (!source_) throw IOException(u"IO Exception", -1);
}

SubInputStream::~SubInputStream() { delete ownedSource_; }

const String& SubInputStream::name() const { return source_->name(); }

std::uint32_t SubInputStream::read(void* buffer, std::uint32_t count) {
    // Cannot wrap, because position_ never exceeds length_. At the end n becomes 0 and the source
    // is not touched.
    const std::uint32_t left = length_ - position_;
    const std::uint32_t n = count < left ? count : left;
    if (n == 0) return 0;
    source_->seek(static_cast<std::int64_t>(start_ + position_), kSeekBegin);
    const std::uint32_t got = source_->read(buffer, n);
    // Advances by what the source delivered, so after a short read the next call continues at the
    // right byte.
    position_ += got;
    return got;
}

std::int32_t SubInputStream::readByte() {
    std::uint8_t byte;
    return read(&byte, 1) == 1 ? byte : -1;
}

void SubInputStream::seek(std::int64_t offset, std::int32_t origin) {
    // Any other origin counts as the beginning. With length 100 and position 40, offset -10 leads
    // to 30 from the current position and to 90 from the end.
    const std::int64_t from = origin == kSeekCurrent ? position_ : origin == kSeekEnd ? length_ : 0;
    std::int64_t target;
    if (__builtin_add_overflow(from, offset, &target) || target < 0 || target > length_)
        throw IOException(String::format(u"File seek exception, file: %ls", name()), -1);
    // As in read: the sum is taken unsigned, so a start from damaged data
    // cannot overflow; the source refuses what lies beyond it.
    source_->seek(static_cast<std::int64_t>(start_ + static_cast<std::uint64_t>(target)), kSeekBegin);
    // Set last: if the source refuses the target, the window keeps its old position.
    position_ = static_cast<std::uint32_t>(target);
}

InputStream* SubInputStream::subStream(std::uint64_t offset, std::uint32_t length) {
    if (offset > length_) return nullptr;
    if (length == 0) length = static_cast<std::uint32_t>(length_ - offset);
    // The sum is 64-bit and offset is at most length_, so it cannot wrap. For a window of 100
    // bytes starting at 1000, offset 20 with length 0 gives 80 bytes starting at 1020, taken
    // directly from the source.
    if (offset + length > length_) return nullptr;
    return new SubInputStream(source_, start_ + offset, length, false);
}

}  // namespace os
