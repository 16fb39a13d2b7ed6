// Preparing memory for writing maps its pages in, and releasing read-only
// data lets its pages go, and nothing else: whatever the range, every byte
// inside and around it keeps its value.

#include "gui/platform/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Pages given back come back as they were: from the program's file for its
// read-only data, and never as zeros for memory of its own.
const std::uint8_t kReadOnly[256 * 1024] = {1, 2, 3, 4, 5, 6, 7, 8};

TEST(ReleaseReadOnly, KeepsEveryByteOfDataAndOfOwnMemory) {
  std::vector<std::uint8_t> before(kReadOnly, kReadOnly + sizeof kReadOnly);
  platform::ReleaseReadOnly(kReadOnly, sizeof kReadOnly);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), kReadOnly));

  std::vector<std::uint8_t> own(1024 * 1024);
  for (std::size_t i = 0; i < own.size(); ++i) own[i] = static_cast<std::uint8_t>(i * 13 + 1);
  const std::vector<std::uint8_t> copy = own;
  platform::ReleaseReadOnly(own.data() + 5, own.size() - 10);
  EXPECT_TRUE(own == copy);
  platform::ReleaseReadOnly(nullptr, 1 << 20);
}

}  // namespace
