// Reader of one gettext MO catalogue (little-endian, revision 0).
//
// The catalogue stays on disk: every lookup reads the table words and string
// bytes it needs through one fixed buffer.  Strings are UTF-8 whatever the
// header says; each NUL byte reads as U+0003, so a plural source text is
// "text", U+0003, "plural text", and a plural translation holds its forms
// separated by U+0003.  A source text with a context is context, U+0004,
// text.
//
// Catalogues come from outside (they are replaced by downloads), so the file
// is checked when it is opened: the tables must lie inside the file and a
// hash table must have at least 3 slots, an empty slot and only slots that
// name a source text; a probe that still finds no end is stopped after as
// many steps as there are slots.  What fails these checks throws
// os::MOFileFormatException "Wrong MO file format".
//
// No locking: the translator serialises every call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/text/String.h"

namespace os {

class Calculator;
class FileStreamSource;
class InputStream;
class MOFileFormatException;

class MOFile {
public:
    using MOFileFormatException = os::MOFileFormatException;

    // The longest string, in bytes without terminator, that a catalogue may hold.
    static constexpr std::uint32_t kMaxStringBytes = 5119;

    MOFile();
    ~MOFile();
    MOFile(const MOFile&) = delete;
    MOFile& operator=(const MOFile&) = delete;

    // Closes the open catalogue, opens the one at path and reads its header
    // and plural rule.  A file that cannot be opened throws its I/O error, a
    // damaged one os::MOFileFormatException; either way no catalogue is open
    // afterwards.
    void read(const String& path);
    void close();
    bool isOpen() const { return stream_ != nullptr; }

    // The translation of text in context (null or empty: none); with a plural
    // text, form pluralIndex of the plural entry (a negative index gives the
    // last form).  The empty string when the catalogue has no such entry or
    // form.  Throws os::IOException when no catalogue is open and
    // os::MOFileFormatException when the catalogue proves damaged.
    String lookup(const char16_t* text, const char16_t* context, const char16_t* pluralText,
                  std::int32_t pluralIndex);

    // The plural form for count by the catalogue's rule: "n != 1" unless the
    // header's "Plural-Forms:" line compiled; 0 for every count when that
    // line failed to compile or the rule fails while running.
    std::int32_t pluralIndex(std::int32_t count);

    // Form k of a translation whose forms are separated by U+0003: the last
    // one for a negative k, the empty string beyond the last.
    static String selectForm(const String& translation, std::int32_t k);

    // Number of statements of the plural program (1, 3, or 0 after a
    // compile failure).
    std::uint32_t pluralStatementCount() const;

private:
    void readHeaderPluralForms(const String& header);
    void checkHashTable();
    String findHashed(const String& key, const String& full);
    String findSorted(const String& full);
    String readString(std::uint64_t tableOffset, std::uint32_t index);
    std::uint32_t readWord(std::uint64_t position);
    void readAt(std::uint64_t position, void* buffer, std::uint32_t count);

    FileStreamSource* source_ = nullptr;
    InputStream* stream_ = nullptr;
    Calculator* plural_;
    std::uint64_t size_ = 0;
    std::uint32_t count_ = 0;
    std::uint64_t sourceTable_ = 0;
    std::uint64_t translationTable_ = 0;
    std::uint64_t hashTable_ = 0;
    std::uint64_t hashSize_ = 0;
    char buffer_[kMaxStringBytes + 1];
    char keyBuffer_[kMaxStringBytes + 1];
};

}  // namespace os
