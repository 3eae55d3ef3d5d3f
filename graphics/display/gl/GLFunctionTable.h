// The one table through which the program calls OpenGL ES 1.1 and EGL.
//
// graphics/ may not include the system's GL headers, so the types and the
// few constants the drawing code uses are declared here with the values and
// layouts of the Khronos headers (64-bit Linux: pointer-sized handles,
// intptr-sized buffer offsets, no calling-convention decoration).
#pragma once

#include <cstddef>
#include <cstdint>

namespace graphics {

using GLenum = std::uint32_t;
using GLboolean = std::uint8_t;
using GLbitfield = std::uint32_t;
using GLint = std::int32_t;
using GLsizei = std::int32_t;
using GLuint = std::uint32_t;
using GLubyte = std::uint8_t;
using GLfloat = float;
using GLclampf = float;
using GLfixed = std::int32_t;
using GLclampx = std::int32_t;
using GLintptr = std::intptr_t;
using GLsizeiptr = std::intptr_t;

using EGLint = std::int32_t;
using EGLBoolean = std::uint32_t;
using EGLDisplay = void*;
using EGLConfig = void*;
using EGLSurface = void*;
using EGLContext = void*;
using EGLNativeDisplayType = void*;
using EGLNativeWindowType = std::uintptr_t;
using EGLNativePixmapType = std::uintptr_t;

namespace gl {

constexpr GLenum kNoError = 0;
constexpr GLenum kOutOfMemory = 0x0505;
constexpr GLbitfield kDepthBufferBit = 0x0100;
constexpr GLbitfield kStencilBufferBit = 0x0400;
constexpr GLbitfield kColorBufferBit = 0x4000;
constexpr GLenum kLess = 0x0201;
constexpr GLenum kAlways = 0x0207;
constexpr GLenum kMaxTextureSize = 0x0D33;
constexpr GLenum kTexture2D = 0x0DE1;
constexpr GLenum kRgb = 0x1907;
constexpr GLenum kRgba = 0x1908;
constexpr GLenum kUnsignedByte = 0x1401;
constexpr GLenum kLequal = 0x0203;
constexpr GLenum kSrcAlpha = 0x0302;
constexpr GLenum kOneMinusSrcAlpha = 0x0303;
constexpr GLenum kFrontAndBack = 0x0408;
constexpr GLenum kCullFace = 0x0B44;
constexpr GLenum kLighting = 0x0B50;
constexpr GLenum kColorMaterial = 0x0B57;
constexpr GLenum kDepthTest = 0x0B71;
constexpr GLenum kDither = 0x0BD0;
constexpr GLenum kScissorTest = 0x0C11;
constexpr GLenum kPerspectiveCorrectionHint = 0x0C50;
constexpr GLenum kFastest = 0x1101;
constexpr GLenum kAmbient = 0x1200;
constexpr GLenum kSpecular = 0x1202;
constexpr GLenum kPosition = 0x1203;
constexpr GLenum kEmission = 0x1600;
constexpr GLenum kModelview = 0x1700;
constexpr GLenum kTexture = 0x1702;
constexpr GLenum kModulate = 0x2100;
constexpr GLenum kFlat = 0x1D00;
constexpr GLenum kLight0 = 0x4000;
constexpr GLenum kVertexArray = 0x8074;
constexpr GLenum kByte = 0x1400;
constexpr GLenum kUnsignedShort = 0x1403;
constexpr GLenum kFixed = 0x140C;
constexpr GLenum kLines = 0x0001;
constexpr GLenum kTriangles = 0x0004;
constexpr GLenum kNormalArray = 0x8075;
constexpr GLenum kColorArray = 0x8076;
constexpr GLenum kTextureCoordArray = 0x8078;
constexpr GLenum kArrayBuffer = 0x8892;
constexpr GLenum kElementArrayBuffer = 0x8893;
constexpr GLenum kStaticDraw = 0x88E4;
constexpr GLenum kUnsignedShort565 = 0x8363;
constexpr GLenum kProjection = 0x1701;
constexpr GLenum kBlend = 0x0BE2;
constexpr GLenum kRedBits = 0x0D52;
constexpr GLenum kGreenBits = 0x0D53;
constexpr GLenum kBlueBits = 0x0D54;
constexpr GLenum kReplace = 0x1E01;
constexpr GLenum kTextureEnvMode = 0x2200;
constexpr GLenum kTextureEnv = 0x2300;
constexpr GLint kNearest = 0x2600;
constexpr GLenum kTextureMagFilter = 0x2800;
constexpr GLenum kTextureMinFilter = 0x2801;

constexpr EGLint kEglSuccess = 0x3000;
constexpr EGLBoolean kEglFalse = 0;
constexpr EGLBoolean kEglTrue = 1;
constexpr EGLint kEglBlueSize = 0x3022;
constexpr EGLint kEglGreenSize = 0x3023;
constexpr EGLint kEglRedSize = 0x3024;
constexpr EGLint kEglDepthSize = 0x3025;
constexpr EGLint kEglStencilSize = 0x3026;
constexpr EGLint kEglSurfaceType = 0x3033;
constexpr EGLint kEglNone = 0x3038;
constexpr EGLint kEglRenderableType = 0x3040;
constexpr EGLint kEglHeight = 0x3056;
constexpr EGLint kEglWidth = 0x3057;
constexpr EGLint kEglContextClientVersion = 0x3098;
constexpr EGLint kEglPbufferBit = 0x0001;
constexpr EGLint kEglWindowBit = 0x0004;
constexpr EGLint kEglOpenGlEsBit = 0x0001;

}  // namespace gl

struct GLFunctionTable {
#define ORVALIS_GL_ENTRY(Return, name, Params) Return(*name) Params = nullptr;
#include "graphics/display/gl/GLFunctions.inc"
#undef ORVALIS_GL_ENTRY
};

// The table's entries by position, for code that walks the table (the loader,
// the recording fake).
enum class GLEntry : std::uint32_t {
#define ORVALIS_GL_ENTRY(Return, name, Params) name,
#include "graphics/display/gl/GLFunctions.inc"
#undef ORVALIS_GL_ENTRY
    Count
};

constexpr std::uint32_t kGLEntryCount = static_cast<std::uint32_t>(GLEntry::Count);
static_assert(kGLEntryCount == 159, "20 EGL and 138 GL entry points and the redirect");

// The name of an entry ("glClear"); empty past the end.
const char* glEntryName(GLEntry entry);

// Where the loader finds the implementation's functions.
class GLSymbolSource {
public:
    virtual ~GLSymbolSource() = default;
    // The function of that name, or null when the implementation lacks it.
    virtual void* resolve(const char* name) const = 0;
};

class GLLoader {
public:
    // Fills every entry from the source.  The functions a minimal renderer
    // leaves out get harmless substitutes (getters that write nothing,
    // glIs* answering GL_FALSE, eglWait* answering EGL_TRUE); the redirect
    // stays null unless the source offers one.  Answers whether every other
    // entry was found: false means no usable GL (for instance the libraries
    // are missing) and the table must not be called.
    static bool loadEntryPoints(GLFunctionTable& table, const GLSymbolSource& source);
};

}  // namespace graphics
