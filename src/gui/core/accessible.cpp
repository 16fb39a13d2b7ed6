/*
 * Holds the listener that accessibility notifications go to, and turns a written caption into the
 * name read aloud, with any parenthesised key group dropped first.
 */
#include "gui/core/accessible.h"

#include "gui/core/translation.h"

TAccessibleListener* AccessibleListener = nullptr;

namespace Accessible {

std::string StripAccelerator(const std::string& Written) {
  const std::string Caption = WithoutAccessKeyGroup(Written);
  std::string s;
  for (std::size_t i = 0; i < Caption.size(); ++i) {
    // A lone '&' at the very end is dropped as well.
    if (Caption[i] == '&') {
      if (i + 1 < Caption.size() && Caption[i + 1] == '&') {
        s.push_back('&');
        ++i;
      }
      continue;
    }
    s.push_back(Caption[i]);
  }
  return s;
}

}  // namespace Accessible
