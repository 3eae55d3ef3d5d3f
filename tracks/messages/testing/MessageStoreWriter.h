// Writes old message stores byte by byte from their layout, for the tests
// and the fuzz seeds; it shares nothing with the reader.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tracks::testing {

struct StoredMessage {
    std::u16string address;
    std::u16string name;  // written by version 6 only
    std::u16string first;
    std::u16string second;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t hasLocation = 1;  // versions 5 and 6
    std::uint8_t read = 1;
    double oleDate = 0.0;
    std::uint8_t deleted = 0;  // versions 5 and 6
};

// One entry of the two trailing lists of versions 5 and 6.
struct StoredListEntry {
    std::int32_t key = 0;
    std::u16string text;
};

class MessageStoreWriter {
public:
    std::vector<std::uint8_t> bytes;

    void u8(std::uint8_t v) { bytes.push_back(v); }
    void i32(std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    }
    void f64(double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    void shortText(const std::u16string& text) {
        u8(static_cast<std::uint8_t>(text.size()));
        for (char16_t c : text) {
            bytes.push_back(static_cast<std::uint8_t>(c));
            bytes.push_back(static_cast<std::uint8_t>(c >> 8));
        }
    }

    // The whole payload of a store of the version ('1', '5' or '6'; others
    // are written in the layout of '6').
    static std::vector<std::uint8_t> store(char version, const std::vector<StoredMessage>& messages,
                                           const std::vector<StoredListEntry>& firstList = {},
                                           const std::vector<StoredListEntry>& secondList = {}) {
        MessageStoreWriter w;
        const bool v5 = version != '1';
        w.u8('S');
        w.u8(static_cast<std::uint8_t>(version));
        w.i32(static_cast<std::int32_t>(messages.size()));
        for (const StoredMessage& m : messages) {
            w.shortText(m.address);
            if (version == '6') w.shortText(m.name);
            w.shortText(m.first);
            w.shortText(m.second);
            w.i32(m.x);
            w.i32(m.y);
            if (v5) w.u8(m.hasLocation);
            w.i32(0x11111111);
            w.i32(0x22222222);
            w.u8(m.read);
            w.f64(m.oleDate);
            if (v5) {
                w.u8(m.deleted);
                w.u8(0x5A);
            }
        }
        if (v5) {
            for (const auto* list : {&firstList, &secondList}) {
                w.i32(static_cast<std::int32_t>(list->size()));
                for (const StoredListEntry& e : *list) {
                    w.i32(e.key);
                    w.i32(0x33333333);
                    w.i32(0x44444444);
                    w.shortText(e.text);
                }
            }
        }
        return w.bytes;
    }
};

// "CRC2", the payload and the CRC-32 of both, little-endian.
inline std::vector<std::uint8_t> frameCrc2(const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> out{'C', 'R', 'C', '2'};
    out.insert(out.end(), payload.begin(), payload.end());
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : out) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return out;
}

}  // namespace tracks::testing
