// The 3D side of map drawing that outlives a frame, one per map screen: the
// flags word that chooses between flat and 3D drawing, the textures of
// point and area styles, and the 3D batches.  For each draw-order key there
// is a set of 13 batches (one per batch kind); repeated 3D objects go into
// instances of further batches kept at quantized positions, so that they
// are drawn again from the same buffers while the view moves a little.
//
// The decoders put meshes in through its mesh store (Batch3DMeshStore),
// and the section walk asks it which objects were drawn already
// (map::DrawnObjectRegistry), which the instance sets answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "map/formats/DrawnObjectRegistry.h"
#include "render/context/MapDrawState.h"
#include "render/gl/Batch3D.h"

namespace graphics {
class GLState;
}  // namespace graphics

namespace render {

class Batch3DMeshStore;
class Batch3DSet;
class Batch3DSetList;
class MapDrawStateTextures;

// A decoded object as the draw state tests it.
struct Object3D {
    // Bits of flags besides the batch kind in the high byte.
    static constexpr std::uint16_t kNoHeightBatch = 0x08;
    static constexpr std::uint16_t kDrawn3D = 0x10;
    static constexpr std::uint16_t kNoHeightByte = 0x20;

    std::uint16_t code = 0;
    std::uint16_t flags = 0;
    std::uint16_t secondCode = 0;
    std::uint8_t height = 0;
    // 0 points, 1, 2 areas, 4.
    std::uint8_t objectClass = 0;

    std::uint32_t batchKind() const { return flags >> 8; }
};

class MapDrawStateGL final : public MapDrawState, public map::DrawnObjectRegistry {
public:
    // Bits of the flags word besides kFlatOnly (0x02) and kNoRamp (0x20).
    static constexpr std::uint32_t kNoGeneratedTexture = 0x01;
    static constexpr std::uint32_t kNoFogSetup = 0x04;
    static constexpr std::uint32_t kNoGeneral3D = 0x08;
    static constexpr std::uint32_t kNoClass4 = 0x10;
    static constexpr std::uint32_t kLowMemory = 0x40;
    // Below this much free memory the flags get kLowMemory.
    static constexpr std::size_t kLowMemoryBytes = 30u * 1024u * 1024u;

    // The map screen's flags word for the 3D quality setting (0..6; larger
    // values count as 3) and the view: 0x01, 0x04 and 0x20 always; 0x02 for
    // a flat view or a level above the setting's limit; 0x40 when memory was
    // short when first measured.
    static std::uint32_t screenFlags(std::int32_t quality, bool flatView, std::int32_t level);
    // Where the free memory is read from, once (null: os::Memory); the
    // measurement is taken again after a change.
    using AvailableBytesFunction = std::size_t (*)();
    static void setAvailableBytesFunction(AvailableBytesFunction function);

    // gl may be null: nothing is drawn and no GL buffers are made.  Without
    // a renderer each frame takes the installed GL map renderer's.
    MapDrawStateGL(graphics::GLState* gl, std::uint32_t flags, Batch3DRenderer* renderer = nullptr);
    ~MapDrawStateGL() override;
    MapDrawStateGL(const MapDrawStateGL&) = delete;
    MapDrawStateGL& operator=(const MapDrawStateGL&) = delete;

    // --- MapDrawState -------------------------------------------------------------------
    void clearBatches() override;
    void beginFrame(MapRenderContext& ctx) override;
    void detachContext() override;
    std::uint32_t currentKey() const override;
    void selectKey(std::uint32_t key) override;
    bool hasActiveScene() const override;
    void setupScene() override;
    // mode 1 skips the drawing (instances are still dropped).
    std::int32_t drawBatches(std::int32_t mode) override;
    void endFrame(std::int32_t result) override;
    std::uint32_t flags() const override { return flags_[0]; }
    map::DrawnObjectRegistry* drawnObjects() override { return this; }
    map::MapMeshStore* meshStore() override;

    // The flags word followed by the two fog words.
    const std::uint32_t* flagsWord() const { return flags_; }
    // No effect when equal; otherwise every set's instances are emptied.
    void setFlags(std::uint32_t flags);
    bool batchSwitch(std::uint32_t kind) const { return kind < 16 && switches_[kind] != 0; }

    // --- Objects ------------------------------------------------------------------------
    bool isDrawnAs3D(const Object3D& object);
    void classifyObject(Object3D& object);
    // The GL texture of the object's style, or -1.
    std::int32_t textureFor(const Object3D& object);
    // Whether the pass kinds that shade draw the buffer shaded: in its
    // style's colour with its texture giving only alpha.  Only while the
    // draw state makes its generated texture (flags without
    // kNoGeneratedTexture), and never for buffers with colours of their own.
    bool shadesBuffer(const Batch3DBuffer& buffer) const {
        return generatedTexture_ != -1 && (buffer.flags() & Batch3DStyleKey::kColours) == 0;
    }
    // The buffer index of the object's style in the batch of its kind, made
    // current; -1 when the object is not drawn this way.
    std::int32_t beginObject(const Object3D& object, std::int32_t count);
    void resetBatch();
    Batch3D* currentBatch() const { return batch_; }
    std::int32_t currentBufferIndex() const { return bufferIndex_; }
    void mapDayNightCode(Object3D& object) const;
    void scaleTexCoords(const Object3D& object, std::int32_t count);
    void relativeVertices(const Object3D& object, std::int32_t count);

    // --- Instances ----------------------------------------------------------------------
    // False for the key {0, 0}, and in sets whose key kind is 0 or 1.
    bool addInstance(std::uint32_t key0, std::uint32_t key1, const os::Point3& position, std::int32_t value);
    bool findInstance(std::uint32_t key0, std::uint32_t key1, const os::Point3& position, std::int32_t value);
    void clearObjectKey(bool erase);
    os::Point3 quantize(const os::Point3& p) const;
    std::int32_t quantizationShift() const { return shift_; }
    void setQuantizationShift(std::int32_t shift) { shift_ = shift; }

    // --- Mesh forwarders to the current batch and buffer ---------------------------------
    std::int32_t* addVertices(std::int32_t n);
    void removeVertices(std::int32_t n);
    std::int8_t* addNormals(std::int32_t n);
    void removeNormals(std::int32_t n);
    std::int32_t* addTexCoords(std::int32_t n);
    void removeTexCoords(std::int32_t n);
    std::uint32_t* addColours(std::int32_t n);
    void removeColours(std::int32_t n);
    std::uint16_t* addIndices(std::int32_t n, std::int32_t base, std::int32_t* firstVertex);
    void removeIndices(std::int32_t n);

    // --- Transforms around a buffer (kinds 1..4) ---------------------------------------
    // The extra scale of transform kind 2 for the eye's foot c map units
    // from the target; 0 when c is 0.
    static std::int32_t extraScale(std::int32_t cameraDistance, float farByMinFov, std::int32_t c);
    void beginTransform(std::int32_t kind);
    void endTransform(std::int32_t kind);
    // The model at the anchor (transform kind 1): a height point and its
    // heading in degrees.
    void setAnchor(const os::Point3& point, std::int32_t heading) {
        anchor_ = point;
        anchorWord_ = heading;
    }

    // --- map::DrawnObjectRegistry --------------------------------------------------------
    bool isDrawn(std::uint32_t key, const os::Point3& at) override;
    std::int32_t registerObject(std::uint32_t key, const os::Point3& at) override;
    void forgetCurrent(bool erase) override;
    std::uint32_t gridShift() const override;

    // --- For tests and the renderer -------------------------------------------------------
    graphics::GLState* glState() const { return gl_; }
    MapRenderContext* context() const { return ctx_; }
    std::uint32_t setCount() const;
    Batch3DSet* setAt(std::uint32_t index) const;
    Batch3DSet* currentSet() const;
    bool changedThisFrame() const { return changed_ != 0; }
    // The GL texture of the generated 1 x 4 texture, -1 until it is made
    // (never with kNoGeneratedTexture).
    std::int32_t generatedTexture() const { return generatedTexture_; }

private:
    void applyFlags();
    void emptyInstances();
    void drawSet(Batch3DSet& set);
    std::int32_t textureHandleOf(const Object3D& object);
    bool hasSkinModel(const Object3D& object) const;

    graphics::GLState* gl_ = nullptr;
    Batch3DRenderer* renderer_ = nullptr;
    bool rendererGiven_ = false;
    MapRenderContext* ctx_ = nullptr;
    std::unique_ptr<Batch3DSetList> sets_;
    std::unique_ptr<MapDrawStateTextures> textures_;
    Batch3D* batch_ = nullptr;
    std::int32_t bufferIndex_ = -1;
    std::int32_t shift_ = 0;
    std::uint8_t switches_[16];
    os::Point3 anchor_;
    std::int32_t anchorWord_ = 0;
    // The flags word and the two fog words the skin's fog step fills.
    std::uint32_t flags_[3] = {0, 0, 0};
    os::Vector<Batch3DDrawItem> drawList_;
    os::Vector<Batch3DDrawItem> seeThroughList_;
    std::uint8_t changed_ = 0;
    // The skin variant the day/night area codes follow (0 night).
    std::uint8_t variant_ = 1;
    // The frame's eye, the origin of the sets' own batches.
    os::Point3 eye_;
    // Made at the first frame; instances live from then on.
    std::uint32_t glBuffer_ = 0;
    std::int32_t generatedTexture_ = -1;
    std::unique_ptr<Batch3DMeshStore> meshStore_;
};

}  // namespace render
