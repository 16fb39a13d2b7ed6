// The program entry: initialise the application, create the main window from
// its layout, and run until the main window closes.

#include "app/main_form.h"
#include "gui/application.h"
#include "gui/resources.h"

int main() {
  RegisterAppResources();
  TApplication app;
  app.Initialize();
  app.Icon().LoadFromBytes(FindResource("settings.ico"));
  app.CreateForm(MainForm);
  app.Run();
  return 0;
}
