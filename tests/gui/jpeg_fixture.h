/*
 * Encodes a row-major pixel array into an in-memory JPEG with libjpeg, at quality 100, with an
 * optional grayscale or progressive encoding, and returns the bytes as a vector.
 */
#pragma once
// Small JPEG files written with libjpeg, for the tests that read or embed them.

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "gui/core/types.h"

// A small JPEG written with libjpeg; pixels are 0x00BBGGRR, row-major.
inline std::vector<std::uint8_t> MakeJpeg(int w, int h, const std::vector<TColor>& pixels, bool gray = false,
                                          bool progressive = false) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output buffer itself and reports it through out and size, so it must be
  // freed after the bytes are copied.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = gray ? 1 : 3;
  c.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  if (!gray) {
    // A sampling factor of 1 for every component turns off chroma subsampling, so colour is not
    // averaged over blocks of pixels.
    for (int i = 0; i < 3; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  }
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // The row is sized for three components even in gray mode, where only the first w bytes are
  // used.
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < w; ++x) {
      // pixels must hold at least w*h entries.
      const TColor p = pixels[c.next_scanline * w + x];
      if (gray) {
        // Gray output takes only the red channel of each pixel.
        row[x] = GetRValue(p);
      } else {
        row[x * 3] = GetRValue(p);
        row[x * 3 + 1] = GetGValue(p);
        row[x * 3 + 2] = GetBValue(p);
      }
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<std::uint8_t> bytes(out, out + size);
  free(out);
  return bytes;
}
