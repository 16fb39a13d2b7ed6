#include "gui/graphics/jpeg_image.h"

#include <cairo.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "gui/graphics/canvas.h"
#include "gui/platform/dynamic_library.h"
#include "gui/platform/memory.h"

namespace {

constexpr JDIMENSION kMaxSide = 32767;
constexpr std::uint64_t kMaxPixels = 64ull * 1024 * 1024;
// Bounds on the decoder's work besides the pixels, so that a small file cannot
// take unbounded memory or time: the memory libjpeg may hold (a progressive
// file keeps every coefficient of the picture until its last scan), and the
// 8x8 blocks its scans may visit in all (a progressive file may repeat scans
// over the whole picture hundreds of times, a few bytes each). A photograph of
// 40 megapixels in a common progressive layout stays within both.
constexpr long kMaxDecoderMemory = 128L * 1024 * 1024;
constexpr std::uint64_t kMaxScanBlocks = 8ull * 1024 * 1024;

// libjpeg reports errors by calling error_exit, which must not return; we jump
// back into the decoder's frame and turn it into an exception there. Warnings
// that mean the data is damaged jump back the same way, because libjpeg would
// otherwise fill the missing part with grey and call it success.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

bool IsDamageWarning(int code) {
  return code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE ||
         code == JWRN_ARITH_BAD_CODE || code == JWRN_MUST_RESYNC ||
         code == JWRN_BOGUS_PROGRESSION || code == JWRN_NOT_SEQUENTIAL;
}

void OnErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  const int code = cinfo->err->msg_code;
  if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY) {
    std::snprintf(err->message, sizeof err->message, "JPEG image needs too much memory to decode");
  } else {
    (*cinfo->err->format_message)(cinfo, err->message);
  }
  std::longjmp(err->jump, 1);
}

// Counts the blocks each scan covers as the scan begins; libjpeg calls it
// between rows of every pass.
struct ScanBudget {
  jpeg_progress_mgr pub;
  ErrorManager* err;
  int scan = 0;
  std::uint64_t blocks = 0;
};

void OnProgress(j_common_ptr common) {
  if (!common->is_decompressor) return;
  auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
  auto* budget = reinterpret_cast<ScanBudget*>(cinfo->progress);
  if (cinfo->input_scan_number == budget->scan) return;
  budget->scan = cinfo->input_scan_number;
  for (int i = 0; i < cinfo->comps_in_scan; ++i) {
    const jpeg_component_info* c = cinfo->cur_comp_info[i];
    budget->blocks += static_cast<std::uint64_t>(c->width_in_blocks) * c->height_in_blocks;
  }
  if (budget->blocks > kMaxScanBlocks) {
    std::snprintf(budget->err->message, sizeof budget->err->message,
                  "JPEG data has too many scans for its size (%d)", budget->scan);
    std::longjmp(budget->err->jump, 1);
  }
}

void OnEmitMessage(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (level >= 0) return;  // trace messages
  err->pub.num_warnings++;
  if (IsDamageWarning(err->pub.msg_code)) {
    if (err->pub.msg_code == JWRN_JPEG_EOF) {
      std::snprintf(err->message, sizeof err->message, "JPEG data is truncated");
    } else {
      (*cinfo->err->format_message)(cinfo, err->message);
    }
    std::longjmp(err->jump, 1);
  }
}

// (a * b + 127) / 255 for a and b in 0..255, without the division.
inline std::uint32_t InkTimes(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

void OnOutputMessage(j_common_ptr) {
  // Never print: the program has no console to speak of.
}

// The decoder's library, loaded for as long as a decode runs: the program
// decodes its photograph once, at start-up, and need not keep the decoder in
// memory for the rest of its life.
class DecoderLibrary {
 public:
  DecoderLibrary() {
    handle_ = platform::LoadDynamicLibrary(SETTINGS_JPEG_LIBRARY);
    if (!handle_) return;
    auto find = [this](auto& entry, const char* name) {
      entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(platform::FindEntryPoint(handle_, name));
      return entry != nullptr;
    };
    ok_ = find(std_error, "jpeg_std_error") && find(create_decompress, "jpeg_CreateDecompress") &&
          find(mem_src, "jpeg_mem_src") && find(save_markers, "jpeg_save_markers") &&
          find(read_header, "jpeg_read_header") && find(start_decompress, "jpeg_start_decompress") &&
          find(read_scanlines, "jpeg_read_scanlines") && find(finish_decompress, "jpeg_finish_decompress") &&
          find(destroy_decompress, "jpeg_destroy_decompress");
  }
  ~DecoderLibrary() { platform::FreeDynamicLibrary(handle_); }
  DecoderLibrary(const DecoderLibrary&) = delete;
  DecoderLibrary& operator=(const DecoderLibrary&) = delete;

  bool Ok() const { return ok_; }

  decltype(&::jpeg_std_error) std_error = nullptr;
  decltype(&::jpeg_CreateDecompress) create_decompress = nullptr;
  decltype(&::jpeg_mem_src) mem_src = nullptr;
  decltype(&::jpeg_save_markers) save_markers = nullptr;
  decltype(&::jpeg_read_header) read_header = nullptr;
  decltype(&::jpeg_start_decompress) start_decompress = nullptr;
  decltype(&::jpeg_read_scanlines) read_scanlines = nullptr;
  decltype(&::jpeg_finish_decompress) finish_decompress = nullptr;
  decltype(&::jpeg_destroy_decompress) destroy_decompress = nullptr;

 private:
  platform::DynamicLibrary handle_ = nullptr;
  bool ok_ = false;
};

// The decoder proper. Returns false and fills message on failure. Reads the
// header and gives the picture's size; with OUT, also decodes the pixels into
// a new surface there. The longjmp of a decoding error returns into this
// frame, past the library's frames only: lib, made before the setjmp, is
// still destroyed on the way out.
bool Decode(const std::uint8_t* data, std::size_t size, char* message, std::size_t messageSize, int& width,
            int& height, cairo_surface_t** out) {
  DecoderLibrary lib;
  if (!lib.Ok()) {
    std::snprintf(message, messageSize, "JPEG decoder %s is not available: %s", SETTINGS_JPEG_LIBRARY,
                  platform::DynamicLibraryError().c_str());
    return false;
  }
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  std::memset(&cinfo, 0, sizeof cinfo);
  ScanBudget budget{};
  budget.pub.progress_monitor = OnProgress;
  budget.err = &err;
  cinfo.err = lib.std_error(&err.pub);
  err.pub.error_exit = OnErrorExit;
  err.pub.emit_message = OnEmitMessage;
  err.pub.output_message = OnOutputMessage;
  err.message[0] = '\0';
  cairo_surface_t* volatile surface = nullptr;
  JSAMPROW volatile cmykRow = nullptr;

  if (setjmp(err.jump)) {
    lib.destroy_decompress(&cinfo);
    if (surface != nullptr) cairo_surface_destroy(surface);
    std::free(cmykRow);
    std::snprintf(message, messageSize, "%s", err.message[0] ? err.message : "Invalid JPEG data");
    return false;
  }

  lib.create_decompress(&cinfo, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
  cinfo.progress = &budget.pub;
  lib.mem_src(&cinfo, data, static_cast<unsigned long>(size));
  lib.save_markers(&cinfo, JPEG_APP0 + 14, 0);  // lets libjpeg see the Adobe marker
  lib.read_header(&cinfo, TRUE);
  if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > kMaxSide ||
      cinfo.image_height > kMaxSide ||
      static_cast<std::uint64_t>(cinfo.image_width) * cinfo.image_height > kMaxPixels) {
    std::snprintf(err.message, sizeof err.message, "JPEG image size %ux%u is not supported",
                  cinfo.image_width, cinfo.image_height);
    std::longjmp(err.jump, 1);
  }
  width = static_cast<int>(cinfo.image_width);
  height = static_cast<int>(cinfo.image_height);
  if (out == nullptr) {
    lib.destroy_decompress(&cinfo);
    return true;
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  lib.start_decompress(&cinfo);

  surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(cinfo.output_width),
                                       static_cast<int>(cinfo.output_height));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    std::snprintf(err.message, sizeof err.message, "Out of memory for a JPEG image");
    std::longjmp(err.jump, 1);
  }
  cairo_surface_flush(surface);
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // The rows' memory is prepared a band ahead of the decode, not all at once:
  // a file that claims a large picture and ends early takes no more memory
  // than the rows it filled.
  const JDIMENSION band = std::max<JDIMENSION>(1, static_cast<JDIMENSION>(256 * 1024 / stride));
  JDIMENSION prepared = 0;
  if (cmyk) cmykRow = static_cast<JSAMPROW>(std::malloc(static_cast<std::size_t>(cinfo.output_width) * 4));
  // Adobe writes CMYK inverted (0 = full ink); others store it plainly.
  const bool inverted = cinfo.saw_Adobe_marker;
  while (cinfo.output_scanline < cinfo.output_height) {
    unsigned char* row = pixels + static_cast<std::ptrdiff_t>(cinfo.output_scanline) * stride;
    if (cinfo.output_scanline == prepared) {
      prepared = std::min(cinfo.output_height, prepared + band);
      platform::PrepareForWriting(row, static_cast<std::size_t>(prepared - cinfo.output_scanline) * stride);
    }
    if (!cmyk) {
      JSAMPROW rows[1] = {row};
      lib.read_scanlines(&cinfo, rows, 1);
      continue;
    }
    JSAMPROW rows[1] = {cmykRow};
    lib.read_scanlines(&cinfo, rows, 1);
    // A pixel at a time as one 32-bit word, in unsigned arithmetic: a picture
    // may have 64 million pixels, and this is the one per-pixel loop of ours.
    const JDIMENSION width = cinfo.output_width;
    for (JDIMENSION x = 0; x < width; ++x) {
      std::uint32_t v;
      std::memcpy(&v, cmykRow + static_cast<std::size_t>(x) * 4, 4);  // C, M, Y, K from the lowest byte
      if (!inverted) v = ~v;
      const std::uint32_t k = v >> 24;
      const std::uint32_t out = 0xFF000000u | (InkTimes(v & 0xFF, k) << 16) | (InkTimes((v >> 8) & 0xFF, k) << 8) |
                                InkTimes((v >> 16) & 0xFF, k);
      std::memcpy(row + static_cast<std::size_t>(x) * 4, &out, 4);  // blue, green, red, 0xFF
    }
  }
  lib.finish_decompress(&cinfo);
  lib.destroy_decompress(&cinfo);
  std::free(cmykRow);
  cairo_surface_mark_dirty(surface);
  *out = surface;
  return true;
}

}  // namespace

TJPEGImage::TJPEGImage() = default;

TJPEGImage::~TJPEGImage() {
  if (FSurface != nullptr) cairo_surface_destroy(FSurface);
}

int TJPEGImage::Width() const { return FSurface ? cairo_image_surface_get_width(FSurface) : FWidth; }
int TJPEGImage::Height() const { return FSurface ? cairo_image_surface_get_height(FSurface) : FHeight; }

namespace {
void CheckStart(std::span<const std::uint8_t> data) {
  if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8)
    throw EInvalidGraphic("Invalid JPEG data: no start-of-image marker");
}
[[noreturn]] void Fail(const char* message) {
  std::string text = message;
  if (text.rfind("JPEG", 0) != 0) text = "Invalid JPEG data: " + text;
  throw EInvalidGraphic(text);
}
}  // namespace

void TJPEGImage::LoadFromBytes(std::span<const std::uint8_t> data) {
  CheckStart(data);
  char message[JMSG_LENGTH_MAX + 32];
  int w = 0, h = 0;
  cairo_surface_t* s = nullptr;
  if (!Decode(data.data(), data.size(), message, sizeof message, w, h, &s)) Fail(message);
  if (FSurface != nullptr) cairo_surface_destroy(FSurface);
  FSurface = s;
  FPending = {};
  FWidth = w;
  FHeight = h;
  Changed();
}

void TJPEGImage::LoadFromBuiltIn(std::span<const std::uint8_t> data) {
  CheckStart(data);
  char message[JMSG_LENGTH_MAX + 32];
  int w = 0, h = 0;
  if (!Decode(data.data(), data.size(), message, sizeof message, w, h, nullptr)) Fail(message);
  if (FSurface != nullptr) cairo_surface_destroy(FSurface);
  FSurface = nullptr;
  FPending = data;
  FWidth = w;
  FHeight = h;
  Changed();
}

void TJPEGImage::DecodePending() const {
  if (FPending.empty()) return;
  const std::span<const std::uint8_t> data = std::exchange(FPending, {});
  char message[JMSG_LENGTH_MAX + 32];
  int w = 0, h = 0;
  cairo_surface_t* s = nullptr;
  if (Decode(data.data(), data.size(), message, sizeof message, w, h, &s) && w == FWidth && h == FHeight) {
    FSurface = s;
  } else if (s != nullptr) {
    cairo_surface_destroy(s);
  }
  // The compressed bytes are not read again unless the picture is copied
  // out (a saved sheet); until then their pages need not stay in memory.
  platform::ReleaseReadOnly(data.data(), data.size());
}

cairo_surface_t* TJPEGImage::Surface() const {
  DecodePending();
  return FSurface;
}

void TJPEGImage::Draw(TCanvas& canvas, const TRect& dest) const {
  if (Surface() == nullptr) return;
  canvas.PaintSurface(FSurface, {0, 0, Width(), Height()}, dest, false);
}

std::unique_ptr<TGraphic> TJPEGImage::Clone() const {
  auto copy = std::make_unique<TJPEGImage>();
  if (FSurface != nullptr) {
    // Decoded pixels are never written after loading, so copies share them.
    copy->FSurface = cairo_surface_reference(FSurface);
  }
  // A built-in picture not decoded yet stays so in the copy.
  copy->FPending = FPending;
  copy->FWidth = FWidth;
  copy->FHeight = FHeight;
  copy->CopyBaseFrom(*this);
  return copy;
}
