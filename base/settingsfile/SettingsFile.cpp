#include "base/settingsfile/SettingsFile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/collections/ByteBuffer.h"
#include "base/collections/Vector.h"
#include "base/files/DirectoryIterator.h"
#include "base/files/File.h"
#include "base/log/Log.h"
#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingTexts.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/FileStreams.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "base/text/Translate.h"
#include "platform/FileSystem.h"

namespace os {

namespace {

constexpr std::uint32_t kSaveSoonInterval = 300000;
constexpr std::uint32_t kWriteBuffer = 16384;
constexpr std::uint32_t kCopyLimit = 16384;
// Reads of the main file for its copy: a settings file fits in one or two.
constexpr std::uint32_t kCopyBlock = 16384;

String versioned(const char16_t* pattern, std::uint32_t version) { return String::format(pattern, version); }

// Its address tells the threads apart.
thread_local const char tThreadMark = 0;

// Upper-case only: that is what the writer produces.
int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// A piece of a line, looked at in place: loading cuts every line into a
// key, a tag and a value, and copies only what a setting keeps.
struct TextView {
    const char16_t* chars = nullptr;
    std::uint32_t length = 0;
};

// The units of chars from from up to to, without the blanks and control
// characters at either end.
TextView trimmedView(const char16_t* chars, std::uint32_t from, std::uint32_t to) {
    while (from < to && chars[from] <= 32) ++from;
    while (to > from && chars[to - 1] <= 32) --to;
    return TextView{chars + from, to - from};
}

TextView viewOf(const String& text) { return TextView{text.c_str(), text.length()}; }

bool hasPercent(TextView text) {
    for (std::uint32_t i = 0; i < text.length; ++i) {
        if (text.chars[i] == u'%') return true;
    }
    return false;
}

// The value a text or path setting takes from the file.
String unescapedView(TextView text, bool inTag = false) {
    String value(text.chars, text.length);
    if (!hasPercent(text)) return value;
    return SettingsFile::unescapeValue(value, inTag);
}

bool isBlank(const String& text) {
    const char16_t* chars = text.c_str();
    for (std::uint32_t i = 0, n = text.length(); i < n; ++i) {
        if (chars[i] > 32) return false;
    }
    return true;
}

// The value part of an entry's text: the text itself when no tag is
// expected, else the rest after the bracketed tag, trimmed, with the tag
// (unescaped) in tag.  False when a tag is expected and missing.
bool valuePart(const String& text, String* tag, TextView& value) {
    const char16_t* chars = text.c_str();
    if (!tag) {
        value = TextView{chars, text.length()};
        return true;
    }
    if (text.isEmpty() || chars[0] != u'[') return false;
    const int close = text.find(u']', 1);
    if (close <= 1) return false;
    // A tag that trims to nothing could never be written back in a form
    // that reads again.
    *tag = unescapedView(trimmedView(chars, 1, static_cast<std::uint32_t>(close)), true);
    if (tag->isEmpty()) return false;
    value = trimmedView(chars, static_cast<std::uint32_t>(close) + 1, text.length());
    return true;
}

// The whole text must be the number, in range: the file holds what
// fromInt and "%llu" wrote, so "12abc", "1e3" or a value past the type's
// range is damage or a slip of a hand edit, and the setting keeps its value
// instead of taking a part or a wrapped number.
bool digitsValue(TextView text, std::uint32_t from, std::uint64_t limit, std::uint64_t& out) {
    const std::uint32_t n = text.length;
    if (from >= n) return false;
    const char16_t* chars = text.chars;
    std::uint64_t v = 0;
    for (std::uint32_t i = from; i < n; ++i) {
        const char16_t c = chars[i];
        if (c < u'0' || c > u'9') return false;
        const unsigned digit = static_cast<unsigned>(c - u'0');
        if (v > (limit - digit) / 10) return false;
        v = v * 10 + digit;
    }
    out = v;
    return true;
}

bool toInt(TextView text, std::int32_t& out) {
    const bool negative = text.length > 0 && text.chars[0] == u'-';
    const std::uint32_t from = text.length > 0 && (negative || text.chars[0] == u'+') ? 1 : 0;
    std::uint64_t v = 0;
    if (!digitsValue(text, from, negative ? 0x80000000ull : 0x7FFFFFFFull, v)) return false;
    out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v)) : static_cast<std::int32_t>(v);
    return true;
}

bool toUInt64(TextView text, std::uint64_t& out) {
    const std::uint32_t from = text.length > 0 && text.chars[0] == u'+' ? 1 : 0;
    return digitsValue(text, from, ~std::uint64_t{0}, out);
}

bool toBytes(TextView text, ByteBuffer& out) {
    const std::uint32_t n = text.length / 2;
    if (!out.resize(n)) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t c0 = text.chars[2 * i];
        const std::uint32_t c1 = text.chars[2 * i + 1];
        *out.at(i) = static_cast<std::uint8_t>((c0 + 16 * c1 - 81) & 0xFF);
    }
    return true;
}

// A file larger than this is not a settings file the program wrote: it is
// refused as unreadable rather than taken into memory whole.
constexpr std::uint64_t kMaxFileSize = 256u * 1024 * 1024;

// The whole file; throws IOException when it cannot be read.
void readWhole(const Path& source, ByteBuffer& bytes) {
    FileInputStream stream(source.text());
    const std::uint64_t size = stream.size();
    if (size > kMaxFileSize) {
        throw IOException(String::format(tr(u"the file is larger than %u MB").c_str(),
                                         static_cast<unsigned>(kMaxFileSize >> 20)));
    }
    if (!bytes.resize(static_cast<std::uint32_t>(size))) throw IOException(tr(u"not enough memory"));
    std::uint32_t got = 0;
    while (got < bytes.size()) {
        const std::uint32_t n = stream.read(bytes.data() + got, bytes.size() - got);
        if (n == 0) break;
        got += n;
    }
    bytes.resize(got);
}

// Hands each line of UTF-8 bytes to take, decoded as DataReader's text mode
// 0 reads it (no validation; a character above U+FFFF or a surrogate gives
// U+FFFD; byte-order marks are skipped; a NUL, U+FFFF or a line feed ends
// the line, a carriage return just before the end is dropped), in one pass
// over memory: reading a long value costs time in proportion to its length.
template <class Take>
void splitUtf8Lines(const std::uint8_t* bytes, std::uint32_t size, Take&& take) {
    static constexpr std::uint32_t kOffsets[6] = {0, 0x3080, 0xE2080, 0x3C82080, 0xFA082080, 0x82082080};
    String line;
    std::uint32_t pos = 0;
    while (pos < size) {
        // A line never has more units than the bytes left: it is decoded
        // straight into one buffer of that size, kept from line to line
        // (take may cut the line, never its buffer).
        line.reserve(size - pos);
        line.setLength(size - pos);
        char16_t* out = line.charAt(0);
        std::uint32_t n = 0;
        bool heldReturn = false;
        for (;;) {
            // Printable ASCII, nearly all of a settings file, is taken as it
            // is, a run at a time.
            if (!heldReturn) {
                while (pos < size && static_cast<std::uint8_t>(bytes[pos] - 0x20) < 0x60)
                    out[n++] = bytes[pos++];
            }
            if (pos >= size) break;
            const std::uint32_t lead = bytes[pos++];
            std::uint32_t value = lead;
            if (lead >= 0x80) {
                const int extra = lead < 0xC0   ? 0
                                  : lead < 0xE0 ? 1
                                  : lead < 0xF0 ? 2
                                  : lead < 0xF8 ? 3
                                  : lead < 0xFC ? 4
                                                : 5;
                if (size - pos < static_cast<std::uint32_t>(extra)) {
                    // Cut short by the end of the data: the character is lost.
                    pos = size;
                    break;
                }
                for (int i = 0; i < extra; ++i) value = value * 64 + bytes[pos++];
                value -= kOffsets[extra];
                if (value == 0xFEFF) continue;
                if (value > 0xFFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
            }
            if (value == 0 || value == u'\n' || value == 0xFFFF) break;
            // A carriage return counts only when something other than
            // the line end follows it.
            if (heldReturn) out[n++] = u'\r';
            heldReturn = value == u'\r';
            if (!heldReturn) out[n++] = static_cast<char16_t>(value);
        }
        line.setLength(n);
        take(line);
    }
}

// A line of text read from a file of the store: blank ones are dropped, and
// in UTF-16 files surrogates become U+FFFD as in the UTF-8 main file, so
// that an old file's values read back alike once written anew.  Counts the
// lines handed on.
template <class Take>
struct SettingsLineTaker {
    std::int32_t mode;
    Take& take;
    std::uint32_t count = 0;
    void operator()(String& line) {
        if (isBlank(line)) return;
        if (mode != DataReader::kUtf8) {
            for (std::uint32_t i = 0, n = line.length(); i < n; ++i) {
                char16_t* c = line.charAt(i);
                if (*c >= 0xD800 && *c <= 0xDFFF) *c = 0xFFFD;
            }
        }
        ++count;
        take(line);
    }
};

// Hands each line of the UTF-8 bytes that is not blank to take, in order;
// how many there were.
template <class Take>
std::uint32_t takeUtf8Lines(const ByteBuffer& bytes, Take&& take) {
    SettingsLineTaker<Take> taker{DataReader::kUtf8, take};
    splitUtf8Lines(bytes.data(), bytes.size(), taker);
    return taker.count;
}

// Hands each line that is not blank to take, in file order; returns how
// many there were; nothing when the file does not exist.  Something else
// than a file in its place, or a file that cannot be read, throws
// IOException.  The backup, the legacy file, the profiles and the
// credentials file go through here.  byteCount, when given, receives the
// size of a UTF-8 file (0 when there is none).
template <class Take>
std::uint32_t readLines(const Path& source, std::int32_t mode, Take&& take,
                        std::uint64_t* byteCount = nullptr) {
    if (byteCount) *byteCount = 0;
    if (source.isEmpty() || !File::exists(source)) return 0;
    if (mode == DataReader::kUtf8) {
        ByteBuffer bytes;
        readWhole(source, bytes);
        if (byteCount) *byteCount = bytes.size();
        return takeUtf8Lines(bytes, take);
    }
    SettingsLineTaker<Take> taker{mode, take};
    BufferedInputStream stream(new FileInputStream(source.text()), 4096);
    DataReader reader(stream);
    reader.setStringMode(mode);
    String line;
    while (!stream.atEnd()) {
        reader.readLine(line);
        taker(line);
    }
    return taker.count;
}

// What a UTF-8 file of the store holds, judged from its bytes before any of
// its lines is applied.  The writer escapes every control character, and a
// text editor writes none but tabs and line ends, so one of the others (the
// run of NUL bytes a card leaves when it loses power, random bytes) is
// damage.  A file of nothing but blanks and line ends holds no line.
enum class StoreContent { Missing, Blank, Damaged, Sound };

StoreContent storeContentOf(const ByteBuffer& bytes) {
    bool blank = true;
    for (std::uint32_t i = 0, n = bytes.size(); i < n; ++i) {
        const std::uint8_t b = bytes.byteAt(i);
        const bool space = b == ' ' || b == '\t' || b == '\r' || b == '\n';
        if (b < 0x20 && !space) return StoreContent::Damaged;
        if (!space) blank = false;
    }
    return blank ? StoreContent::Blank : StoreContent::Sound;
}

// The bytes of a file that may stand in for the main file, and what they
// hold; one that cannot be read counts as missing (unreadable is then set).
StoreContent readStandIn(const Path& source, ByteBuffer& bytes, bool& unreadable) {
    unreadable = false;
    if (source.isEmpty() || !File::exists(source)) return StoreContent::Missing;
    try {
        readWhole(source, bytes);
    } catch (const IOException&) {
        unreadable = true;
        return StoreContent::Missing;
    }
    return storeContentOf(bytes);
}

// Why a file operation failed, from its error code, in words.
String errorReason(const IOException& e) {
    switch (e.errorCode()) {
    case static_cast<std::int32_t>(platform::kErrorAccessDenied):
        return tr(u"access is denied");
    case static_cast<std::int32_t>(platform::kErrorWriteProtect):
        return tr(u"the file system is read-only");
    case static_cast<std::int32_t>(platform::kErrorDiskFull):
        return tr(u"the disk is full");
    case static_cast<std::int32_t>(platform::kErrorTooManyOpenFiles):
        return tr(u"too many files are open");
    case -1:
        return e.messageText();
    default:
        return String::format(tr(u"system error %d").c_str(), e.errorCode());
    }
}

// Why a file could not be read, in words.
String readFailureReason(const Path& source, const IOException& e) {
    if (File::isDirectory(source)) return tr(u"a folder stands in its place");
    return errorReason(e);
}

// The file's place on the host, for messages: the user finds it there.
String hostName(const Path& source) {
    std::string host;
    if (!platform::toHostPath(toUtf8String(source.text()).c_str(), host)) return source.text();
    return fromUtf8(host.data(), host.size());
}

// Why nothing could be written into the settings folder, in words.
String writeFailureReason(const Path& folder, const IOException& e) {
    if (!File::isDirectory(folder)) {
        // The nearest part of the path that exists tells why it is missing.
        Path part = folder;
        while (!part.isEmpty() && !File::exists(part)) {
            const Path up(part.folder());
            if (up.text().equals(part.text())) break;
            part = up;
        }
        if (!part.isEmpty() && File::exists(part) && !File::isDirectory(part))
            return String::format(tr(u"\"%ls\" is a file, not a folder").c_str(), hostName(part));
        return tr(u"the folder does not exist and cannot be created");
    }
    return errorReason(e);
}

[[noreturn]] void throwStoreUnreadable(const Path& source, const IOException& e) {
    const String format =
        tr(u"The settings file \"%ls\" cannot be read: %ls. It is left as it is, and nothing "
           u"is saved over it.");
    throw IOException(String::format(format.c_str(), hostName(source), readFailureReason(source, e)),
                      e.errorCode());
}

// readLines for a file of the store itself (main file, credentials): one
// that cannot be read marks the store unreadable and throws a message that
// names the file and tells why.
template <class Take>
std::uint32_t readStoreFile(const Path& source, std::int32_t mode, bool& unreadable, Take&& take,
                            std::uint64_t* byteCount = nullptr) {
    try {
        return readLines(source, mode, take, byteCount);
    } catch (const IOException& e) {
        unreadable = true;
        throwStoreUnreadable(source, e);
    }
}

// The bytes of the main file and what they hold, as readStoreFile treats a
// file that cannot be read.
StoreContent readStoreBytes(const Path& source, ByteBuffer& bytes, bool& unreadable) {
    if (!File::exists(source)) return StoreContent::Missing;
    try {
        readWhole(source, bytes);
    } catch (const IOException& e) {
        unreadable = true;
        throwStoreUnreadable(source, e);
    }
    return storeContentOf(bytes);
}

// Writes text whole under a temporary name and renames it over the target,
// so that the target is the old file or the new one, never a part.  The
// temporary is created anew (a stale one, or a link planted in its place,
// is removed, never written through), for the owner alone when ownerOnly is
// set.  Throws IOException; the target is then untouched.
template <class Write>
void replaceWithWritten(const Path& target, bool ownerOnly, Write&& write) {
    const Path temporary(target.text().concat(String(u".tmp")));
    File::remove(temporary, false);
    try {
        BufferedOutputStream stream(new FileOutputStream(temporary.text(), true, true, ownerOnly),
                                    kWriteBuffer);
        write(stream);
        stream.close();
    } catch (...) {
        File::remove(temporary, false);
        throw;
    }
    if (!File::replace(temporary, target)) {
        const std::uint32_t error = platform::lastFileError();
        File::remove(temporary, false);
        throw IOException(String::format(u"Cannot replace file \"%ls\"", target.c_str()),
                          static_cast<std::int32_t>(error));
    }
}

void replaceWith(const Path& target, const String& text, bool ownerOnly) {
    replaceWithWritten(target, ownerOnly, [&](OutputStream& stream) {
        DataWriter writer(stream);
        writer.setMode(DataWriter::kUtf8);
        writer.writeStringRaw(text);
    });
}

// Whether a save that drops filter (a key, or with prefixMode every key
// that begins with it) drops key; an empty filter drops nothing.
bool keyMatches(const String& key, const String& filter, bool prefixMode) {
    if (filter.isEmpty()) return false;
    return prefixMode ? key.startsWith(filter) : key.equals(filter);
}

// The retained lines whose key the filter does not drop, each with its line
// end.  The lines it drops leave the list too: a removed key must not come
// back with the next save.
void appendRetained(List<String>& lines, const String& filter, bool prefixMode, String& out) {
    auto p = lines.firstPosition();
    while (p != lines.endPosition()) {
        auto next = p->next;
        const String& line = List<String>::valueAt(p);
        const int eq = line.find(u'=');
        const String key = eq < 0 ? line.trim() : line.substr(0, static_cast<std::uint32_t>(eq)).trim();
        if (keyMatches(key, filter, prefixMode)) {
            lines.remove(p);
        } else {
            out.append(line);
            out.appendChars(u"\r\n", 2);
        }
        p = next;
    }
}

// --- Secrets left in the clear ----------------------------------------------

// One stored file looked through for secret lines: its bytes, how it is
// encoded, and the byte ranges of the secret lines found.
struct ClearFile {
    Path path;
    ByteBuffer bytes;
    // 0: UTF-8; else UTF-16 in the order of DataReader's modes.
    std::int32_t mode = DataReader::kUtf8;
    Vector<std::uint32_t> cuts;  // begin, end pairs
};

// The text of bytes [from, to) of the file in its encoding, without the line
// end.
String lineText(const ClearFile& file, std::uint32_t from, std::uint32_t to) {
    const std::uint8_t* b = file.bytes.data();
    if (file.mode == DataReader::kUtf8) {
        String text = fromUtf8(reinterpret_cast<const char*>(b + from), to - from);
        return text.trim();
    }
    String text;
    text.reserve((to - from) / 2);
    for (std::uint32_t i = from; i + 1 < to; i += 2) {
        const char16_t c = file.mode == DataReader::kUtf16BigEndian ? char16_t(b[i] << 8 | b[i + 1])
                                                                    : char16_t(b[i] | b[i + 1] << 8);
        if (c == 0xFEFF) continue;
        text.appendChar(c >= 0xD800 && c <= 0xDFFF ? char16_t(0xFFFD) : c);
    }
    return text.trim();
}

// Calls found(line text, key index) for each line of the file whose key is
// one of keys, and records its byte range for removal.  Keys are compared
// in place; only the lines found are decoded.
template <class Found>
void findSecretLines(ClearFile& file, const Vector<String>& keys, Found&& found) {
    const std::uint8_t* b = file.bytes.data();
    const std::uint32_t size = file.bytes.size();
    const std::uint32_t unit = file.mode == DataReader::kUtf8 ? 1 : 2;
    auto unitAt = [&](std::uint32_t i) -> char16_t {
        if (unit == 1) return b[i];
        return file.mode == DataReader::kUtf16BigEndian ? char16_t(b[i] << 8 | b[i + 1])
                                                        : char16_t(b[i] | b[i + 1] << 8);
    };
    // A byte-order mark at the start stays when the first line goes.
    std::uint32_t begin = 0;
    if (unit == 2 && size >= 2 && (unitAt(0) == 0xFEFF || unitAt(0) == 0xFFFE)) begin = 2;
    if (unit == 1 && size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) begin = 3;
    while (begin + unit <= size) {
        std::uint32_t end = begin;
        std::uint32_t eq = size;
        for (; end + unit <= size; end += unit) {
            const char16_t c = unitAt(end);
            if (c == u'\n') break;
            if (c == u'=' && eq == size) eq = end;
        }
        const std::uint32_t next = end + unit <= size ? end + unit : size;
        if (eq < end) {
            // The key: the units before the "=", without what trims away.
            std::uint32_t from = begin;
            std::uint32_t to = eq;
            while (from < to && (unitAt(from) <= 32 || unitAt(from) == 0xFEFF)) from += unit;
            while (to > from && unitAt(to - unit) <= 32) to -= unit;
            const std::uint32_t length = (to - from) / unit;
            for (std::uint32_t k = 0; k < keys.size(); ++k) {
                const String& key = keys[k];
                if (key.length() != length) continue;
                const char16_t* chars = key.c_str();
                std::uint32_t i = 0;
                while (i < length && unitAt(from + i * unit) == chars[i]) ++i;
                if (i < length) continue;
                file.cuts.pushBack(begin);
                file.cuts.pushBack(next);
                found(lineText(file, begin, end), k);
                break;
            }
        }
        begin = next;
    }
}

// Whether the UTF-8 bytes hold the key where a line's key could stand: at
// the start or after a blank, a line end or a byte of a longer character
// (a byte-order mark), and before a blank, a line end or "=".  A secret's
// key that is part of another key ("FriendsToken" in "FriendsTokenType")
// does not make the file worth splitting into lines.
bool mentionsKeyUtf8(const std::uint8_t* bytes, std::uint32_t size, const std::string& needle) {
    const std::uint8_t* at = bytes;
    const std::uint8_t* end = bytes + size;
    while (at < end) {
        const void* found = memmem(at, static_cast<std::size_t>(end - at), needle.data(), needle.size());
        if (!found) return false;
        const std::uint8_t* hit = static_cast<const std::uint8_t*>(found);
        const std::uint8_t* after = hit + needle.size();
        const bool startsWell = hit == bytes || hit[-1] <= 32 || hit[-1] >= 0x80;
        const bool endsWell = after == end || *after <= 32 || *after == '=';
        if (startsWell && endsWell) return true;
        at = hit + 1;
    }
    return false;
}

// Whether any of the keys occurs in the bytes at all, in the file's encoding:
// most files hold none, and are not split into lines.
bool mentionsAny(const ClearFile& file, const Vector<String>& keys) {
    if (file.bytes.size() == 0) return false;
    for (const String& key : keys) {
        if (file.mode == DataReader::kUtf8) {
            if (!key.isEmpty() && mentionsKeyUtf8(file.bytes.data(), file.bytes.size(), toUtf8String(key)))
                return true;
            continue;
        }
        std::string needle;
        for (std::uint32_t i = 0; i < key.length(); ++i) {
            const char16_t c = *key.charAt(i);
            const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
            if (file.mode == DataReader::kUtf16BigEndian) {
                needle.push_back(high);
                needle.push_back(low);
            } else {
                needle.push_back(low);
                needle.push_back(high);
            }
        }
        if (!needle.empty() && memmem(file.bytes.data(), file.bytes.size(), needle.data(), needle.size()))
            return true;
    }
    return false;
}

// The source copied under the temporary name and renamed over the target, so
// that the target is never left half-copied and a failed copy keeps the old
// one.
bool copyOver(const Path& source, const Path& target) {
    const Path temporary(target.text().concat(String(u".tmp")));
    File::remove(temporary, false);
    if (File::copyEx(source, temporary, nullptr, nullptr) && File::replace(temporary, target)) return true;
    File::remove(temporary, false);
    return false;
}

}  // namespace

// --- Value forms ------------------------------------------------------------

namespace {

bool needsEscape(char16_t c, std::uint32_t i, std::uint32_t n, bool inTag) {
    const bool edgeBlank = c == u' ' && (i == 0 || i + 1 == n);
    return c == u'%' || c < 0x20 || c == 0x7F || edgeBlank || (inTag && c == u']');
}

}  // namespace

String SettingsFile::escapeValue(const String& text, bool inTag) {
    const std::uint32_t n = text.length();
    const char16_t* chars = text.c_str();
    std::uint32_t escaped = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (needsEscape(chars[i], i, n, inTag)) ++escaped;
    }
    if (escaped == 0) return text;
    // Sized once: every escape adds two units.
    String out;
    out.reserve(n + 2 * escaped);
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    for (std::uint32_t i = 0; i < n; ++i) {
        const char16_t c = chars[i];
        if (needsEscape(c, i, n, inTag)) {
            const char16_t form[3] = {u'%', kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
            out.appendChars(form, 3);
        } else {
            out.appendChars(&chars[i], 1);
        }
    }
    return out;
}

String SettingsFile::unescapeValue(const String& text, bool inTag) {
    const std::uint32_t n = text.length();
    if (text.find(u'%') < 0) return text;
    const char16_t* chars = text.c_str();
    String out;
    out.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const char16_t c = chars[i];
        // Only the forms escapeValue writes are decoded, so that a value from
        // a file written without escaping ("a%20b", "%41", "%2F") keeps its
        // text: '%', a control character, or a blank at either end.
        if (c == u'%' && i + 2 < n) {
            const int high = hexValue(chars[i + 1]);
            const int low = hexValue(chars[i + 2]);
            const int code = high < 0 || low < 0 ? -1 : high * 16 + low;
            const bool atEdge = i == 0 || i + 3 == n;
            if (code == u'%' || (code >= 0 && code < 0x20) || code == 0x7F || (code == u' ' && atEdge) ||
                (inTag && code == u']')) {
                const char16_t decoded = static_cast<char16_t>(code);
                out.appendChars(&decoded, 1);
                i += 2;
                continue;
            }
        }
        out.appendChars(&chars[i], 1);
    }
    return out;
}

namespace {

// Appends the value form of text; most texts need no escape, and are
// appended without an escaped copy.
void appendEscaped(String& line, const String& text, bool inTag = false) {
    const std::uint32_t n = text.length();
    const char16_t* chars = text.c_str();
    for (std::uint32_t i = 0; i < n; ++i) {
        if (needsEscape(chars[i], i, n, inTag)) {
            line.append(SettingsFile::escapeValue(text, inTag));
            return;
        }
    }
    line.appendChars(chars, n);
}

// A line is "key = value" or "key = [tag] value", then "\r\n": the key
// and tag part first, the value is appended by the caller.
void beginLine(String& line, const String& key, const String* tag) {
    line.appendChars(key.c_str(), key.length());
    line.appendChars(u" = ", 3);
    if (tag) {
        line.appendChar(u'[');
        // Map keys are any text: escaped like values, and ']' too.
        appendEscaped(line, *tag, true);
        line.appendChars(u"] ", 2);
    }
}

void endLine(String& line) { line.appendChars(u"\r\n", 2); }

// Decimal, as "%d" and "%llu" write it.
void appendNumber(String& line, std::uint64_t magnitude, bool negative) {
    char16_t digits[21];
    std::uint32_t at = 21;
    do {
        digits[--at] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) digits[--at] = u'-';
    line.appendChars(digits + at, 21 - at);
}

}  // namespace

String SettingsFile::reasonOf(const IOException& e) { return errorReason(e); }

String SettingsFile::hostNameOf(const Path& path) { return hostName(path); }

bool SettingsFile::isValidProfileName(const String& name) {
    if (!Path::isPlainName(name, MaxProfileNameLength)) return false;
    // Neither a space nor a dot at either end: the file name would change.
    const char16_t first = *name.charAt(0);
    const char16_t last = *name.charAt(name.length() - 1);
    return first != u' ' && last != u' ' && first != u'.' && last != u'.';
}

// --- Opening ----------------------------------------------------------------

SettingsFile* SettingsFile::openLatest(const Path& folder, std::uint32_t requestedVersion,
                                       SettingsRegistry& registry) {
    if (!File::isDirectory(folder)) {
        if (File::isFile(folder)) File::remove(folder, false);
        File::createDirectory(folder, true);
    }

    std::uint32_t best = 0;
    RefPtr<DirectoryIterator> entries = DirectoryIterator::openIn(folder, String(u"settings.*.ini"), false);
    if (entries) {
        for (;;) {
            const Path entry = entries->next();
            if (entry.isEmpty() || entries->failed()) break;
            unsigned n = 0;
            if (entry.fileName().scan(u"settings.%u.ini", &n) == 1 && n > best && n <= requestedVersion)
                best = n;
        }
    }
    std::uint32_t version = best;
    if (best == 0) version = File::isFile(folder.join(String(u"settings.ini"))) ? 0 : requestedVersion;
    return new SettingsFile(folder, registry, version);
}

SettingsFile::SettingsFile(const Path& folder, SettingsRegistry& registry, std::uint32_t version)
    : credentialsPath_(folder.join(String(u"credentials.ini"))),
      version_(version),
      registry_(&registry),
      folder_(folder),
      profileExtension_(u".opt"),
      lastSaveTime_(getTickCount()) {
    if (version != 0) {
        mainPath_ = folder.join(versioned(u"settings.%03u.ini", version));
        backupPath_ = folder.join(versioned(u"settings.%03u.bck", version));
        copyPath_ = folder.join(versioned(u"settingscopy.%03u.ini", version));
    } else {
        legacyPath_ = folder.join(String(u"settings.ini"));
    }
}

std::uint32_t SettingsFile::pendingCount() const {
    MutexLock guard(lock_);
    return pending_.count() + secretPending_.count();
}

SettingsFile::~SettingsFile() = default;

void SettingsFile::reportFailure(const Exception& e) {
    if (ApplicationBaseSeam* app = ApplicationBaseSeam::instance()) {
        auto* report = new ErrorMessageReport(new String(e.messageText()), true);
        app->postMessage(ApplicationBaseSeam::CommandErrorMessage, reinterpret_cast<std::intptr_t>(report));
    }
}

// --- Loading ----------------------------------------------------------------

bool SettingsFile::applyLine(String& line) {
    const char16_t* text = line.c_str();
    const std::uint32_t length = line.length();
    std::uint32_t eq = 0;
    while (eq < length && text[eq] != u'=') ++eq;
    if (eq == length) return false;
    const TextView key = trimmedView(text, 0, eq);
    Setting* setting = registry_->findSettingLocked(key.chars, key.length);
    if (!setting) return false;
    if (setting->isSecret()) loadedSecret_ = true;
    if (setting->isModified()) return true;
    // The line becomes its value in place: no copy of it is made.
    const TextView value = trimmedView(text, eq + 1, length);
    char16_t* chars = line.charAt(0);
    __builtin_memmove(chars, value.chars, std::size_t(value.length) * sizeof(char16_t));
    line.setLength(value.length);
    setting->loadLine(*this, line);
    return true;
}

void SettingsFile::applyPending() {
    MutexLock listGuard(registry_->lock());
    for (List<String>* lines : {&pending_, &secretPending_}) {
        auto p = lines->firstPosition();
        while (p != lines->endPosition()) {
            auto next = p->next;
            // A line that no setting claims is left as it was.
            if (applyLine(List<String>::valueAt(p))) lines->remove(p);
            p = next;
        }
    }
}

void SettingsFile::readFile() {
    Path loaded;
    {
        // One hold of the setting list for every line (the storage's lock is
        // taken first, as everywhere), instead of one per lookup.
        MutexLock listGuard(registry_->lock());
        loaded = readLinesOfStore();
    }
    moveSecretsOut(loaded);
}

Path SettingsFile::readLinesOfStore() {
    // Each line goes to its setting as it is read; only the lines that no
    // setting takes are kept.
    auto apply = [this](String& line) {
        if (!applyLine(line)) pending_.pushBack(line);
    };
    std::uint32_t lines = 0;
    // The file whose lines were loaded, and whether one of them was secret.
    Path loaded = mainPath_;
    loadedSecret_ = false;
    if (!mainPath_.isEmpty()) {
        ByteBuffer bytes;
        const StoreContent main = readStoreBytes(mainPath_, bytes, unreadable_);
        lastTextLength_ = bytes.size();
        if (main == StoreContent::Sound) {
            lines = takeUtf8Lines(bytes, apply);
        } else {
            // Saves replace the main file whole and the copy follows each
            // of them, so a main file that is missing, empty or damaged
            // gives way to the copy, and a copy that is missing or damaged
            // too, to the backup.  A blank copy is that of a main file saved
            // with nothing but defaults: an older backup must not bring back
            // what was reset since.  With neither, the damaged main file's
            // whole lines are what is left.
            ByteBuffer standBytes;
            bool unreadableCopy = false;
            const StoreContent copy = readStandIn(copyPath_, standBytes, unreadableCopy);
            copyUnreadable_ = unreadableCopy;
            const Path* stand = nullptr;
            if (copy == StoreContent::Sound) {
                stand = &copyPath_;
            } else if (copy != StoreContent::Blank) {
                bool unreadableBackup = false;
                if (readStandIn(backupPath_, standBytes, unreadableBackup) == StoreContent::Sound)
                    stand = &backupPath_;
            }
            if (stand) {
                lines = takeUtf8Lines(standBytes, apply);
                loaded = *stand;
                const char16_t* state = main == StoreContent::Missing ? u"is missing"
                                        : main == StoreContent::Blank ? u"holds no setting"
                                                                      : u"is damaged";
                Log::printf(u"settings: the settings file %ls %ls; the settings were taken from %ls",
                            hostName(mainPath_), String(state), hostName(*stand));
            } else if (main == StoreContent::Damaged) {
                lines = takeUtf8Lines(bytes, apply);
            }
        }
    } else {
        lines = readStoreFile(legacyPath_, DataReader::kUtf16Detect, unreadable_, apply);
    }
    loadedDefaults_ = lines == 0;

    // Read after the main file, so that a secret still found there from
    // before the credentials file existed yields to the credentials file.
    credentialsKnown_ = false;
    const bool loadedSecret = loadedSecret_;
    String text;
    readStoreFile(credentialsPath_, DataReader::kUtf8, unreadable_, [&](String& line) {
        text.append(line);
        text.appendChars(u"\r\n", 2);
        if (!applyLine(line)) secretPending_.pushBack(line);
    });
    credentialsText_ = text;
    credentialsKnown_ = true;
    loadedSecret_ = loadedSecret;
    return loaded;
}

void SettingsFile::loadLocked() {
    // Cleared first: a registration during this pass sets it again for the
    // next one.
    settingsAdded_.store(false, std::memory_order_release);
    if (!loaded_) {
        loaded_ = true;
        pending_.clear();
        secretPending_.clear();
        readFile();
    } else {
        applyPending();
    }
}

String SettingsFile::secretText() {
    String secrets;
    MutexLock listGuard(registry_->lock());
    for (Setting* setting : registry_->snapshot()) {
        if (setting->isSecret() && !setting->isNotPersisted()) setting->save(*this, secrets, true);
    }
    appendRetained(secretPending_, String(), false, secrets);
    return secrets;
}

void SettingsFile::moveSecretsOut(const Path& loaded) {
    // A store of version 0 writes nothing, and one that cannot be read is
    // left alone.
    if (unreadable_ || mainPath_.isEmpty()) return;
    Vector<String> keys;
    for (Setting* setting : registry_->snapshot()) {
        if (setting->isSecret() && !setting->isNotPersisted()) keys.pushBack(setting->key());
    }
    if (keys.isEmpty()) return;

    // The files that may hold lines of this store: the main file, the
    // backup and the copy first (their values are the newest), then the
    // older versions' files, the legacy file and the profiles, by name.
    Vector<ClearFile> files;
    auto add = [&](const Path& path, std::int32_t mode) {
        for (const ClearFile& known : files) {
            if (known.path.text().equals(path.text())) return;
        }
        ClearFile file;
        file.path = path;
        file.mode = mode;
        files.pushBack(file);
    };
    add(mainPath_, DataReader::kUtf8);
    add(backupPath_, DataReader::kUtf8);
    add(copyPath_, DataReader::kUtf8);
    Vector<String> names;
    bool listed = false;
    if (RefPtr<DirectoryIterator> entries = DirectoryIterator::openIn(folder_, String(u"*"), false)) {
        listed = true;
        for (;;) {
            const Path entry = entries->next();
            if (entry.isEmpty() || entries->failed()) {
                listed = listed && !entries->failed();
                break;
            }
            if (!entries->isDirectory()) names.pushBack(entry.fileName());
        }
    }
    // A file the folder does not list (a store without a backup) is not
    // asked for: a name that is not there costs a look through the folder
    // for the same name in other case.
    auto inFolder = [&](const Path& path) {
        if (!listed) return true;
        const std::string name = toUtf8String(path.fileName());
        for (const String& n : names) {
            if (platform::namesEqualNoCase(toUtf8String(n).c_str(), name.c_str())) return true;
        }
        return false;
    };
    std::sort(names.begin(), names.end(),
              [](const String& a, const String& b) { return a.compareRange(b) < 0; });
    for (const String& name : names) {
        const bool numbered = (name.startsWith(String(u"settings.")) &&
                               (name.endsWith(String(u".ini")) || name.endsWith(String(u".bck")))) ||
                              (name.startsWith(String(u"settingscopy.")) && name.endsWith(String(u".ini")));
        const bool profile = name.endsWith(profileExtension_);
        if (!numbered && !profile) continue;
        // Files of version 0 are UTF-16: the legacy file, and profiles saved
        // by a store of that version.
        bool utf16 = name.equals(String(u"settings.ini"));
        if (profile) {
            const String stem = Path(name).withoutExtension();
            const int dot = stem.findLast(u'.');
            bool failed = false;
            const std::uint32_t version =
                dot < 0 ? 0 : stem.substr(static_cast<std::uint32_t>(dot) + 1).toUInt(&failed);
            utf16 = dot < 0 || failed || version == 0;
        }
        add(folder_.join(name), utf16 ? DataReader::kUtf16Detect : DataReader::kUtf8);
    }

    // Which keys the store has a value for: the credentials file's lines
    // first, then the first file in the order above that holds one.
    Vector<bool> taken;
    for (std::uint32_t k = 0; k < keys.size(); ++k) taken.pushBack(false);
    auto markCredentials = [&](const String& text) {
        Vector<String> lines;
        text.split(String(u"\n"), lines);
        for (const String& line : lines) {
            const int eq = line.find(u'=');
            if (eq <= 0) continue;
            const String key = line.substr(0, static_cast<std::uint32_t>(eq)).trim();
            for (std::uint32_t k = 0; k < keys.size(); ++k) {
                if (key.equals(keys[k])) taken[k] = true;
            }
        }
    };
    markCredentials(credentialsText_);

    bool found = false;
    for (ClearFile& file : files) {
        if (!loadedSecret_ && file.path.text().equals(loaded.text())) continue;
        try {
            if (!inFolder(file.path) || !File::isFile(file.path)) continue;
            readWhole(file.path, file.bytes);
        } catch (const IOException&) {
            // A file that cannot be read keeps what it holds; the next start
            // tries again.
            continue;
        }
        if (file.mode == DataReader::kUtf16Detect && file.bytes.size() >= 2) {
            const char16_t first = char16_t(file.bytes.byteAt(0) | file.bytes.byteAt(1) << 8);
            file.mode = first == 0xFFFE ? DataReader::kUtf16BigEndian : DataReader::kUtf16LittleEndian;
        } else if (file.mode == DataReader::kUtf16Detect) {
            file.mode = DataReader::kUtf16LittleEndian;
        }
        if (!mentionsAny(file, keys)) continue;
        // The loaded file's lines were applied in file order already; one
        // that held no secret line need not be read again.
        const bool applied = file.path.text().equals(loaded.text());
        findSecretLines(file, keys, [&](const String& text, std::uint32_t k) {
            found = true;
            if (taken[k]) return;
            taken[k] = true;
            if (applied) return;
            String line(text);
            MutexLock listGuard(registry_->lock());
            applyLine(line);
        });
    }
    if (!found) return;

    // The credentials file takes the values before any file lets go of
    // them, so that a secret is always in one of the two.
    try {
        writeCredentials(secretText());
    } catch (const IOException&) {
        return;
    }
    for (const ClearFile& file : files) {
        if (file.cuts.isEmpty()) continue;
        try {
            replaceWithWritten(file.path, false, [&](OutputStream& stream) {
                std::uint32_t from = 0;
                for (std::uint32_t i = 0; i + 1 < file.cuts.size(); i += 2) {
                    if (file.cuts[i] > from) stream.write(file.bytes.data() + from, file.cuts[i] - from);
                    from = file.cuts[i + 1];
                }
                if (file.bytes.size() > from)
                    stream.write(file.bytes.data() + from, file.bytes.size() - from);
            });
        } catch (const IOException&) {
            // Left for the next start.
        }
    }
}

bool SettingsFile::load() {
    MutexLock guard(lock_);
    try {
        loadLocked();
        return true;
    } catch (const IOException& e) {
        reportFailure(e);
        return false;
    }
}

// --- Lookups ----------------------------------------------------------------

void SettingsFile::recordFound(const String& key, const String* tag, const char16_t* text,
                               std::uint32_t length) {
    // Only the thread that runs the lookup, and so holds the lock, may look
    // at it.
    if (lookupThread_.load(std::memory_order_relaxed) != &tThreadMark) return;
    Lookup* sought = lookup_;
    if (!sought || sought->found || !key.equals(sought->key)) return;
    if (!sought->tag.isEmpty() && !sought->tag.equals(tag ? *tag : String::emptyString())) return;
    sought->found = true;
    sought->value.assign(text, length);
}

bool SettingsFile::lookup(const String& key, const String* tag, String& text) {
    // The whole pass under the lock: the sought key is the storage's state,
    // and two threads looking up at once would find each other's values.
    MutexLock guard(lock_);
    Lookup sought;
    sought.key = key;
    if (tag) sought.tag = *tag;
    // A setting's loadLine may itself read another key.
    struct Scope {
        SettingsFile& file;
        Lookup* outer;
        const void* outerThread;
        ~Scope() {
            file.lookup_ = outer;
            file.lookupThread_.store(outerThread, std::memory_order_relaxed);
        }
    } scope{*this, lookup_, lookupThread_.load(std::memory_order_relaxed)};
    lookup_ = &sought;
    lookupThread_.store(&tThreadMark, std::memory_order_relaxed);
    load();
    if (!sought.found) return false;
    text.swap(sought.value);
    return true;
}

bool SettingsFile::readUInt64(const String& key, std::uint64_t& value, const String* tag) {
    String text;
    return lookup(key, tag, text) && toUInt64(viewOf(text), value);
}

bool SettingsFile::readBinary(const String& key, ByteBuffer& value, const String* tag) {
    String text;
    return lookup(key, tag, text) && toBytes(viewOf(text), value);
}

bool SettingsFile::readString(const String& key, String& value, const String* tag) {
    String text;
    if (!lookup(key, tag, text)) return false;
    value = unescapeValue(text);
    return true;
}

bool SettingsFile::readPath(const String& key, Path& value, const String* tag) {
    String text;
    if (!lookup(key, tag, text)) return false;
    value = Path(unescapeValue(text));
    return true;
}

bool SettingsFile::readInt32(const String& key, std::int32_t& value, const String* tag) {
    String text;
    return lookup(key, tag, text) && toInt(viewOf(text), value);
}

// --- Parsing ----------------------------------------------------------------

bool SettingsFile::parseUInt64(const String& key, std::uint64_t& value, const String& text, String* tag) {
    TextView v;
    if (!valuePart(text, tag, v) || !toUInt64(v, value)) return false;
    recordFound(key, tag, v.chars, v.length);
    return true;
}

bool SettingsFile::parseBinary(const String& key, ByteBuffer& value, const String& text, String* tag) {
    TextView v;
    if (!valuePart(text, tag, v) || !toBytes(v, value)) return false;
    recordFound(key, tag, v.chars, v.length);
    return true;
}

bool SettingsFile::parseString(const String& key, String& value, const String& text, String* tag) {
    TextView v;
    if (!valuePart(text, tag, v)) return false;
    value = unescapedView(v);
    recordFound(key, tag, v.chars, v.length);
    return true;
}

bool SettingsFile::parsePath(const String& key, Path& value, const String& text, String* tag) {
    TextView v;
    if (!valuePart(text, tag, v)) return false;
    value = Path(unescapedView(v));
    recordFound(key, tag, v.chars, v.length);
    return true;
}

bool SettingsFile::parseInt32(const String& key, std::int32_t& value, const String& text, String* tag) {
    TextView v;
    if (!valuePart(text, tag, v) || !toInt(v, value)) return false;
    recordFound(key, tag, v.chars, v.length);
    return true;
}

// --- Storing and formatting ---------------------------------------------------

bool SettingsFile::storeUInt64(const String&, std::uint64_t, const String*) { return save(); }
bool SettingsFile::storeBinary(const String&, const ByteBuffer&, const String*) { return save(); }
bool SettingsFile::storeString(const String&, const String&, const String*) { return save(); }
bool SettingsFile::storePath(const String&, const Path&, const String*) { return save(); }
bool SettingsFile::storeInt32(const String&, std::int32_t, const String*) { return save(); }

bool SettingsFile::writeUInt64(const String& key, std::uint64_t value, String& line, const String* tag) {
    beginLine(line, key, tag);
    appendNumber(line, value, false);
    endLine(line);
    return true;
}

bool SettingsFile::writeBinary(const String& key, const ByteBuffer& value, String& line, const String* tag) {
    beginLine(line, key, tag);
    makeRoom(line, value.size() * 2 + 2);
    for (std::uint32_t i = 0; i < value.size(); ++i) {
        const std::uint8_t b = value.byteAt(i);
        const char16_t pair[2] = {static_cast<char16_t>(u'A' + (b & 0x0F)),
                                  static_cast<char16_t>(u'A' + (b >> 4))};
        line.appendChars(pair, 2);
    }
    endLine(line);
    return true;
}

bool SettingsFile::writeString(const String& key, const String& value, String& line, const String* tag) {
    beginLine(line, key, tag);
    appendEscaped(line, value);
    endLine(line);
    return true;
}

bool SettingsFile::writePath(const String& key, const Path& value, String& line, const String* tag) {
    beginLine(line, key, tag);
    appendEscaped(line, value.text());
    endLine(line);
    return true;
}

bool SettingsFile::writeInt32(const String& key, std::int32_t value, String& line, const String* tag) {
    beginLine(line, key, tag);
    appendNumber(line, value < 0 ? std::uint64_t(-std::int64_t(value)) : std::uint64_t(value), value < 0);
    endLine(line);
    return true;
}

bool SettingsFile::writeDefaultUInt64(const String&, std::uint64_t, String&, const String*) { return true; }
bool SettingsFile::writeDefaultBinary(const String&, const ByteBuffer&, String&, const String*) {
    return true;
}
bool SettingsFile::writeDefaultString(const String&, const String&, String&, const String*) { return true; }
bool SettingsFile::writeDefaultPath(const String&, const Path&, String&, const String*) { return true; }
bool SettingsFile::writeDefaultInt32(const String&, std::int32_t, String&, const String*) { return true; }

bool SettingsFile::beginEntries(const String&, String&) { return true; }

// --- Saving -----------------------------------------------------------------

void SettingsFile::writeFile(const String& filter, bool prefixMode) {
    // Sized from the last save, so that the lines are appended without
    // copying the text gathered so far.
    String text;
    text.reserve(lastTextLength_ + lastTextLength_ / 4 + 1024);
    String secrets;
    // Settings registering on other threads must not change the list under
    // the walk; the walk goes over a copy, which this one's removals leave
    // alone.
    MutexLock listGuard(registry_->lock());
    for (Setting* setting : registry_->snapshot()) {
        if (keyMatches(setting->key(), filter, prefixMode)) {
            setting->setModified(false);
            // settingUnregistered keeps its line pending; the filter below drops it.
            registry_->unregisterSetting(*setting);
            continue;
        }
        if (setting->isNotPersisted()) continue;
        setting->save(*this, setting->isSecret() ? secrets : text, true);
    }
    appendRetained(pending_, filter, prefixMode, text);
    appendRetained(secretPending_, filter, prefixMode, secrets);
    // The credentials first: a secret that leaves the main file is then in
    // one of the two files whatever happens between the two writes.
    writeCredentials(secrets);
    replaceWith(mainPath_, text, false);
    lastTextLength_ = text.length();
}

void SettingsFile::writeCredentials(const String& text) {
    if (credentialsKnown_ && text.equals(credentialsText_)) return;
    credentialsKnown_ = false;
    if (text.isEmpty()) {
        // No secret left: no file.  A file that cannot be removed is found
        // again by the next save.
        if (File::exists(credentialsPath_) && !File::remove(credentialsPath_, false)) return;
    } else {
        replaceWith(credentialsPath_, text, true);
    }
    credentialsText_ = text;
    credentialsKnown_ = true;
}

void SettingsFile::updateCopy() {
    // A copy the start could not read may be the only good one left: it is
    // not written over with what this run loaded in its place.
    if (copyUnreadable_) return;
    if (!File::exists(copyPath_)) {
        File::copyEx(mainPath_, copyPath_, nullptr, nullptr);
        return;
    }
    std::uint64_t former = File::size(copyPath_);
    const std::uint32_t n = former > kCopyLimit ? kCopyLimit : static_cast<std::uint32_t>(former);
    FileInputStream source(mainPath_.text());
    BufferedOutputStream target(new FileOutputStream(copyPath_.text(), true), kWriteBuffer);
    std::vector<std::uint8_t> block(kCopyBlock);
    std::uint32_t written = 0;
    for (;;) {
        const std::uint32_t got = source.read(block.data(), kCopyBlock);
        if (got == 0) break;
        target.write(block.data(), got);
        written += got;
    }
    for (; written < n; ++written) target.writeByte(0x20);
    target.close();
}

bool SettingsFile::saveFiltered(const String& filter, bool prefixMode) {
    MutexLock guard(lock_);
    // What could not be read must not be written over: its lines would be
    // lost for the defaults.
    if (unreadable_) return false;
    try {
        if (settingsAdded_.exchange(false, std::memory_order_acq_rel)) applyPending();
        if (mainPath_.isEmpty()) return false;
        writeFile(filter, prefixMode);
        updateCopy();
        ++saveCount_;
        lastSaveTime_ = getTickCount();
        return true;
    } catch (const IOException& e) {
        // The user must learn which folder on the host to mend, and why;
        // the program's inner path and a bare error code tell neither.
        const String format = tr(u"The settings cannot be saved in the folder \"%ls\": %ls.");
        reportFailure(
            IOException(String::format(format.c_str(), hostName(folder_), writeFailureReason(folder_, e)),
                        e.errorCode()));
        return false;
    }
}

bool SettingsFile::save() { return saveFiltered(String(), false); }
bool SettingsFile::removeKey(const String& key) { return saveFiltered(key, false); }
bool SettingsFile::removeKeysWithPrefix(const String& prefix) { return saveFiltered(prefix, true); }

bool SettingsFile::saveIfDue() {
    if (registry_->updateCount() > 0) return false;
    {
        MutexLock guard(lock_);
        if (getTickCount() - lastSaveTime_ < kSaveSoonInterval) return false;
    }
    return save();
}

bool SettingsFile::backup() {
    if (!save()) return false;
    MutexLock guard(lock_);
    // The backup is what a damaged main file is recovered from: a start that
    // found nothing to load keeps one that holds lines.
    if (loadedDefaults_) {
        try {
            if (readLines(backupPath_, DataReader::kUtf8, [](const String&) {}) > 0) return true;
        } catch (const IOException&) {
            return false;
        }
    }
    if (File::isDirectory(backupPath_)) File::remove(backupPath_, true);
    return copyOver(mainPath_, backupPath_);
}

bool SettingsFile::deleteStore() {
    MutexLock guard(lock_);
    // A version-0 store has nothing of its own to delete, and one that could
    // not be read is left as it is.
    if (mainPath_.isEmpty() || unreadable_) return false;
    const bool removed = File::remove(mainPath_, false);
    // The secrets belong to the store too; the next save writes again
    // whatever is still set.
    File::remove(credentialsPath_, false);
    credentialsText_.release();
    credentialsKnown_ = !File::exists(credentialsPath_);
    return removed;
}

void SettingsFile::settingRegistered(Setting&) { settingsAdded_.store(true, std::memory_order_release); }

void SettingsFile::settingUnregistered(Setting& setting) {
    if (setting.isNotPersisted()) return;
    MutexLock guard(lock_);
    String text;
    setting.save(*this, text, true);
    List<String>& retained = setting.isSecret() ? secretPending_ : pending_;
    // A list leaves one line per element; each stays a pending line of its own.
    Vector<String> lines;
    text.trimRight().split(String(u"\n"), lines);
    for (const String& line : lines) {
        const String kept = line.trimRight();
        if (!kept.isEmpty()) retained.pushBack(kept);
    }
}

// --- Versions ---------------------------------------------------------------

bool SettingsFile::upgradeVersion(std::uint32_t version) {
    if (version <= version_) return false;
    load();
    {
        MutexLock guard(lock_);
        version_ = version;
        mainPath_ = folder_.join(versioned(u"settings.%03u.ini", version));
        backupPath_ = folder_.join(versioned(u"settings.%03u.bck", version));
        // A legacy storage has no copy yet; it gets the new version's name.
        if (copyPath_.isEmpty()) copyPath_ = folder_.join(versioned(u"settingscopy.%03u.ini", version));
    }
    // The batch's end saves; saving here too would write a migrated store
    // twice.
    if (registry_->updateCount() > 0) return true;
    return save();
}

bool SettingsFile::dropRetainedEntries() {
    load();
    {
        MutexLock guard(lock_);
        pending_.clear();
        secretPending_.clear();
    }
    if (registry_->updateCount() > 0) return true;
    return save();
}

// --- Copies and profiles ----------------------------------------------------

bool SettingsFile::copyTo(const Path& target) {
    if (!save()) return false;
    MutexLock guard(lock_);
    // An existing file is replaced only once the new copy is whole.
    if (File::isDirectory(target)) File::remove(target, true);
    return copyOver(mainPath_, target);
}

bool SettingsFile::restoreFrom(const Path& source) { return restoreFrom(source, false); }

bool SettingsFile::restoreFrom(const Path& source, bool utf16) {
    MutexLock guard(lock_);
    if (!File::exists(source) || mainPath_.isEmpty() || unreadable_) return false;
    if (File::isDirectory(mainPath_)) File::remove(mainPath_, true);
    bool restored = false;
    if (utf16) {
        // A file of version 0 is UTF-16 text; the main file is UTF-8, so its
        // lines are carried over rather than its bytes.
        try {
            String text;
            readLines(source, DataReader::kUtf16Detect, [&](const String& line) {
                text.append(line);
                text.appendChars(u"\r\n", 2);
            });
            replaceWith(mainPath_, text, false);
            restored = true;
        } catch (const IOException&) {
        }
    } else {
        restored = copyOver(source, mainPath_);
    }
    if (restored) {
        loaded_ = false;
        load();
        return true;
    }
    copyOver(backupPath_, mainPath_);
    return false;
}

bool SettingsFile::loadProfileOrBackup(const String& name) {
    if (loadProfile(name)) return true;
    return restoreFrom(backupPath_);
}

bool SettingsFile::listProfileVersions(StringUIntMap& versions) {
    const Path folder(backupPath_.isEmpty() ? folder_.text() : backupPath_.folder());
    RefPtr<DirectoryIterator> entries =
        DirectoryIterator::openIn(folder, String(u"*").concat(profileExtension_), false);
    if (!entries) return false;
    for (;;) {
        const Path entry = entries->next();
        if (entry.isEmpty() || entries->failed()) break;
        if (entries->isDirectory()) continue;
        const String stem = Path(entry.fileName()).withoutExtension();
        const int dot = stem.findLast(u'.');
        String name = stem;
        std::uint32_t version = 0;
        if (dot >= 0) {
            name = stem.substr(0, static_cast<std::uint32_t>(dot));
            bool failed = false;
            version = stem.substr(static_cast<std::uint32_t>(dot) + 1).toUInt(&failed);
            if (failed) version = 0;
        }
        std::uint32_t known = 0;
        if (!versions.get(name, known) || version > known) versions.set(name, version);
    }
    return true;
}

Path SettingsFile::profilePath(const String& name, std::uint32_t version) const {
    const Path folder(mainPath_.isEmpty() ? folder_.text() : mainPath_.folder());
    return folder.join(name.concat(versioned(u".%03u", version)).concat(profileExtension_));
}

bool SettingsFile::saveProfile(const String& name) {
    if (!isValidProfileName(name)) return false;
    return copyTo(profilePath(name, version_));
}

bool SettingsFile::loadProfile(const String& name) {
    if (!isValidProfileName(name)) return false;
    StringUIntMap versions;
    std::uint32_t version = 0;
    if (!listProfileVersions(versions) || !versions.get(name, version)) return false;
    // The store takes the profile's version only when its file replaced ours.
    const std::uint32_t previous = version_;
    version_ = version;
    if (restoreFrom(profilePath(name, version), version == 0)) return true;
    version_ = previous;
    return false;
}

std::int32_t SettingsFile::removeProfileFiles(const String& name, const std::uint32_t* keepVersion) {
    // Only files whose name splits into exactly this profile name and a
    // version are deleted; the name never becomes a pattern.
    const Path folder(mainPath_.isEmpty() ? folder_.text() : mainPath_.folder());
    RefPtr<DirectoryIterator> entries =
        DirectoryIterator::openIn(folder, String(u"*").concat(profileExtension_), false);
    if (!entries) return -1;
    Vector<Path> doomed;
    for (;;) {
        const Path entry = entries->next();
        if (entry.isEmpty() || entries->failed()) break;
        if (entries->isDirectory()) continue;
        const String stem = Path(entry.fileName()).withoutExtension();
        const int dot = stem.findLast(u'.');
        if (dot < 0 || !stem.substr(0, static_cast<std::uint32_t>(dot)).equals(name)) continue;
        if (keepVersion) {
            bool failed = false;
            const std::uint32_t version = stem.substr(static_cast<std::uint32_t>(dot) + 1).toUInt(&failed);
            if (!failed && version == *keepVersion) continue;
        }
        doomed.pushBack(entry);
    }
    for (const Path& path : doomed) {
        if (!File::remove(path, false)) return -1;
    }
    return static_cast<std::int32_t>(doomed.size());
}

bool SettingsFile::deleteProfile(const String& name) {
    if (!isValidProfileName(name)) return false;
    // A profile that does not exist was not deleted: callers announce a
    // changed profile list on success.
    return removeProfileFiles(name) > 0;
}

bool SettingsFile::renameProfile(const String& oldName, const String& newName) {
    if (!isValidProfileName(oldName) || !isValidProfileName(newName)) return false;
    StringUIntMap versions;
    listProfileVersions(versions);
    std::uint32_t version = 0;
    versions.get(oldName, version);
    // Both files share the folder: the rename replaces a copy of the same
    // version in one step, and one that fails leaves a profile already under
    // the new name untouched.
    if (!File::replace(profilePath(oldName, version), profilePath(newName, version))) return false;
    // Copies of other versions under the new name would otherwise win (a
    // higher one) or linger; copies of older versions of the old name go too.
    if (removeOtherProfileVersions(newName, version) < 0) return false;
    return removeProfileFiles(oldName) >= 0;
}

std::int32_t SettingsFile::removeOtherProfileVersions(const String& name, std::uint32_t keepVersion) {
    if (!isValidProfileName(name)) return -1;
    return removeProfileFiles(name, &keepVersion);
}

bool SettingsFile::listProfiles(Vector<String>& names) {
    StringUIntMap versions;
    if (!listProfileVersions(versions)) return false;
    for (auto* node = versions.first(); node; node = StringUIntMap::successor(node))
        names.pushBack(node->key);
    return true;
}

}  // namespace os
