#include "ui/dialogs/LanguageText.h"

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "base/text/Locale.h"
#include "base/text/LocaleEntry.h"
#include "base/text/Translate.h"
#include "ui/dialogs/DialogHooks.h"

namespace ui {

namespace {

constexpr char16_t kEnglish[] = u"en";
// The texts are a page or two; anything far larger is not such a text, and
// reading it whole would only cost memory.
constexpr std::uint64_t kMaxTextBytes = 4u * 1024u * 1024u;

enum class ReadResult { kMissing, kRead, kEmpty, kTooLarge, kNotUtf8, kUnreadable };

// kMissing when there is no file to open; a file that opens but is empty,
// too large, not UTF-8 or cannot be read whole leaves the text empty and
// says which.
ReadResult readUtf8File(const os::Path& path, os::String& text) {
    text = os::String();
    if (!os::File::isFile(path)) return ReadResult::kMissing;
    try {
        os::FileReader reader(path.text());
        const std::uint64_t size = reader.size();
        if (size == 0) return ReadResult::kEmpty;
        if (size > kMaxTextBytes) return ReadResult::kTooLarge;
        os::Vector<char> bytes;
        if (!bytes.resize(static_cast<std::uint32_t>(size))) return ReadResult::kUnreadable;
        std::uint32_t done = 0;
        while (done < size) {
            const std::uint32_t n = reader.read(bytes.data() + done, static_cast<std::uint32_t>(size) - done);
            if (n == 0) break;
            done += n;
        }
        // A file that shrank while it was read is not the text it claimed to be.
        if (done != size) return ReadResult::kUnreadable;
        text = os::fromUtf8(bytes.data(), done);
        if (text.isEmpty()) return ReadResult::kNotUtf8;
    } catch (const os::FileNotFoundException&) {
        return ReadResult::kMissing;
    } catch (const os::Exception&) {
        text = os::String();
        return ReadResult::kUnreadable;
    }
    return ReadResult::kRead;
}

os::String textFileName(const os::String& baseName, const os::String& code) {
    return os::String::format(u"%ls (%ls).txt", baseName, code);
}

ReadResult readLanguageTextFile(os::String& text, const os::String& baseName, const os::String& code,
                                os::Path& path) {
    const os::Path folder = os::Path::applicationFolder();
    path = folder.join(textFileName(baseName, code));
    ReadResult found = readUtf8File(path, text);
    if (found == ReadResult::kMissing && code.compareRangeNoCase(os::String(kEnglish)) != 0) {
        path = folder.join(textFileName(baseName, os::String(kEnglish)));
        found = readUtf8File(path, text);
    }
    return found;
}

os::String currentLanguageCode() { return os::Locale::instance().currentEntry().language; }

}  // namespace

os::String loadLanguageTextFor(const os::String& baseName, const os::String& languageCode) {
    os::Path path;
    os::String text;
    if (readLanguageTextFile(text, baseName, languageCode, path) == ReadResult::kMissing) {
        const os::String message = os::tr(u"Incomplete setup!\nNo file %ls\nPlease reinstall application.");
        showError(os::String(), os::String::format(message.c_str(), path.fileName()));
        return os::String();
    }
    return text;
}

os::String loadLanguageText(const os::String& baseName) {
    return loadLanguageTextFor(baseName, currentLanguageCode());
}

const char* languageTextFileProblem(const os::String& baseName, os::Path& path) {
    os::String text;
    switch (readLanguageTextFile(text, baseName, currentLanguageCode(), path)) {
    case ReadResult::kRead:
        return nullptr;
    case ReadResult::kMissing:
        return "is missing";
    case ReadResult::kEmpty:
        return "is empty";
    case ReadResult::kTooLarge:
        return "is too large to be the text";
    case ReadResult::kNotUtf8:
        return "is not UTF-8 text";
    case ReadResult::kUnreadable:
        break;
    }
    return "cannot be read";
}

}  // namespace ui
