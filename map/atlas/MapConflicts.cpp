/*
 * Builds the report from a resolved AtlasContent: the loaded atlases, then the conflicts, then the
 * deletions. A conflict pair holds two indexes into the parts, winner first and loser second. One
 * walk over the pairs sorts the losers into two texts, and each is added under its heading only
 * when it has a line.
 */
#include "map/atlas/MapConflicts.h"

#include <algorithm>

#include "base/text/Translate.h"
#include "map/atlas/AtlasContent.h"

namespace map {

namespace {

os::String quoted(const AtlasEntry& part, std::uint16_t language) {
    os::String out(u"\"");
    out.append(part.titles.get(language));
    out.appendChars(u"\"");
    return out;
}

}  // namespace

bool MapConflicts::report(const AtlasContent& content, std::uint16_t language, os::String& report,
                          os::String& conflicted) {
    const auto& pairs = content.conflicts();
    if (pairs.empty()) return false;
    const std::vector<AtlasEntry>& parts = content.parts();

    report = os::tr(u"The following maps were loaded: ");
    const std::vector<std::uint32_t>& loaded = content.acceptedParts();
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        report.append(quoted(parts[loaded[i]], language));
        report.append(i + 1 == loaded.size() ? os::String(u"\n") : os::tr(u", "));
    }

    const std::vector<std::uint32_t>& deleted = content.droppedParts();
    os::String conflicts;
    os::String deletions;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const AtlasEntry& loser = parts[pairs[i].second];
        // Deletion goes first: a dropped loser gets no conflict line and is not named in
        // conflicted.
        if (std::find(deleted.begin(), deleted.end(), pairs[i].second) != deleted.end()) {
            deletions.append(quoted(loser, language));
            deletions.appendChars(u"\n");
            continue;
        }
        // The text is never cleared here, so the separator also parts a new name from what the
        // caller already had in it.
        if (!conflicted.isEmpty()) conflicted.appendChars(u", ");
        conflicted.append(quoted(loser, language));
        conflicts.append(quoted(loser, language));
        conflicts.append(os::tr(u" conflicted with "));
        conflicts.append(quoted(parts[pairs[i].first], language));
        // Further winners over the same atlas join its line.
        while (i + 1 < pairs.size()) {
            // Only neighbouring pairs are joined, by equal name and version of the loser: the
            // pairs (0, 2) and (1, 2) give one line, in which 2 conflicted with 0 and 1.
            const AtlasEntry& next = parts[pairs[i + 1].second];
            if (!next.name.equals(loser.name) || AtlasVersion::compare(next.version, loser.version) != 0)
                break;
            ++i;
            conflicts.append(os::tr(u", "));
            conflicts.append(quoted(parts[pairs[i].first], language));
        }
        conflicts.appendChars(u"\n");
    }
    if (!conflicts.isEmpty()) {
        report.append(os::tr(u"Map conflicts detected: "));
        report.append(conflicts);
    }
    if (!deletions.isEmpty()) {
        report.append(os::tr(u"Following maps will be deleted: "));
        report.append(deletions);
    }
    return !conflicts.isEmpty() || !deletions.isEmpty();
}

}  // namespace map
