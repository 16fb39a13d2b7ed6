#pragma once
// TApplication: the library's top, which ties the layers together. The
// message loop below it (gui/kernel/application.h) knows windows only as
// top-level windows; this completes it with forms, message boxes and the
// accessibility adaptor, which start from here.

#include <memory>
#include <string>

#include "gui/kernel/application.h"

class TControl;
class TCustomForm;

class TApplication : public TCustomApplication {
 public:
  // Uses the given platform, or real windows when none is given.
  explicit TApplication(std::unique_ptr<platform::Platform> Platform = nullptr);
  ~TApplication() override;
  std::string_view ClassName() const override { return "TApplication"; }

  // Creates a form owned by the application; the first becomes the main form.
  template <class T>
  void CreateForm(T*& Reference) {
    Reference = new T(this);
    RegisterCreatedForm(Reference);
  }
  void RegisterCreatedForm(TCustomForm* Form);

  // A modal message box of the dialogs' own.
  int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) override;

  // The control the mouse was last tracked over (enter and leave), or null.
  TControl* MouseControl() const;

 protected:
  void FirstRest() override;
};
