/*
 * Lets test code drive GL without a GPU by handing out recording functions and answering their
 * calls. resolve matches a name to its entry and returns that entry's Recorder function, a plain
 * function pointer. When called, it converts its arguments to GLArg values and passes them to
 * record on the active RecordingGL. record logs the call, queues a planned error, and takes the
 * answer from the test's handler or else from defaultAnswer. The 64-bit answer is then converted
 * to the function's own return type.
 */
#include "graphics/testing/RecordingGL.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace graphics {
namespace {

// Set by the constructor and cleared by the destructor. While it is null, a recorder still held by
// a function table records nothing and returns 0 or null.
RecordingGL* activeFake = nullptr;

// Distinct non-null handles for displays, surfaces, contexts and configs.
unsigned char handleTokens[kGLEntryCount];

constexpr const char* kRendererText = "Orvalis recording GL";

// Pointers lose their pointee type here, so whoever writes through an out-parameter must cast back
// to the exact type the GL function takes.
template <class T>
GLArg toArg(T value) {
    if constexpr (std::is_pointer_v<T>) {
        return static_cast<const void*>(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<double>(value);
    } else {
        return static_cast<std::int64_t>(value);
    }
}

template <GLEntry kEntry, class Function>
struct Recorder;

// Takes the function pointer type from GLFunctionTable apart, so each recorder has exactly the
// signature of its table slot. The braced list keeps the arguments in call order, which the
// index-based readers of GLCall rely on.
template <GLEntry kEntry, class Return, class... Args>
struct Recorder<kEntry, Return (*)(Args...)> {
    static Return call(Args... args) {
        RecordingGL* fake = RecordingGL::active();
        const std::int64_t result =
            fake != nullptr ? fake->record(kEntry, std::vector<GLArg>{toArg(args)...}) : 0;
        if constexpr (std::is_void_v<Return>) {
            (void)result;
        } else if constexpr (std::is_pointer_v<Return>) {
            return reinterpret_cast<Return>(static_cast<std::intptr_t>(result));
        } else {
            return static_cast<Return>(result);
        }
    }
};

// resolve indexes this array with the numeric value of a GLEntry, so the entries must expand in
// the same order as that enum.
void* const kRecorders[] = {
#define ORVALIS_GL_ENTRY(Return, name, Params) \
    reinterpret_cast<void*>(&Recorder<GLEntry::name, decltype(GLFunctionTable::name)>::call),
#include "graphics/display/gl/GLFunctions.inc"
#undef ORVALIS_GL_ENTRY
};

bool entryOf(const char* name, GLEntry& entry) {
    for (std::uint32_t i = 0; i < kGLEntryCount; ++i) {
        if (std::strcmp(glEntryName(static_cast<GLEntry>(i)), name) == 0) {
            entry = static_cast<GLEntry>(i);
            return true;
        }
    }
    return false;
}

// An unknown name fails the test but does not stop it: the caller goes on with the entry of value
// 0.
GLEntry requireEntry(const char* name) {
    GLEntry entry{};
    if (!entryOf(name, entry)) ADD_FAILURE() << "no GL entry called " << name;
    return entry;
}

// The address of the entry's own byte serves as its handle, so it is never null, differs between
// functions and is the same on each call of one function.
std::intptr_t token(GLEntry entry) {
    return reinterpret_cast<std::intptr_t>(&handleTokens[static_cast<std::uint32_t>(entry)]);
}

}  // namespace

// An index past the end and an argument of another kind both give 0. Asking integer(0) of a call
// whose first argument is a float therefore yields 0, not the rounded float.
std::int64_t GLCall::integer(std::size_t i) const {
    if (i < args.size()) {
        if (const auto* value = std::get_if<std::int64_t>(&args[i])) return *value;
    }
    return 0;
}

double GLCall::real(std::size_t i) const {
    if (i < args.size()) {
        if (const auto* value = std::get_if<double>(&args[i])) return *value;
    }
    return 0;
}

const void* GLCall::pointer(std::size_t i) const {
    if (i < args.size()) {
        if (const auto* value = std::get_if<const void*>(&args[i])) return *value;
    }
    return nullptr;
}

std::string GLCall::text() const {
    std::string out = name();
    out += '(';
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out += ", ";
        // The longest possible content is a 64-bit integer, 20 characters with its sign, plus the
        // terminator.
        char buffer[40];
        if (const auto* n = std::get_if<std::int64_t>(&args[i])) {
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(*n));
        } else if (const auto* f = std::get_if<double>(&args[i])) {
            std::snprintf(buffer, sizeof buffer, "%g", *f);
        } else {
            std::snprintf(buffer, sizeof buffer, "%s", pointer(i) != nullptr ? "ptr" : "null");
        }
        out += buffer;
    }
    out += ')';
    return out;
}

RecordingGL::RecordingGL() {
    // A second instance fails the test yet still takes over the recording.
    if (activeFake != nullptr) ADD_FAILURE() << "two RecordingGL at the same time";
    activeFake = this;
}

RecordingGL::~RecordingGL() {
    // Only the current instance clears the pointer, so destroying a replaced one does not
    // disconnect its successor.
    if (activeFake == this) activeFake = nullptr;
}

RecordingGL* RecordingGL::active() { return activeFake; }

void* RecordingGL::resolve(const char* name) const {
    GLEntry entry{};
    if (name == nullptr || !entryOf(name, entry) || missing_.count(entry) != 0) return nullptr;
    return kRecorders[static_cast<std::uint32_t>(entry)];
}

void RecordingGL::leaveOut(const char* name) { missing_.insert(requireEntry(name)); }

std::vector<std::string> RecordingGL::trace() const {
    std::vector<std::string> lines;
    for (const GLCall& call : calls_) lines.push_back(call.text());
    return lines;
}

std::vector<std::string> RecordingGL::trace(std::initializer_list<const char*> names) const {
    std::vector<std::string> lines;
    for (const GLCall& call : calls_) {
        for (const char* name : names) {
            if (std::strcmp(call.name(), name) == 0) {
                lines.push_back(call.text());
                // A name listed twice in names must not repeat the call in the trace.
                break;
            }
        }
    }
    return lines;
}

std::size_t RecordingGL::count(const char* name) const {
    std::size_t n = 0;
    for (const GLCall& call : calls_) n += std::strcmp(call.name(), name) == 0 ? 1 : 0;
    return n;
}

void RecordingGL::onCall(const char* name, Handler handler) {
    handlers_[requireEntry(name)] = std::move(handler);
}

void RecordingGL::failNext(const char* name, GLenum error, int times) {
    auto& queue = failures_[requireEntry(name)];
    // Errors queue behind those planned earlier for the same function, and each later call
    // consumes one.
    for (int i = 0; i < times; ++i) queue.push_back(error);
}

std::int64_t RecordingGL::record(GLEntry entry, std::vector<GLArg> args) {
    calls_.push_back(GLCall{entry, std::move(args)});
    const GLCall& call = calls_.back();
    // Reading the error clears it, even when a handler supplies the answer instead. This branch
    // returns before the failure queue is consulted, so failures planned for glGetError itself are
    // never used.
    if (entry == GLEntry::glGetError) {
        const GLenum error = error_;
        error_ = gl::kNoError;
        auto handler = handlers_.find(entry);
        return handler != handlers_.end() ? handler->second(call) : error;
    }
    auto failure = failures_.find(entry);
    if (failure != failures_.end() && !failure->second.empty()) {
        // A planned failure only sets the pending error; the call is still answered below, so
        // out-parameters may be written as on success. An error not yet read is overwritten.
        error_ = failure->second.front();
        failure->second.pop_front();
    }
    auto handler = handlers_.find(entry);
    if (handler != handlers_.end()) return handler->second(call);
    return defaultAnswer(call);
}

std::int64_t RecordingGL::defaultAnswer(const GLCall& call) {
    switch (call.entry) {
    case GLEntry::glGetIntegerv: {
        auto value = integers_.find(static_cast<GLenum>(call.integer(0)));
        auto* out = static_cast<GLint*>(const_cast<void*>(call.pointer(1)));
        // For a pname without a configured value the caller's variable keeps what it held before.
        if (value != integers_.end() && out != nullptr) *out = value->second;
        return 0;
    }
    case GLEntry::glGenTextures:
    case GLEntry::glGenBuffers: {
        auto* out = static_cast<GLuint*>(const_cast<void*>(call.pointer(1)));
        for (std::int64_t i = 0; out != nullptr && i < call.integer(0); ++i) {
            out[i] = nextName_;
            // Zero is sticky: from 5, three names are 5, 6 and 7, while from 0 all three are 0.
            if (nextName_ != 0) ++nextName_;
        }
        return 0;
    }
    case GLEntry::glGetString:
        return reinterpret_cast<std::intptr_t>(kRendererText);
    case GLEntry::eglGetError:
        return gl::kEglSuccess;
    case GLEntry::eglQueryString:
        return reinterpret_cast<std::intptr_t>("");
    case GLEntry::eglInitialize: {
        auto* major = static_cast<EGLint*>(const_cast<void*>(call.pointer(1)));
        auto* minor = static_cast<EGLint*>(const_cast<void*>(call.pointer(2)));
        if (major != nullptr) *major = 1;
        if (minor != nullptr) *minor = 4;
        return gl::kEglTrue;
    }
    case GLEntry::eglChooseConfig: {
        auto* configs = static_cast<EGLConfig*>(const_cast<void*>(call.pointer(2)));
        auto* count = static_cast<EGLint*>(const_cast<void*>(call.pointer(4)));
        // One config is reported only if the caller gave an array with space for it; otherwise the
        // count is 0, though the call still returns true.
        const bool room = configs != nullptr && call.integer(3) > 0;
        if (room) configs[0] = reinterpret_cast<EGLConfig>(token(call.entry));
        if (count != nullptr) *count = room ? 1 : 0;
        return gl::kEglTrue;
    }
    case GLEntry::eglGetDisplay:
    case GLEntry::eglCreateWindowSurface:
    case GLEntry::eglCreatePixmapSurface:
    case GLEntry::eglCreatePbufferSurface:
    case GLEntry::eglCreateContext:
        return token(call.entry);
    case GLEntry::redirectColorBuffer:
        return 0;
    default:
        // Every other EGL function reports success; GL queries say no.
        return call.name()[0] == 'e' ? gl::kEglTrue : 0;
    }
}

}  // namespace graphics
