/*
 * Asks several traffic sources as if they were one, and builds those sources through a
 * process-wide services pointer. A TrafficSourceSet creates its sources in its constructor, so the
 * services must be installed before it, and makes one combination per requested mask on demand. A
 * combination passes calls to its children in list order and merges the answers by the rule of the
 * operation: first answer, sum, largest, OR or union. Combinations made by the set borrow its
 * sources, while one made by createChild owns its children. Map events start and stop the
 * borrowing kind, and a change of map file reloads the user jams.
 */
#include "app/modules/TrafficSourceSet.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "app/content/ContentFolders.h"
#include "app/map/CurrentMapModule.h"
#include "app/modules/RoutingGraph.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "settings/Settings.h"

namespace app {

namespace {

// Not owned: whoever installs the services keeps them alive until another pointer or null is
// installed. The release store and acquire load pair up, so a thread that reads the pointer also
// sees the object as it was built before install().
std::atomic<TrafficServices*> gTrafficServices{nullptr};

// Change counters are sums and increments that may pass the int32 range
// after long runs; they wrap as the 32-bit value does instead of overflowing.
std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) {
    // Unsigned addition is defined to wrap, where signed overflow would be undefined. INT32_MAX +
    // 2 becomes INT32_MIN + 1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// A user-jam source's child: answers from the store as it is, for one user
// of the data, with the version the source had when it was made.
class UserJamChild final : public TrafficSource {
public:
    UserJamChild(std::shared_ptr<JamStore> store, std::int32_t version, std::int32_t a)
        : store_(std::move(store)), version_(version), a_(a) {}

    std::int32_t query(std::int32_t x, std::int32_t y, std::int32_t z) override {
        return store_->query(a_, x, y, z);
    }
    bool hasData(std::int32_t mask) override {
        return (mask & TrafficKind::kUserJams) != 0 && store_->hasData();
    }
    // Stays as it was at construction even when the source refreshes later, while query() and
    // hasData() read the shared store as it is now.
    std::int32_t version() override { return version_; }
    std::int32_t kinds() override { return TrafficKind::kUserJams; }

private:
    std::shared_ptr<JamStore> store_;
    std::int32_t version_;
    std::int32_t a_;
};

}  // namespace

void TrafficServices::install(TrafficServices* services) {
    gTrafficServices.store(services, std::memory_order_release);
}

TrafficServices* TrafficServices::installed() { return gTrafficServices.load(std::memory_order_acquire); }

// ---- TrafficHandlerCombination ----

std::int32_t TrafficHandlerCombination::query(std::int32_t a, std::int32_t b, std::int32_t c) {
    // Zero counts as an answer; only kNoAnswer passes the question on. Handlers after the one that
    // answers are not asked.
    for (TrafficInputHandler* handler : handlers_) {
        const std::int32_t answer = handler->query(a, b, c);
        if (answer != TrafficSource::kNoAnswer) return answer;
    }
    return TrafficSource::kNoAnswer;
}

void TrafficHandlerCombination::notify(std::int32_t a, std::int32_t b, std::int32_t c) {
    for (TrafficInputHandler* handler : handlers_) handler->notify(a, b, c);
}

// The callback is a pointer to a virtual member of EventSink, so the call still reaches the
// override of each handler. Handlers behind the first one that returns true never see the event,
// which makes the order of add() the order of precedence.
bool TrafficHandlerCombination::firstHandled(bool (EventSink::*callback)(std::int32_t, std::int32_t),
                                             std::int32_t a, std::int32_t b) {
    for (TrafficInputHandler* handler : handlers_)
        if ((handler->*callback)(a, b)) return true;
    return false;
}

bool TrafficHandlerCombination::onEvent1(std::int32_t a, std::int32_t b) {
    return firstHandled(&EventSink::onEvent1, a, b);
}
bool TrafficHandlerCombination::onEvent6(std::int32_t a, std::int32_t b) {
    return firstHandled(&EventSink::onEvent6, a, b);
}
bool TrafficHandlerCombination::onEvent7(std::int32_t a, std::int32_t b) {
    return firstHandled(&EventSink::onEvent7, a, b);
}
bool TrafficHandlerCombination::onEvent9(std::int32_t a, std::int32_t b) {
    return firstHandled(&EventSink::onEvent9, a, b);
}
bool TrafficHandlerCombination::onEvent10(std::int32_t a, std::int32_t b) {
    return firstHandled(&EventSink::onEvent10, a, b);
}
bool TrafficHandlerCombination::onEvent13(std::int32_t a, std::int32_t b) {
    return firstHandled(&EventSink::onEvent13, a, b);
}

// ---- TrafficCombination ----

TrafficCombination::TrafficCombination(std::vector<TrafficSource*> children, bool ownsChildren)
    : children_(std::move(children)),
      ownsChildren_(ownsChildren),
      handlers_(std::make_unique<TrafficHandlerCombination>()) {
    // The handlers are collected once, here. A child that gets its input handler later is not
    // reached through this combination, and a child without one is left out.
    for (TrafficSource* child : children_)
        if (TrafficInputHandler* handler = child->inputHandler()) handlers_->add(handler);
}

// Settings are read once, at construction: either of the two being on makes the combination
// active. Later changes come only from stop() and from the closing of a map. The map events are
// connected last, when the children, the handlers and the flag they use are in place.
TrafficCombination::TrafficCombination(std::vector<TrafficSource*> children, CurrentMapModule& currentMap)
    : TrafficCombination(std::move(children), false) {
    topLevel_ = true;
    settings::Settings& settings = settings::Settings::instance();
    active_ = settings.ShowJams.get() || settings.UseJams.get();
    connections_ = std::make_unique<os::EventConnections>(this);
    connections_->add(currentMap.events(), &TrafficCombination::onMapOpened);
    connections_->add(currentMap.events(), &TrafficCombination::onMapClosing);
}

TrafficCombination::~TrafficCombination() {
    // No map event may reach a combination that is half gone.
    connections_.reset();
    handlers_.reset();
    if (ownsChildren_)
        for (TrafficSource* child : children_) delete child;
}

void TrafficCombination::onMapOpened(MapOpenedEvent&) {
    if (!active_) return;
    try {
        start();
    } catch (...) {
        // A source that cannot start must not keep the map from opening.
    }
}

// The status has to be read first, because stop() clears active_ and may change what the children
// report. The flag is then set again from the value read: status 4 gives true and the next map
// starts the sources, status 0 leaves them stopped. An IOException from status() skips the rest,
// so nothing is stopped and the flag keeps its value.
void TrafficCombination::onMapClosing(MapClosingEvent&) {
    try {
        const std::int32_t statusAtClosing = status();
        stop();
        // Sources that were doing anything start again with the next map.
        active_ = statusAtClosing != 0;
    } catch (const os::IOException&) {
    }
}

// Asks each child for a child of its own and keeps those that have data of some kind; the others
// are deleted at the end of their loop turn. Null when none is left, so a caller never gets a
// combination without children from here. The result follows no map, since it comes from the
// constructor without a map module.
std::unique_ptr<TrafficSource> TrafficCombination::createChild(std::int32_t a, bool b) {
    std::vector<std::unique_ptr<TrafficSource>> kept;
    for (TrafficSource* child : children_) {
        std::unique_ptr<TrafficSource> answer = child->createChild(a, b);
        if (answer != nullptr && answer->hasData(TrafficKind::kAll)) kept.push_back(std::move(answer));
    }
    if (kept.empty()) return nullptr;
    std::vector<TrafficSource*> raw;
    // Until the new combination exists, kept still owns the answers, so an exception on the way
    // frees them. Releasing them only afterwards avoids both a leak and a double delete.
    raw.reserve(kept.size());
    for (const std::unique_ptr<TrafficSource>& child : kept) raw.push_back(child.get());
    auto combination = std::make_unique<TrafficCombination>(std::move(raw), true);
    // The combination owns them from here on.
    for (std::unique_ptr<TrafficSource>& child : kept) (void)child.release();
    return combination;
}

std::int32_t TrafficCombination::intQuery1() {
    // Zero means no answer here, unlike in query(); a negative number ends the search as well.
    for (TrafficSource* child : children_)
        if (const std::int32_t answer = child->intQuery1(); answer != 0) return answer;
    return 0;
}

std::int32_t TrafficCombination::intQuery3() {
    for (TrafficSource* child : children_)
        if (const std::int32_t answer = child->intQuery3(); answer != 0) return answer;
    return 0;
}

std::int32_t TrafficCombination::query(std::int32_t a, std::int32_t b, std::int32_t c) {
    for (TrafficSource* child : children_)
        if (const std::int32_t answer = child->query(a, b, c); answer != kNoAnswer) return answer;
    return kNoAnswer;
}

void TrafficCombination::notify2(std::int32_t a, std::int32_t b) {
    for (TrafficSource* child : children_) child->notify2(a, b);
}

void TrafficCombination::stop() {
    // Each top-level combination has its own flag, though several may share a source. Stopping one
    // leaves the others active, and they still start the shared source with the next map. start()
    // does not set the flag again.
    if (topLevel_) active_ = false;
    for (TrafficSource* child : children_) child->stop();
}

void TrafficCombination::start() {
    for (TrafficSource* child : children_) child->start();
}

void TrafficCombination::notify1(std::int32_t a) {
    for (TrafficSource* child : children_) child->notify1(a);
}

void TrafficCombination::notify0() {
    for (TrafficSource* child : children_) child->notify0();
}

bool TrafficCombination::hasData(std::int32_t mask) {
    // The kind is checked before the data, so a child with no kind in the mask is not asked.
    for (TrafficSource* child : children_)
        if ((child->kinds() & mask) != 0 && child->hasData(mask)) return true;
    return false;
}

std::int32_t TrafficCombination::status() {
    // Counting from 0 makes 0 the lowest result, with no children or with negative answers alike:
    // -1, -3 and -4 give 0.
    std::int32_t largest = 0;
    for (TrafficSource* child : children_) largest = std::max(largest, child->status());
    return largest;
}

std::int32_t TrafficCombination::version() {
    // A step in the version of one child moves the sum, so a caller can watch one number for all
    // children.
    std::int32_t sum = 0;
    for (TrafficSource* child : children_) sum = wrappingAdd(sum, child->version());
    return sum;
}

os::String TrafficCombination::stateText() {
    os::String text;
    for (TrafficSource* child : children_) text.append(child->stateText());
    return text;
}

os::String TrafficCombination::infoText() {
    os::String text;
    for (TrafficSource* child : children_) text.append(child->infoText());
    return text;
}

void TrafficCombination::updateNow() {
    for (TrafficSource* child : children_) child->updateNow();
}

bool TrafficCombination::refresh() {
    // Ends at the first child that returns true; the children after it are not refreshed by this
    // call.
    for (TrafficSource* child : children_)
        if (child->refresh()) return true;
    return false;
}

std::int32_t TrafficCombination::trafficScore() {
    std::int32_t largest = 0;
    for (TrafficSource* child : children_) largest = std::max(largest, child->trafficScore());
    return largest;
}

std::int32_t TrafficCombination::kinds() {
    std::int32_t all = 0;
    for (TrafficSource* child : children_) all |= child->kinds();
    return all;
}

void TrafficCombination::notify3(std::int32_t a, std::int32_t b, std::int32_t c) {
    for (TrafficSource* child : children_) child->notify3(a, b, c);
}

// Returns true even when no child has bounds. The caller then finds an empty rectangle in out,
// whose former content is overwritten either way.
bool TrafficCombination::bounds(os::Rect& out) {
    os::Rect all;
    for (TrafficSource* child : children_) {
        os::Rect part;
        if (child->bounds(part)) all.extendByRect(part);
    }
    out = all;
    return true;
}

void TrafficCombination::notifyAll() {
    for (TrafficSource* child : children_) child->notifyAll();
}

bool TrafficCombination::boolQuery() {
    for (TrafficSource* child : children_)
        if (child->boolQuery()) return true;
    return false;
}

// ---- UserJamSource ----

UserJamSource::UserJamSource(std::shared_ptr<JamStore> store) : store_(std::move(store)) {
    // The other methods use the store without a null check, so a null one is refused here.
    if (store_ == nullptr) throw os::Exception(u"The user jam source needs a jam store");
    os::PathSetting& mapFile = settings::Settings::instance().MapFileName;
    registry_ = mapFile.registry();
    if (registry_ != nullptr) registry_->addListener(this, mapFile);
}

UserJamSource::~UserJamSource() {
    // The registry outlives the modules; asking the settings object here
    // could build a new one during shut-down.
    if (registry_ != nullptr) registry_->removeListenerFromAll(this);
}

std::unique_ptr<TrafficSource> UserJamSource::createChild(std::int32_t a, bool noChild) {
    // A non-null child shares the store but not the source, and takes a copy of the current
    // version.
    if (noChild) return nullptr;
    return std::make_unique<UserJamChild>(store_, version_, a);
}

bool UserJamSource::hasData(std::int32_t mask) {
    return (mask & TrafficKind::kUserJams) != 0 && store_->hasData();
}

bool UserJamSource::refresh() {
    // The version moves after the store has refreshed, so whoever sees the new number finds the
    // new data.
    store_->refresh();
    version_ = wrappingAdd(version_, 1);
    return true;
}

void UserJamSource::reloadAround() {
    os::Point around;
    TrafficServices* services = TrafficServices::installed();
    if (services != nullptr) {
        // The last known position is asked for only while GPS is on; if there is none, the anchor
        // position takes its place. Without installed services the point stays as constructed and
        // the reload still runs.
        if (!services->gpsOn() || !services->lastKnownPosition(around))
            around = services->mapAnchorPosition();
    }
    // Reference point and map go in before reload(), which has only the store's own state to work
    // from.
    store_->setReference(around);
    store_->setMap(currentMap());
    store_->reload();
}

void UserJamSource::setJamValue(std::int32_t elementId, std::uint8_t value) {
    if (elementId == -1) return;
    // Ids may use the top bit, so the number is read as unsigned before it is split. 0x04000007
    // goes to map 1 with local id 7, and 0x81000002 to map 33 with local id 2.
    const ElementId element(static_cast<std::uint32_t>(elementId));
    JamTable& table = store_->table(element.mapNumber());
    table.setValue(element.localId(), value);
    table.markChanged();
}

// The list needs no check, because the constructor registers for the map file setting alone.
void UserJamSource::settingsChanged(const os::List<os::Setting*>&) { reloadAround(); }

// ---- TrafficSourceSet ----

TrafficSourceSet::TrafficSourceSet(CurrentMapModule& currentMap, Module* tmcProvider)
    : currentMap_(currentMap) {
    TrafficServices* services = TrafficServices::installed();
    if (services == nullptr) return;
    // A null store means no user-jam source, since the constructor of UserJamSource would throw on
    // it. get() and objectFor() then treat that kind as absent.
    if (std::shared_ptr<JamStore> store = services->openJamStore(os::String(), 0, 0))
        userJams_ = std::make_unique<UserJamSource>(std::move(store));
    if (tmcProvider != nullptr) tmc_ = services->createTmcSource(*tmcProvider);
    onlineJams_ = services->createJamsClient(ContentFolders::cacheFolder());
}

TrafficSourceSet::~TrafficSourceSet() {
    // Combinations hold plain pointers to the sources and to their input handlers, so they must be
    // gone before the first source is.
    for (auto& entry : combinations_) entry.second.reset();
    combinations_.clear();
    userJams_.reset();
    reserved_.reset();
    tmc_.reset();
    onlineJams_.reset();
}

TrafficSource* TrafficSourceSet::get(std::int32_t kind) {
    // Compares whole values, not bits: 3 gives null although kinds 1 and 2 may both exist. Mixed
    // masks go through objectFor().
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

TrafficCombination* TrafficSourceSet::objectFor(std::int32_t mask) {
    if (auto found = combinations_.find(mask); found != combinations_.end()) return found->second.get();
    std::vector<TrafficSource*> children;
    // This order decides precedence: where the first answer wins, user jams come before the online
    // and TMC sources. Mask 55 lacks bit 8, so it leaves user jams out and keeps the rest.
    const std::pair<std::int32_t, TrafficSource*> inOrder[] = {
        {TrafficKind::kUserJams, userJams_.get()},
        {TrafficKind::kReserved, reserved_.get()},
        {TrafficKind::kOnlineJams, onlineJams_.get()},
        {TrafficKind::kTmc, tmc_.get()},
    };
    for (const auto& [kind, source] : inOrder)
        if (source != nullptr && (mask & kind) != 0) children.push_back(source);
    auto combination = std::make_unique<TrafficCombination>(std::move(children), currentMap_);
    TrafficCombination* result = combination.get();
    combinations_.emplace(mask, std::move(combination));
    return result;
}

bool TrafficSourceSet::hasFeedSource() const {
    return onlineJams_ != nullptr || tmc_ != nullptr || reserved_ != nullptr;
}

}  // namespace app
