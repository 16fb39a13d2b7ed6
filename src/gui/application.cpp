#include "gui/application.h"

#include "gui/accessibility/loader.h"
#include "gui/controls/form.h"
#include "gui/dialogs/message_box.h"

TApplication::TApplication(std::unique_ptr<platform::Platform> Platform) : TCustomApplication(std::move(Platform)) {}

TApplication::~TApplication() {
  // Forms go while the application is whole: a handler that fails on the
  // way out is still reported in a message box.
  DestroyComponents();
}

void TApplication::RegisterCreatedForm(TCustomForm* Form) {
  if (!MainWindow()) SetMainWindow(Form);
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
  return ShowMessageBox(Text, Caption, Flags);
}

TControl* TApplication::MouseControl() const { return ControlUnderMouse(); }

void TApplication::FirstRest() {
  // The accessibility adaptor starts when the desktop has a bus for it.
  StartAccessibility(Platform());
}
