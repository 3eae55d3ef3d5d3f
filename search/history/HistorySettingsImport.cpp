// Old versions kept the search history in numbered settings keys; it moves
// into the history file once, and the keys go.
#include <algorithm>
#include <cstdint>

#include "base/files/File.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/threads/Mutex.h"
#include "search/history/HistoryFile.h"
#include "search/history/HistoryStore.h"
#include "search/history/SearchHistory.h"
#include "settings/Settings.h"

namespace search {
namespace {

constexpr const char16_t* kKeyPrefix = u"historyItem_";

std::int32_t storedInt(os::SettingsStorage& storage, const os::String& key, std::int32_t fallback) {
    std::int32_t value = fallback;
    return storage.readInt32(key, value) ? value : fallback;
}

std::unique_ptr<HistoryItem> storedItem(os::SettingsStorage& storage, std::int32_t index) {
    const os::String prefix = os::String::format(u"%ls%d", kKeyPrefix, index);
    const auto key = [&prefix](const char16_t* suffix) { return prefix.concat(os::String(suffix)); };
    auto item = std::make_unique<HistoryItem>();
    os::String name;
    storage.readString(key(u"_name"), name);
    item->name = composedOf(name);
    item->kind = storedInt(storage, key(u"_rgn"), kHistoryKindPoint);
    item->type = storedInt(storage, key(u"_type"), 0);
    item->x = storedInt(storage, key(u"_pos_x"), -1);
    item->y = storedInt(storage, key(u"_pos_y"), -1);
    item->scale = storedInt(storage, key(u"_scale"), -1);
    if (item->kind == kHistoryKindPoint && item->type == 0) item->kind = kHistoryKindUntypedPoint;
    return item;
}

}  // namespace

void SearchHistory::importFromSettings(settings::Settings& settings) {
    os::SettingsStorage* storage = settings.registry().storage();
    if (!storage) return;
    std::int32_t length = 0;
    if (!storage->readInt32(os::String(u"HistoryLength"), length)) return;

    const os::Path current = filePath(kHistoryFileVersion);
    if (!os::File::exists(current) || os::File::size(current) == 0) {
        {
            os::MutexLock hold(lock());
            const std::int32_t count = std::clamp<std::int32_t>(length, 0, kFavouritesLimit);
            HistoryList history, favourites;
            for (std::int32_t i = 0; i < count; ++i) {
                history.push_back(storedItem(*storage, i));
                favourites.push_back(history.back()->clone());
            }
            history_store::saveLocked(history, favourites, false);
        }
        history_store::notifyCloud();
    }
    storage->removeKeysWithPrefix(os::String(kKeyPrefix));
    history_store::showPendingErrors();
}

}  // namespace search
