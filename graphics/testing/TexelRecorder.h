// Keeps what the texture uploads through a RecordingGL wrote, texel by
// texel and per texture name, reading the client data as GL does (rows start
// on 4-byte boundaries), so tests can check what ends up in a texture and not
// only which calls were made.
//
//     RecordingGL gl;
//     TexelRecorder texels(gl);
//     ... uploads ...
//     EXPECT_EQ(texels.at(1, 4, 6), 0x11223344u);
//
// It answers glBindTexture, glTexImage2D and glTexSubImage2D itself, so the
// test must not install its own handlers for them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "graphics/testing/RecordingGL.h"

namespace graphics {

class TexelRecorder {
public:
    explicit TexelRecorder(RecordingGL& gl);

    // The texel (2 or 4 bytes read as a little-endian number) that the last
    // upload wrote at (x, y) of the texture, or nothing when none did since
    // the texture's storage was last defined.
    std::optional<std::uint32_t> at(GLuint name, std::int32_t x, std::int32_t y) const;
    // Texels of the texture that hold an uploaded value.
    std::size_t written(GLuint name) const;

private:
    using Texels = std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t>;
    void store(GLuint name, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
               GLenum type, const void* pixels);

    GLuint bound_ = 0;
    std::map<GLuint, Texels> textures_;
};

}  // namespace graphics
