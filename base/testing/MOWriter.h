// Writes MO catalogues byte by byte for the tests, including the damaged
// forms a reader must refuse.  Independent of the reader: the layout and the
// hash are written out here from the gettext file format.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace os::testing {

struct MOEntry {
    // Raw bytes: "context\x04text", "text" + '\0' + "plural", forms joined by '\0'.
    std::string source;
    std::string translation;
};

struct MOOptions {
    std::uint32_t magic = 0x950412DEu;
    std::uint32_t revision = 0;
    // 0: no hash table; otherwise the number of slots.
    std::uint32_t hashSize = 0;
    // Sort the entries by their bytes, as msgfmt does (the header, with the
    // empty source, comes first).
    bool sort = true;
};

// gettext's hash of the bytes before the first NUL.
inline std::uint32_t moHash(const std::string& bytes) {
    std::uint32_t h = 0;
    for (unsigned char c : bytes) {
        if (c == 0) break;
        h = (h << 4) + c;
        const std::uint32_t g = h & 0xF0000000u;
        if (g) h = (h ^ (g >> 24)) & 0x0FFFFFFFu;
    }
    return h;
}

class MOWriter {
public:
    // The laid-out parts, open to tampering before bytes() joins them.
    std::vector<MOEntry> entries;
    std::vector<std::uint32_t> header;  // 7 words
    std::vector<std::uint32_t> hashTable;

    MOWriter(std::vector<MOEntry> list, const MOOptions& options) : entries(std::move(list)) {
        if (options.sort) {
            std::stable_sort(entries.begin(), entries.end(),
                             [](const MOEntry& a, const MOEntry& b) { return a.source < b.source; });
        }
        const auto n = static_cast<std::uint32_t>(entries.size());
        header = {options.magic, options.revision, n, 28, 28 + 8 * n, options.hashSize, 28 + 16 * n};
        hashTable.assign(options.hashSize, 0);
        const std::uint32_t s = options.hashSize;
        for (std::uint32_t i = 0; s >= 3 && i < n; ++i) {
            const std::uint32_t h = moHash(entries[i].source);
            std::uint32_t idx = h % s;
            const std::uint32_t incr = 1 + h % (s - 2);
            for (std::uint32_t probes = 0; hashTable[idx] != 0 && probes < s; ++probes)
                idx = idx >= s - incr ? idx - (s - incr) : idx + incr;
            if (hashTable[idx] == 0) hashTable[idx] = i + 1;
        }
    }

    // The file: header, source table, translation table, hash table, then
    // the source strings and the translations, each with a NUL after it.
    std::string bytes() const {
        const auto n = static_cast<std::uint32_t>(entries.size());
        std::string out;
        for (std::uint32_t w : header) put(out, w);
        std::uint32_t offset = 28 + 16 * n + 4 * static_cast<std::uint32_t>(hashTable.size());
        std::string strings;
        for (int table = 0; table < 2; ++table) {
            for (const MOEntry& e : entries) {
                const std::string& s = table == 0 ? e.source : e.translation;
                put(out, static_cast<std::uint32_t>(s.size()));
                put(out, offset + static_cast<std::uint32_t>(strings.size()));
                strings += s;
                strings += '\0';
            }
        }
        for (std::uint32_t w : hashTable) put(out, w);
        return out + strings;
    }

    // Where the table entry of source (table 0) or translation (table 1) i lies.
    std::size_t tableEntryOffset(int table, std::size_t i) const {
        return 28 + 8 * (table * entries.size() + i);
    }

    static void put(std::string& out, std::uint32_t w) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((w >> (8 * i)) & 0xFF);
    }
    static void patch(std::string& bytes, std::size_t at, std::uint32_t w) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((w >> (8 * i)) & 0xFF);
    }
};

inline std::string moBytes(std::vector<MOEntry> entries, const MOOptions& options = {}) {
    return MOWriter(std::move(entries), options).bytes();
}

}  // namespace os::testing
