/*
 * Finds the registry that answers for the frame and brackets the drawing of one object between
 * begin and end. current_ carries that registry from begin to end, so end reaches the same one
 * even if the context changes meanwhile; savedMode_ carries the visibility mode that begin
 * replaced. A begin that answers true or finds no registry leaves both fields alone.
 */
#include "map/formats/DrawnObjectBinding.h"

#include "map/formats/DrawnObjectRegistry.h"
#include "map/formats/MapDrawParams.h"
#include "map/formats/MapRenderContextSeam.h"

namespace map {

DrawnObjectRegistry::~DrawnObjectRegistry() = default;

namespace {

// The 64-bit sum cannot overflow; the division truncates toward zero, so 0 and -5 give -2.
std::int32_t middle(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>((std::int64_t{a} + b) / 2);
}

// The nearest multiple of 2^shift, halves rounded up; wide shifts leave
// nothing.
std::int32_t snap(std::int32_t c, std::uint32_t shift) {
    if (shift >= 32) return 0;
    if (shift == 0) return c;
    const std::int64_t half = std::int64_t{1} << (shift - 1);
    const std::int64_t snapped = ((std::int64_t{c} + half) >> shift) * (std::int64_t{1} << shift);
    // The cast wraps: at shift 31, 0x40000000 rounds up to 2^31, which becomes the lowest 32-bit
    // value.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(snapped));
}

}  // namespace

DrawnObjectRegistry* DrawnObjectBinding::registry() const {
    if (current_ != nullptr) return current_;
    if (params_ == nullptr || params_->ctx == nullptr || params_->ctx->labelMode()) return nullptr;
    return params_->ctx->drawnObjects();
}

bool DrawnObjectBinding::isDrawn(std::uint32_t key, const os::Point3& at) {
    DrawnObjectRegistry* r = registry();
    lastResult_ = r != nullptr && r->isDrawn(key, at);
    return lastResult_;
}

bool DrawnObjectBinding::begin(std::uint32_t key, const os::Point3& low, const os::Point3& high) {
    DrawnObjectRegistry* r = registry();
    if (r == nullptr) return false;
    // isDrawn is not asked here, so a passive walk draws even a recorded key; current_ is still
    // set until end().
    if (passive_) {
        savedMode_ = kNothingSaved;
        current_ = r;
        return false;
    }
    const os::Point3 center{middle(low.x, high.x), middle(low.y, high.y), middle(low.z, high.z)};
    if (r->isDrawn(key, center)) return true;
    current_ = r;
    r->registerObject(key, center);
    // With culling already off nothing is saved, and end() leaves the mode alone.
    if (params_ != nullptr && params_->visibilityMode != MapDrawParams::kNoCulling) {
        savedMode_ = params_->visibilityMode;
        params_->visibilityMode = MapDrawParams::kNoCulling;
    }
    return false;
}

void DrawnObjectBinding::end() {
    if (current_ == nullptr) return;
    if (savedMode_ != kNothingSaved && params_ != nullptr) params_->visibilityMode = savedMode_;
    savedMode_ = kNothingSaved;
    // false keeps the record, which is what lets the next section skip the object.
    if (!passive_) current_->forgetCurrent(false);
    current_ = nullptr;
}

std::int32_t DrawnObjectBinding::keyPoint(const DrawnObjectKey& record, std::uint32_t key,
                                          os::Point3& point) {
    if (record.registry == nullptr) {
        point = record.fallback;
        return 0;
    }
    // Registering passes the point unsnapped and leaves the caller's copy unchanged.
    if (record.registerNow) return record.registry->registerObject(key, point);
    const std::uint32_t shift = record.registry->gridShift();
    point = os::Point3{snap(point.x, shift), snap(point.y, shift), snap(point.z, shift)};
    return 0;
}

void DrawnObjectBinding::forget(const DrawnObjectKey& record, std::uint32_t key) {
    if (record.registry != nullptr) record.registry->forgetCurrent(key != 0);
}

}  // namespace map
