// libjpeg-turbo as an independent judge of the JPEG files our encoder
// writes: decodes a file from memory (never throws, never exits) and measures
// how close the pixels come to the original.  Tests only.
#pragma once

#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace graphics {

namespace testing {

struct LibjpegImage {
    bool ok = false;
    std::string error;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t components = 0;  // of the file; pixels are as asked
    std::vector<std::uint8_t> pixels;
};

namespace detail {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

inline void onError(j_common_ptr info) {
    auto* e = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, e->message);
    std::longjmp(e->jump, 1);
}

inline void onMessage(j_common_ptr, int) {}

}  // namespace detail

// Pixels in the colour space asked for: JCS_RGB triples, JCS_GRAYSCALE
// bytes, JCS_YCbCr (the file's own samples without conversion), or with
// JCS_UNKNOWN gray bytes for a one-component file and RGB triples otherwise.
// Without fancy, the library's chroma smoothing is off (plain replication).
inline LibjpegImage decodeWithLibjpeg(const std::vector<std::uint8_t>& file, J_COLOR_SPACE space = JCS_RGB,
                                      bool fancy = true) {
    LibjpegImage out;
    jpeg_decompress_struct info;
    detail::ErrorManager error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = detail::onError;
    error.base.emit_message = detail::onMessage;
    error.message[0] = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        out.ok = false;
        out.error = error.message;
        return out;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = space != JCS_UNKNOWN ? space : info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = fancy ? TRUE : FALSE;
    jpeg_start_decompress(&info);
    out.width = static_cast<std::int32_t>(info.output_width);
    out.height = static_cast<std::int32_t>(info.output_height);
    out.components = info.num_components;
    const std::size_t stride =
        static_cast<std::size_t>(info.output_width) * static_cast<std::size_t>(info.output_components);
    out.pixels.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out.ok = true;
    return out;
}

// A baseline file written by libjpeg with its standard Huffman tables and
// quantization tables scaled to the quality (RGB triples, or gray bytes
// with gray set); empty on failure.
inline std::vector<std::uint8_t> encodeWithLibjpeg(const std::vector<std::uint8_t>& pixels,
                                                   std::int32_t width, std::int32_t height, bool gray,
                                                   int quality) {
    jpeg_compress_struct info;
    detail::ErrorManager error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = detail::onError;
    error.base.emit_message = detail::onMessage;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = gray ? 1 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.optimize_coding = FALSE;
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = static_cast<std::size_t>(width) * (gray ? 1 : 3);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + stride * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Peak signal-to-noise ratio in dB of b against a (same sizes); 999 when
// they are equal.
inline double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    if (sum == 0) return 999;
    return 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

}  // namespace testing

}  // namespace graphics
