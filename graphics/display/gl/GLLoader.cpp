/*
 * Fills the function table in three steps whose order matters: every entry is resolved by name, a
 * fixed set of optional ones still null gets a local substitute, and what remains null decides the
 * answer. The entry list is expanded anew for the names, the resolving and the check, so a new
 * entry joins all three. A new optional function also needs its own substitute call, or its
 * absence makes loading fail.
 */
#include "graphics/display/gl/GLFunctionTable.h"

namespace graphics {
namespace {

template <class Function>
struct Substitute;

// Takes the signature from the pointer type, so a substitute has exactly its entry's type. Bodies
// are instantiated only when used, which lets answer0 exist for a function returning void.
template <class Return, class... Args>
struct Substitute<Return (*)(Args...)> {
    // Out-parameters are left as the caller set them.
    static Return nothing(Args...) {}
    static Return answer0(Args...) { return 0; }
    static Return answer1(Args...) { return 1; }
};

template <class Function>
void substituteNothing(Function& entry) {
    // A function the source does offer is kept.
    if (entry == nullptr) entry = &Substitute<Function>::nothing;
}

template <class Function>
void substituteAnswer0(Function& entry) {
    if (entry == nullptr) entry = &Substitute<Function>::answer0;
}

template <class Function>
void substituteAnswer1(Function& entry) {
    if (entry == nullptr) entry = &Substitute<Function>::answer1;
}

// Expanded from the list that also makes GLEntry, so an entry's value is its index here.
constexpr const char* kNames[] = {
#define ORVALIS_GL_ENTRY(Return, name, Params) #name,
#include "graphics/display/gl/GLFunctions.inc"
#undef ORVALIS_GL_ENTRY
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kGLEntryCount);

}  // namespace

const char* glEntryName(GLEntry entry) {
    const auto index = static_cast<std::uint32_t>(entry);
    return index < kGLEntryCount ? kNames[index] : "";
}

bool GLLoader::loadEntryPoints(GLFunctionTable& t, const GLSymbolSource& source) {
// Writes null too, so a table filled before keeps no old pointers.
#define ORVALIS_GL_ENTRY(Return, name, Params) \
    t.name = reinterpret_cast<decltype(t.name)>(source.resolve(#name));
#include "graphics/display/gl/GLFunctions.inc"
#undef ORVALIS_GL_ENTRY

    // A software renderer may lack exactly these; nothing of ours relies on
    // what they would answer.
    substituteNothing(t.glFinish);
    substituteNothing(t.glFlush);
    substituteNothing(t.glGetBooleanv);
    substituteNothing(t.glGetBufferParameteriv);
    substituteNothing(t.glGetClipPlanef);
    substituteNothing(t.glGetClipPlanex);
    substituteNothing(t.glGetFixedv);
    substituteNothing(t.glGetFloatv);
    substituteNothing(t.glGetLightfv);
    substituteNothing(t.glGetLightxv);
    substituteNothing(t.glGetMaterialfv);
    substituteNothing(t.glGetMaterialxv);
    substituteNothing(t.glGetPointerv);
    substituteNothing(t.glGetTexEnviv);
    substituteNothing(t.glGetTexEnvfv);
    substituteNothing(t.glGetTexEnvxv);
    substituteNothing(t.glGetTexParameteriv);
    substituteNothing(t.glGetTexParameterfv);
    substituteNothing(t.glGetTexParameterxv);
    substituteNothing(t.glPointParameterf);
    substituteNothing(t.glPointParameterfv);
    substituteNothing(t.glPointParameterx);
    substituteNothing(t.glPointParameterxv);
    substituteNothing(t.glSampleCoverage);
    substituteNothing(t.glSampleCoveragex);
    substituteAnswer0(t.glIsBuffer);
    substituteAnswer0(t.glIsEnabled);
    substituteAnswer0(t.glIsTexture);
    substituteAnswer1(t.eglWaitGL);
    substituteAnswer1(t.eglWaitNative);

    // With only glFlush missing this stays true, as its entry was filled above; without glClear it
    // turns false.
    bool complete = true;
#define ORVALIS_GL_ENTRY(Return, name, Params) \
    if (GLEntry::name != GLEntry::redirectColorBuffer && t.name == nullptr) complete = false;
#include "graphics/display/gl/GLFunctions.inc"
#undef ORVALIS_GL_ENTRY
    return complete;
}

}  // namespace graphics
