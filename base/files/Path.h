// os::Path: the program's file path, a device path kept in one normal form.
//
// Paths are those of the device: absolute paths begin with a backslash, the
// backslash is the only separator, there are no drive letters in normal use
// and no current folder.  The file layer maps them onto the host's file
// system at the system boundary (platform/FileSystem.h).
//
// Normal form: trimmed at both ends; trailing backslashes removed, except
// that the root "\" stays the root; "X:" becomes "X:\".  Every path built
// from a string and the result of every join is in normal form.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace os {

template <class T>
class Vector;

class Path {
public:
    // wildcardMatch flags.
    static constexpr int MatchPathname = 2;    // a separator matches only a separator
    static constexpr int MatchPeriod = 4;      // a leading "." matches only a "."
    static constexpr int MatchLeadingDir = 8;  // the pattern may stop before a separator
    static constexpr int MatchCaseFold = 16;   // both sides lower-cased

    Path() = default;
    Path(const String& text);
    Path(const char16_t* text);

    static Path root();
    // The process-wide no-path value.
    static const Path& empty();
    static String normalize(const String& text);

    const String& text() const { return text_; }
    const char16_t* c_str() const { return text_.c_str(); }
    operator const String&() const { return text_; }
    std::uint32_t length() const { return text_.length(); }
    bool isEmpty() const { return text_.isEmpty(); }
    bool isRoot() const;
    bool isAbsolute() const;
    bool equals(const Path& other) const { return text_.equals(other.text_); }

    // --- Splitting (the separator is found from the end) ---------------------

    // The root gives "\"; a path without backslash is returned whole.
    String fileName() const;
    // The root gives "\"; no backslash gives the empty text.
    String folder() const;
    Path parent() const;
    // After the file name's last "."; empty when there is none.
    String extension() const;
    // The file name (without folder) cut before its last ".".
    String withoutExtension() const;
    // The root gives its alias replacement; otherwise the last component.
    String displayName() const;

    // --- Joining and relating ---------------------------------------------------

    // An empty part, "." or ".\" gives this path; a leading ".\" is dropped.
    Path join(const String& part) const;
    // As join, with the base normalised first.
    static Path joinPath(const String& base, const String& part);
    // Joins in place.
    void joinTo(const String& part);
    // Whether this path lies in folder or is it, without regard to case.
    bool isUnder(const String& folder) const;
    // The rest of this path after base and its separator; the empty path
    // when it does not lie under base.
    Path makeRelative(const String& base) const;
    // Relative paths are joined to the executable's folder.
    Path absolute() const;
    // Relative paths are joined to the application folder.
    Path absoluteFromApplication() const;
    // Every "/" becomes "\", then the text is normalised.
    static Path toBackslashes(const String& text);
    // The text with one "\" at its end.
    static String withTrailingBackslash(const String& text);
    // Whether a name from outside (a profile, a downloaded pack) may become
    // one component of a path: 1 to maxLength units, no control character,
    // separator, drive colon or wildcard (\ / : * ? " < > |), and no "..".
    static bool isPlainName(const String& name, std::uint32_t maxLength);

    // --- Folders of the program -----------------------------------------------

    // The program's folder: the one setApplicationFolder chose, else the
    // folder of the executable (the root when the executable lies outside
    // the device root).
    static Path applicationFolder();
    // Makes folder (relative to the root when not absolute) the program's
    // folder, for a program whose files live apart from its executable;
    // an empty path goes back to the executable's folder.
    static void setApplicationFolder(const Path& folder);
    static Path executableFolder();
    // The user's documents folder, read once and then kept.
    static Path documentsFolder();
    // Makes path the documents folder when it exists or can be created.
    static bool setDocumentsFolder(const String& path);
    // Free bytes for the caller where path lies (its folder, or the nearest
    // existing folder above it).
    static bool freeSpace(const Path& path, std::uint64_t& bytes);

    // --- Wildcards ----------------------------------------------------------------

    // 0 when text matches pattern, 1 otherwise: "*", "?" and bracket sets
    // with ranges and "!"/"^" negation; no escape character; the backslash
    // is the separator.
    static int wildcardMatch(const String& pattern, const String& text, int flags);
    // Without case; with separator set, "*", "?" and sets do not match "\".
    static bool matches(const String& pattern, const String& text, bool separator);
    bool fileNameMatches(const String& pattern) const;
    // Listing this wildcard path's folder with its file name as pattern:
    // whether there is an entry, how many are files and how many folders.
    bool anyMatch() const;
    std::uint32_t countFiles() const;
    std::uint32_t countFolders() const;

    // --- Aliases and volumes ----------------------------------------------------

    // The replacement of the longest alias prefix this path begins with
    // (case-sensitive) followed by the rest; unchanged when none does.
    String resolveAlias() const;
    // Appends every alias prefix in key order.
    static void aliasPrefixes(Vector<String>& list);
    // Adds or replaces the alias of prefix (a backslash is appended when
    // missing).  The table starts with "\" mapped to "\".
    static void setAlias(const String& prefix, std::uint32_t tag, const String& replacement);
    // Drops the alias of prefix; false when there is none.
    static bool removeAlias(const String& prefix);

    // Whether the folder named by this path's last component, taken from
    // the root, is a mounted volume.
    bool isMountedVolume() const;
    // The mounted volumes found at the alias prefixes; false when a prefix
    // could not be listed (the list then holds what was found so far).
    static bool mountedVolumes(Vector<Path>& list);
    // The longest mounted volume this path lies under; empty when none.
    Path volumeOf() const;
    static bool sameVolume(const Path& a, const Path& b);

private:
    String text_;
};

inline bool operator==(const Path& a, const Path& b) { return a.equals(b); }

}  // namespace os
