#pragma once
// Memory that is about to be written through from end to end: a new window's
// pixels, a picture being decoded, a new bitmap being filled.

#include <cstddef>

namespace platform {

// Maps in, writable, every page of the range ahead of a pass that writes all
// of it: one system call instead of one page fault per page as the pass goes
// (a fault is costly, in a virtual machine very much so). Leaves the bytes as
// they are, and does nothing where the system cannot do it or the range is
// too small to gain from it.
void PrepareForWriting(void* data, std::size_t bytes);

}  // namespace platform
