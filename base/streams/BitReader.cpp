/*
 * Places a bit reader on a stream and moves it word by word. Both ways of starting round down to a
 * multiple of 4 in the file, count the bytes stepped over as consumed bits and load one word.
 * Later moves end in fetchWord, which keeps wordOffset in step with the stream.
 */
#include "base/streams/BitReader.h"

#include "base/streams/Stream.h"

namespace os {

BitReader::BitReader(InputStream& input, std::uint32_t bitOffset) : stream(&input) {
    basePosition = input.tell();
    std::int64_t byteOffset = bitOffset / 8;
    bitPosition = bitOffset % 8;
    // Start on the word boundary below; the bytes in between become bits.
    // This may step back before the base position, so the offset is signed.
    const std::int64_t k = (basePosition + byteOffset) % 4;
    // At stream position 6 with bitOffset 10, byteOffset is 1 and k is 3, giving offset -2 and bit
    // 26.
    byteOffset -= k;
    bitPosition += std::uint32_t(8 * k);
    input.seek(byteOffset, kSeekCurrent);
    wordOffset = byteOffset;
    word = input.readUInt32();
}

BitReader BitReader::BitReaderAt(InputStream& input, std::uint32_t byteOffset, std::uint32_t bitOffset) {
    BitReader r;
    r.stream = &input;
    const std::uint64_t a = std::uint64_t(byteOffset) + bitOffset / 8;
    r.wordOffset = std::int64_t(a & ~std::uint64_t(3));
    r.bitPosition = bitOffset % 8 + 8 * std::uint32_t(a % 4);
    r.basePosition = 0;
    input.seek(r.wordOffset, kSeekBegin);
    r.word = input.readUInt32();
    return r;
}

void BitReader::fetchWord() {
    word = stream->readUInt32();
    bitPosition = 0;
    wordOffset += 4;
}

void BitReader::skip(std::uint32_t n) {
    const std::uint64_t sum = std::uint64_t(bitPosition) + n;
    if (sum < 32) {
        bitPosition = std::uint32_t(sum);
        return;
    }
    // One less, because the stream already stands past the current word: 75 bits seek over one
    // word, not two.
    const std::int64_t wholeWords = std::int64_t(sum / 32) - 1;
    wordOffset += 4 * wholeWords;
    if (wholeWords) stream->seek(4 * wholeWords, kSeekCurrent);
    fetchWord();
    bitPosition = std::uint32_t(sum % 32);
}

}  // namespace os
