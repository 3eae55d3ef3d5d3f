/*
 * Collects a frame's 3D map objects into vertex batches, grouped in sets by draw key, and hands
 * those batches to the renderer. beginFrame attaches the context that later calls depend on, and
 * selectKey picks the set. registerObject can tie an object to an instance at a snapped position,
 * whose batches may survive into later frames. beginObject then finds the buffer that the add and
 * remove forwarders work on, until the next object or resetBatch. drawBatches draws what was
 * gathered and releases the sets' own buffers, so it has to run before endFrame drops the context.
 */
#include "render/gl/MapDrawStateGL.h"

#include <new>

#include "base/geometry/FixedTrig.h"
#include "base/memory/Memory.h"
#include "base/system/IntMath.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/display/gl/Mesh.h"
#include "map/formats/PackedStyle16.h"
#include "render/context/FixedVectors.h"
#include "render/context/MapRenderContext.h"
#include "render/context/PolygonBatches.h"
#include "render/draw/GLMapRenderer.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinHolder.h"
#include "render/draw/WidthSpec.h"
#include "render/gl/Batch3DMeshStore.h"
#include "render/gl/Batch3DSets.h"
#include "render/gl/MapDrawStateTextures.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

// The level limits of the 3D quality settings 0..6: above the limit the
// map is drawn flat (-1: always).
constexpr std::int32_t kDrawStateQualityLimits[7] = {-1, 0, 1, 2, 3, 4, 5};
// Stands in for a quality outside 0..6. It is an index into the table above, so it picks limit 2
// and the map turns flat from level 3 on.
constexpr std::int32_t kDrawStateDefaultQuality = 3;

// The draw-order key of index 100 (kind 1): sets that sort below it take no
// 3D objects while no texture is generated.
constexpr std::uint16_t kDrawStateKeyIndex100 = 100 * 4 + 1;

// The order the batch kinds are drawn in.
constexpr std::uint32_t kDrawStateKindOrder[Batch3D::kKindCount] = {0, 1, 7, 6, 2, 8, 3, 9, 10, 4, 5, 11, 12};

constexpr graphics::GLenum kDrawStateRescaleNormal = 0x803A;
// 1.0 in 16.16, used as the axis component of the rotations.
constexpr graphics::GLfixed kDrawStateOne = 0x10000;

MapDrawStateGL::AvailableBytesFunction gDrawStateAvailableBytes = nullptr;
// Free memory below the limit, measured once: -1 not yet measured.
std::int32_t gDrawStateMemoryShort = -1;

// These class 0 codes have their own branch in isDrawnAs3D, ahead of the kNoGeneral3D test, and
// scaleTexCoords leaves their coordinates alone.
bool isDrawStateSpecialPoint(const Object3D& object) {
    if (object.objectClass != 0) return false;
    const std::uint16_t c = object.code;
    return c == 6 || c == 19 || (c >= 108 && c <= 111);
}

bool isDrawStateDayNightArea(std::uint16_t code) { return code >= 1032 && code <= 1035; }

// A map angle (2^31 to the full turn) as 16.16 degrees for glRotatex.
graphics::GLfixed drawStateAngle(std::int32_t angle) { return (angle >> 14) * 180; }

}  // namespace

// --- The map screen's flags word ------------------------------------------------------------------

void MapDrawStateGL::setAvailableBytesFunction(AvailableBytesFunction function) {
    // Dropping the cached answer makes the next screenFlags call measure again with the new
    // function. A null function falls back to os::Memory.
    gDrawStateAvailableBytes = function;
    gDrawStateMemoryShort = -1;
}

// Builds the start word for a map screen. Three flags are set whatever the input; kFlatOnly
// depends on the view, quality and level. With quality 4 the limit is 3, so level 3 keeps 3D and
// level 4 is flat.
std::uint32_t MapDrawStateGL::screenFlags(std::int32_t quality, bool flatView, std::int32_t level) {
    if (quality < 0 || quality > 6) quality = kDrawStateDefaultQuality;
    std::uint32_t flags = kNoGeneratedTexture | kNoFogSetup | kNoRamp;
    const std::int32_t limit = kDrawStateQualityLimits[quality];
    if (flatView || limit == -1 || level > limit) flags |= kFlatOnly;
    // The answer is shared by the whole process, so memory that is freed or used up later does not
    // change the flag until the function is set again.
    if (gDrawStateMemoryShort < 0) {
        const std::size_t available =
            gDrawStateAvailableBytes ? gDrawStateAvailableBytes() : os::Memory::availableBytes();
        gDrawStateMemoryShort = available < kLowMemoryBytes ? 1 : 0;
    }
    if (gDrawStateMemoryShort) flags |= kLowMemory;
    return flags;
}

// --- Life -----------------------------------------------------------------------------------------

MapDrawStateGL::MapDrawStateGL(graphics::GLState* gl, std::uint32_t flags, Batch3DRenderer* renderer)
    : gl_(gl), renderer_(renderer), rendererGiven_(renderer != nullptr) {
    // Without a GL state applyFlags is not run here, and the switches keep this value of 1 until
    // setFlags changes the word.
    for (std::uint8_t& s : switches_) s = 1;
    flags_[0] = flags;
    sets_ = std::make_unique<Batch3DSetList>(this, gl_);
    meshStore_ = std::make_unique<Batch3DMeshStore>(*this);
    sets_->select(0);
    if (gl_) {
        textures_ = std::make_unique<MapDrawStateTextures>(*gl_);
        // The GL state's word keeps its own meaning here (bit 0: the surface
        // has a stencil), so it is not overwritten with the draw state's
        // start value.
        applyFlags();
    }
}

MapDrawStateGL::~MapDrawStateGL() {
    // The batches give their meshes back to the GL state's pool first.
    sets_.reset();
    // The buffer is made in the first beginFrame with a GL state, so it is still 0 if no frame was
    // begun.
    if (gl_ && glBuffer_) gl_->deleteBuffer(&glBuffer_);
}

void MapDrawStateGL::applyFlags() {
    // Switch 1 is on while 3D is allowed. Switch 2 is on when the map is flat or memory is low, so
    // with low memory alone both are on.
    switches_[1] = (flags_[0] & kFlatOnly) ? 0 : 1;
    switches_[2] = (flags_[0] & (kFlatOnly | kLowMemory)) ? 1 : 0;
    // A handle of -1 means not uploaded yet; once there is one, later flag changes do not upload
    // again.
    if (!(flags_[0] & kNoGeneratedTexture) && generatedTexture_ == -1 && gl_ && textures_)
        generatedTexture_ = textures_->generated().upload(*gl_, variant_);
}

void MapDrawStateGL::setFlags(std::uint32_t flags) {
    // An unchanged word must leave early: going on would throw away instances that are still good.
    // A changed word empties them, because their objects were classified and admitted under the
    // old flags.
    if (flags == flags_[0]) return;
    flags_[0] = flags;
    emptyInstances();
    applyFlags();
}

void MapDrawStateGL::emptyInstances() {
    for (std::uint32_t i = 0; i < sets_->count(); ++i) sets_->at(i)->emptyInstances();
}

std::uint32_t MapDrawStateGL::setCount() const { return sets_->count(); }
Batch3DSet* MapDrawStateGL::setAt(std::uint32_t index) const {
    return index < sets_->count() ? sets_->at(index) : nullptr;
}
Batch3DSet* MapDrawStateGL::currentSet() const { return sets_->current(); }
map::MapMeshStore* MapDrawStateGL::meshStore() { return meshStore_.get(); }

// --- The frame ------------------------------------------------------------------------------------

void MapDrawStateGL::clearBatches() { emptyInstances(); }

void MapDrawStateGL::beginFrame(MapRenderContext& ctx) {
    ctx_ = &ctx;
    // The renderer of the process may be installed after the screen made
    // its draw state.
    if (!rendererGiven_) renderer_ = dynamic_cast<Batch3DRenderer*>(GLMapRenderer::instance());
    // Once the buffer exists, instances are only marked here, and drawBatches drops those still
    // unused. Without a GL state the buffer stays 0, so each frame starts with empty instances.
    if (glBuffer_) {
        for (std::uint32_t i = 0; i < sets_->count(); ++i) sets_->at(i)->markInstancesUnused();
    } else {
        emptyInstances();
        if (gl_) gl_->genBuffer(&glBuffer_);
    }
    // Without a holder the variant of the last frame stays in force.
    if (const SkinHolder* holder = SkinHolder::instance()) variant_ = holder->variant();
    const MapViewport& view = ctx.view();
    // The size of the grid that quantize snaps to, as a power of two. With a levelZoom of 18 and a
    // globeShift of 0 the shift is 22, or 24 in 3D, where a cell is four times as wide.
    shift_ = 40 - MapViewport::levelZoom(static_cast<std::int32_t>(view.level)) - ctx.globeShift() +
             (ctx.is3D() ? 2 : 0);
}

void MapDrawStateGL::detachContext() { ctx_ = nullptr; }

std::uint32_t MapDrawStateGL::currentKey() const {
    const Batch3DSet* set = sets_->current();
    return set ? set->key() : 0;
}

// Only the low 16 bits of the key take part.
void MapDrawStateGL::selectKey(std::uint32_t key) { sets_->select(static_cast<std::uint16_t>(key)); }

bool MapDrawStateGL::hasActiveScene() const {
    return gl_ && renderer_ && ctx_ && (ctx_->frameFlags() & MapRenderContext::kGLScene) != 0;
}

void MapDrawStateGL::setupScene() {
    if (!ctx_) return;
    // When this block is skipped, the two fog words keep their former values and are still passed
    // to setupSceneState.
    if (!(flags_[0] & kNoFogSetup) && ctx_->is3D() && ctx_->skin()) {
        std::int32_t nearPercent = 0;
        std::int32_t farPercent = 0;
        Color colour = 0;
        std::int32_t value = 0;
        ctx_->skin()->fogAt(ctx_->view().scale, nearPercent, farPercent, colour, value);
        flags_[1] = colour;
        // Near goes in the low half and far in the high half: 50 and 80 give 0x00500032. The mask
        // keeps the sign bits of a negative near value out of the far half.
        flags_[2] = (static_cast<std::uint32_t>(nearPercent) & 0xFFFFu) |
                    (static_cast<std::uint32_t>(farPercent) << 16);
    }
    if (renderer_) renderer_->setupSceneState(*ctx_, flags_);
}

// The renderer's state is reset even if the context is already gone. Afterwards the methods that
// test ctx_ do nothing until the next beginFrame.
void MapDrawStateGL::endFrame(std::int32_t result) {
    if (renderer_ && gl_) renderer_->resetSceneState(result);
    ctx_ = nullptr;
}

// A mode other than 0 skips the drawing but still does the clean-up, so a frame that is not shown
// leaves no buffers behind in the sets' own batches.
std::int32_t MapDrawStateGL::drawBatches(std::int32_t mode) {
    for (std::uint32_t i = 0; i < sets_->count(); ++i) sets_->at(i)->dropUnusedInstances();
    const bool draw = mode == 0 && renderer_ && ctx_;
    // Kept in a member because the draw items hold a pointer to it. It is the origin that
    // relativeVertices subtracted from the sets' own batches, so the camera must not move between
    // filling and drawing.
    if (ctx_) eye_ = ctx_->cameraPosition();
    for (std::uint32_t i = 0; i < sets_->count(); ++i) {
        Batch3DSet& set = *sets_->at(i);
        if (draw) drawSet(set);
        // The set's own batches are filled anew each frame: what is left of
        // them goes back to the pool, drawn or not.
        for (std::uint32_t kind = 0; kind < Batch3D::kKindCount; ++kind) {
            Batch3D& batch = set.batch(kind);
            for (std::uint32_t b = 0; b < batch.bufferCount(); ++b) batch.buffer(b)->releaseGLBuffer();
        }
    }
    if (gl_) {
        // Comes after the loop, so the pool moves on only when this frame's buffers have been
        // released.
        if (graphics::MeshPool* pool = gl_->meshPool()) pool->nextFrame();
    }
    changed_ = 0;
    return 0;
}

// Draws one kind at a time across the set's own batch and its instances, which keeps the kind
// order intact for the whole set. The see-through pass follows once all kinds are through.
void MapDrawStateGL::drawSet(Batch3DSet& set) {
    for (std::uint32_t kind : kDrawStateKindOrder) {
        Batch3D& own = set.batch(kind);
        if (own.hasItems()) {
            drawList_.pushBack(Batch3DDrawItem{&own, &eye_, 0});
            // Only the set's own batches of these four kinds are queued for the second pass;
            // batches of instances are drawn once.
            if (kind == 2 || kind == 7 || kind == 8 || kind == 4)
                seeThroughList_.pushBack(Batch3DDrawItem{&own, &eye_, 0});
        }
        for (std::uint32_t i = 0; i < set.instanceCount(); ++i) {
            Batch3DInstance* instance = set.instanceAt(i);
            Batch3D& batch = instance->batch(kind);
            // Vertices in an instance are relative to the instance's snapped position, not to the
            // eye, which is why it can be reused after the camera has moved.
            if (batch.hasItems()) drawList_.pushBack(Batch3DDrawItem{&batch, &instance->position(), 1});
        }
        if (drawList_.size()) renderer_->drawSets(drawList_.data(), drawList_.size(), *ctx_);
        // Emptied for each kind, or the next drawSets call would draw the earlier kinds again.
        drawList_.resize(0);
    }
    if (seeThroughList_.size())
        renderer_->drawSeeThrough(seeThroughList_.data(), seeThroughList_.size(), *ctx_);
    seeThroughList_.resize(0);
}

// --- Objects --------------------------------------------------------------------------------------

std::int32_t MapDrawStateGL::textureFor(const Object3D& object) {
    // Classes other than 0 and 2 are turned away before a texture is bound.
    if (object.objectClass != 0 && object.objectClass != 2) return -1;
    const std::int32_t texture = textureHandleOf(object);
    // Objects of the line kind count as untextured even when a texture was found.
    if (texture != -1 && object.batchKind() == Batch3D::kLineKind) return -1;
    if (texture == -1 && object.objectClass == 0 &&
        (object.height != 0 || object.batchKind() == Batch3D::kLineKind))
        return -1;
    return texture;
}

std::int32_t MapDrawStateGL::textureHandleOf(const Object3D& object) {
    // The texture store exists only if the constructor got a GL state; without one each object
    // reports -1.
    return textures_ ? textures_->bind(object, ctx_) : -1;
}

// Class 1 passes without a check, class 4 is decided by flags alone, and the remaining classes
// need a texture from textureFor. Asking can therefore bind a texture.
bool MapDrawStateGL::isDrawnAs3D(const Object3D& object) {
    const std::uint32_t f = flags_[0];
    if (object.objectClass == 1) return true;
    if (isDrawStateSpecialPoint(object)) {
        // kFlatOnly alone does not rule these points out; kNoRamp must be set too. In a word made
        // by screenFlags kNoRamp is always set, so there the flat flag decides.
        if (((f & kFlatOnly) && (f & kNoRamp)) || (f & kNoClass4)) return false;
        if (object.height == 0 && object.batchKind() != Batch3D::kLineKind) return false;
        return textureFor(object) != -1;
    }
    // The special points have returned by now, so this flag does not touch them.
    if (object.objectClass == 0 && (f & kNoGeneral3D)) return false;
    if (object.objectClass == 4) {
        if (f & kNoClass4) return false;
        return (object.flags & Object3D::kNoHeightByte) == 0;
    }
    return textureFor(object) != -1;
}

// Settles the object's flags before it is batched. An object already marked kDrawn3D is checked
// again and loses the mark if it fails; an unmarked one is considered only if it is of class 0.
void MapDrawStateGL::classifyObject(Object3D& object) {
    bool passed = false;
    if (object.flags & Object3D::kDrawn3D) {
        passed = isDrawnAs3D(object);
        if (!passed) object.flags = static_cast<std::uint16_t>(object.flags & ~Object3D::kDrawn3D);
    } else if (object.objectClass == 0) {
        passed = isDrawnAs3D(object);
    }
    const bool flatNoRamp = (flags_[0] & kFlatOnly) && (flags_[0] & kNoRamp);
    if (!(object.flags & Object3D::kNoHeightBatch) && object.height != 0 && !flatNoRamp) {
        // An object with height keeps its low byte without kDrawn3D and gets 9 in the high byte.
        // The return matters, since the last line could otherwise set kDrawn3D again.
        object.flags = static_cast<std::uint16_t>((object.flags & 0x00FFu & ~Object3D::kDrawn3D) | (9u << 8));
        return;
    }
    if (passed) object.flags = static_cast<std::uint16_t>(object.flags | Object3D::kDrawn3D);
}

// With variant 0 code 1032 becomes 1034 and 1033 becomes 1035. The results lie in the tested range
// themselves, so a second call on the same object would shift the code again.
void MapDrawStateGL::mapDayNightCode(Object3D& object) const {
    if (object.objectClass == 2 && isDrawStateDayNightArea(object.code) && variant_ == 0)
        object.code = static_cast<std::uint16_t>(object.code + 2);
}

// Returns the buffer index, or -1 if the object is not batched. After -1 the caller must not
// append: the early returns leave the buffer of the previous object selected.
std::int32_t MapDrawStateGL::beginObject(const Object3D& object, std::int32_t count) {
    if (object.objectClass == 2) {
        const std::uint16_t c = object.code;
        if (c == 1025 || c == 1026 || c == 1027 || c == 1028 || c == 1030 || isDrawStateDayNightArea(c))
            return -1;
        // This area code is kept on the globe only; with a flat view attached it is refused.
        if (c == 1029 && ctx_ && !ctx_->view().isGlobe()) return -1;
    }
    if (object.objectClass == 0 && !hasSkinModel(object)) return -1;
    Batch3DSet* set = sets_->current();
    if (!set) return -1;
    // The key compared against is 401, that is 100 * 4 + 1. Sets that sort before it are refused
    // for as long as the flag is on.
    if ((flags_[0] & kNoGeneratedTexture) && drawOrderLess(set->key(), kDrawStateKeyIndex100) < 0) return -1;
    std::uint32_t kind = object.batchKind();
    // An unknown kind is filed under 0, so the batch lookup stays in range.
    if (kind >= Batch3D::kKindCount) kind = 0;
    // relativeVertices makes the same test to choose its origin. The two must agree, or vertices
    // would be stored relative to one point and drawn relative to another.
    Batch3D& batch =
        set->hasObjectKey() && set->currentInstance ? set->currentInstance->batch(kind) : set->batch(kind);
    // Objects that agree in code, flags, set key and style group have the same key, so any flag
    // that classifyObject changes can lead to another buffer.
    Batch3DStyleKey key;
    key.type = object.code;
    key.flags = object.flags;
    key.style = set->key();
    key.kind = object.objectClass == 0   ? Batch3DStyleKey::kPointStyle
               : object.objectClass == 4 ? Batch3DStyleKey::kModel
                                         : Batch3DStyleKey::kAreaStyle;
    const std::int32_t index = batch.findOrAddBuffer(key, count);
    // Clearing the selection makes the add forwarders return null, so nothing lands in the
    // previous object's buffer.
    if (index < 0) {
        resetBatch();
        return -1;
    }
    batch_ = &batch;
    bufferIndex_ = index;
    changed_ = 1;
    return index;
}

bool MapDrawStateGL::hasSkinModel(const Object3D& object) const {
    // A point type is drawn as a 3D object only when the skin's "images3d"
    // styles name it; the default style answers every other type.
    if (!ctx_ || !ctx_->skin()) return false;
    const ModelStyleBand& band = ctx_->skin()->modelStyle(ctx_->view(), object.code);
    return band.levelBound != -1 || band.value != -1;
}

void MapDrawStateGL::resetBatch() {
    batch_ = nullptr;
    bufferIndex_ = -1;
}

void MapDrawStateGL::scaleTexCoords(const Object3D& object, std::int32_t count) {
    if (isDrawStateSpecialPoint(object) || object.objectClass == 1 || object.objectClass == 2 ||
        object.objectClass == 4)
        return;
    if (!(object.flags & Object3D::kDrawn3D) || !batch_) return;
    // Works in place on the last count pairs, so it must follow the adding of this object's
    // coordinates and run once: a second call would scale by 10000 in total.
    std::int32_t* coords = batch_->lastTexCoords(bufferIndex_, count);
    if (!coords) return;
    // Two values per vertex. The unsigned product wraps on overflow, where a signed one would be
    // undefined.
    for (std::int32_t i = 0; i < 2 * count; ++i)
        coords[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(coords[i]) * 100u);
}

// Turns the last count vertices from map positions into offsets from the drawing origin. Call it
// once per object, after its vertices are added; a nonzero secondCode leaves them as they are.
void MapDrawStateGL::relativeVertices(const Object3D& object, std::int32_t count) {
    if (object.secondCode != 0 || !ctx_ || !batch_) return;
    std::int32_t* v = batch_->lastVertices(bufferIndex_, count);
    if (!v) return;
    Batch3DSet* set = sets_->current();
    const os::Point3 origin = set && set->hasObjectKey() && set->currentInstance
                                  ? set->currentInstance->position()
                                  : ctx_->cameraPosition();
    for (std::int32_t i = 0; i < count; ++i) {
        // Unsigned subtraction gives the short way round where coordinates wrap: -2147483648 minus
        // 2147483647 comes out as 1 instead of overflowing.
        v[3 * i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(v[3 * i]) -
                                             static_cast<std::uint32_t>(origin.x));
        v[3 * i + 1] = static_cast<std::int32_t>(static_cast<std::uint32_t>(v[3 * i + 1]) -
                                                 static_cast<std::uint32_t>(origin.y));
        v[3 * i + 2] = static_cast<std::int32_t>(static_cast<std::uint32_t>(v[3 * i + 2]) -
                                                 static_cast<std::uint32_t>(origin.z));
    }
}

// --- Instances ------------------------------------------------------------------------------------

os::Point3 MapDrawStateGL::quantize(const os::Point3& p) const {
    // Rounds each coordinate to the nearest multiple of 2^shift, so that nearby positions share an
    // instance. With a shift of 4, 23 becomes 16 and 24 becomes 32. A shift of 0 or less leaves
    // the point exact.
    const std::int32_t s = shift_;
    if (s <= 0) return p;
    // A cell would span the whole 32-bit range, so all points fall together at the origin.
    if (s >= 32) return os::Point3{0, 0, 0};
    const auto snap = [s](std::int32_t v) {
        // 64 bits are needed because adding half a cell to a coordinate near the limit would
        // overflow 32.
        const std::int64_t rounded = (std::int64_t{v} + (std::int64_t{1} << (s - 1))) >> s;
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(static_cast<std::uint64_t>(rounded) << s));
    };
    return os::Point3{snap(p.x), snap(p.y), snap(p.z)};
}

// Files the object under the instance at its snapped position. On success the key stays set, and
// beginObject sends objects to the set's current instance until clearObjectKey is called. The
// failures after the key test reset it, so that objects go to the set's own batches again.
bool MapDrawStateGL::addInstance(std::uint32_t key0, std::uint32_t key1, const os::Point3& position,
                                 std::int32_t value) {
    Batch3DSet* set = sets_->current();
    if (!set) return false;
    set->objectKey = os::PairKey{key0, key1};
    if (!set->hasObjectKey()) return false;
    // The low two bits of the set key decide: a key of 401 ends in 1 and takes no instances, while
    // 402 ends in 2 and does.
    if ((set->key() & 3u) <= 1) {
        set->objectKey = os::PairKey{0, 0};
        return false;
    }
    Batch3DInstance* instance = set->instanceFor(quantize(position), value);
    if (!instance || !instance->keys.insert(set->objectKey, 1)) {
        set->objectKey = os::PairKey{0, 0};
        return false;
    }
    return true;
}

bool MapDrawStateGL::findInstance(std::uint32_t key0, std::uint32_t key1, const os::Point3& position,
                                  std::int32_t /*value*/) {
    Batch3DSet* set = sets_->current();
    if (!set) return false;
    // The position has to go through the same snapping as in addInstance, or an object registered
    // at this point would not be found.
    return set->findKey(os::PairKey{key0, key1}, quantize(position)) != nullptr;
}

void MapDrawStateGL::clearObjectKey(bool erase) {
    Batch3DSet* set = sets_->current();
    if (!set) return;
    // Erasing reads the set's object key, so it must come before the reset below. It suits an
    // object that was registered but could not be built; with erase false the registration stays.
    if (erase && set->currentInstance && set->hasObjectKey())
        set->currentInstance->keys.erase(set->objectKey);
    set->objectKey = os::PairKey{0, 0};
}

// The second key word is 0 here and in registerObject; the two must match for the lookup to
// succeed.
bool MapDrawStateGL::isDrawn(std::uint32_t key, const os::Point3& at) { return findInstance(key, 0, at, 0); }

std::int32_t MapDrawStateGL::registerObject(std::uint32_t key, const os::Point3& at) {
    return addInstance(key, 0, at, 0) ? 1 : 0;
}

void MapDrawStateGL::forgetCurrent(bool erase) { clearObjectKey(erase); }

std::uint32_t MapDrawStateGL::gridShift() const {
    // Clamped to 0..32, the range in which quantize behaves differently: 0 is the exact position
    // and 32 a single cell for everything.
    return shift_ <= 0 ? 0u : static_cast<std::uint32_t>(shift_ > 32 ? 32 : shift_);
}

// --- Mesh forwarders ------------------------------------------------------------------------------

std::int32_t* MapDrawStateGL::addVertices(std::int32_t n) {
    // Null means that no buffer is selected or that the batch gave none, so callers must test the
    // pointer before writing. The other add forwarders follow the same rule.
    return batch_ && bufferIndex_ >= 0 ? batch_->addVertices(bufferIndex_, n) : nullptr;
}
// Without a selected buffer the remove forwarders do nothing, so they can be called after a failed
// add.
void MapDrawStateGL::removeVertices(std::int32_t n) {
    if (batch_ && bufferIndex_ >= 0) batch_->removeVertices(bufferIndex_, n);
}
std::int8_t* MapDrawStateGL::addNormals(std::int32_t n) {
    return batch_ && bufferIndex_ >= 0 ? batch_->addNormals(bufferIndex_, n) : nullptr;
}
void MapDrawStateGL::removeNormals(std::int32_t n) {
    if (batch_ && bufferIndex_ >= 0) batch_->removeNormals(bufferIndex_, n);
}
std::int32_t* MapDrawStateGL::addTexCoords(std::int32_t n) {
    return batch_ && bufferIndex_ >= 0 ? batch_->addTexCoords(bufferIndex_, n) : nullptr;
}
void MapDrawStateGL::removeTexCoords(std::int32_t n) {
    if (batch_ && bufferIndex_ >= 0) batch_->removeTexCoords(bufferIndex_, n);
}
std::uint32_t* MapDrawStateGL::addColours(std::int32_t n) {
    return batch_ && bufferIndex_ >= 0 ? batch_->addColours(bufferIndex_, n) : nullptr;
}
void MapDrawStateGL::removeColours(std::int32_t n) {
    if (batch_ && bufferIndex_ >= 0) batch_->removeColours(bufferIndex_, n);
}
std::uint16_t* MapDrawStateGL::addIndices(std::int32_t n, std::int32_t base, std::int32_t* firstVertex) {
    return batch_ && bufferIndex_ >= 0 ? batch_->addIndices(bufferIndex_, n, base, firstVertex) : nullptr;
}
void MapDrawStateGL::removeIndices(std::int32_t n) {
    if (batch_ && bufferIndex_ >= 0) batch_->removeIndices(bufferIndex_, n);
}

// --- Transforms -----------------------------------------------------------------------------------

std::int32_t MapDrawStateGL::extraScale(std::int32_t cameraDistance, float farByMinFov, std::int32_t c) {
    // With the eye's foot on the target the model has no size to grow by.
    if (c == 0) return 0;
    // farByMinFov is scaled to 16.16 before the subtraction. With 3.0, a camera distance of 65536
    // and c of 131072, the reach is 131072 and the result 65536.
    const std::int32_t reach =
        static_cast<std::int32_t>(farByMinFov * 65536.0f - static_cast<float>(cameraDistance));
    return os::mulDiv(cameraDistance, reach, c);
}

// Pushes the modelview matrix for any kind, even an unknown one, so each call needs an
// endTransform with the same kind while the context is still attached. Otherwise the matrix stacks
// get out of step.
void MapDrawStateGL::beginTransform(std::int32_t kind) {
    if (!gl_ || !ctx_) return;
    const graphics::GLFunctionTable& g = gl_->functions();
    const FramePerspective& p = ctx_->perspective();
    g.glMatrixMode(graphics::gl::kModelview);
    g.glPushMatrix();
    switch (kind) {
    case 1: {
        os::Point3 at;
        p.projectHeightPoint(anchor_, at);
        // Translations are relative to the eye, like the vertices of the sets' own batches.
        g.glTranslatex(at.x - p.eye.x, at.y - p.eye.y, at.z - p.eye.z);
        std::int32_t size = 0;
        if (Skin* skin = ctx_->skin()) {
            const graphics::RouteStyle pen = skin->pen(2);
            const WidthSpec width{pen.width.first, pen.width.second, pen.width.flags};
            // The model's size follows the width of pen 2: style units to pixels, then pixels to
            // map units at the current view.
            size = ctx_->view().pixelsToMap(WidthSpec::toPixels(ctx_->view(), width), ctx_->globeShift());
        }
        if (ctx_->view().isGlobe()) {
            // A quarter turn of 2^29 gives 32768 * 180 = 5898240, which is 90 degrees in 16.16.
            g.glRotatex(drawStateAngle(anchor_.x), 0, 0, kDrawStateOne);
            // Tilts the model's z axis from the pole down to the anchor: no tilt at 90 degrees, a
            // full 90 at the equator.
            g.glRotatex((90 << 16) - drawStateAngle(anchor_.y), 0, kDrawStateOne, 0);
            g.glRotatex(-(anchorWord_ << 16), 0, 0, kDrawStateOne);
            g.glScalex(size, size, size);
        } else {
            const std::int32_t cosine = os::fixedCos(ctx_->view().center.y);
            // Widens x by one over the cosine of the view's latitude: a cosine of 32768 leaves the
            // size as it is, 16384 doubles it. A cosine of 0 or less would break the division, so
            // the plain size is used.
            const std::int32_t sx =
                cosine > 0 ? static_cast<std::int32_t>((std::int64_t{size} << 15) / cosine) : size;
            // Scaling is issued before the rotation so that it acts on the map's x axis; the other
            // way round it would stretch the model along its own axis and skew it as it turns.
            g.glScalex(sx, size, size);
            g.glRotatex(-((anchorWord_ + 90) << 16), 0, 0, kDrawStateOne);
        }
        // The scale above would also change the length of the normals. endTransform switches this
        // off again and turns lighting on, so lighting is expected to be on before this kind
        // begins.
        g.glEnable(kDrawStateRescaleNormal);
        g.glDisable(graphics::gl::kLighting);
        break;
    }
    case 2: {
        const os::Point3& eye = p.eye;
        const os::Point3& target = p.target;
        const FixedVec3& n = p.groundNormal;
        // Signed distance of the eye from the ground plane through the target, with a 16.16
        // normal. For a normal of (0, 0, 65536) and an eye 1000 above the target it is 1000.
        const std::int64_t d = (std::int64_t{n.x} * (std::int64_t{eye.x} - target.x) +
                                std::int64_t{n.y} * (std::int64_t{eye.y} - target.y) +
                                std::int64_t{n.z} * (std::int64_t{eye.z} - target.z)) >>
                               16;
        // The foot of the perpendicular from the eye to that plane; in the same example its z is
        // the target's z.
        const os::Point3 q{static_cast<std::int32_t>(eye.x - ((std::int64_t{n.x} * d) >> 16)),
                           static_cast<std::int32_t>(eye.y - ((std::int64_t{n.y} * d) >> 16)),
                           static_cast<std::int32_t>(eye.z - ((std::int64_t{n.z} * d) >> 16))};
        const std::int32_t c = FixedVec3::length(FixedVec3{q.x - target.x, q.y - target.y, q.z - target.z});
        // The distance from foot to target, enlarged by extraScale, which returns 0 when the two
        // points coincide.
        const std::int32_t scale = c + extraScale(p.cameraDistance, p.farByMinFov, c);
        // Replaces the current matrix instead of multiplying it; the push above keeps the old one
        // for endTransform.
        g.glLoadMatrixx(p.modelViewPlain);
        g.glTranslatex(q.x - eye.x, q.y - eye.y, q.z - eye.z);
        g.glScalex(scale, scale, scale);
        // The dome is drawn without writing depth, so it cannot hide objects drawn after it.
        g.glDepthMask(0);
        // The sky dome reaches past the frame's far plane.
        std::int32_t projection[16];
        // Works on a copy: only the two depth entries change, so the field of view stays that of
        // the frame.
        for (std::int32_t i = 0; i < 16; ++i) projection[i] = p.projection[i];
        const float f = 10.0f * p.farDistance;
        const float nearPlane = p.nearDistance;
        // Equal distances would divide by zero; the frame's own entries are kept then. With near 1
        // and f 1000 the entries are about -1.002 and -2.002.
        if (f != nearPlane) {
            projection[10] = toQ16Saturated(-(f + nearPlane) / (f - nearPlane));
            projection[14] = toQ16Saturated(-2.0f * f * nearPlane / (f - nearPlane));
        }
        g.glMatrixMode(graphics::gl::kProjection);
        g.glPushMatrix();
        g.glLoadMatrixx(projection);
        g.glMatrixMode(graphics::gl::kTexture);
        g.glPushMatrix();
        g.glLoadIdentity();
        // Shifts the texture with the target, by 1.0 for each 2^19 map units. The mask wraps the
        // shift at 16.0, a whole number of repeats, so a repeating texture shows no jump.
        g.glTranslatex((target.x >> 3) & 0xFFFFF, (-(target.y >> 3)) & 0xFFFFF, 0);
        // Leaves the modelview matrix current, as the other kinds do, so that the caller's next
        // matrix call does not hit the texture stack.
        g.glMatrixMode(graphics::gl::kModelview);
        break;
    }
    // For vertices given as map positions: only the eye is subtracted.
    case 3:
        g.glTranslatex(-p.eye.x, -p.eye.y, -p.eye.z);
        break;
    case 4: {
        // Places the model halfway between the eye and the camera distance along the forward axis,
        // whose 16.16 components need 64-bit products.
        const std::int32_t half = p.cameraDistance / 2;
        const FixedVec3& f = p.axisForward;
        g.glTranslatex(static_cast<std::int32_t>((std::int64_t{f.x} * half) >> 16),
                       static_cast<std::int32_t>((std::int64_t{f.y} * half) >> 16),
                       static_cast<std::int32_t>((std::int64_t{f.z} * half) >> 16));
        g.glRotatex(drawStateAngle(ctx_->view().center.x), 0, 0, kDrawStateOne);
        // Half a turn more than the tilt of kind 1, so the model's z axis points the opposite way.
        g.glRotatex((270 << 16) - drawStateAngle(ctx_->view().center.y), 0, kDrawStateOne, 0);
        break;
    }
    default:
        break;
    }
}

// Undoes beginTransform. The mode is set first because each matrix mode has its own stack and the
// drawing in between may have selected another.
void MapDrawStateGL::endTransform(std::int32_t kind) {
    if (!gl_ || !ctx_) return;
    const graphics::GLFunctionTable& g = gl_->functions();
    g.glMatrixMode(graphics::gl::kModelview);
    g.glPopMatrix();
    // Kind 2 also pushed the texture and projection matrices and turned depth writes off. Depth
    // writes must come back, or later objects would not hide one another properly.
    if (kind == 2) {
        g.glDepthMask(1);
        g.glMatrixMode(graphics::gl::kTexture);
        g.glPopMatrix();
        g.glMatrixMode(graphics::gl::kProjection);
        g.glPopMatrix();
        g.glMatrixMode(graphics::gl::kModelview);
    } else if (kind == 1) {
        g.glDisable(kDrawStateRescaleNormal);
        g.glEnable(graphics::gl::kLighting);
    }
}

}  // namespace render
