/*
 * Owns a scene host and keeps track of which context is current. Constructing a context makes it
 * current and remembers the one before; destroying the current one hands the place back. Queries
 * go through to the host or the window and fall back to null, false, zero or a default value when
 * that object is absent.
 */
#include "graphics/display/gl/GLSceneContext.h"

#include <new>

#include "graphics/display/gl/GLLibrarySymbols.h"
#include "graphics/display/gl/GLSceneHost.h"
#include "graphics/display/gl/GLState.h"

namespace graphics {
namespace {

GLSceneContext* installed = nullptr;

// Stands in for the system's libraries when even their loader object could
// not be allocated: nothing resolves, so the host reports no GL.
class NoSymbols final : public GLSymbolSource {
public:
    void* resolve(const char*) const override { return nullptr; }
};

const NoSymbols kNoSymbols;

}  // namespace

// The shared context is built on the first call that finds none installed; its constructor
// installs it, so later calls take the early return.
GLSceneContext& GLSceneContext::instance() {
    if (installed != nullptr) return *installed;
    static GLSceneContext context;
    return context;
}

GLSceneContext* GLSceneContext::current() { return installed; }

GLSceneContext::GLSceneContext(const GLSymbolSource& symbols)
    : host_(new (std::nothrow) GLSceneHost(symbols)) {
    install();
}

GLSceneContext::GLSceneContext() : library_(new (std::nothrow) GLLibrarySymbols()) {
    // Made in the body, once library_ is set, so the order of the members doesn't matter.
    host_.reset(new (std::nothrow)
                    GLSceneHost(library_ ? static_cast<const GLSymbolSource&>(*library_) : kNoSymbols));
    install();
}

GLSceneContext::~GLSceneContext() {
    // The host was given a reference to the symbols, so it goes while library_ still exists.
    host_.reset();
    // After making A and then B, destroying B makes A current again.
    if (installed == this) installed = previous_;
}

void GLSceneContext::install() {
    previous_ = installed;
    installed = this;
}

GLState* GLSceneContext::glState() const { return host_ ? host_->glState() : nullptr; }

bool GLSceneContext::isBound() const { return host_ && host_->isBound(); }

bool GLSceneContext::hasStencil() const {
    const GLState* state = glState();
    return state != nullptr && (state->flags() & GLState::kHasStencil) != 0;
}

bool GLSceneContext::hasPainter() const { return host_ && host_->painter() != nullptr; }

bool GLSceneContext::needsRebind(const Painter* painter, std::int32_t width, std::int32_t height) const {
    // Without a host there is nothing a bind could do.
    if (!host_) return false;
    // Painters are compared by address: the same one bound at 64 x 64 and asked for at 64 x 32
    // needs a rebind.
    return painter != host_->painter() || width != host_->width() || height != host_->height();
}

bool GLSceneContext::bind(Painter* painter, std::int32_t width, std::int32_t height) {
    return host_ && host_->bind(painter, width, height);
}

void GLSceneContext::viewportSize(std::int32_t& width, std::int32_t& height) const {
    width = 0;
    height = 0;
    if (window_ != nullptr) window_->windowSize(width, height);
}

DisplayScale GLSceneContext::displayScale() const {
    return window_ != nullptr ? window_->displayScale() : DisplayScale{};
}

bool GLSceneContext::windowSurfaceFlag() const { return window_ != nullptr && window_->windowSurfaceFlag(); }

}  // namespace graphics
