// The process-wide entry point to GL drawing: owns the scene host (which owns
// the GL state) and carries the display's contrast and brightness.  The
// window layer binds it to its frame painter; GL users ask isBound() and draw
// in software while it is false.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/display/DisplayScale.h"

namespace graphics {

class GLLibrarySymbols;
class GLSceneHost;
class GLState;
class GLSymbolSource;
class Painter;

// What the scene asks of the application's window; the application layer
// implements it and hands it to the context.
class SceneWindow {
public:
    virtual ~SceneWindow() = default;
    virtual void windowSize(std::int32_t& width, std::int32_t& height) const = 0;
    virtual DisplayScale displayScale() const = 0;
    // The flag the map render context copies into its frame flags.
    virtual bool windowSurfaceFlag() const = 0;
};

class GLSceneContext {
public:
    static constexpr std::uint8_t kDefaultLevel = 50;
    static constexpr std::uint8_t kMaxLevel = 100;

    // The context most recently made and still alive; without one, a
    // context over the system's GL libraries, made on the first call and
    // destroyed at exit.
    static GLSceneContext& instance();
    // The context instance() would answer, null when none has been made.
    static GLSceneContext* current();

    // A context whose GL comes from the source (which must outlive it).  It
    // is what instance() answers while it lives: tests and tools drive the
    // program's GL users through it.
    explicit GLSceneContext(const GLSymbolSource& symbols);
    ~GLSceneContext();
    GLSceneContext(const GLSceneContext&) = delete;
    GLSceneContext& operator=(const GLSceneContext&) = delete;

    // Null only when the allocation failed.
    GLSceneHost* host() const { return host_.get(); }
    GLState* glState() const;
    bool isBound() const;
    bool hasStencil() const;
    bool hasPainter() const;
    // The viewport is never flipped vertically.
    bool isFlipped() const { return false; }
    bool needsRebind(const Painter* painter, std::int32_t width, std::int32_t height) const;
    bool bind(Painter* painter, std::int32_t width, std::int32_t height);

    // The application's window; without one: 0 x 0, the identity scale and
    // a clear flag.
    void setWindow(SceneWindow* window) { window_ = window; }
    SceneWindow* window() const { return window_; }
    void viewportSize(std::int32_t& width, std::int32_t& height) const;
    DisplayScale displayScale() const;
    bool windowSurfaceFlag() const;

    // 0 to 100; 50 leaves the frame as it is.  Larger values count as 100.
    std::uint8_t contrast() const { return contrast_; }
    void setContrast(std::uint8_t level) { contrast_ = level > kMaxLevel ? kMaxLevel : level; }
    std::uint8_t brightness() const { return brightness_; }
    void setBrightness(std::uint8_t level) { brightness_ = level > kMaxLevel ? kMaxLevel : level; }

private:
    // Over the system's libraries, for instance().
    GLSceneContext();
    void install();

    // Declared before the host: the library stays loaded while the host
    // still calls it.
    std::unique_ptr<GLLibrarySymbols> library_;
    std::unique_ptr<GLSceneHost> host_;
    SceneWindow* window_ = nullptr;
    std::uint8_t contrast_ = kDefaultLevel;
    std::uint8_t brightness_ = kDefaultLevel;
    GLSceneContext* previous_ = nullptr;
};

}  // namespace graphics
