// Old versions kept the search history in numbered settings keys; it moves
// into the history file once, and the keys go.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/files/File.h"
#include "base/settingsfile/Setting.h"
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

// The settings under one item's old keys.  They live only for the import:
// while registered, the store hands each its entry; marked not persisted,
// the keys leave the store at its next save.  All items' settings are made
// before the first is read, so that one pass over the store serves them.
struct OldItemKeys {
    OldItemKeys(os::SettingsRegistry& registry, std::int32_t index)
        : prefix(os::String::format(u"%ls%d", kKeyPrefix, index)),
          name(registry, key(u"_name").c_str(), u"", false),
          kind(registry, key(u"_rgn").c_str(), kHistoryKindPoint, false),
          type(registry, key(u"_type").c_str(), 0, false),
          x(registry, key(u"_pos_x").c_str(), -1, false),
          y(registry, key(u"_pos_y").c_str(), -1, false),
          scale(registry, key(u"_scale").c_str(), -1, false) {}
    ~OldItemKeys() {
        for (os::Setting* setting : std::initializer_list<os::Setting*>{&name, &kind, &type, &x, &y, &scale})
            setting->setNotPersisted(true);
    }

    os::String key(const char16_t* suffix) const { return prefix.concat(os::String(suffix)); }

    std::unique_ptr<HistoryItem> item() {
        auto made = std::make_unique<HistoryItem>();
        made->name = composedOf(name.get());
        made->kind = kind.get();
        made->type = type.get();
        made->x = x.get();
        made->y = y.get();
        made->scale = scale.get();
        if (made->kind == kHistoryKindPoint && made->type == 0) made->kind = kHistoryKindUntypedPoint;
        return made;
    }

    os::String prefix;
    os::StringSetting name;
    os::EnumSetting kind, type, x, y, scale;
};

}  // namespace

void SearchHistory::importFromSettings(settings::Settings& settings) {
    os::SettingsRegistry& registry = settings.registry();
    os::SettingsStorage* storage = registry.storage();
    if (!storage) return;
    std::int32_t length = 0;
    {
        os::EnumSetting old(registry, u"HistoryLength", 0, false);
        const bool stored = old.loadStored();
        length = old.get();
        old.setNotPersisted(true);
        if (!stored) return;
    }

    const os::Path current = filePath(kHistoryFileVersion);
    if (!os::File::exists(current) || os::File::size(current) == 0) {
        {
            os::MutexLock hold(lock());
            const std::int32_t count = std::clamp<std::int32_t>(length, 0, kFavouritesLimit);
            std::vector<std::unique_ptr<OldItemKeys>> keys;
            keys.reserve(static_cast<std::size_t>(count));
            for (std::int32_t i = 0; i < count; ++i)
                keys.push_back(std::make_unique<OldItemKeys>(registry, i));
            HistoryList history, favourites;
            for (auto& old : keys) {
                history.push_back(old->item());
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
