/*
 * Turns a registry of file formats into picker rows, and the picker's answer back into a path or a
 * format. Both choosers copy the registry into a list of format pointers, build rows from that
 * list and hand them to FileDlg. Opening needs only the path back, so its rows may skip and merge
 * formats. Saving uses the chosen row as an index into the list, so its rows must stay one for one
 * with it. The street and house line at the end shares none of this.
 */
#include "screens/gps/FileFormatChoosers.h"

#include <algorithm>
#include <cstdint>

#include "base/files/FileFormat.h"
#include "map/formats/objects/ComposedText.h"
#include "screens/mapscreen/NamePair.h"
#include "screens/mapscreen/cards/CardServices.h"

namespace screens {

bool collectFormats(const os::FormatList& registry, FormatPointers& formats) {
    // A push that fails leaves the list as it was; a later one may still fit.
    for (std::uint32_t i = 0; i < registry.count(); ++i) (void)formats.pushBack(registry.at(i));
    // The result speaks of the registry, not of the list: with three formats registered and no
    // push succeeding it is still true while the list stays empty.
    return registry.count() != 0;
}

void addFilterRow(screens::FilterRows& rows, const os::TrText& name, const os::String& mask,
                  const os::String& extension) {
    auto row = std::make_unique<screens::FilterRow>();
    row->name = name;
    row->first = mask;
    row->second = extension;
    rows.push_back(std::move(row));
}

void addOpenFilterRows(screens::FilterRows& rows, const FormatPointers& formats) {
    FormatPointers taken;
    for (const os::FileType* format : formats) {
        if (format == nullptr || format->mask().isEmpty()) continue;
        // Formats are compared by address, so two separate objects with the same mask both get a
        // row.
        if (std::find(taken.begin(), taken.end(), format) != taken.end()) continue;
        // A format that finds no room is left out of both the combined mask
        // and the rows, so the two always agree.
        (void)taken.pushBack(format);
    }
    os::String masks;
    for (std::uint32_t i = 0; i < taken.size(); ++i) {
        if (i != 0) masks.appendChar(u';');
        masks.append(taken[i]->mask());
    }
    addFilterRow(rows, os::TrText{u"All formats", nullptr}, os::String(), masks);
    for (const os::FileType* format : taken)
        addFilterRow(rows, format->displayName(), format->mask(), format->extension());
}

void addSaveFilterRows(screens::FilterRows& rows, const FormatPointers& formats) {
    for (const os::FileType* format : formats)
        addFilterRow(rows, format->displayName(), format->mask(), format->extension());
}

bool chooseFileToOpen(const os::String& key, os::String& path, const os::FormatList& registry) {
    FormatPointers formats;
    if (!collectFormats(registry, formats)) return false;
    screens::FilterRows rows;
    addOpenFilterRows(rows, formats);
    return screens::FileDlg::run(key, rows, path);
}

const os::FileType* chooseFileToSave(const os::String& key, os::String& path, const os::FormatList& registry,
                                     const os::FileType* preselected) {
    FormatPointers formats;
    if (!collectFormats(registry, formats)) return nullptr;
    screens::FilterRows rows;
    addSaveFilterRows(rows, formats);
    std::int32_t first = 0;
    if (preselected != nullptr) {
        const auto at = std::find(formats.begin(), formats.end(), preselected);
        // A preselected format that collectFormats had no room for counts as not found too: with
        // three listed formats, first becomes 3.
        first = static_cast<std::int32_t>(at - formats.begin());
    }
    const std::int32_t chosen = screens::FileDlg::runSave(key, rows, path, first);
    // The rows were built from the formats one for one.
    if (chosen < 0 || static_cast<std::uint32_t>(chosen) >= formats.size()) return nullptr;
    return formats[static_cast<std::uint32_t>(chosen)];
}

void formatStreetAndHouse(const map::ObjectInfo& item, map::ComposedText& out) {
    const os::String& house =
        ((item.flags & map::ObjectInfo::kFlagHouseInName) != 0) ? item.name : item.houseNumber;
    screens::formatNamePair(item.street, house, out);
}

}  // namespace screens
