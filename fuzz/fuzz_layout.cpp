// The layout reader with the program's classes and pictures, as the main
// window loads its layout: any text gives a loaded window or an ELayoutError
// (the library's Exception), never a crash.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "app/main_form.h"
#include "gui/application.h"
#include "gui/controls/form.h"
#include "gui/layout/layout_loader.h"
#include "gui/platform/headless/headless_platform.h"
#include "layout_root.h"

namespace {

TApplication* App = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  App = new TApplication(std::make_unique<platform::HeadlessPlatform>());
  RegisterAppResources();
  RegisterAppClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto* root = new TLayoutRoot(App);
  try {
    TLayoutReader reader(root);
    reader.Load(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const Exception&) {
    // A clean refusal of a malformed layout.
  }
  delete root;
  App->OnIdle = nullptr;
  return 0;
}
