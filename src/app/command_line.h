#pragma once
// The program's command line: --help and --version are answered on the
// terminal without a display; anything else it does not know is refused.

#include <cstdio>
#include <optional>
#include <span>
#include <string_view>

// The exit code once the command line has been answered (0 for --help and
// --version, 2 for a mistake), or nothing when the program should start.
// name: the program's name as invoked, for the usage and the messages.
std::optional<int> AnswerCommandLine(std::string_view name, std::span<char* const> args, std::FILE* out,
                                     std::FILE* err);
