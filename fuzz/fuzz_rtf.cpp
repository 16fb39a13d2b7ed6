// The rich-text reader, which never fails: any bytes give a document, and the
// document keeps the promises of rtf_reader.h (no empty run, neighbouring
// runs differ in format, sizes and indents within their bounds).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gui/text/rtf_reader.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TRtfDocument doc = ReadRtf(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const TRtfParagraph& p : doc.Paragraphs) {
    for (std::size_t i = 0; i < p.Runs.size(); ++i) {
      Check(!p.Runs[i].Text.empty());
      Check(i == 0 || !(p.Runs[i].Format == p.Runs[i - 1].Format));
      Check(p.Runs[i].Format.HalfPoints > 0 && p.Runs[i].Format.HalfPoints <= 3276);
    }
    Check(p.SpaceBefore >= 0 && p.SpaceAfter >= 0);
    for (int t : {p.SpaceBefore, p.SpaceAfter, p.LeftIndent, p.RightIndent, p.FirstIndent})
      Check(t >= -31680 && t <= 31680);
  }
  return 0;
}
