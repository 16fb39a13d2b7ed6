/*
 * Turns an RGB buffer into an in-memory progressive JPEG through libjpeg, and finds the quality
 * whose output size lands nearest a target. encode_progressive_jpeg sets up the compressor, feeds
 * rows top first, and copies libjpeg's growing memory buffer into a vector. encode_jpeg_near_size
 * calls it repeatedly while searching over quality. libjpeg failures surface as std::runtime_error
 * through a replaced error handler.
 */
#include "jpeg_writer.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace assets {
namespace {

// Stands in for libjpeg's default error_exit, which would end the process; throwing unwinds out of
// the library back to the catch in encode_progressive_jpeg.
void throw_on_error(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    throw std::runtime_error(std::string("JPEG encoder: ") + message);
}

}  // namespace

std::vector<std::uint8_t> encode_progressive_jpeg(const RgbImage& image, int quality,
                                                  const std::vector<std::uint8_t>& iccProfile) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    // Set before jpeg_create_compress so that failures during creation also throw.
    jerr.error_exit = throw_on_error;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<std::uint8_t> out;
    try {
        jpeg_create_compress(&cinfo);
        // libjpeg allocates and enlarges buffer and updates size itself, so buffer is freed with
        // std::free on both exit paths.
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = JDIMENSION(image.width);
        cinfo.image_height = JDIMENSION(image.height);
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        // Defaults reset the per-component sampling factors, so the overrides below must come
        // after this call.
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, quality, TRUE);
        // Full-resolution chroma: the thin silk-screen letters lose their
        // edges to colour bleeding when chroma is halved.
        for (int c = 0; c < cinfo.num_components; ++c) {
            cinfo.comp_info[c].h_samp_factor = 1;
            cinfo.comp_info[c].v_samp_factor = 1;
        }
        cinfo.write_JFIF_header = TRUE;
        cinfo.JFIF_major_version = 1;
        cinfo.JFIF_minor_version = 1;
        cinfo.density_unit = 1;  // dots per inch
        cinfo.X_density = 72;
        cinfo.Y_density = 72;
        jpeg_simple_progression(&cinfo);
        cinfo.optimize_coding = TRUE;
        jpeg_start_compress(&cinfo, TRUE);
        // The profile marker has to go after jpeg_start_compress and before the first scanline.
        if (!iccProfile.empty())
            jpeg_write_icc_profile(&cinfo, iccProfile.data(), unsigned(iccProfile.size()));
        const int stride = image.width * 3;
        while (cinfo.next_scanline < cinfo.image_height) {
            // Rows are packed at width * 3 bytes; libjpeg only reads them, which the const_cast
            // relies on.
            JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() + std::size_t(cinfo.next_scanline) * stride);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        out.assign(buffer, buffer + size);
    } catch (...) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        throw;
    }
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

std::vector<std::uint8_t> encode_jpeg_near_size(const RgbImage& image, std::size_t targetBytes,
                                                const std::vector<std::uint8_t>& iccProfile,
                                                int* chosenQuality) {
    std::vector<std::uint8_t> best;
    int bestQuality = 0;
    auto distance = [&](std::size_t n) { return n > targetBytes ? n - targetBytes : targetBytes - n; };
    // File size grows with quality, so a binary search finds the crossing;
    // the closer of the two neighbours wins.
    int lo = 1, hi = 100;
    // On exit lo is the lowest quality whose size reaches targetBytes, or 100 if none does. For
    // example, with a target of 140760, sizes of 139000 at 84 and 142000 at 85 give lo = 85.
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (encode_progressive_jpeg(image, mid, iccProfile).size() < targetBytes) lo = mid + 1;
        else hi = mid;
    }
    // Both neighbours are re-encoded. In the example, the distances are 1760 and 1240, so 85 wins.
    // On a tie the lower quality stays, because the comparison is strict.
    for (int q : {lo - 1, lo}) {
        if (q < 1 || q > 100) continue;
        auto data = encode_progressive_jpeg(image, q, iccProfile);
        if (best.empty() || distance(data.size()) < distance(best.size())) {
            best = std::move(data);
            bestQuality = q;
        }
    }
    if (chosenQuality) *chosenQuality = bestQuality;
    return best;
}

}  // namespace assets
