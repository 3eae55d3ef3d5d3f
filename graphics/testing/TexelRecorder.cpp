/*
 * Follows texture uploads by installing handlers on a RecordingGL. The bind handler remembers the
 * current name, and the two upload handlers pass their rectangle to store, which files each texel
 * under that name for at and written to read.
 */
#include "graphics/testing/TexelRecorder.h"

#include <cstring>

namespace graphics {

// The handlers stay in gl and use this object, so it must outlive the last of these calls made
// through gl.
TexelRecorder::TexelRecorder(RecordingGL& gl) {
    gl.onCall("glBindTexture", [this](const GLCall& call) {
        bound_ = static_cast<GLuint>(call.integer(1));
        return 0;
    });
    gl.onCall("glTexImage2D", [this](const GLCall& call) {
        // New storage: whatever was uploaded before is gone.
        textures_[bound_].clear();
        // With null pixels store writes nothing, so the texture is left defined but without
        // recorded texels.
        store(bound_, 0, 0, static_cast<std::int32_t>(call.integer(3)),
              static_cast<std::int32_t>(call.integer(4)), static_cast<GLenum>(call.integer(7)),
              call.pointer(8));
        return 0;
    });
    gl.onCall("glTexSubImage2D", [this](const GLCall& call) {
        store(bound_, static_cast<std::int32_t>(call.integer(2)), static_cast<std::int32_t>(call.integer(3)),
              static_cast<std::int32_t>(call.integer(4)), static_cast<std::int32_t>(call.integer(5)),
              static_cast<GLenum>(call.integer(7)), call.pointer(8));
        return 0;
    });
}

void TexelRecorder::store(GLuint name, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height, GLenum type, const void* pixels) {
    if (pixels == nullptr) return;
    const std::int32_t bytes = type == gl::kUnsignedByte ? 4 : 2;
    // Rounds the row up to a multiple of 4 bytes: three 2-byte texels take 6 bytes, but the next
    // row starts at byte 8.
    const std::int32_t rowBytes = (width * bytes + 3) / 4 * 4;
    const auto* data = static_cast<const std::uint8_t*>(pixels);
    Texels& texels = textures_[name];
    for (std::int32_t row = 0; row < height; ++row) {
        for (std::int32_t column = 0; column < width; ++column) {
            std::uint32_t value = 0;
            if (bytes == 4) {
                std::memcpy(&value, data + row * rowBytes + column * 4, 4);
            } else {
                std::uint16_t half = 0;
                std::memcpy(&half, data + row * rowBytes + column * 2, 2);
                value = half;
            }
            // Texels are keyed by texture position, so overlapping uploads replace the older value
            // and written counts the position once.
            texels[{x + column, y + row}] = value;
        }
    }
}

std::optional<std::uint32_t> TexelRecorder::at(GLuint name, std::int32_t x, std::int32_t y) const {
    auto texture = textures_.find(name);
    if (texture == textures_.end()) return std::nullopt;
    auto texel = texture->second.find({x, y});
    if (texel == texture->second.end()) return std::nullopt;
    return texel->second;
}

std::size_t TexelRecorder::written(GLuint name) const {
    auto texture = textures_.find(name);
    return texture == textures_.end() ? 0 : texture->second.size();
}

}  // namespace graphics
