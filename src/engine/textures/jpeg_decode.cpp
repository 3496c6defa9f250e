// JPEG through libjpeg-turbo, straight to RGBA (its JCS_EXT_RGBA output), so no conversion pass
// follows the decode.
//
// libjpeg reports fatal errors by calling error_exit, which must not return: we leave with
// longjmp. Only plain C objects live in the frame that calls setjmp; the pixel buffer belongs to
// the caller, so nothing with a destructor is skipped by the jump.
//
// A file may lack its end-of-image marker and still hold the whole picture (some cameras and
// tools write them so). Our data source supplies that marker when the bytes run out, which keeps
// such a file apart from a cut one: see EndOfData.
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

// The bytes, then an end-of-image marker when they run out, as if the file had ended with it.
// Where the data stops decides what happens next:
//   - after the last scan: the picture decodes exactly as it would with the marker;
//   - inside Huffman-coded scan data: the decoder meets the marker while it still needs bits
//     and warns (JWRN_HIT_MARKER);
//   - inside a marker segment: libjpeg reads on past the supplied marker and comes back for
//     more, which warns as a cut file (JWRN_JPEG_EOF);
//   - between two scans, or inside arithmetic-coded data (where meeting a marker is the
//     coder's normal end): nothing warns, so coefficients_complete() decides.
struct EndOfData {
    jpeg_source_mgr manager;  // first, so libjpeg's pointer to it is a pointer to us
    int markers_supplied;
};

boolean supply_end_marker(j_decompress_ptr info) {
    static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
    auto* source = reinterpret_cast<EndOfData*>(info->src);
    if (source->markers_supplied > 0) WARNMS(info, JWRN_JPEG_EOF);
    ++source->markers_supplied;
    source->manager.next_input_byte = kEndOfImage;
    source->manager.bytes_in_buffer = sizeof(kEndOfImage);
    return TRUE;
}

void skip_bytes(j_decompress_ptr info, long count) {
    jpeg_source_mgr& manager = *info->src;
    while (count > static_cast<long>(manager.bytes_in_buffer)) {
        count -= static_cast<long>(manager.bytes_in_buffer);
        supply_end_marker(info);
    }
    if (count > 0) {
        manager.next_input_byte += count;
        manager.bytes_in_buffer -= static_cast<size_t>(count);
    }
}

void no_source_action(j_decompress_ptr /*info*/) {}

void use_end_of_data(jpeg_decompress_struct* info, EndOfData* source, const uint8_t* data,
                     unsigned long size) {
    source->manager.next_input_byte = data;
    source->manager.bytes_in_buffer = size;
    source->manager.init_source = no_source_action;
    source->manager.fill_input_buffer = supply_end_marker;
    source->manager.skip_input_data = skip_bytes;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = no_source_action;
    info->src = &source->manager;
}

// Whether every coefficient of every component had its scan, for a file whose end marker was
// supplied: the file then gives no other sign of scans missing after the last one it holds.
// Call once all input is read (after the last scanline): the progression table goes with the
// image at jpeg_finish_decompress.
bool coefficients_complete(const jpeg_decompress_struct& info) {
    // Arithmetic-coded data fills a cut scan with zeros without a warning.
    if (info.arith_code) return false;
    if (!info.progressive_mode) {
        // One scan holding every component is all a sequential file has; one split into a scan
        // per component cannot be told from a cut one here, so it needs its marker.
        return info.input_scan_number == 1 && info.comps_in_scan == info.num_components;
    }
    // Progressive: every coefficient refined down to its last bit, where the usual progressions
    // (libjpeg's, mozjpeg's) end.
    for (int component = 0; component < info.num_components; ++component) {
        for (int k = 0; k < DCTSIZE2; ++k) {
            if (info.coef_bits[component][k] != 0) return false;
        }
    }
    return true;
}

// Decodes into `image` (its pixels resized here); false on any failure. Kept free of C++ objects with
// destructors because of the longjmp.
bool decode_into(const uint8_t* data, unsigned long size, RgbaImage* image) {
    jpeg_decompress_struct info{};
    ErrorState errors{};
    EndOfData source{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = on_error;
    errors.manager.emit_message = on_message;
    errors.manager.output_message = discard_message;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    use_end_of_data(&info, &source, data, size);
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
    const bool complete = coefficients_complete(info);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (source.markers_supplied > 0 && !complete) return false;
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
