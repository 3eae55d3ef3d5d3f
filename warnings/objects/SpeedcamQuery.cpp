#include "warnings/objects/SpeedcamQuery.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/geometry/MapUnits.h"
#include "warnings/objects/SpeedcamWarning.h"

namespace warnings {

namespace {

// Path distances as the cursor gives them are signed, the processed
// distance is not: compared in 64 bits.
bool beforeProcessed(std::int32_t pathDistance, std::uint32_t processed) {
    return static_cast<std::int64_t>(pathDistance) < static_cast<std::int64_t>(processed);
}

std::int32_t queryRoundedMetres(float value) {
    if (!(value > -2147483648.0f)) return INT32_MIN;
    if (!(value < 2147483647.0f)) return INT32_MAX;
    return static_cast<std::int32_t>(std::floor(value + 0.5f));
}

// The first eight words of the alert records: positions, type, heading,
// speed limit, direction mode.
bool sameAlertHead(const WarningObject& a, const WarningObject& b) {
    const SpeedcamAlertRecord* ra = a.alertRecord();
    const SpeedcamAlertRecord* rb = b.alertRecord();
    if (ra == nullptr || rb == nullptr) return false;
    return ra->x == rb->x && ra->y == rb->y && ra->secondX == rb->secondX && ra->secondY == rb->secondY &&
           ra->type == rb->type && ra->heading == rb->heading && ra->speedLimit == rb->speedLimit &&
           ra->directionMode == rb->directionMode;
}

float batchZoneLength(const WarningObject& object) {
    return object.distanceToEnd() - object.distanceToAlert();
}

}  // namespace

static_assert(SpeedcamQuery::kRectangleLimit == 26793, "500 m in map units");

SpeedcamQuery::SpeedcamQuery(os::RefPtr<PathContext> context, SpeedcamRecords& database)
    : context_(std::move(context)), database_(database) {}

SpeedcamQuery::~SpeedcamQuery() = default;

os::RefPtr<WarningObject> SpeedcamQuery::current() {
    if (position_ < 0 || static_cast<std::size_t>(position_) >= batch_.size()) return nullptr;
    return batch_[static_cast<std::size_t>(position_)];
}

bool SpeedcamQuery::isValid() { return current() != nullptr; }

std::int32_t SpeedcamQuery::distance() {
    const os::RefPtr<WarningObject> object = current();
    return object ? queryRoundedMetres(object->distanceAhead()) : -1;
}

bool SpeedcamQuery::advance() {
    for (;;) {
        ++position_;
        while (position_ < 0 || static_cast<std::size_t>(position_) >= batch_.size()) {
            collectAhead();
            if (batch_.empty()) {
                position_ = -1;
                return false;
            }
        }
        // Objects already passed are skipped.
        if (batch_[static_cast<std::size_t>(position_)]->distanceToEnd() > 0.0f) return true;
    }
}

void SpeedcamQuery::collectAhead() {
    PathIterator cursor;
    if (context_) context_->createCursor(cursor);
    while (cursor.isValid() && beforeProcessed(cursor.distanceAhead(), processed_)) cursor.next();

    for (auto it = seen_.begin(); it != seen_.end();) {
        if (it->second < static_cast<float>(processed_))
            it = seen_.erase(it);
        else
            ++it;
    }

    position_ = 0;
    batch_.clear();
    auto reached = static_cast<std::int64_t>(processed_);
    std::int64_t farthest = 0;
    bool later = false;
    std::unordered_set<std::int32_t> links(16);
    std::vector<WarnRecord> records;

    while (cursor.isValid()) {
        if (!batch_.empty() && reached >= farthest) break;

        // One piece: the points from the cursor on until their rectangle
        // reaches the limit, having gone past processed and farthest.
        links.clear();
        os::Rect rect;
        bool hasPoint = false;
        std::int32_t n = 0;
        PathIterator walk = cursor;
        for (;;) {
            const bool small = rect.width() < kRectangleLimit && rect.height() < kRectangleLimit;
            if (!(small || reached == static_cast<std::int64_t>(processed_) || reached < farthest)) break;
            reached = walk.distanceAhead();
            if (walk.elementId() != -1) {
                std::int32_t mapNumber = -1;
                links.insert(static_cast<std::int32_t>(
                    app::RoutingGraph::decodeElementId(static_cast<std::uint32_t>(walk.elementId()),
                                                       mapNumber)));
                if (hasPoint) {
                    rect.add(walk.position().xy());
                    ++n;
                } else {
                    rect =
                        os::Rect(walk.position().x, walk.position().y, walk.position().x, walk.position().y);
                    hasPoint = true;
                }
            } else if (hasPoint && (rect.width() > 0 || rect.height() > 0)) {
                break;
            }
            if (!walk.next()) break;
        }
        if ((rect.width() == 0 && rect.height() == 0) || reached == static_cast<std::int64_t>(processed_))
            break;

        records.clear();
        database_.queryRect(rect, records);
        for (const WarnRecord& record : records) {
            for (std::size_t c = 0; c < record.controllers.size(); ++c) {
                const WarnController& controller = record.controllers[c];
                std::int32_t scope = SpeedcamWarning::kNoScope;
                bool matches = false;
                if (!controller.scopeLinks.empty()) {
                    for (std::size_t k = 0; k < controller.scopeLinks.size() && !matches; ++k) {
                        if (links.count(controller.scopeLinks[k].linkId) != 0) {
                            scope = static_cast<std::int32_t>(k);
                            matches = true;
                        }
                    }
                } else {
                    matches = std::any_of(record.links.begin(), record.links.end(),
                                          [&links](const WarnLinkRef& ref) {
                                              return links.count(ref.linkId) != 0;
                                          });
                }
                if (!matches) continue;

                const WarningList made =
                    SpeedcamWarning::createFor(record, static_cast<std::int32_t>(c), scope, context_, cursor);
                for (const os::RefPtr<WarningObject>& object : made) {
                    bool skip = object->distanceToEnd() < static_cast<float>(processed_) ||
                                seen_.count(object->id()) != 0;
                    // Of the same camera found twice keep the longer zone.
                    for (auto e = batch_.begin(); !skip && e != batch_.end();) {
                        if (!sameAlertHead(*object, **e)) {
                            ++e;
                        } else if (batchZoneLength(*object) > batchZoneLength(**e)) {
                            e = batch_.erase(e);
                        } else {
                            skip = true;
                        }
                    }
                    if (!skip && later &&
                        object->distanceAhead() > static_cast<float>(std::max(reached, farthest)))
                        skip = true;
                    if (skip) continue;
                    batch_.push_back(object);
                    seen_[object->id()] = object->distanceToEnd();
                    if (!later && !rect.containsPoint(object->position())) {
                        const std::int64_t r = queryRoundedMetres(object->distanceAhead());
                        if (r >= farthest) farthest = r;
                    }
                }
            }
        }
        for (std::int32_t i = 0; i < n; ++i) cursor.next();
        later = farthest != 0;
    }

    processed_ = static_cast<std::uint32_t>(std::max<std::int64_t>(reached, 0));
    std::stable_sort(batch_.begin(), batch_.end(),
                     [](const os::RefPtr<WarningObject>& a, const os::RefPtr<WarningObject>& b) {
                         return compareWarningsByDistance(*a, *b) < 0;
                     });
}

}  // namespace warnings
