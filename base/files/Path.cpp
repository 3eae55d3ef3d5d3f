/*
 * Holds a path as one normalized text with backslashes and answers questions about it: its parts,
 * joins, wildcard matches, aliases and volumes. The constructors and joinTo pass their text
 * through normalize, and the splitting and comparing methods rely on that form. Most methods only
 * work on the text; those for counting, free space and volumes go to the file system, with names
 * converted by SystemName. Two pieces of state are shared by the whole process: the alias table
 * under a read-write lock, and the documents and application folders under one mutex.
 * mountedVolumes builds on the alias prefixes, and volumeOf and sameVolume build on
 * mountedVolumes.
 */
#include "base/files/Path.h"

#include <string>
#include <utility>

#include "base/collections/Vector.h"
#include "base/files/DirectoryIterator.h"
#include "base/files/File.h"
#include "base/files/SystemName.h"
#include "base/text/Locale.h"
#include "base/threads/Mutex.h"
#include "base/threads/RWLock.h"
#include "platform/FileSystem.h"

namespace os {

namespace {

constexpr char16_t kSeparator = u'\\';

// The length test comes first because n - 1 would wrap around for an empty string.
bool endsWithSeparator(const String& s) {
    const std::uint32_t n = s.length();
    return n > 0 && *s.charAt(n - 1) == kSeparator;
}

// --- Alias table -------------------------------------------------------------

struct Alias {
    String prefix;  // always ends with a backslash
    std::uint32_t tag = 0;
    String replacement;
};

// Prefixes with their replacements, looked up by resolveAlias. The table does not lock by itself:
// callers take lock() for reading or writing around each use of the entries.
class AliasTable {
public:
    // The root starts out as an alias of itself, which gives absolute paths a match from the
    // beginning and makes mountedVolumes look below the root.
    AliasTable() { set(String(u"\\"), 1, String(u"\\")); }

    RWLock& lock() { return lock_; }
    Vector<Alias>& entries() { return entries_; }

    // Keeps the entries sorted by prefix (the string order), keys unique.
    void set(const String& prefix, std::uint32_t tag, const String& replacement) {
        // A known prefix is updated in place, so its position in the order stays right and no
        // duplicate arises.
        for (Alias& a : entries_) {
            if (a.prefix.equals(prefix)) {
                a.tag = tag;
                a.replacement = replacement;
                return;
            }
        }
        Alias alias;
        alias.prefix = prefix;
        alias.tag = tag;
        alias.replacement = replacement;
        // If the entry cannot be appended, the table stays as it was.
        if (!entries_.pushBack(std::move(alias))) return;
        // The older entries are already sorted, so the new one only has to sink from the end until
        // its left neighbour is not greater.
        for (std::uint32_t i = entries_.size() - 1; i > 0 && entries_[i].prefix.less(entries_[i - 1].prefix);
             --i)
            std::swap(entries_[i], entries_[i - 1]);
    }

    bool remove(const String& prefix) {
        for (std::uint32_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].prefix.equals(prefix)) {
                entries_.eraseAt(i);
                return true;
            }
        }
        return false;
    }

private:
    RWLock lock_;
    Vector<Alias> entries_;
};

// Built on first use, which makes it available to other static objects whatever their order of
// initialization.
AliasTable& aliasTable() {
    static AliasTable table;
    return table;
}

// Brings both spellings to one key: "\\Card" and "\\Card\\" set and remove the same alias. The
// closing backslash also keeps the prefix from matching "\\Card2".
String aliasKey(const String& prefix) {
    return endsWithSeparator(prefix) ? prefix : prefix.concatChar(kSeparator);
}

// --- Documents folder ----------------------------------------------------------

Mutex& documentsMutex() {
    static Mutex mutex;
    return mutex;
}

// Empty until documentsFolder or setDocumentsFolder fills it. Use it only while holding
// documentsMutex.
Path& documentsCache() {
    static Path cache;
    return cache;
}

// --- Application folder ----------------------------------------------------------

// Empty while the program has not chosen one: the executable's folder then.
Path& applicationFolderOverride() {
    static Path folder;
    return folder;
}

// --- Wildcards -------------------------------------------------------------------

char16_t foldUnit(char16_t c, int flags) {
    // Works on single UTF-16 units, so a character made of two units is folded as two separate
    // halves.
    return (flags & Path::MatchCaseFold) ? static_cast<char16_t>(Locale::toLower(c)) : c;
}

enum class Range { Match, NoMatch, Error };

// The set after "[" at p; on a match or no-match, next points behind "]".
Range matchSet(const char16_t* p, char16_t test, int flags, const char16_t** next) {
    // Both marks negate the set, the shell's "!" and the "^" of regular expressions.
    const bool negate = *p == u'!' || *p == u'^';
    if (negate) ++p;
    test = foldUnit(test, flags);
    bool ok = false;
    // A "]" right after "[" or its negation mark is a member.
    char16_t c = *p++;
    do {
        if (c == 0) return Range::Error;
        // In pathname mode a set cannot contain a separator, and one that does matches nothing.
        if (c == kSeparator && (flags & Path::MatchPathname)) return Range::NoMatch;
        c = foldUnit(c, flags);
        char16_t c2;
        // A "-" forms a range only with a real end behind it. In "[a-]" the unit after it is the
        // closing bracket, so "a" and "-" are two plain members.
        if (*p == u'-' && (c2 = p[1]) != 0 && c2 != u']') {
            p += 2;
            c2 = foldUnit(c2, flags);
            // Both ends and the tested unit are folded alike: with case folding "[A-C]" becomes a
            // to c and accepts "B" as "b".
            if (c <= test && test <= c2) ok = true;
        } else if (c == test) {
            ok = true;
        }
    } while ((c = *p++) != u']');
    *next = p;
    // For "[!a]" against "b", ok is false and negate is true; they differ, so it is a match.
    // Against "a" both are true, which means no match.
    return ok == negate ? Range::NoMatch : Range::Match;
}

// True for a period that wildcards must not match: at the start of the text or, in pathname mode,
// right after a separator. The start is tested first, so s[-1] is not read in front of the text.
bool leadingPeriod(const char16_t* s, const char16_t* start, int flags) {
    return *s == u'.' && (flags & Path::MatchPeriod) &&
           (s == start || ((flags & Path::MatchPathname) && s[-1] == kSeparator));
}

// One walk over pattern and text.  A "*" records where it stands; a later
// mismatch lets the latest "*" take one more unit and resumes the pattern
// behind it.  Earlier stars need no second try: whatever they could take
// more, the latest one can take as well (in pathname mode no star takes a
// separator, and a separator in the pattern pins what lies between), so
// the walk is bounded by pattern times text, where retrying every star from
// every place grew exponentially with the number of stars.
int matchWildcard(const char16_t* pattern, const char16_t* string, int flags) {
    // Returns 0 for a match and 1 for none. Example: "*.txt" against "a.b.txt". The star first
    // takes nothing, then "a"; the period fits but "t" fails on "b", so the star goes on to take
    // "a." and then "a.b", after which ".txt" fits to the end.
    const char16_t* const start = string;
    const char16_t* starPattern = nullptr;  // behind the latest "*"
    const char16_t* starString = nullptr;   // where the latest "*" stops now
    for (;;) {
        char16_t c = *pattern++;
        bool mismatch = false;
        switch (c) {
        case 0:
            // With this flag the pattern may end at a separator: "\\Maps" then also matches
            // "\\Maps\\a".
            if ((flags & Path::MatchLeadingDir) && *string == kSeparator) return 0;
            if (*string == 0) return 0;
            mismatch = true;
            break;
        case u'?':
            // A failure here is only marked, not returned, because an earlier star may still take
            // more and bring the pattern to fit.
            if (*string == 0 || (*string == kSeparator && (flags & Path::MatchPathname)) ||
                leadingPeriod(string, start, flags)) {
                mismatch = true;
                break;
            }
            ++string;
            break;
        case u'*': {
            // A run of stars means the same as one. Afterwards pattern stands on the first unit
            // behind the run, which is still to be matched.
            c = *pattern;
            while (c == u'*') c = *++pattern;
            if (leadingPeriod(string, start, flags)) {
                mismatch = true;
                break;
            }
            if (c == 0) {
                // A star at the end takes all the rest. In pathname mode that holds only if no
                // separator is left, unless the leading-directory flag lets the match end at one.
                if (!(flags & Path::MatchPathname) || (flags & Path::MatchLeadingDir)) return 0;
                for (const char16_t* s = string; *s; ++s)
                    if (*s == kSeparator) mismatch = true;
                if (!mismatch) return 0;
                break;
            }
            if (c == kSeparator && (flags & Path::MatchPathname)) {
                // The star takes the rest of this name, no choice to remember.
                while (*string && *string != kSeparator) ++string;
                // The separator itself is not consumed here; the next round compares it as an
                // ordinary character. If the text ended first, there is nothing for it to match.
                if (*string == 0) mismatch = true;
                break;
            }
            // A leading period is only checked before the first star.
            flags &= ~Path::MatchPeriod;
            // Overwrites the previous star. Only one position is remembered, so the walk needs
            // neither recursion nor a stack.
            starPattern = pattern;
            starString = string;
            break;
        }
        case u'[': {
            if (*string == 0 || (*string == kSeparator && (flags & Path::MatchPathname)) ||
                leadingPeriod(string, start, flags)) {
                mismatch = true;
                break;
            }
            const char16_t* next = nullptr;
            const Range r = matchSet(pattern, *string, flags, &next);
            if (r == Range::NoMatch) {
                mismatch = true;
                break;
            }
            if (r == Range::Match) {
                pattern = next;
                ++string;
                break;
            }
            // An unterminated set: the "[" is an ordinary character.
            [[fallthrough]];
        }
        default:
            // The folding is done only if the raw units differ. The pattern's unit is not 0 here,
            // so the end of the text counts as a mismatch and string cannot run past it.
            if (c != *string && foldUnit(c, flags) != foldUnit(*string, flags)) {
                mismatch = true;
                break;
            }
            ++string;
            break;
        }
        if (!mismatch) continue;
        // The latest star takes one unit more, never the end nor (in
        // pathname mode) a separator.
        if (starPattern == nullptr || *starString == 0) return 1;
        if (*starString == kSeparator && (flags & Path::MatchPathname)) return 1;
        // Text matched since the star is given up; the comparison starts again one unit further
        // on.
        pattern = starPattern;
        string = ++starString;
    }
}

// Counts the entries that fit the pattern: kind 1 counts files, kind 2 folders, and 0 takes both.
// A listing that could not be read counts as 0.
std::uint32_t countEntries(const Path& pattern, int kind) {
    RefPtr<DirectoryIterator> it = DirectoryIterator::create(pattern, false);
    std::uint32_t n = 0;
    while (!it->next().isEmpty()) {
        if (kind == 0 || (kind == 1 && it->isFile()) || (kind == 2 && it->isDirectory())) ++n;
    }
    return n;
}

}  // namespace

// --- Construction --------------------------------------------------------------------

Path::Path(const String& text) : text_(normalize(text)) {}

Path::Path(const char16_t* text) : text_(normalize(String(text))) {}

Path Path::root() { return Path(u"\\"); }

const Path& Path::empty() {
    static const Path emptyPath;
    return emptyPath;
}

// Trims white space and drops closing backslashes but keeps at least one character: "\\Maps\\"
// becomes "\\Maps", while "\\\\" becomes the root "\\".
String Path::normalize(const String& text) {
    String s = text.trim();
    std::uint32_t n = s.length();
    std::uint32_t keep = n;
    while (keep > 1 && *s.charAt(keep - 1) == kSeparator) --keep;
    if (keep != n) s = s.substr(0, keep);
    // Has to come after the stripping, which turns "C:\\" into "C:"; the backslash is put back
    // here, so both spellings end up as "C:\\".
    if (s.length() == 2 && *s.charAt(1) == u':') s.appendChar(kSeparator);
    return s;
}

bool Path::isRoot() const { return text_.length() == 1 && *text_.charAt(0) == kSeparator; }

bool Path::isAbsolute() const { return !text_.isEmpty() && *text_.charAt(0) == kSeparator; }

// --- Splitting ---------------------------------------------------------------------------

String Path::fileName() const {
    if (isRoot()) return text_;
    const int i = text_.findLast(kSeparator);
    if (i < 0) return text_;
    return text_.substr(static_cast<std::uint32_t>(i) + 1);
}

// The counterpart of fileName: "\\Maps\\a.ym7" gives "\\Maps", and a bare name gives an empty
// text.
String Path::folder() const {
    if (isRoot()) return text_;
    const int i = text_.findLast(kSeparator);
    if (i < 0) return String();
    // For "\\Maps" the part in front of the backslash is empty, and cutting there would turn an
    // absolute path into an empty one.
    if (i == 0) return String(u"\\");
    return text_.substr(0, static_cast<std::uint32_t>(i));
}

// The root is its own parent, so a loop that climbs has to test isRoot to come to an end.
Path Path::parent() const { return Path(folder()); }

// Only the last name is searched, so a period in a folder's name does not count. The last period
// decides: "a.b.txt" gives "txt", and ".cfg" gives "cfg" with an empty withoutExtension.
String Path::extension() const {
    const String name = fileName();
    const int dot = name.findLast(u'.');
    return dot < 0 ? String() : name.substr(static_cast<std::uint32_t>(dot) + 1);
}

String Path::withoutExtension() const {
    const String name = fileName();
    const int dot = name.findLast(u'.');
    return dot < 0 ? name : name.substr(0, static_cast<std::uint32_t>(dot));
}

String Path::displayName() const {
    if (isRoot()) return resolveAlias();
    const int i = text_.findLast(kSeparator);
    // Without a separator i is -1, so the text is taken from position 0, which is the whole of it.
    return text_.substr(static_cast<std::uint32_t>(i + 1));
}

// --- Joining -------------------------------------------------------------------------------

namespace {

// Puts exactly one separator between base and part if the base does not end with one. A part of
// "." or ".\\" adds nothing, and ".\\a" is joined as "a". An empty base gets no separator, so a
// relative part stays relative.
String joinTexts(const String& base, const String& part) {
    const std::uint32_t n = part.length();
    if (n == 0) return base;
    const bool dotFirst = *part.charAt(0) == u'.';
    if (n == 1 && dotFirst) return base;
    const bool dotSeparator = n >= 2 && dotFirst && *part.charAt(1) == kSeparator;
    if (n == 2 && dotSeparator) return base;
    const String rest = dotSeparator ? part.substr(2) : part;
    const bool isRootText = base.length() == 1 && *base.charAt(0) == kSeparator;
    if (!isRootText && !base.isEmpty() && !endsWithSeparator(base)) {
        String out = base.concatChar(kSeparator);
        out.append(rest);
        return out;
    }
    return base.concat(rest);
}

}  // namespace

Path Path::join(const String& part) const { return Path(joinTexts(text_, part)); }

// The base is raw text here and is normalized first, whereas join starts from text that already
// is.
Path Path::joinPath(const String& base, const String& part) { return Path(joinTexts(normalize(base), part)); }

// Assigns the member directly and so bypasses the constructor, hence its own call of normalize.
void Path::joinTo(const String& part) { text_ = normalize(joinTexts(text_, part)); }

// Compares without regard to case and works on text alone, so neither path has to exist. A path
// counts as being under itself.
bool Path::isUnder(const String& folder) const {
    const std::uint32_t n = text_.length(), m = folder.length();
    if (n == 0 || m == 0) return false;
    // The folder may be this very path written with a closing backslash: "\\Maps" is under
    // "\\Maps\\".
    if (m == n + 1 && *folder.charAt(n) == kSeparator && text_.compareRangeNoCase(folder, 0, n) == 0)
        return true;
    if (n < m) return false;
    if (n == m) return text_.compareRangeNoCase(folder) == 0;
    const bool folderIsRoot = m == 1 && *folder.charAt(0) == kSeparator;
    // The unit where the folder ends must be a separator, or "\\Maps2" would be under "\\Maps".
    // The root is itself a separator, so for it the place to look at is 0 and not 1.
    const std::uint32_t at = folderIsRoot ? m - 1 : m;
    return *text_.charAt(at) == kSeparator && text_.compareRangeNoCase(folder, 0, m) == 0;
}

Path Path::makeRelative(const String& base) const {
    if (!isUnder(base)) return Path();
    // For "\\Maps\\a" and the base "\\Maps" this is 5 + 1, which leaves "a". For the root it is 1,
    // as its backslash already is the separator.
    const std::uint32_t skip = endsWithSeparator(base) ? base.length() : base.length() + 1;
    return Path(text_.substr(skip));
}

// Relative paths are taken from the executable's folder here; absoluteFromApplication uses the
// folder set by setApplicationFolder, if there is one.
Path Path::absolute() const { return isAbsolute() ? *this : executableFolder().join(text_); }

Path Path::absoluteFromApplication() const { return isAbsolute() ? *this : applicationFolder().join(text_); }

Path Path::toBackslashes(const String& text) {
    String s = text;
    for (std::uint32_t i = 0; i < s.length(); ++i)
        if (*s.charAt(i) == u'/') *s.charAt(i) = kSeparator;
    return Path(s);
}

// Accepts a single name that cannot lead out of its folder: no separators, colon, wildcards or
// control characters. The length is counted in UTF-16 units, and an empty name is refused.
bool Path::isPlainName(const String& name, std::uint32_t maxLength) {
    const std::uint32_t n = name.length();
    if (n == 0 || n > maxLength) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        const char16_t c = *name.charAt(i);
        if (c < 0x20 || c == 0x7F) return false;
        switch (c) {
        case u'\\':
        case u'/':
        case u':':
        case u'*':
        case u'?':
        case u'"':
        case u'<':
        case u'>':
        case u'|':
            return false;
        default:
            break;
        }
    }
    // Two periods in a row are refused anywhere, so "a..b" fails as well as "..".
    return !name.equals(String(u".")) && name.findString(String(u"..")) < 0;
}

String Path::withTrailingBackslash(const String& text) {
    return endsWithSeparator(text) ? text : text.concatChar(kSeparator);
}

// --- Folders of the program ----------------------------------------------------------------

Path Path::executableFolder() {
    std::string device;
    // If the platform cannot tell where the program is, the root takes its place, so callers get
    // an absolute folder here too.
    if (!platform::executablePath(device)) return root();
    return Path(fromSystemName(device.c_str())).parent();
}

Path Path::applicationFolder() {
    {
        // The same mutex guards both folders. The result is copied before the lock ends, and the
        // block closes before the executable's folder is looked up.
        MutexLock lock(documentsMutex());
        const Path& chosen = applicationFolderOverride();
        if (!chosen.isEmpty()) return chosen;
    }
    return executableFolder();
}

// An empty path returns to the executable's folder. A relative one is placed under the root, not
// under the current application folder, so repeated calls do not build on each other.
void Path::setApplicationFolder(const Path& folder) {
    MutexLock lock(documentsMutex());
    applicationFolderOverride() = folder.isEmpty()      ? Path()
                                  : folder.isAbsolute() ? folder
                                                        : root().join(folder.text());
}

Path Path::documentsFolder() {
    MutexLock lock(documentsMutex());
    Path& cache = documentsCache();
    // The platform is asked on first use. If it fails, the cache stays empty, the caller gets an
    // empty path, and the next call asks again.
    if (cache.isEmpty()) {
        std::string device;
        if (platform::documentsFolder(device)) cache = Path(fromSystemName(device.c_str()));
    }
    return cache;
}

bool Path::setDocumentsFolder(const String& path) {
    const Path folder(path);
    if (folder.isEmpty()) return false;
    // The file system is used before the mutex is taken, so readers do not wait for it, and on
    // failure the previous folder stays in force.
    if (!File::exists(folder) && !File::createDirectory(folder, true)) return false;
    MutexLock lock(documentsMutex());
    documentsCache() = folder;
    return true;
}

// Works for files that are still to be written by asking about the nearest existing folder: for
// "\\Card\\new\\f" with only "\\Card" present, that is "\\Card". On failure bytes is left
// unchanged.
bool Path::freeSpace(const Path& path, std::uint64_t& bytes) {
    Path folder = path;
    if (!File::isDirectory(folder)) {
        folder = path.absoluteFromApplication().parent();
        while (!folder.isEmpty() && !folder.isRoot() && !File::isDirectory(folder)) folder = folder.parent();
        if (folder.isEmpty()) folder = root();
    }
    std::uint64_t free = 0;
    if (!platform::diskFreeSpace(SystemName(folder).c_str(), &free)) return false;
    bytes = free;
    return true;
}

// --- Wildcards -------------------------------------------------------------------------------

int Path::wildcardMatch(const String& pattern, const String& text, int flags) {
    return matchWildcard(pattern.c_str(), text.c_str(), flags);
}

// Ignores case. With separator set, "*" and "?" stop at a backslash; otherwise "*" runs across
// folders.
bool Path::matches(const String& pattern, const String& text, bool separator) {
    return wildcardMatch(pattern, text, MatchCaseFold | (separator ? MatchPathname : 0)) == 0;
}

bool Path::fileNameMatches(const String& pattern) const { return matches(pattern, fileName(), false); }

// Treats this path as a pattern and stops at the first entry, which makes it cheaper than
// counting.
bool Path::anyMatch() const {
    RefPtr<DirectoryIterator> it = DirectoryIterator::create(*this, false);
    return !it->next().isEmpty();
}

std::uint32_t Path::countFiles() const { return countEntries(*this, 1); }

std::uint32_t Path::countFolders() const { return countEntries(*this, 2); }

// --- Aliases -----------------------------------------------------------------------------------

String Path::resolveAlias() const {
    AliasTable& table = aliasTable();
    ReadLock lock(table.lock());
    const Alias* best = nullptr;
    // The longest fitting prefix wins whatever the order of the table: with aliases for "\\" and
    // "\\Card\\", the path "\\Card\\f" uses the second. best points into the table, so the read
    // lock is held until the result is built.
    for (const Alias& a : table.entries()) {
        if (text_.startsWith(a.prefix) && (!best || a.prefix.length() > best->prefix.length())) best = &a;
    }
    if (!best) return text_;
    return best->replacement.concat(text_.substr(best->prefix.length()));
}

// Appends copies to the list, so that mountedVolumes can do its slow file work without holding the
// lock.
void Path::aliasPrefixes(Vector<String>& list) {
    AliasTable& table = aliasTable();
    ReadLock lock(table.lock());
    for (const Alias& a : table.entries()) list.pushBack(a.prefix);
}

void Path::setAlias(const String& prefix, std::uint32_t tag, const String& replacement) {
    AliasTable& table = aliasTable();
    WriteLock lock(table.lock());
    table.set(aliasKey(prefix), tag, replacement);
}

bool Path::removeAlias(const String& prefix) {
    AliasTable& table = aliasTable();
    WriteLock lock(table.lock());
    return table.remove(aliasKey(prefix));
}

// --- Volumes -------------------------------------------------------------------------------------

bool Path::isMountedVolume() const {
    // The bare name is resolved from the root: this serves the folders
    // directly under the root, where volumes are mounted.
    const std::uint32_t attributes = platform::getFileAttributes(SystemName(fileName()).c_str());
    // The invalid value is ruled out first, because its bits are no attributes and must not be
    // read as such.
    return attributes != platform::kInvalidAttributes && (attributes & platform::kAttributeMounted) != 0;
}

// Collects volumes among the alias prefixes and the folders directly below them. The list is
// emptied first; when false is returned it may be filled in part and should not be used.
bool Path::mountedVolumes(Vector<Path>& list) {
    list.resize(0);
    Vector<String> prefixes;
    aliasPrefixes(prefixes);
    for (const String& prefixText : prefixes) {
        // The constructor takes off the closing backslash that alias keys carry; isMountedVolume
        // needs this, because it asks by the last name.
        const Path prefix(prefixText);
        if (!File::exists(prefix)) continue;
        if (prefix.isMountedVolume()) list.pushBack(prefix);
        RefPtr<DirectoryIterator> it = DirectoryIterator::openIn(prefix, String(u"*"), true);
        if (it->failed()) return false;
        Vector<Path> folders;
        bool allVolumes = true;
        for (Path p = it->next(); !p.isEmpty(); p = it->next()) {
            if (p.isMountedVolume())
                folders.pushBack(p);
            else
                allVolumes = false;
        }
        // The folders found are added only if at least one folder beside them is no volume. A
        // prefix without any folders ends here too.
        if (allVolumes) continue;
        for (const Path& p : folders) list.pushBack(p);
    }
    return true;
}

Path Path::volumeOf() const {
    const Path path = absoluteFromApplication();
    Vector<Path> volumes;
    if (!mountedVolumes(volumes)) return Path();
    const Path* best = nullptr;
    // The deepest volume wins, measured by length, since one volume can be mounted inside another.
    for (const Path& v : volumes)
        if (path.isUnder(v) && (!best || v.length() > best->length())) best = &v;
    return best ? *best : Path();
}

// Finds the deepest volume that holds either path and then asks whether it holds both. With
// volumes "\\" and "\\Card", the paths "\\a" and "\\Card\\b" both lie under the root, but "\\Card"
// is deeper and lacks "\\a", so the answer is false.
bool Path::sameVolume(const Path& a, const Path& b) {
    Vector<Path> volumes;
    if (!mountedVolumes(volumes)) return false;
    const Path* best = nullptr;
    for (const Path& v : volumes) {
        if ((a.isUnder(v) || b.isUnder(v)) && (!best || v.length() > best->length())) best = &v;
    }
    // Two paths on no known volume give false, so a caller must read false as "not known to be the
    // same".
    return best && a.isUnder(*best) && b.isUnder(*best);
}

}  // namespace os
