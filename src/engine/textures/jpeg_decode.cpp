// JPEG through libjpeg-turbo, straight to RGBA (its JCS_EXT_RGBA output), so no conversion pass
// follows the decode.
//
// libjpeg reports fatal errors by calling error_exit, which must not return: we leave with
// longjmp. Only plain C objects live in the frame that calls setjmp; the pixel buffer belongs to
// the caller, so nothing with a destructor is skipped by the jump.
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>
#include <jerror.h>  // the JWRN_ message codes

#include "engine/textures/image_decode.h"

namespace {

struct ErrorState {
    jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is a pointer to us
    std::jmp_buf jump;
    bool damaged;
};

[[noreturn]] void on_error(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorState*>(info->err)->jump, 1);
}

// libjpeg patches over damaged or missing scan data with a warning and grey pixels. An image
// with invented pixels counts as corrupt here, like any other decode failure; harmless warnings
// (stray bytes between markers, unusual JFIF versions) are ignored.
void on_message(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace output
    auto* state = reinterpret_cast<ErrorState*>(info->err);
    switch (info->err->msg_code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_BOGUS_PROGRESSION:
        case JWRN_TOO_MUCH_DATA: state->damaged = true; break;
        default: break;
    }
}

void discard_message(j_common_ptr /*info*/) {}

// Decodes into `image` (its pixels resized here); false on any failure. Kept free of C++ objects with
// destructors because of the longjmp.
bool decode_into(const uint8_t* data, unsigned long size, RgbaImage* image) {
    jpeg_decompress_struct info{};
    ErrorState errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = on_error;
    errors.manager.emit_message = on_message;
    errors.manager.output_message = discard_message;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    // Greyscale and YCbCr/RGB sources convert to RGBA with alpha 255; CMYK has no such
    // conversion, so start_decompress fails for it.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);

    image->width = info.output_width;
    image->height = info.output_height;
    image->pixels.resize(image->row_bytes() * image->height);
    // Several rows per call spare libjpeg its one-row bookkeeping on upsampled chroma.
    constexpr JDIMENSION kRowsPerCall = 16;
    JSAMPROW rows[kRowsPerCall];
    while (info.output_scanline < info.output_height) {
        const JDIMENSION first = info.output_scanline;
        JDIMENSION count = info.output_height - first;
        if (count > kRowsPerCall) count = kRowsPerCall;
        for (JDIMENSION i = 0; i < count; ++i) {
            rows[i] = image->pixels.data() + image->row_bytes() * (first + i);
        }
        jpeg_read_scanlines(&info, rows, count);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return !errors.damaged && image->width > 0 && image->height > 0;
}

}  // namespace

std::optional<RgbaImage> decode_jpeg(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    RgbaImage image;
    if (!decode_into(bytes.data(), static_cast<unsigned long>(bytes.size()), &image)) {
        return std::nullopt;
    }
    return image;
}
