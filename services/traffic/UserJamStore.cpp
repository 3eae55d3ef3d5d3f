#include "services/traffic/UserJamStore.h"

#include "services/traffic/JamDataSet.h"
#include "services/traffic/JamLayer.h"

namespace services::traffic {

// One map's values, written into the store's pending set.
class UserJamStore::Table final : public app::JamTable {
public:
    Table(UserJamStore& store, std::int32_t mapNumber)
        : store_(store), key_(static_cast<std::uint32_t>(mapNumber)) {}

    void setValue(std::uint32_t localId, std::uint8_t value) override {
        os::MutexLock edits(store_.editLock_);
        JamDataSet* pending = store_.sets_.beginUpdate();
        os::MutexLock held(pending->lock());
        if (value == 0 || value == kJamLevelAbsent) {
            if (JamLayer* layer = pending->layerByKey(key_)) layer->removeLevel(localId);
            return;
        }
        pending->layerFor(key_)->setLevel(localId, value);
    }

    // Only a marked set is published: values set and never marked stay
    // out of routing's sight.
    void markChanged() override {
        os::MutexLock edits(store_.editLock_);
        store_.sets_.beginUpdate()->setUpdating(true);
    }

private:
    UserJamStore& store_;
    std::uint32_t key_;
};

UserJamStore::UserJamStore() = default;

UserJamStore::~UserJamStore() = default;

std::int32_t UserJamStore::jamLevel(std::int32_t mapNumber, std::uint32_t element, std::int32_t& a,
                                    std::int32_t& b) {
    if (mapNumber < 0) return app::TrafficSource::kNoInformation;
    const std::shared_ptr<JamDataSet> set = sets_.current();
    return set->speedFactor(static_cast<std::uint32_t>(mapNumber), element, a, b);
}

bool UserJamStore::hasData() { return sets_.current()->hasJams(); }

void UserJamStore::refresh() {
    os::MutexLock edits(editLock_);
    sets_.commit();
}

void UserJamStore::setReference(const os::Point& around) {
    os::MutexLock edits(editLock_);
    reference_ = around;
}

void UserJamStore::setMap(app::OpenedMap* map) {
    os::MutexLock edits(editLock_);
    map_ = map;
}

void UserJamStore::reload() {
    os::MutexLock edits(editLock_);
    sets_.reload(false);
    // The empty set is published with its area, as a set of its own: the
    // one routing holds is never written.
    JamDataSet* around = sets_.beginUpdate();
    around->setAreaCenter(reference_);
    around->setUpdating(true);
    sets_.commit();
    reloadedFor_ = map_;
}

app::JamTable& UserJamStore::table(std::int32_t mapNumber) {
    os::MutexLock edits(editLock_);
    std::unique_ptr<Table>& table = tables_[mapNumber];
    if (table == nullptr) table = std::make_unique<Table>(*this, mapNumber);
    return *table;
}

}  // namespace services::traffic
