#pragma once
// The desktop portal's dialogs (org.freedesktop.portal.Desktop on the session
// bus): saving a file under a name the user picks, and printing. The portal
// shows the desktop's own dialogs, inside a sandbox or not. Each call opens a
// connection of its own and waits until the user has answered: call them on
// a worker thread (gui/kernel/background.h), never on the message loop's.

#include <optional>
#include <string>

namespace platform {

enum class TPortalOutcome {
  NoPortal,   // no session bus, no portal, or the portal lacks the dialog
  Cancelled,  // the user closed the dialog without a choice
  Done,
  Failed,     // the portal answered with an error (Error says it)
};

struct TPortalSaveRequest {
  std::string ParentWindow;  // "x11:<hex id>", or empty
  std::string Title;
  std::string CurrentName;    // the name offered
  std::string CurrentFolder;  // where the dialog opens, or empty
  std::string FilterName;     // "PDF document"
  std::string FilterMime;     // "application/pdf"
};
struct TPortalSaveResult {
  TPortalOutcome Outcome = TPortalOutcome::NoPortal;
  std::string Path;  // the chosen file, when Done
  std::string Error;
};
// FileChooser.SaveFile.
TPortalSaveResult PortalSaveFile(const TPortalSaveRequest& Request);

struct TPortalPrintSetup {
  TPortalOutcome Outcome = TPortalOutcome::NoPortal;
  std::string Error;
  // What the dialog settled on: the paper in millimetres (when it says) and
  // the token that lets the job go without asking again.
  std::optional<double> PaperWidthMm, PaperHeightMm;
  unsigned Token = 0;
};
// Print.PreparePrint: the print dialog.
TPortalPrintSetup PortalPreparePrint(const std::string& ParentWindow, const std::string& Title);

struct TPortalPrintResult {
  TPortalOutcome Outcome = TPortalOutcome::NoPortal;
  std::string Error;
};
// Print.Print: the document (a PDF file open for reading at Fd) goes to the
// printer the dialog chose.
TPortalPrintResult PortalPrint(const std::string& ParentWindow, const std::string& Title, int Fd, unsigned Token);

// A file:// URI as a local path ("" for any other URI).
std::string PathOfFileUri(const std::string& Uri);

}  // namespace platform
