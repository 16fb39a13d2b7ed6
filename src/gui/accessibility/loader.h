#pragma once
// Starts the accessibility adaptor when the desktop has an accessibility bus:
// loads the module, hands it the library's answers, and keeps it for the
// program's life. Without a bus nothing is loaded and nothing runs.

namespace platform {
class Platform;
}

// Tried once, at the program's first rest after its first frame. Returns
// whether the adaptor runs.
bool StartAccessibility(platform::Platform& Platform);
