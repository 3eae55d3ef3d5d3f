// libjpeg-turbo as a writer of progressive test files and as a reference
// decoder for them: in memory, never throws, never exits.  Tests only.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // before jpeglib.h, which needs FILE
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "graphics/testing/LibjpegJudge.h"

namespace graphics {

namespace testing {

// One scan of a scan script: frame component indices, spectral band and
// successive approximation bits.
struct ScanSpec {
    std::vector<int> components;
    int ss, se, ah, al;
};

namespace detail {

inline void setScans(jpeg_compress_struct* info, const std::vector<ScanSpec>& scans,
                     std::vector<jpeg_scan_info>* storage) {
    if (scans.empty()) {
        jpeg_simple_progression(info);
        return;
    }
    storage->resize(scans.size());
    for (std::size_t i = 0; i < scans.size(); ++i) {
        jpeg_scan_info& s = (*storage)[i];
        s.comps_in_scan = static_cast<int>(scans[i].components.size());
        for (int c = 0; c < s.comps_in_scan; ++c) s.component_index[c] = scans[i].components[c];
        s.Ss = scans[i].ss;
        s.Se = scans[i].se;
        s.Ah = scans[i].ah;
        s.Al = scans[i].al;
    }
    info->scan_info = storage->data();
    info->num_scans = static_cast<int>(storage->size());
}

}  // namespace detail

struct EncodeOptions {
    bool gray = false;
    int quality = 85;
    int lumaH = 1, lumaV = 1;  // chroma is always 1x1
    int restartBlocks = 0;     // restart interval in MCUs, 0 for none
    bool progressive = true;
    bool optimize = false;
    std::vector<ScanSpec> scans;  // empty: the library's standard progression
};

// A file from RGB triples (or gray bytes); empty on failure.
inline std::vector<std::uint8_t> encodeLibjpeg(const std::vector<std::uint8_t>& pixels, std::int32_t width,
                                               std::int32_t height, const EncodeOptions& o) {
    jpeg_compress_struct info;
    detail::ErrorManager error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = detail::onError;
    error.base.emit_message = detail::onMessage;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<jpeg_scan_info> storage;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = o.gray ? 1 : 3;
    info.in_color_space = o.gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, o.quality, TRUE);
    if (!o.gray) {
        info.comp_info[0].h_samp_factor = o.lumaH;
        info.comp_info[0].v_samp_factor = o.lumaV;
        for (int c = 1; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    }
    info.restart_in_rows = 0;
    info.restart_interval = static_cast<unsigned int>(o.restartBlocks);
    info.optimize_coding = o.optimize ? TRUE : FALSE;
    if (o.progressive) detail::setScans(&info, o.scans, &storage);
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = static_cast<std::size_t>(width) * (o.gray ? 1 : 3);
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

// The same quantized coefficients written again as a progressive file with
// the given scans (empty: the standard progression) and restart interval;
// empty on failure.
inline std::vector<std::uint8_t> transcodeLibjpeg(const std::vector<std::uint8_t>& file,
                                                  const std::vector<ScanSpec>& scans, int restartBlocks) {
    jpeg_decompress_struct in;
    jpeg_compress_struct out;
    // One error manager serves both objects.
    detail::ErrorManager error;
    in.err = jpeg_std_error(&error.base);
    error.base.error_exit = detail::onError;
    error.base.emit_message = detail::onMessage;
    out.err = &error.base;
    unsigned char* volatile buffer = nullptr;
    unsigned long size = 0;
    std::vector<jpeg_scan_info> storage;
    volatile bool outCreated = false;
    if (setjmp(error.jump)) {
        if (outCreated) jpeg_destroy_compress(&out);
        jpeg_destroy_decompress(&in);
        std::free(buffer);
        return {};
    }
    jpeg_create_decompress(&in);
    jpeg_mem_src(&in, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&in, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
    jpeg_create_compress(&out);
    outCreated = true;
    unsigned char* written = nullptr;
    jpeg_mem_dest(&out, &written, &size);
    jpeg_copy_critical_parameters(&in, &out);
    out.restart_in_rows = 0;
    out.restart_interval = static_cast<unsigned int>(restartBlocks);
    detail::setScans(&out, scans, &storage);
    jpeg_write_coefficients(&out, coefficients);
    jpeg_finish_compress(&out);
    buffer = written;
    jpeg_destroy_compress(&out);
    jpeg_finish_decompress(&in);
    jpeg_destroy_decompress(&in);
    std::vector<std::uint8_t> result(buffer, buffer + size);
    std::free(buffer);
    return result;
}

// The library's integer decoding, RGB triples or gray bytes, with its chroma
// smoothing switched off when fancy is false (plain replication, as ours for
// 2x1 and 1x2).
inline LibjpegImage decodeLibjpeg(const std::vector<std::uint8_t>& file, bool fancy) {
    return decodeWithLibjpeg(file, JCS_UNKNOWN, fancy);
}

}  // namespace testing

}  // namespace graphics
