// The search history: the places the user chose, newest first (at most 100
// kept by additions), and the favourites, the places chosen most often (at
// most 1000).  Both live in one file in the content root and nowhere else:
// every operation reads the file, changes the lists and writes it back
// under the one history lock, which the cloud synchronisation's thread
// takes as well.
//
// A file that cannot be read is never written over: the next save moves
// it aside to "History.08.bad" first, and the user is told once.
#pragma once

#include <cstdint>

#include "base/files/Path.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "search/history/HistoryItem.h"

namespace os {
class Mutex;
}  // namespace os

namespace proto::cloud {
class FindHistoryItems;
class HistoryItems;
}  // namespace proto::cloud

namespace settings {
class Settings;
}  // namespace settings

namespace search {

class SearchHistory {
public:
    static constexpr std::uint32_t kHistoryLimit = 100;
    static constexpr std::uint32_t kFavouritesLimit = 1000;
    // Favourites above this position are never removed to make room.
    static constexpr std::uint32_t kProtectedFavourites = 100;

    // Told after each local change, outside the lock, with 1: the cloud
    // synchronisation marks the history for upload.
    using CloudNotice = void (*)(std::int32_t what);
    // Null: changes are told to no one.
    static void setCloudNotice(CloudNotice notice);
    static CloudNotice installedCloudNotice();

    // The lock of every read-change-write of the file.
    static os::Mutex& lock();

    // "History.bin" for versions 1 and 2, else "History.%02d.bin".
    static os::String fileName(std::uint32_t version);
    // In the content root.
    static os::Path filePath(std::uint32_t version);
    // Where a damaged current file is kept.
    static os::Path damagedFilePath();

    // Appends the file's entries to the lists given; true when a file was
    // read.  Without any file, an empty one is written.
    static bool load(HistoryList* history, HistoryList* favourites);
    // Writes the current file (under a temporary name, then in its place).
    static void save(const HistoryList& history, const HistoryList& favourites);

    // Records a chosen place in both lists.
    static void add(const HistoryItem& item);
    static void addPlace(const os::String& name, const os::String& description, const os::Point& point,
                         std::int32_t scale, std::int32_t kind, std::int32_t type);
    static void addNamedPlace(const map::ComposedText& name, const os::String& description,
                              const os::Point& point, std::int32_t scale, std::int32_t kind,
                              std::int32_t type);
    static void addStreet(const os::String& name, const os::String& description, const os::Point& point,
                          std::int32_t scale, std::int32_t kind, std::int32_t type);
    // The texts in the order of the object information record: A, D, E, B,
    // C; the map object kind becomes the item kind.
    static void addObject(const os::String& a, const os::String& d, const os::String& e, const os::String& b,
                          const os::String& c, const os::Point& point, std::int32_t scale, std::int32_t type,
                          const os::String& f, std::int32_t objectKind);

    // A house (kind 7) and a crossing (kind 8), with the outline of the map
    // object they stand for; none for object index 0.
    static void addHouse(const os::String& name, const os::String& description, const os::Point& point,
                         std::int32_t scale, std::int32_t type, std::int32_t objectKind,
                         std::int32_t mapNumber, std::uint32_t objectIndex);
    static void addCrossing(const os::String& name, const os::String& description, const os::Point& point,
                            std::int32_t scale, std::int32_t type, std::int32_t objectKind,
                            std::int32_t mapNumber, std::uint32_t objectIndex);

    // The list replaces the favourites (favourites set) or the history in
    // the file; the other list stays.
    static void replaceList(const HistoryList& list, bool favourites);
    static void removeAt(std::uint32_t index, bool favourites);
    static void clearAll();

    // The two list steps of add, on lists in memory.
    static void addToHistory(HistoryList& history, const HistoryItem& item);
    static void addToFavorites(HistoryList& favourites, const HistoryItem& item);

    // The cloud exchange, on the synchronisation's thread.  Data that do
    // not fit, and a file that cannot be read, throw
    // net::ProtoDataException; an import leaves the file untouched then.
    static void exportForCloud(proto::cloud::FindHistoryItems& message);
    static void importFromCloud(const proto::cloud::FindHistoryItems& message);
    static void importProto(const proto::cloud::HistoryItems& part, HistoryList& into);

    // Moves the history that old versions kept in settings keys into the
    // file, once; the keys go in any case.
    static void importFromSettings(settings::Settings& settings);
};

}  // namespace search
