/*
 * Keeps a table of named byte spans that registration fills and lookup reads.
 */
#include "gui/core/resources.h"

#include <map>
#include <string>

namespace {
std::map<std::string, std::span<const std::uint8_t>, std::less<>>& Table() {
  static std::map<std::string, std::span<const std::uint8_t>, std::less<>> table;
  return table;
}
}  // namespace

void RegisterResource(std::string_view name, const unsigned char* data, std::size_t size) {
  // A repeated name replaces the earlier span; only the pointer and size are stored, so the bytes
  // must outlive every lookup.
  Table()[std::string(name)] = std::span<const std::uint8_t>(data, size);
}

std::span<const std::uint8_t> FindResource(std::string_view name) {
  auto it = Table().find(name);
  if (it == Table().end()) return {};
  return it->second;
}
