/*
 * Turns the state of the first active warning into sound items and hands them to a listener that
 * owns them from then on. For beeps, an update makes a request, makeChain turns it into a sound
 * that takes over the player pointer, and the destruction of that sound reports back through
 * finished, which frees the player for the next beep. The announcer instead remembers the id it
 * last spoke for and whether the camera was still far, so repeated updates stay silent until one
 * of these changes. The environment supplies position, speed and message length, so the rules
 * themselves hold no link to the live application.
 */
#include "screens/warnings/WarningSounds.h"

#include <algorithm>
#include <memory>

#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/sound/SoundItems.h"
#include "app/sound/SoundModuleSeam.h"
#include "base/system/Geo.h"
#include "gps/pipeline/LastPositionStore.h"
#include "settings/Settings.h"
#include "warnings/engine/WarningsListModel.h"
#include "warnings/types/SpeedcamTypes.h"

namespace screens {

namespace {

// Read afresh at each update, so a switch takes hold with the next one. While it is on, updates
// return before they touch any state: a beep already out is neither stopped nor forgotten.
bool speedcamSoundMuted() { return settings::Settings::instance().SpeedCamSoundMute.get(); }

// Whole metres between two map points.
std::int32_t wholeMetres(const os::Point& a, const os::Point& b) {
    // The cast cuts the fraction: 300.9 m becomes 300 and so does not count as farther than
    // kSecondAnnouncement.
    return static_cast<std::int32_t>(os::geo::distance(a, b));
}

os::Point recordPosition(const warnings::SpeedcamAlertRecord& record) {
    return os::Point{record.x, record.y};
}

}  // namespace

// --- WarningSoundEnvironment ----------------------------------------------------------------

app::SoundModuleSeam* WarningSoundEnvironment::soundModule() {
    app::Application* application = app::Application::instance();
    return application ? application->soundModule() : nullptr;
}

os::Point WarningSoundEnvironment::vehiclePosition() {
    app::Application* application = app::Application::instance();
    // The program's store of the last position is the GPS area's; any
    // other answers only the position kept across runs, which is not where
    // the vehicle is now.
    auto* store =
        application ? dynamic_cast<gps::LastPositionStore*>(application->lastPositionAccess()) : nullptr;
    // The announcer reads (0, 0) as "position unknown". No application, no access object and one
    // of another class all end here, since dynamic_cast gives null for each.
    return store ? store->getPosition() : os::Point{0, 0};
}

float WarningSoundEnvironment::vehicleSpeed() {
    app::Application* application = app::Application::instance();
    app::FixProcessorAccess* processor = application ? application->fixProcessorAccess() : nullptr;
    // Zero for an unknown speed makes announce take nothing off the distance.
    return processor ? processor->currentSpeed() : 0.0f;
}

std::int32_t WarningSoundEnvironment::messageDuration(const app::WarningSoundItem& item) {
    return item.duration();
}

WarningSoundEnvironment& WarningSoundEnvironment::application() {
    static WarningSoundEnvironment environment;
    return environment;
}

// --- WarningBeepPlayer ----------------------------------------------------------------------

WarningBeepPlayer::WarningBeepPlayer(warnings::WarningsListModel& model, WarningSoundEnvironment& environment)
    : WarningSoundPlayer(model, environment) {}

WarningBeepPlayer::~WarningBeepPlayer() = default;

void WarningBeepPlayer::setListener(WarningSoundListener* listener) {
    os::MutexLock lock(mutex_);
    listener_ = listener;
}

// Example: 201 m ahead with a 400 m span gives z = -199, driven 0.4975, times four 1.99, cut to 1:
// far. At 200 m it is exactly 2: near.
std::int32_t WarningBeepPlayer::levelOf(const warnings::WarningObject& warning) {
    const float d = warning.distanceAhead();
    // Needed for a warning passed without a span, which would otherwise come out as the first
    // level.
    if (d <= 0.0f) return kCloseLevel;
    const float z = warning.distanceToAlert();
    const float span = d - z;
    // The share of the alert span already driven; none before it begins.
    const float driven = span > 0.0f ? std::clamp(-z / span, 0.0f, 1.0f) : 0.0f;
    switch (static_cast<std::int32_t>(driven * 4.0f)) {
    case 0:
        return kFirstLevel;
    case 1:
        return kFarLevel;
    case 2:
        return kNearLevel;
    // Covers 3 and also 4, which a fully driven span gives.
    default:
        return kCloseLevel;
    }
}

const char16_t* WarningBeepPlayer::soundName(std::int32_t level) {
    switch (level) {
    case kCloseLevel:
        return u"warning_beep_close_high";
    case kNearLevel:
        return u"warning_beep_near_high";
    case kFarLevel:
        return u"warning_beep_far_high";
    default:
        return u"warning_beep_high";
    }
}

app::SoundItem* WarningBeepPlayer::makeRequestLocked() {
    // pending_ holds back further beeps until finished, a noticed drop or an update without a
    // camera clears it.
    if (!active_ || pending_) return nullptr;
    pending_ = true;
    const std::int32_t level = level_ >= kCloseLevel && level_ <= kFarLevel ? level_ : kFirstLevel;
    return new BeepRequest(level, this);
}

void WarningBeepPlayer::update(const warnings::WarningObject* warning) {
    if (speedcamSoundMuted()) return;
    app::SoundItem* request = nullptr;
    WarningSoundListener* listener = nullptr;
    bool stopBeeps = false;
    {
        os::MutexLock lock(mutex_);
        // A dropped request leaves just a mark, as it may not take the mutex. The mark has to be
        // turned into pending_ = false before makeRequestLocked runs, or no beep would follow a
        // dropped one.
        if (requestState_.load(std::memory_order_acquire) == kDropped) {
            pending_ = false;
            requestState_.store(kSettled, std::memory_order_release);
        }
        // A warning without a record, or of a type that is no camera, ends the beeping just as
        // null does.
        if (warning != nullptr && warning->alertRecord() != nullptr &&
            warnings::SpeedcamTypes::isCameraType(warning->type())) {
            active_ = true;
            level_ = levelOf(*warning);
            request = makeRequestLocked();
        } else {
            requestState_.store(kSettled, std::memory_order_release);
            active_ = false;
            pending_ = false;
            stopBeeps = true;
        }
        listener = listener_;
    }
    // The gate is called without the player's mutex: stopping the beeps
    // waits for the sound player thread, whose reports take that mutex.
    // Update and detaching both run on the application thread, so the
    // listener read above is still attached.
    if (listener == nullptr) {
        // Deleting the request marks it dropped, so the next update may try again.
        delete request;
        return;
    }
    if (request != nullptr) listener->requestSound(*this, request);
    // Sent on every update that has nothing to beep for, not just on the first.
    if (stopBeeps) listener->requestSound(*this, nullptr);
}

void WarningBeepPlayer::finished(bool interrupted) {
    os::MutexLock lock(mutex_);
    pending_ = false;
    // Settled before a new request is made; stored later, it could wipe out the mark of that new
    // request being dropped.
    requestState_.store(kSettled, std::memory_order_release);
    // After a beep that played out, the next one waits for an update, which also refreshes the
    // level.
    if (!interrupted) return;
    // A beep cut short by another sound goes out again at once.  The
    // listener is called under the mutex, so that a detach waits for it.
    app::SoundItem* request = makeRequestLocked();
    if (request == nullptr) return;
    if (listener_ == nullptr) {
        // Can be done with the mutex held, because the request's destructor stores an atomic and
        // takes no lock.
        delete request;
        return;
    }
    listener_->requestSound(*this, request);
}

bool WarningBeepPlayer::isActive() const {
    os::MutexLock lock(mutex_);
    return active_;
}

bool WarningBeepPlayer::isPending() const {
    os::MutexLock lock(mutex_);
    return pending_;
}

std::int32_t WarningBeepPlayer::level() const {
    os::MutexLock lock(mutex_);
    return level_;
}

// --- BeepRequest and BeepSound ----------------------------------------------------------------

BeepRequest::BeepRequest(std::int32_t level, WarningBeepPlayer* player)
    : app::SoundItem(app::kBeepSound, 3), level(level), player_(player) {}

BeepRequest::~BeepRequest() {
    if (player_ != nullptr) player_->requestDropped();
}

app::SoundFile* BeepRequest::makeChain() {
    WarningBeepPlayer* player = player_;
    // Cleared so that the request's own destructor stays silent. Otherwise it would report a drop
    // while its beep is still to be played.
    player_ = nullptr;
    return new BeepSound(level, player);
}

BeepSound::BeepSound(std::int32_t level, WarningBeepPlayer* player)
    : app::SoundFile(app::kBeepSound, WarningBeepPlayer::soundName(level)), player_(player) {}

BeepSound::~BeepSound() {
    // interrupted must have its final value before the sound is deleted, as it decides here
    // whether the beep is repeated.
    if (player_ != nullptr) player_->finished(interrupted != 0);
}

// --- WarningVoiceAnnouncer ------------------------------------------------------------------

WarningVoiceAnnouncer::WarningVoiceAnnouncer(warnings::WarningsListModel& model,
                                             WarningSoundEnvironment& environment)
    : WarningSoundPlayer(model, environment) {}

std::uint32_t WarningVoiceAnnouncer::warningTypeBit(std::int32_t type) {
    switch (type) {
    case 0:
    case 1:
        return app::VoiceMessage::kSpeedControl;
    case 20:
        return app::VoiceMessage::kPedestrianCrossing;
    case 21:
        return app::VoiceMessage::kBadCrossing;
    case 22:
        return app::VoiceMessage::kBadTurn;
    case 25:
        return app::VoiceMessage::kSleepingPoliceman;
    default:
        return app::VoiceMessage::kOtherWarning;
    }
}

std::int32_t WarningVoiceAnnouncer::toneValue(std::int32_t type) {
    // Asked before the camera test because type 0 passes both and must get the speed tone.
    if (warnings::SpeedcamTypes::isSpeedType(type)) return app::WarningToneItem::kCameraSpeed;
    if (warnings::SpeedcamTypes::isCameraType(type)) return app::WarningToneItem::kCamera;
    return 3;
}

void WarningVoiceAnnouncer::update(const warnings::WarningObject* warning, std::int32_t soundType) {
    if (speedcamSoundMuted()) return;
    if (warning == nullptr) {
        announced_ = false;
        far_ = false;
        return;
    }
    const warnings::WarningId id = warning->id();
    // A known warning goes on to announce just while it was last seen far.
    if (announced_ && id == lastId_ && !far_) return;
    const bool wasFar = far_;
    announced_ = true;
    // Set before the call, since announce finds the warning by this id.
    lastId_ = id;
    announce(soundType, wasFar);
    // Worked out anew each time. A camera seen at 800, 600, 280 and 150 m is announced at 800,
    // held back at 600, announced again at 280, and ignored at 150.
    far_ = false;
    const warnings::SpeedcamAlertRecord* record = warning->alertRecord();
    if (record != nullptr && warnings::SpeedcamTypes::isCameraType(warning->type())) {
        const os::Point vehicle = environment_.vehiclePosition();
        if (vehicle != os::Point{0, 0})
            far_ = wholeMetres(recordPosition(*record), vehicle) > kSecondAnnouncement;
    }
}

void WarningVoiceAnnouncer::announce(std::int32_t soundType, bool wasFar) {
    warnings::WarningList active;
    model_.activeWarnings(active);
    // The counted reference keeps the warning alive while its record is read below.
    const os::RefPtr<warnings::WarningObject> warning = warnings::findWarningById(active, lastId_);
    const warnings::SpeedcamAlertRecord* record = warning ? warning->alertRecord() : nullptr;
    if (record == nullptr) return;
    const os::Point vehicle = environment_.vehiclePosition();
    if (vehicle == os::Point{0, 0}) return;
    const std::int32_t d = wholeMetres(recordPosition(*record), vehicle);
    if (wasFar && d > kSecondAnnouncement) return;
    if (listener_ == nullptr) return;

    if (soundType != 0) {
        listener_->requestSound(*this, new app::WarningToneItem(toneValue(record->type)));
        return;
    }
    const std::int32_t type = record->type;
    const std::int32_t speed = type == 0 || type == 1 ? record->speedLimit : 0;
    // Built with the full distance, which the short form below keeps; the duration is then asked
    // for this very item.
    auto item = std::make_unique<app::WarningSoundItem>(warningTypeBit(type), d, speed);
    // Said while the vehicle moves on: the distance is what is left when
    // the message ends, unless it ends past the object.
    const std::int32_t playing = environment_.messageDuration(*item);
    const float v = environment_.vehicleSpeed();
    // At 77 km/h and 1500 ms: 72 / 3.6 = 20 m/s, so 30 m. The test for more than 5 keeps the
    // result from going negative.
    const std::int32_t covered =
        v > 5.0f ? static_cast<std::int32_t>((v - 5.0f) / 3.6f * static_cast<float>(playing) / 1000.0f) : 0;
    // Strictly less, so a normal message names at least 1 m.
    if (covered < d) {
        item->message.type = app::VoiceMessage::kNormal;
        item->message.distance = d - covered;
    } else {
        item->message.type = app::VoiceMessage::kShort;
    }
    listener_->requestSound(*this, item.release());
}

}  // namespace screens
