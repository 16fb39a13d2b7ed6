#pragma once
// Memory that is about to be written through from end to end (a new window's
// pixels, a picture being decoded, a new bitmap being filled), and memory
// read through once and not needed again soon (a built-in picture decoded).

#include <cstddef>

namespace platform {

// Maps in, writable, every page of the range ahead of a pass that writes all
// of it: one system call instead of one page fault per page as the pass goes
// (a fault is costly, in a virtual machine very much so). Leaves the bytes as
// they are, and does nothing where the system cannot do it or the range is
// too small to gain from it.
void PrepareForWriting(void* data, std::size_t bytes);

// Tells the system that the range, read-only data of the program that has
// been read through, is not needed again soon: the pages wholly inside it may
// leave the program's memory, and come back as they were if read again.
// Nothing the range holds changes; does nothing where the system cannot.
void ReleaseReadOnly(const void* data, std::size_t bytes);

}  // namespace platform
