// A GL implementation for tests that records every call with its arguments
// and answers what the test configures, so code that drives GL through the
// function table can be checked call by call without a GPU.
//
//     RecordingGL gl;
//     GLState state(gl);                 // loads its table from the fake
//     state.clear(0xFF0000FF, true);
//     EXPECT_THAT(gl.trace(), ElementsAre("glClearColorx(65536, 0, 0, 65536)",
//                                         "glClear(16640)"));
//
// Only one RecordingGL may exist at a time: the recorded functions are plain
// function pointers and find the fake through a process-wide pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "graphics/display/gl/GLFunctionTable.h"

namespace graphics {

// An argument as passed: integers (enums, booleans, sizes) widened, floats
// widened, pointers kept.
using GLArg = std::variant<std::int64_t, double, const void*>;

struct GLCall {
    GLEntry entry;
    std::vector<GLArg> args;

    const char* name() const { return glEntryName(entry); }
    // The argument at i of the kind asked for (0 or null when it is another).
    std::int64_t integer(std::size_t i) const;
    double real(std::size_t i) const;
    const void* pointer(std::size_t i) const;
    // "glClear(16640)": integers in decimal, floats as %g, pointers as
    // "null" or "ptr" (their values differ from run to run).
    std::string text() const;
};

class RecordingGL final : public GLSymbolSource {
public:
    // Answers a call; for out-parameters it writes through the pointer
    // arguments (const_cast them).  The result becomes the function's return
    // value (integers converted, pointers given as their integer value).
    using Handler = std::function<std::int64_t(const GLCall&)>;

    RecordingGL();
    ~RecordingGL() override;
    RecordingGL(const RecordingGL&) = delete;
    RecordingGL& operator=(const RecordingGL&) = delete;

    // The recording function of that name, null for unknown names and for
    // names left out.
    void* resolve(const char* name) const override;
    // Makes the implementation lack a function, as a minimal renderer does.
    void leaveOut(const char* name);

    // --- What was called ---
    const std::vector<GLCall>& calls() const { return calls_; }
    // Every call as text, or only the calls of the named functions.
    std::vector<std::string> trace() const;
    std::vector<std::string> trace(std::initializer_list<const char*> names) const;
    std::size_t count(const char* name) const;
    void clearCalls() { calls_.clear(); }

    // --- What it answers ---
    // Replaces the default answer of a function.
    void onCall(const char* name, Handler handler);
    // glGetIntegerv(pname) writes this value (unknown pnames write nothing).
    void setInteger(GLenum pname, GLint value) { integers_[pname] = value; }
    // glGenTextures and glGenBuffers hand out names counting up from here
    // (from 1 at first); 0 makes every further name 0, as a failing driver.
    void setNextName(GLuint name) { nextName_ = name; }
    // The next `times` calls of the function each leave `error` for
    // glGetError (GL_OUT_OF_MEMORY unless told otherwise).
    void failNext(const char* name, GLenum error = gl::kOutOfMemory, int times = 1);
    // glGetError answers this once (then GL_NO_ERROR again).
    void setError(GLenum error) { error_ = error; }

    // For the recording functions.
    static RecordingGL* active();
    std::int64_t record(GLEntry entry, std::vector<GLArg> args);

private:
    std::int64_t defaultAnswer(const GLCall& call);

    std::vector<GLCall> calls_;
    std::set<GLEntry> missing_;
    std::map<GLEntry, Handler> handlers_;
    std::map<GLenum, GLint> integers_;
    std::map<GLEntry, std::deque<GLenum>> failures_;
    GLuint nextName_ = 1;
    GLenum error_ = gl::kNoError;
};

}  // namespace graphics
