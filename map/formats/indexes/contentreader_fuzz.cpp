// Name indexes come from map files, which come from outside: any input must
// end in results, nothing, the map format error or the bit decoders' IO
// error, never a crash, a hang or an unbounded allocation.
//
// Input: one byte of options (bit 0: the compact header; bit 1: whole
// words; bits 2-4: how many characters the continued query types first),
// then the index section.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/collections/BitSet.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/formats/indexes/MapContentReader.h"

namespace {

// A few characters of the index's own alphabet, so that searches get past
// the root.
os::String queryFrom(const std::vector<char16_t>& alphabet, std::size_t length) {
    os::String q;
    for (std::size_t i = 0; i < length && !alphabet.empty(); ++i)
        q.appendChar(alphabet[(i * 7 + 3) % alphabet.size()]);
    return q;
}

void drain(map::MapContentReader& r) {
    std::uint32_t object;
    os::String text;
    for (int i = 0; i < 2000 && r.nextEntry(object); ++i) r.currentMatchText(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t options = data[0];
    std::vector<std::uint8_t> section(data + 1, data + size);
    try {
        os::CMemoryInputStream in(section.data(), static_cast<std::uint32_t>(section.size()));
        map::MapContentReader r;
        r.open(in, os::SearchPattern(false), false,
               options & 1 ? map::MapContentReader::kCompactHeader : map::MapContentReader::kFixedHeader);
        const std::vector<char16_t> alphabet = r.alphabet();

        for (std::size_t n = 0; n < 4; ++n) {
            std::uint32_t first = 0, count = 0;
            if (r.findExact(queryFrom(alphabet, n), first, count) && count > 0) r.objectAt(first);
        }

        os::SearchPattern exact(queryFrom(alphabet, 2), false);
        exact.endAtWord = (options & 2) != 0;
        r.seek(exact, false);
        drain(r);

        // The general error steps, over a query long enough to reach them
        // all; typed in two goes, so that the second seek continues (or
        // starts over where the allowance grows).
        auto general = [&](std::size_t length) {
            os::SearchPattern p(queryFrom(alphabet, length), false);
            p.addErrorStep(2, 1);
            p.addErrorStep(5, 2);
            p.endAtWord = (options & 2) != 0;
            return p;
        };
        const std::size_t typedFirst = 1 + ((options >> 2) & 7);
        r.seek(general(typedFirst), false);
        drain(r);
        r.seek(general(typedFirst + 1), false);
        drain(r);
        r.seek(general(9), false);
        drain(r);

        r.seek(general(typedFirst), true);
        r.skipToEnd();
        r.seek(general(9), true);
        r.skipToEnd();
        map::NextCharSet next;
        bool complete = false;
        r.nextCharacters(next, nullptr, &complete);

        if (!alphabet.empty()) {
            os::String text;
            r.textOfObject(text, 1, alphabet[0]);
            // Again with the same character: the cached map, or the same error.
            r.textOfObject(text, 2, alphabet[0]);
            r.holdsObject(1, alphabet[alphabet.size() - 1]);
            os::BitSet bits = os::BitSet::create(256);
            r.seek(os::SearchPattern(queryFrom(alphabet, 1), false), false);
            r.collectEntries(bits);
        }
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
    return 0;
}
