// Preparing memory for writing maps its pages in and nothing else: whatever
// the range, every byte inside and around it keeps its value.

#include "gui/platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(PrepareForWriting, KeepsEveryByteInsideAndAroundTheRange) {
  std::vector<std::uint8_t> buffer(3 * 1024 * 1024);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const std::vector<std::uint8_t> before = buffer;
  const struct {
    std::size_t offset, bytes;
  } ranges[] = {
      {0, buffer.size()},              // all of it
      {4096 * 3 + 17, 1024 * 1024},    // starting and ending inside pages
      {1, 100},                        // too small to be worth it
      {buffer.size() - 70000, 70000},  // up to the very end
  };
  for (const auto& r : ranges) {
    SCOPED_TRACE(std::to_string(r.offset) + "+" + std::to_string(r.bytes));
    platform::PrepareForWriting(buffer.data() + r.offset, r.bytes);
    EXPECT_TRUE(buffer == before);
  }
  platform::PrepareForWriting(nullptr, 1 << 20);
}

}  // namespace
