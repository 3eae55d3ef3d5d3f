#include "services/friends/protocol/PositionSharingStream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/fixdispatch/GpsFix.h"
#include "base/streams/BitWriter.h"
#include "base/system/Clock.h"
#include "base/threads/Thread.h"
#include "device/radio/RadioInterface.h"
#include "map/formats/Quantize.h"
#include "services/transport/TalkConnection.h"
#include "settings/Settings.h"

namespace services {

namespace {

constexpr int kPositionBits = 26;
constexpr std::uint32_t kPositionMask = (1u << kPositionBits) - 1;

// The position code of value between low and high.  The high end itself
// codes as the largest value, as everything beyond it does, and so does a
// value just below it whose place single precision rounds up to the end:
// cut to the 26 bits that are sent, either would wrap to 0, the other end
// of the range.  Kept to 26 bits, the deltas of a packet are taken between
// the values the server reads.
std::uint32_t positionCode(float value, float low, float high) {
    return std::min(map::quantizeToBits(value, low, high, kPositionBits), kPositionMask);
}

// The number of bits the unsigned value needs (0 for 0).
std::uint32_t bitLength(std::uint32_t value) { return static_cast<std::uint32_t>(std::bit_width(value)); }

std::uint32_t magnitude(std::int64_t value) {
    const std::int64_t m = value < 0 ? -value : value;
    return static_cast<std::uint32_t>(std::min<std::int64_t>(m, std::numeric_limits<std::uint32_t>::max()));
}

// A signal that reads negative counts by its size; the largest negative one
// has no positive twin and is held at the largest positive.
std::int32_t absoluteSignal(std::int32_t signal) {
    if (signal == std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::max();
    return signal < 0 ? -signal : signal;
}

bool known(std::int32_t value) { return value >= 0; }

bool hasAreaPart(const CellReading& cell) {
    return known(cell.countryCode) || known(cell.networkCode) || known(cell.areaCode);
}

void fillUnknown(std::int32_t& value, std::int32_t from) {
    if (!known(value)) value = from;
}

// The area triple of a point is sent whole or not at all: a part that the
// point left unset is the predecessor's, or the oldest point's where the
// predecessor has none.
void completeArea(std::int32_t& value, std::int32_t older, std::int32_t first) {
    if (!known(value)) value = known(older) ? older : first;
}

bool usableFix(const app::GpsFix& fix) {
    if ((fix.flags & PositionSharingStream::kFixMask) != PositionSharingStream::kFixWanted) return false;
    if (fix.fixMode != app::GpsFix::kMode3D && fix.fixMode != app::GpsFix::kMode3DDiff) return false;
    // A speed that is no number fails the comparison too.
    return fix.speed < PositionSharingStream::kSpeedLimit;
}

std::uint8_t speedClassOf(float speed) {
    if (!(speed > 0.0f)) return 0;
    return static_cast<std::uint8_t>(std::min(std::trunc(speed), 15.0f));
}

CellReading radioCell() {
    device::RadioInterface& radio = device::RadioInterface::instance();
    CellReading cell;
    cell.countryCode = radio.getMobileCountryCode();
    cell.networkCode = radio.getMobileNetworkCode();
    cell.areaCode = radio.getLocationAreaCode();
    cell.cellId = radio.getCellId();
    cell.signal = radio.getSignalStrength();
    cell.timingAdvance = radio.getTimingAdvance();
    return cell;
}

void applicationFix(app::GpsFix& out) {
    app::Application* application = app::Application::instance();
    app::FixProcessorAccess* processor = application != nullptr ? application->fixProcessorAccess() : nullptr;
    if (processor != nullptr) {
        processor->publishedFix(out);
    } else {
        out.clear();
    }
}

// One point of a packet after the oldest: the deltas to its predecessor and
// its cell with what did not change marked unknown.
struct PointDelta {
    std::uint32_t dt = 0;
    std::uint32_t dx = 0;
    std::uint32_t dy = 0;
    std::uint8_t speedClass = 0;
    CellReading cell;
};

using TrackPoint = PositionSharingStream::TrackPoint;

// Merges stationary runs (a run keeps its first point, and its second one
// with the time of the last) and fills what the oldest point does not know
// of its cell from the newer points.
void mergeAndFill(std::vector<TrackPoint>& points) {
    TrackPoint& first = points.front();
    first.cell.signal = absoluteSignal(first.cell.signal);
    std::size_t kept = 1;
    for (std::size_t i = 1; i < points.size(); ++i) {
        TrackPoint point = points[i];
        if (kept >= 2) {
            TrackPoint& older = points[kept - 1];
            const TrackPoint& oldest = points[kept - 2];
            if (point.x == older.x && point.y == older.y && older.x == oldest.x && older.y == oldest.y) {
                older.time = point.time;
                continue;
            }
        }
        CellReading& p0 = points.front().cell;
        fillUnknown(p0.countryCode, point.cell.countryCode);
        fillUnknown(p0.networkCode, point.cell.networkCode);
        fillUnknown(p0.areaCode, point.cell.areaCode);
        fillUnknown(p0.cellId, point.cell.cellId);
        fillUnknown(p0.timingAdvance, point.cell.timingAdvance);
        point.cell.signal = absoluteSignal(point.cell.signal);
        if (p0.signal == 0) p0.signal = point.cell.signal;
        points[kept++] = point;
    }
    points.resize(kept);
}

void writePacket(os::OutputStream& body, std::vector<TrackPoint>& points) {
    os::BitWriter bits(body);
    std::int64_t minDX = 0;
    std::int64_t minDY = 0;
    std::vector<PointDelta> deltas;
    std::uint32_t maxDt = 0;
    std::uint32_t maxDx = 0;
    std::uint32_t maxDy = 0;
    std::int32_t maxSignal = 0;
    std::int32_t maxAdvance = -1;
    if (points.size() > 1) {
        mergeAndFill(points);
        minDX = std::numeric_limits<std::int64_t>::max();
        minDY = std::numeric_limits<std::int64_t>::max();
        for (std::size_t i = 1; i < points.size(); ++i) {
            minDX = std::min(minDX, std::int64_t(points[i].x) - std::int64_t(points[i - 1].x));
            minDY = std::min(minDY, std::int64_t(points[i].y) - std::int64_t(points[i - 1].y));
        }
        const CellReading& p0 = points.front().cell;
        maxSignal = p0.signal;
        maxAdvance = p0.timingAdvance;
        deltas.resize(points.size() - 1);
        for (std::size_t i = 1; i < points.size(); ++i) {
            const TrackPoint& point = points[i];
            const TrackPoint& older = points[i - 1];
            PointDelta& delta = deltas[i - 1];
            delta.dt = point.time - older.time;
            delta.dx = static_cast<std::uint32_t>(std::int64_t(point.x) - std::int64_t(older.x) - minDX);
            delta.dy = static_cast<std::uint32_t>(std::int64_t(point.y) - std::int64_t(older.y) - minDY);
            delta.speedClass = point.speedClass;
            maxDt = std::max(maxDt, delta.dt);
            maxDx = std::max(maxDx, delta.dx);
            maxDy = std::max(maxDy, delta.dy);
            maxSignal = std::max(maxSignal, point.cell.signal);
            maxAdvance = std::max(maxAdvance, point.cell.timingAdvance);

            CellReading cell = point.cell;
            const CellReading& before = older.cell;
            if (cell.countryCode == before.countryCode) cell.countryCode = -1;
            if (cell.networkCode == before.networkCode) cell.networkCode = -1;
            if (cell.areaCode == before.areaCode) cell.areaCode = -1;
            if (cell.cellId == before.cellId) cell.cellId = -1;
            if (cell.signal == before.signal) cell.signal = 0;
            if (cell.timingAdvance == before.timingAdvance) cell.timingAdvance = -1;
            if (hasAreaPart(cell)) {
                completeArea(cell.countryCode, before.countryCode, p0.countryCode);
                completeArea(cell.networkCode, before.networkCode, p0.networkCode);
                completeArea(cell.areaCode, before.areaCode, p0.areaCode);
            }
            delta.cell = cell;
        }
    }
    const std::uint32_t widthT = bitLength(maxDt);
    const std::uint32_t widthX = bitLength(maxDx);
    const std::uint32_t widthY = bitLength(maxDy);
    const std::uint32_t widthB = bitLength(std::max(magnitude(minDX), magnitude(minDY))) + 1;
    const std::uint32_t widthS =
        maxSignal == 0 ? 0 : std::max<std::uint32_t>(1, bitLength(static_cast<std::uint32_t>(maxSignal)));
    const std::uint32_t widthA =
        maxAdvance < 0 ? 0 : std::max<std::uint32_t>(1, bitLength(static_cast<std::uint32_t>(maxAdvance)));

    const TrackPoint& p0 = points.front();
    const CellReading& cell0 = p0.cell;
    bits.write(32, p0.time);
    bits.write(5, widthT);
    bits.write(5, widthB);
    bits.write(26, p0.x);
    bits.write(5, widthX);
    bits.write(1, minDX < 0 ? 1 : 0);
    bits.write(widthB - 1, magnitude(minDX));
    bits.write(26, p0.y);
    bits.write(5, widthY);
    bits.write(1, minDY < 0 ? 1 : 0);
    bits.write(widthB - 1, magnitude(minDY));
    bits.write(4, p0.speedClass);
    const auto writeOptional = [&bits](std::int32_t value, std::uint32_t width) {
        bits.write(1, known(value) ? 1 : 0);
        if (known(value)) bits.write(width, static_cast<std::uint32_t>(value));
    };
    writeOptional(cell0.countryCode, 10);
    writeOptional(cell0.networkCode, 10);
    writeOptional(cell0.areaCode, 16);
    writeOptional(cell0.cellId, 16);
    bits.write(5, widthS);
    if (widthS != 0) bits.write(widthS, static_cast<std::uint32_t>(cell0.signal));
    bits.write(5, widthA);
    if (widthA != 0) bits.write(widthA, static_cast<std::uint32_t>(cell0.timingAdvance));

    const bool areaSent = hasAreaPart(cell0);
    for (const PointDelta& delta : deltas) {
        bits.write(widthT, delta.dt);
        bits.write(widthX, delta.dx);
        bits.write(widthY, delta.dy);
        bits.write(4, delta.speedClass);
        const CellReading& cell = delta.cell;
        if (areaSent) {
            const bool changed = hasAreaPart(cell);
            bits.write(1, changed ? 1 : 0);
            if (changed) {
                if (known(cell0.countryCode)) bits.write(10, static_cast<std::uint32_t>(cell.countryCode));
                if (known(cell0.networkCode)) bits.write(10, static_cast<std::uint32_t>(cell.networkCode));
                if (known(cell0.areaCode)) bits.write(16, static_cast<std::uint32_t>(cell.areaCode));
            }
        }
        if (known(cell0.cellId)) writeOptional(cell.cellId, 16);
        if (widthS != 0) {
            bits.write(1, cell.signal != 0 ? 1 : 0);
            if (cell.signal != 0) bits.write(widthS, static_cast<std::uint32_t>(cell.signal));
        }
        if (widthA != 0) writeOptional(cell.timingAdvance, widthA);
    }
    bits.flush();
}

// Drops the points from the oldest end that are more than an hour older
// than the newest one.
template <class Points>
void dropOld(Points& points) {
    if (points.empty()) return;
    const std::int64_t oldestKept = std::int64_t(points.back().time) - PositionSharingStream::kKeptSeconds;
    auto end = points.begin();
    while (end != points.end() && std::int64_t(end->time) < oldestKept) ++end;
    points.erase(points.begin(), end);
}

}  // namespace

// The sampling thread: one fix a second.
class PositionSharingStream::Sampler final : public os::LoopThread {
public:
    explicit Sampler(PositionSharingStream& owner) : owner_(owner) { setInterval(kSampleIntervalMs); }
    ~Sampler() override { stop(); }

protected:
    void step() override { owner_.sample(); }

private:
    PositionSharingStream& owner_;
};

// Keeps the talk connection in use while the stream is on; what it is told
// does not concern the stream.
class PositionSharingStream::Client final : public TalkStatusListener {
public:
    void onSessionReset() override {}
    void onSessionStarted() override {}
    void onStatus(bool, const os::String&) override {}
};

PositionSharingStream::PositionSharingStream(TalkConnection& talk, FixSource fixes, CellSource cells)
    : talk_(talk),
      fixes_(fixes ? std::move(fixes) : FixSource(applicationFix)),
      cells_(cells ? std::move(cells) : CellSource(radioCell)),
      client_(std::make_unique<Client>()) {
    talk_.setServiceListener(this, kTalkService);
}

PositionSharingStream::~PositionSharingStream() {
    talk_.setServiceListener(nullptr, kTalkService);
    os::MutexLock hold(controlLock_);
    if (jams_.load() || friends_.load()) talk_.removeStatusListener(client_.get());
    jams_.store(false);
    friends_.store(false);
    sampler_.reset();
}

void PositionSharingStream::start(bool jams, bool friends) {
    if (!jams && !friends) return;
    os::MutexLock hold(controlLock_);
    if (!jams_.load() && !friends_.load()) {
        talk_.addStatusListener(client_.get());
        if (!sampler_) sampler_ = std::make_unique<Sampler>(*this);
        sampler_->start();
    }
    if (jams) jams_.store(true);
    if (friends) friends_.store(true);
}

void PositionSharingStream::stop(bool jams, bool friends) {
    os::MutexLock hold(controlLock_);
    const bool wasActive = jams_.load() || friends_.load();
    if (jams) jams_.store(false);
    if (friends) friends_.store(false);
    if (!wasActive || jams_.load() || friends_.load()) return;
    talk_.removeStatusListener(client_.get());
    if (sampler_) sampler_->stop();
}

bool PositionSharingStream::isSampling() const {
    os::MutexLock hold(controlLock_);
    return sampler_ != nullptr && !sampler_->waitFor(0);
}

void PositionSharingStream::sample() {
    app::GpsFix fix;
    fixes_(fix);
    onFix(fix);
}

void PositionSharingStream::onFix(const app::GpsFix& fix) {
    if (!usableFix(fix)) return;
    const std::uint32_t time = fix.time.toUnixTime();
    {
        os::MutexLock hold(mutex_);
        if (!pending_.empty() && time <= pending_.back().time) return;
        TrackPoint point;
        point.time = time;
        point.x = positionCode(fix.longitude, -180.0f, 180.0f);
        point.y = positionCode(fix.latitude, -90.0f, 90.0f);
        point.speedClass = speedClassOf(fix.speed);
        point.cell = cells_();
        pending_.push_back(point);
        dropOld(pending_);
    }
    const std::uint64_t interval =
        std::uint64_t(settings::Settings::instance().PositionsExchangeFrequency.get()) * 1000;
    const std::uint32_t elapsed = os::getTickCount() - lastSend_.load();
    if (elapsed >= interval) {
        sendNow_.set();
        talk_.wake();
    }
}

bool PositionSharingStream::hasPending() {
    if (!sendNow_.reset()) return false;
    os::MutexLock hold(mutex_);
    return !pending_.empty();
}

bool PositionSharingStream::writeNext(os::OutputStream& body, std::uint8_t& version, std::uint8_t& type) {
    version = kPacketVersion;
    type = kPacketType;
    os::MutexLock hold(mutex_);
    if (pending_.empty()) return false;
    sent_.insert(sent_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    dropOld(sent_);
    writePacket(body, sent_);
    lastSend_.store(os::getTickCount());
    return true;
}

void PositionSharingStream::lock() { mutex_.lock(); }

void PositionSharingStream::unlock() {
    sent_.clear();
    mutex_.unlock();
}

std::size_t PositionSharingStream::pendingCount() {
    os::MutexLock hold(mutex_);
    return pending_.size();
}

}  // namespace services
