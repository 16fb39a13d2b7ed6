#pragma once
// Loading a shared library at run time and finding its entry points by name.
// The program reaches the system's dynamic loader only through here.

#include <string>

namespace platform {

// A loaded library; null stands for none. Opaque to callers.
using DynamicLibrary = struct DynamicLibraryTag*;

// The address of an entry point, as an untyped function. The caller converts
// it to the entry point's own function type before calling it.
using EntryPoint = void (*)();

// Loads a library by file name. A bare name (no "/") goes through the system's
// standard library search; a name with a "/" is opened as that path. Every
// reference the library's own code needs is resolved now, so a library that
// could not run is refused here rather than failing on its first call. Its
// symbols stay private to it. Each successful load counts once and needs its
// own FreeDynamicLibrary to be undone. Returns null when the library cannot
// be found or loaded.
DynamicLibrary LoadDynamicLibrary(const std::string& fileName);

// The address the library gives for the name, or null when it exports no such
// name. A null library has no entry points: it never searches anywhere else.
EntryPoint FindEntryPoint(DynamicLibrary library, const std::string& name);

// Gives back one load of the library; the last one unloads it, and every
// address found in it is then invalid. A null library is ignored.
void FreeDynamicLibrary(DynamicLibrary library);

// Why the most recent call above failed on this thread, or empty when it
// succeeded.
std::string DynamicLibraryError();

// The folder of the running program's own file, with its trailing "/"; the
// program's parts that are files of their own (a module, the message
// catalogues) are found from there, whatever the prefix it was installed
// under. Empty when the system does not say.
std::string ProgramFolder();

}  // namespace platform
