// The batches of the draw state: one set of 13 batches per draw-order key,
// and, inside a set, instances of further batches at quantized positions
// that keep repeated objects' buffers from frame to frame.
#pragma once

#include <cstdint>

#include "base/collections/HashMap.h"
#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "render/gl/Batch3D.h"

namespace render {

class MapDrawStateGL;

class Batch3DInstance {
public:
    Batch3DInstance(MapDrawStateGL* state, graphics::GLState* gl, const os::Point3& position,
                    std::int32_t value);
    Batch3DInstance(const Batch3DInstance&) = delete;
    Batch3DInstance& operator=(const Batch3DInstance&) = delete;

    bool at(const os::Point3& position) const {
        return position_.x == position.x && position_.y == position.y && position_.z == position.z;
    }
    const os::Point3& position() const { return position_; }
    std::int32_t value() const { return value_; }
    Batch3D& batch(std::uint32_t kind) { return batches_[kind]; }

    // The object keys drawn from this instance.
    os::HashMap<os::PairKey, std::uint8_t> keys{16};
    std::uint8_t used = 1;

private:
    Batch3D batches_[Batch3D::kKindCount];
    os::Point3 position_;
    std::int32_t value_ = 0;
};

class Batch3DSet {
public:
    Batch3DSet(MapDrawStateGL* state, graphics::GLState* gl, std::uint16_t key);
    ~Batch3DSet();
    Batch3DSet(const Batch3DSet&) = delete;
    Batch3DSet& operator=(const Batch3DSet&) = delete;

    std::uint16_t key() const { return key_; }
    Batch3D& batch(std::uint32_t kind) { return batches_[kind]; }

    std::uint32_t instanceCount() const { return instances_.size(); }
    Batch3DInstance* instanceAt(std::uint32_t i) const { return instances_[i]; }
    // The instance at the position, made when there is none (null when
    // memory ran out); it becomes current and used.
    Batch3DInstance* instanceFor(const os::Point3& position, std::int32_t value);
    // The instance at the position whose keys hold key (current first);
    // it becomes current and used.
    Batch3DInstance* findKey(const os::PairKey& key, const os::Point3& position);
    void emptyInstances();
    void markInstancesUnused();
    void dropUnusedInstances();

    Batch3DInstance* currentInstance = nullptr;
    os::PairKey objectKey{0, 0};
    bool hasObjectKey() const { return objectKey.k0 != 0 || objectKey.k1 != 0; }

private:
    MapDrawStateGL* state_;
    graphics::GLState* gl_;
    std::uint16_t key_;
    Batch3D batches_[Batch3D::kKindCount];
    os::Vector<Batch3DInstance*> instances_;
};

// The sets sorted by key in draw order.
class Batch3DSetList {
public:
    Batch3DSetList(MapDrawStateGL* state, graphics::GLState* gl) : state_(state), gl_(gl) {}
    ~Batch3DSetList();
    Batch3DSetList(const Batch3DSetList&) = delete;
    Batch3DSetList& operator=(const Batch3DSetList&) = delete;

    // The set of the key becomes current, made when there is none; false
    // (current unchanged) when memory ran out.
    bool select(std::uint16_t key);
    Batch3DSet* current() const { return current_; }
    std::uint32_t count() const { return sets_.size(); }
    Batch3DSet* at(std::uint32_t i) const { return sets_[i]; }

private:
    MapDrawStateGL* state_;
    graphics::GLState* gl_;
    os::Vector<Batch3DSet*> sets_;
    Batch3DSet* current_ = nullptr;
};

}  // namespace render
