#include "render/labels/RoadNameParts.h"

namespace render {

namespace {

bool isShieldCode(char16_t c) { return c >= kFirstShieldCode && c <= kLastShieldCode; }

bool isControl(char16_t c) {
    return c == kNameEnd || isShieldCode(c) || c == kEndPrefix || c == kStartSuffix ||
           c == kEndPrefixWithSpace || c == kStartSuffixWithSpace;
}

// A part read into its own buffer, with the text made a string.
struct ReadPart {
    NamePart part;
    char16_t text[kNamePartCapacity];

    os::String string() const { return os::String(text, part.length); }
};

ReadPart readPart(const char16_t*& cursor, const char16_t* end) {
    ReadPart r;
    r.part = nextNamePart(cursor, end, r.text, r.text + kNamePartCapacity);
    return r;
}

// The road-number form: the number parts from first on, then the end of the
// name or a suffix that ends it.
void splitNumbers(const char16_t*& cursor, const char16_t* end, ReadPart first, RoadNameParts& out) {
    ReadPart r = first;
    std::int32_t parts = 0;
    while (r.part.code == kNamePartNumber) {
        if (parts < 2 && r.part.length != 0) {
            out.numbers[parts] = r.string();
            out.shieldKinds[parts] = r.part.shieldKind;
        }
        ++parts;
        r = readPart(cursor, end);
    }
    if (r.part.code == kNamePartSuffix) {
        if (r.part.length == 0) return;
        out.suffix = r.string();
    } else if (r.part.code != kNamePartText) {
        return;
    }
    if (!nameEnded(cursor, end)) return;
    out.numberCount = parts < 2 ? parts : 2;
    out.kind = RoadNameParts::Kind::RoadNumbers;
}

}  // namespace

NamePart nextNamePart(const char16_t*& cursor, const char16_t* end, char16_t* out, char16_t* outEnd) {
    NamePart result;
    const std::uint32_t room = outEnd > out ? static_cast<std::uint32_t>(outEnd - out) - 1 : 0;
    auto put = [&](char16_t c) {
        if (result.length < room) out[result.length++] = c;
    };
    if (nameEnded(cursor, end)) {
        if (outEnd > out) out[0] = 0;
        return result;
    }
    const char16_t first = *cursor;
    if (isShieldCode(first)) {
        result.code = kNamePartNumber;
        result.shieldKind = first;
        ++cursor;
    } else if (first == kStartSuffix || first == kStartSuffixWithSpace) {
        result.code = kNamePartSuffix;
        ++cursor;
        if (first == kStartSuffixWithSpace) put(u' ');
    }
    while (cursor < end) {
        const char16_t c = *cursor;
        if (c == kEndPrefix || c == kEndPrefixWithSpace) {
            ++cursor;
            // A part already full keeps its 63 characters and loses the
            // space: it is still the prefix it was meant to be.
            if (c == kEndPrefixWithSpace) put(u' ');
            result.code = kNamePartPrefix;
            break;
        }
        if (isControl(c) || result.length >= room) break;
        out[result.length++] = c;
        ++cursor;
    }
    if (outEnd > out) out[result.length] = 0;
    return result;
}

void splitRoadName(const char16_t* name, std::uint32_t count, RoadNameParts& out) {
    out = RoadNameParts();
    if (name == nullptr) return;
    const char16_t* cursor = name;
    const char16_t* end = name + count;
    ReadPart r = readPart(cursor, end);
    if (r.part.code == kNamePartPrefix) {
        if (r.part.length == 0) return;
        out.prefix = r.string();
        r = readPart(cursor, end);
        if (r.part.code == kNamePartPrefix) {
            out = RoadNameParts();
            return;
        }
    }
    if (r.part.code == kNamePartNumber) {
        splitNumbers(cursor, end, r, out);
        if (out.kind == RoadNameParts::Kind::Ignored) out = RoadNameParts();
        return;
    }
    // Plain text is the main name and may be followed by a suffix; right
    // after a prefix the suffix may also come without a main name.
    if (r.part.code == kNamePartText) {
        if (r.part.length == 0) {
            out = RoadNameParts();
            return;
        }
        out.main = r.string();
        r = readPart(cursor, end);
        if (r.part.code == kNamePartText && r.part.length == 0 && nameEnded(cursor, end)) {
            out.kind = RoadNameParts::Kind::Street;
            return;
        }
    } else if (out.prefix.isEmpty()) {
        return;
    }
    if (r.part.code != kNamePartSuffix || r.part.length == 0 || !nameEnded(cursor, end)) {
        out = RoadNameParts();
        return;
    }
    out.suffix = r.string();
    out.kind = RoadNameParts::Kind::Street;
}

void splitRoadName(const os::String& name, RoadNameParts& out) {
    splitRoadName(name.isEmpty() ? nullptr : name.c_str(), name.length(), out);
}

}  // namespace render
