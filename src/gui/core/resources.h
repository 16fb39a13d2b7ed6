#pragma once
// Named binary resources built into the program (layouts, pictures, icons).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

void RegisterResource(std::string_view name, const unsigned char* data, std::size_t size);
// Empty span when no resource has that name.
std::span<const std::uint8_t> FindResource(std::string_view name);
