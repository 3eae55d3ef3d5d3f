/*
 * Joins the separate traffic sources behind one TrafficSource interface and hands out jam sources
 * built on them. ModuleSet makes the single sources in its constructor from the installed
 * TrafficServices, so these must be installed first; combinations and jam sources are built on
 * demand and cached by kind mask. A combination made by the set borrows its members and starts and
 * stops them with the map, while one made for a single map owns its members and ignores map
 * events. Lookups go through the members in order and take the first real answer; commands,
 * drawing, texts and totals go to every member.
 */
#include "app/modules/ModuleSet.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "app/content/ContentFolders.h"
#include "app/map/CurrentMapModule.h"
#include "app/modules/RoutingGraph.h"
#include "app/route/JamSource.h"
#include "app/route/RouteOptions.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "settings/Settings.h"

namespace app {

namespace {

// Not owned: nothing here deletes it, and null means that no services are installed. The release
// store and acquire load pair up, so a thread that sees the pointer also sees the finished object
// behind it.
std::atomic<TrafficServices*> gTrafficServices{nullptr};

// Change counters are sums and increments that may pass the int32 range
// after long runs; they wrap as the 32-bit value does instead of overflowing.
std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) {
    // Unsigned addition is defined to wrap, where signed overflow is undefined: 2147483647 + 1
    // gives -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// A user-jam source's source for one map: answers from the store as it is,
// with the version the source had when it was made.
class UserJamMapSource final : public TrafficSource {
public:
    UserJamMapSource(std::shared_ptr<JamStore> store, std::int32_t version, std::int32_t mapNumber)
        : store_(std::move(store)), version_(version), mapNumber_(mapNumber) {}

    // This source already belongs to one map, so there is no narrower one to make.
    std::unique_ptr<TrafficSource> createMapSource(std::int32_t, std::int32_t) override { return nullptr; }
    std::int32_t jamLevel(std::uint32_t element, std::int32_t& a, std::int32_t& b) override {
        return store_->jamLevel(mapNumber_, element, a, b);
    }
    void stop() override {}
    void start() override {}
    void holdData(std::int32_t) override {}
    void waitData() override {}
    bool hasData(std::int32_t mask) override {
        return (mask & TrafficKind::kUserJams) != 0 && store_->hasData();
    }
    std::int32_t statusLevel() override { return kNotLoaded; }
    std::int32_t dataVersion() override { return version_; }
    void statusText(os::String&) override {}
    void infoText(os::String&) override {}
    void updateNow() override {}
    bool applyPendingData() override { return false; }
    std::int32_t kinds() override { return TrafficKind::kUserJams; }
    void drawJams(const os::Rect&, JamLevelVisitor&, std::int32_t) override {}
    bool bounds(os::Rect&) override { return false; }

private:
    // Shared with the UserJamSource, so a map source still in use keeps the store alive after that
    // source is gone.
    std::shared_ptr<JamStore> store_;
    std::int32_t version_;
    std::int32_t mapNumber_;
};

}  // namespace

void TrafficServices::install(TrafficServices* services) {
    gTrafficServices.store(services, std::memory_order_release);
}

TrafficServices* TrafficServices::installed() { return gTrafficServices.load(std::memory_order_acquire); }

// ---- CombinedJamAccessor ----

std::int32_t CombinedJamAccessor::jamClass(std::uint32_t element, std::int32_t& a, std::int32_t& b) {
    // Members are asked in order until one returns something other than kNoInformation; that
    // answer hides whatever later members know about the element.
    for (JamExtraAccessor* member : members_)
        if (const std::int32_t answer = member->jamClass(element, a, b);
            answer != TrafficSource::kNoInformation)
            return answer;
    return TrafficSource::kNoInformation;
}

void CombinedJamAccessor::visitLevels(const os::Rect& rectangle, JamLevelVisitor& visitor,
                                      std::int32_t flags) {
    // Every member reports to the same visitor and nothing is merged here, so an element known to
    // two members can be visited twice.
    for (JamExtraAccessor* member : members_) member->visitLevels(rectangle, visitor, flags);
}

bool CombinedJamAccessor::byteMapValue(std::uint32_t key, std::uint8_t& out) {
    // The first member that returns true settles the answer, and false means that none did. The
    // other bool queries of this class search the same way, each from the start, so two queries in
    // a row may be answered by different members.
    for (JamExtraAccessor* member : members_)
        if (member->byteMapValue(key, out)) return true;
    return false;
}

bool CombinedJamAccessor::shiftByte(std::uint8_t& out) {
    for (JamExtraAccessor* member : members_)
        if (member->shiftByte(out)) return true;
    return false;
}

bool CombinedJamAccessor::coarseValue(std::uint32_t element, std::uint8_t& out) {
    for (JamExtraAccessor* member : members_)
        if (member->coarseValue(element, out)) return true;
    return false;
}

bool CombinedJamAccessor::pathsAt(std::uint32_t value, std::uint32_t node, std::uint32_t kind,
                                  std::vector<std::uint32_t>& out) {
    for (JamExtraAccessor* member : members_)
        if (member->pathsAt(value, node, kind, out)) return true;
    return false;
}

bool CombinedJamAccessor::recordElements(std::uint32_t recordIndex, std::vector<std::uint32_t>& out) {
    for (JamExtraAccessor* member : members_)
        if (member->recordElements(recordIndex, out)) return true;
    return false;
}

bool CombinedJamAccessor::parameterA(std::uint8_t& out) {
    for (JamExtraAccessor* member : members_)
        if (member->parameterA(out)) return true;
    return false;
}

// ---- CombinedTrafficSource ----

std::vector<JamExtraAccessor*> CombinedTrafficSource::extraAccessorsOf(
    const std::vector<TrafficSource*>& members) {
    // Members without an accessor are left out. The pointers are collected once, when the
    // combination is built, so each accessor has to stay valid as long as the combination uses it.
    std::vector<JamExtraAccessor*> accessors;
    for (TrafficSource* member : members)
        if (JamExtraAccessor* accessor = member->extraAccessor()) accessors.push_back(accessor);
    return accessors;
}

// The accessor list is read from members_, not from the parameter, which has been moved from by
// then. This relies on members_ being declared before accessor_ in the class, because members are
// initialised in declaration order.
CombinedTrafficSource::CombinedTrafficSource(std::vector<TrafficSource*> members, bool ownsMembers)
    : members_(std::move(members)), ownsMembers_(ownsMembers), accessor_(extraAccessorsOf(members_)) {}

CombinedTrafficSource::CombinedTrafficSource(std::vector<TrafficSource*> members,
                                             CurrentMapModule& currentMap)
    : CombinedTrafficSource(std::move(members), false) {
    followsMap_ = true;
    settings::Settings& settings = settings::Settings::instance();
    // No map has closed yet, so the settings stand in for the status level at closing: either one
    // being on makes the first opened map start the sources.
    resumeLevel_ = settings.ShowJams.get() || settings.UseJams.get() ? 1 : 0;
    // Connected after resumeLevel_ is set, because onMapOpened decides by it.
    connections_ = std::make_unique<os::EventConnections>(this);
    connections_->add(currentMap.events(), &CombinedTrafficSource::onMapOpened);
    connections_->add(currentMap.events(), &CombinedTrafficSource::onMapClosing);
}

CombinedTrafficSource::~CombinedTrafficSource() {
    // No map event may reach a combination that is half gone.
    connections_.reset();
    if (ownsMembers_)
        for (TrafficSource* member : members_) delete member;
}

void CombinedTrafficSource::onMapOpened(MapOpenedEvent&) {
    if (resumeLevel_ == 0) return;
    try {
        start();
    } catch (const os::Exception&) {
        // A source that cannot start must not keep the map from opening.
    }
}

void CombinedTrafficSource::onMapClosing(MapClosingEvent&) {
    try {
        // Read before stop(), which sets resumeLevel_ to 0. With a level of 2 at closing, stop()
        // writes 0, the line after it writes 2, and the next opened map starts the sources; a
        // level of 0 leaves them stopped.
        const std::int32_t levelAtClosing = statusLevel();
        stop();
        // Sources that were doing anything start again with the next map.
        resumeLevel_ = levelAtClosing;
    } catch (const os::IOException&) {
    }
}

std::unique_ptr<TrafficSource> CombinedTrafficSource::createMapSource(std::int32_t mapNumber,
                                                                      std::int32_t purpose) {
    std::vector<std::unique_ptr<TrafficSource>> kept;
    for (TrafficSource* member : members_) {
        std::unique_ptr<TrafficSource> answer = member->createMapSource(mapNumber, purpose);
        // Answers that are null or hold no data of any kind are dropped, so three members of which
        // two have data give a combination of two, in the same order.
        if (answer != nullptr && answer->hasData(TrafficKind::kAll)) kept.push_back(std::move(answer));
    }
    if (kept.empty()) return nullptr;
    std::vector<TrafficSource*> raw;
    raw.reserve(kept.size());
    for (const std::unique_ptr<TrafficSource>& member : kept) raw.push_back(member.get());
    // raw only borrows. If building the combination throws, its destructor does not run and kept
    // still frees the sources; releasing them earlier would leak them in that case.
    auto combination = std::make_unique<CombinedTrafficSource>(std::move(raw), true);
    // The combination owns them from here on.
    for (std::unique_ptr<TrafficSource>& member : kept) (void)member.release();
    return combination;
}

JamValueAccessor* CombinedTrafficSource::weightsAccessor() {
    for (TrafficSource* member : members_)
        if (JamValueAccessor* accessor = member->weightsAccessor()) return accessor;
    return nullptr;
}

JamValueAccessor* CombinedTrafficSource::jamAccessor() {
    for (TrafficSource* member : members_)
        if (JamValueAccessor* accessor = member->jamAccessor()) return accessor;
    return nullptr;
}

std::int32_t CombinedTrafficSource::jamLevel(std::uint32_t element, std::int32_t& a, std::int32_t& b) {
    // The order of members_ is their priority: in the combinations made by objectFor the user's
    // own jams come first and hide an online or TMC value for the same element.
    for (TrafficSource* member : members_)
        if (const std::int32_t answer = member->jamLevel(element, a, b); answer != kNoInformation)
            return answer;
    return kNoInformation;
}

void CombinedTrafficSource::prepareRegion(LocationIndex* roadData, const os::Rect& region) {
    for (TrafficSource* member : members_) member->prepareRegion(roadData, region);
}

void CombinedTrafficSource::stop() {
    // Sources stopped on purpose stay stopped when the next map opens.
    if (followsMap_) resumeLevel_ = 0;
    for (TrafficSource* member : members_) member->stop();
}

void CombinedTrafficSource::start() {
    // An exception from one member ends the loop: those before it stay started and those after it
    // are not reached.
    for (TrafficSource* member : members_) member->start();
}

void CombinedTrafficSource::holdData(std::int32_t flag) {
    for (TrafficSource* member : members_) member->holdData(flag);
}

void CombinedTrafficSource::waitData() {
    for (TrafficSource* member : members_) member->waitData();
}

bool CombinedTrafficSource::hasData(std::int32_t mask) {
    for (TrafficSource* member : members_)
        if ((member->kinds() & mask) != 0 && member->hasData(mask)) return true;
    return false;
}

std::int32_t CombinedTrafficSource::statusLevel() {
    // The highest member level counts: levels 0 and 2 give 2. Since the search begins at 0, a
    // combination without members reports 0, which onMapOpened takes as nothing to resume.
    std::int32_t highest = 0;
    for (TrafficSource* member : members_) highest = std::max(highest, member->statusLevel());
    return highest;
}

std::int32_t CombinedTrafficSource::dataVersion() {
    // A change in one member shows in the sum: versions 3 and 5 give 8, and 9 once the second
    // moves to 6. The sum is meant for comparing with an earlier one, not for ordering, as it may
    // wrap.
    std::int32_t sum = 0;
    for (TrafficSource* member : members_) sum = wrappingAdd(sum, member->dataVersion());
    return sum;
}

void CombinedTrafficSource::statusText(os::String& out) {
    // The caller's old text is discarded. Each member writes into a fresh string, so it cannot
    // overwrite the text of those before it, and the parts are joined without a separator.
    out = os::String();
    for (TrafficSource* member : members_) {
        os::String part;
        member->statusText(part);
        out.append(part);
    }
}

void CombinedTrafficSource::infoText(os::String& out) {
    out = os::String();
    for (TrafficSource* member : members_) {
        os::String part;
        member->infoText(part);
        out.append(part);
    }
}

void CombinedTrafficSource::updateNow() {
    for (TrafficSource* member : members_) member->updateNow();
}

bool CombinedTrafficSource::applyPendingData() {
    for (TrafficSource* member : members_)
        if (member->applyPendingData()) return true;
    return false;
}

std::int32_t CombinedTrafficSource::trafficScore() {
    std::int32_t highest = 0;
    for (TrafficSource* member : members_) highest = std::max(highest, member->trafficScore());
    return highest;
}

std::int32_t CombinedTrafficSource::kinds() {
    std::int32_t all = 0;
    for (TrafficSource* member : members_) all |= member->kinds();
    return all;
}

void CombinedTrafficSource::drawJams(const os::Rect& rectangle, JamLevelVisitor& target, std::int32_t flags) {
    for (TrafficSource* member : members_) member->drawJams(rectangle, target, flags);
}

bool CombinedTrafficSource::bounds(os::Rect& out) {
    // Only members that report bounds widen the rectangle. The result is true even if none did,
    // and out is then a default-built Rect.
    os::Rect all;
    for (TrafficSource* member : members_) {
        os::Rect part;
        if (member->bounds(part)) all.extendByRect(part);
    }
    out = all;
    return true;
}

void CombinedTrafficSource::resetNotice() {
    for (TrafficSource* member : members_) member->resetNotice();
}

bool CombinedTrafficSource::hasNotice() {
    for (TrafficSource* member : members_)
        if (member->hasNotice()) return true;
    return false;
}

// ---- UserJamSource ----

UserJamSource::UserJamSource(std::shared_ptr<JamStore> store) : store_(std::move(store)) {
    // Checked before the listener is added, so a failed construction leaves no pointer to this
    // object in the registry.
    if (store_ == nullptr) throw os::Exception(u"The user jam source needs a jam store");
    os::PathSetting& mapFile = settings::Settings::instance().MapFileName;
    // Kept for the destructor, which needs it to remove the listener. A null registry means that
    // changes of the map file are not followed.
    registry_ = mapFile.registry();
    if (registry_ != nullptr) registry_->addListener(this, mapFile);
}

UserJamSource::~UserJamSource() {
    // The registry outlives the modules; asking the settings object here
    // could build a new one during shut-down.
    if (registry_ != nullptr) registry_->removeListenerFromAll(this);
}

std::unique_ptr<TrafficSource> UserJamSource::createMapSource(std::int32_t mapNumber, std::int32_t) {
    // Never null, even for a map without user jams; a combination that asks for it drops it again
    // if hasData says no.
    return std::make_unique<UserJamMapSource>(store_, version_, mapNumber);
}

bool UserJamSource::hasData(std::int32_t mask) {
    return (mask & TrafficKind::kUserJams) != 0 && store_->hasData();
}

bool UserJamSource::applyPendingData() {
    store_->refresh();
    // The new version tells readers of dataVersion() that the store was refreshed. Map sources
    // made earlier read the same store but keep their old number.
    version_ = wrappingAdd(version_, 1);
    return true;
}

void UserJamSource::reloadAround() {
    os::Point around;
    TrafficServices* services = TrafficServices::installed();
    if (services != nullptr) {
        // With GPS off the last position is not asked for at all. When it is off or has no
        // position, the map anchor replaces whatever is in around; without services the
        // default-built point is used.
        if (!services->gpsOn() || !services->lastKnownPosition(around))
            around = services->mapAnchorPosition();
    }
    // The point and the map are handed over before reload(), so that it finds both in place.
    store_->setReference(around);
    store_->setMap(currentMap());
    store_->reload();
}

void UserJamSource::setJamValue(std::int32_t elementId, std::uint8_t value) {
    // -1 means no element; cast to unsigned it would become 4294967295 and be split into a map
    // number and local id like a real one.
    if (elementId == -1) return;
    const ElementId element(static_cast<std::uint32_t>(elementId));
    JamTable& table = store_->table(element.mapNumber());
    table.setValue(element.localId(), value);
    table.markChanged();
}

// The changed settings need no checking, since the constructor registers for MapFileName alone.
void UserJamSource::settingsChanged(const os::List<os::Setting*>&) { reloadAround(); }

// ---- ModuleSet ----

ModuleSet::ModuleSet(CurrentMapModule& currentMap, Module* tmcProvider) : currentMap_(currentMap) {
    TrafficServices* services = TrafficServices::installed();
    // The single sources are made only in this constructor, so a set built without services stays
    // without them, even if services are installed later.
    if (services == nullptr) return;
    // A null store leaves userJams_ empty, which avoids the exception UserJamSource throws for it.
    if (std::shared_ptr<JamStore> store = services->openJamStore(os::String(), 0, 0))
        userJams_ = std::make_unique<UserJamSource>(std::move(store));
    if (tmcProvider != nullptr) tmc_ = services->createTmcSource(*tmcProvider);
    onlineJams_ = services->createJamsClient(ContentFolders::cacheFolder());
}

ModuleSet::~ModuleSet() {
    // Users go before what they use: jam sources were built on the combinations, and the
    // combinations hold plain pointers to the single sources and listen to map events until they
    // are destroyed.
    jamSources_.clear();
    for (auto& entry : combinations_) entry.second.reset();
    combinations_.clear();
    userJams_.reset();
    reserved_.reset();
    tmc_.reset();
    onlineJams_.reset();
}

TrafficSource* ModuleSet::get(std::int32_t kind) {
    // A single kind gives null when its source was not made, while kAll always gives a
    // combination, possibly an empty one. Other masks give null here and have to go through
    // objectFor.
    switch (kind) {
    case TrafficKind::kOnlineJams:
        return onlineJams_.get();
    case TrafficKind::kTmc:
        return tmc_.get();
    case TrafficKind::kReserved:
        return reserved_.get();
    case TrafficKind::kUserJams:
        return userJams_.get();
    case TrafficKind::kAll:
        return objectFor(TrafficKind::kAll);
    default:
        return nullptr;
    }
}

CombinedTrafficSource* ModuleSet::objectFor(std::int32_t mask) {
    if (auto found = combinations_.find(mask); found != combinations_.end()) return found->second.get();
    std::vector<TrafficSource*> children;
    // This order becomes the priority of the answers. A mask of user jams and TMC gives userJams_
    // first, then tmc_, with missing sources skipped.
    const std::pair<std::int32_t, TrafficSource*> inOrder[] = {
        {TrafficKind::kUserJams, userJams_.get()},
        {TrafficKind::kReserved, reserved_.get()},
        {TrafficKind::kOnlineJams, onlineJams_.get()},
        {TrafficKind::kTmc, tmc_.get()},
    };
    for (const auto& [kind, source] : inOrder)
        if (source != nullptr && (mask & kind) != 0) children.push_back(source);
    // The children are borrowed from this set. One source may sit in the combinations of several
    // masks, so each of them can start and stop it.
    auto combination = std::make_unique<CombinedTrafficSource>(std::move(children), currentMap_);
    // Taken before the move, which leaves combination empty.
    CombinedTrafficSource* result = combination.get();
    combinations_.emplace(mask, std::move(combination));
    return result;
}

JamSource* ModuleSet::jamSourceFor(const RouteOptions& options) {
    if (!options.useJams) return nullptr;
    TrafficServices* services = TrafficServices::installed();
    if (services == nullptr) return nullptr;
    // The online jams weigh roads by the routing profile they were asked
    // for; under other options only the other kinds apply.
    const std::int32_t mask = onlineJams_ != nullptr && !onlineJams_->matchesRouteOptions(options)
                                  ? TrafficKind::kAllButOnlineJams
                                  : TrafficKind::kAll;
    return jamSourceOf(mask);
}

JamSource* ModuleSet::jamSourceOf(std::int32_t mask) {
    TrafficServices* services = TrafficServices::installed();
    if (services == nullptr) return nullptr;
    // A new mask gets an empty slot. If the services return null, the slot stays empty and the
    // next call tries again; otherwise the same jam source is returned until the set is destroyed.
    std::unique_ptr<JamSource>& slot = jamSources_[mask];
    if (slot == nullptr) slot = services->createJamSource(*objectFor(mask));
    return slot.get();
}

bool ModuleSet::hasFeedSource() const {
    // User jams do not count: a set holding only userJams_ answers false.
    return onlineJams_ != nullptr || tmc_ != nullptr || reserved_ != nullptr;
}

}  // namespace app
