/*
 * Finds or makes the set for a draw-order key and, inside a set, the instance for a position.
 * Lookups try the current pointer first, then search, and what they find or make becomes current.
 * The list owns its sets and a set its instances through plain pointers, so they are deleted here.
 * Instances survive by use: mark them unused, let lookups set the mark again, then drop the rest.
 */
#include "render/gl/Batch3DSets.h"

#include <new>

#include "render/context/PolygonBatches.h"

namespace render {

Batch3DInstance::Batch3DInstance(MapDrawStateGL* state, graphics::GLState* gl, const os::Point3& position,
                                 std::int32_t value)
    : position_(position), value_(value) {
    for (std::uint32_t kind = 0; kind < Batch3D::kKindCount; ++kind) batches_[kind].init(kind, state, gl);
}

Batch3DSet::Batch3DSet(MapDrawStateGL* state, graphics::GLState* gl, std::uint16_t key)
    : state_(state), gl_(gl), key_(key) {
    for (std::uint32_t kind = 0; kind < Batch3D::kKindCount; ++kind) batches_[kind].init(kind, state, gl);
}

Batch3DSet::~Batch3DSet() { emptyInstances(); }

// Position and value together identify an instance; findKey goes by position and object key and
// ignores the value.
Batch3DInstance* Batch3DSet::instanceFor(const os::Point3& position, std::int32_t value) {
    if (currentInstance && currentInstance->at(position) && currentInstance->value() == value) {
        currentInstance->used = 1;
        return currentInstance;
    }
    for (Batch3DInstance* instance : instances_) {
        if (instance->at(position) && instance->value() == value) {
            currentInstance = instance;
            instance->used = 1;
            return instance;
        }
    }
    // A new instance starts with used at 1, so the next drop keeps it.
    auto* made = new (std::nothrow) Batch3DInstance(state_, gl_, position, value);
    if (!made) return nullptr;
    if (!instances_.pushBack(made)) {
        delete made;
        return nullptr;
    }
    currentInstance = made;
    return made;
}

Batch3DInstance* Batch3DSet::findKey(const os::PairKey& key, const os::Point3& position) {
    Batch3DInstance* hit = nullptr;
    if (currentInstance && currentInstance->at(position) && currentInstance->keys.find(key)) {
        hit = currentInstance;
    } else {
        for (Batch3DInstance* instance : instances_) {
            if (instance->at(position) && instance->keys.find(key)) {
                hit = instance;
                break;
            }
        }
    }
    if (hit) {
        hit->used = 1;
        currentInstance = hit;
    }
    return hit;
}

void Batch3DSet::emptyInstances() {
    for (Batch3DInstance* instance : instances_) delete instance;
    instances_.resize(0);
    currentInstance = nullptr;
}

void Batch3DSet::markInstancesUnused() {
    for (Batch3DInstance* instance : instances_) instance->used = 0;
}

// Compacts in place: kept never passes i, so no unread entry is overwritten. Marks 1, 0, 1 move
// the third instance to slot 1 and leave size 2.
void Batch3DSet::dropUnusedInstances() {
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < instances_.size(); ++i) {
        Batch3DInstance* instance = instances_[i];
        if (instance->used) {
            instances_[kept++] = instance;
            continue;
        }
        // Cleared before the delete because the next lookup reads through currentInstance.
        if (instance == currentInstance) currentInstance = nullptr;
        delete instance;
    }
    instances_.resize(kept);
}

Batch3DSetList::~Batch3DSetList() {
    for (Batch3DSet* set : sets_) delete set;
}

bool Batch3DSetList::select(std::uint16_t key) {
    // The comparison is three-way despite its name: negative sorts before, 0 means the same place.
    if (current_ && drawOrderLess(current_->key(), key) == 0) return true;
    // Bisection: lo ends at the first set that does not sort before key.
    std::uint32_t lo = 0;
    std::uint32_t hi = sets_.size();
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (drawOrderLess(sets_[mid]->key(), key) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < sets_.size() && drawOrderLess(sets_[lo]->key(), key) == 0) {
        current_ = sets_[lo];
        return true;
    }
    auto* made = new (std::nothrow) Batch3DSet(state_, gl_, key);
    if (!made) return false;
    // Appending comes before any shifting, so a failure leaves order and current set as they were.
    if (!sets_.pushBack(made)) {
        delete made;
        return false;
    }
    // Into its place, so the list stays sorted without a sort.
    for (std::uint32_t i = sets_.size() - 1; i > lo; --i) sets_[i] = sets_[i - 1];
    sets_[lo] = made;
    current_ = made;
    return true;
}

}  // namespace render
