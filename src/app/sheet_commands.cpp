/*
 * Carries out what the program does with its configuration sheet: a command-line export, a Save
 * and a Print. Each path renders the sheet with RenderSheet, then writes it with WriteFileSafely
 * or hands it to a print service. Save and Print do their blocking steps inside RunInBackground,
 * whose worker returns a closure that clears the busy flag gSaving or gPrinting and reports the
 * outcome through Tell. Print tries the desktop portal first and falls back to
 * PrintThroughOwnDialog only when the portal reports NoPortal.
 */
#include "app/sheet_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "app/config_sheet.h"
#include "app/main_form.h"
#include "gui/core/translation.h"
#include "gui/application.h"
#include "gui/dialogs/message_box.h"
#include "gui/dialogs/print_dialog.h"
#include "gui/document/print_queue.h"
#include "gui/kernel/background.h"
#include "gui/platform/headless/headless_platform.h"
#include "gui/platform/portal_dialogs.h"

namespace {

// Marked for translation but stored untranslated; each use passes it through Tr.
constexpr const char* kSheetStem = N_("RX-5520 settings");

// Examples: "/a/b.pdf" gives "/a", "/b.pdf" gives "/", and "b.pdf" gives ".", so the temporary
// file is made in the target's own folder.
std::string FolderOf(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return Path.substr(0, slash);
}

// A path ending in '/' gives an empty base, which WriteFileSafely rejects with EISDIR.
std::string BaseOf(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// lstat, so a dangling symbolic link still counts as taken and FreeFileName passes over its name.
bool Exists(const std::string& Path) {
  struct stat st{};
  return lstat(Path.c_str(), &st) == 0;
}

// Only an absolute HOME is used; an unset, empty or relative one gives "/".
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr && *home == '/' ? home : "/";
}

// What became of a command, in a message box under the program's title. It
// comes later than the command, maybe while the help window or a popup is
// up: those stay on top, and so must the box, or it would open behind them.
void Tell(const std::string& Text, unsigned Icon) {
  // Falls back to the translated "Settings" as the box's title when there is no Application.
  ShowMessageBox(Text, Application ? Tr(Application->Title) : Tr("Settings"), MB_OK | MB_TOPMOST | Icon);
}
constexpr const char* kPrint = N_("Print Sheet");

// The busy flags: a second Save or Print while one is under way does nothing.
bool gSaving = false;
bool gPrinting = false;

// The main window as the portal's dialogs name their parent: they open over
// it, modal to it.
std::string PortalParent(const TMainForm& Form) {
  // An empty string when the form has no native window.
  const platform::NativeWindow* w = Form.NativeWindow();
  return w ? w->PortalHandle() : std::string();
}

}  // namespace

// The bytes go through write, fsync and close before rename or link puts them under Path, so Path
// never names a file whose write, sync or close failed.
std::optional<std::string> WriteFileSafely(const std::string& Path, const std::string& Bytes, bool Replace) {
  const std::string folder = FolderOf(Path);
  const std::string base = BaseOf(Path);
  if (base.empty()) return std::string(std::strerror(EISDIR));
  // The dot prefix hides the temporary, and mkstemp replaces the six X characters, so "/a/b.pdf"
  // gets a temporary named "/a/.b.pdf." followed by six characters.
  std::string temp = folder + "/." + base + ".XXXXXX";
  // mkstemp rewrites its argument in place, so it needs a writable buffer; temp then takes the
  // real name so every failure path can unlink it.
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return std::string(std::strerror(errno));
  temp = name.data();
  // Closes and removes the temporary and returns the error text; usable only while fd is still
  // open.
  auto fail = [&](int error) {
    close(fd);
    unlink(temp.c_str());
    return std::optional<std::string>(std::strerror(error));
  };
  // The permissions a new file gets (mkstemp makes it private).
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0) return fail(errno);
  for (std::size_t at = 0; at < Bytes.size();) {
    const ssize_t n = write(fd, Bytes.data() + at, Bytes.size() - at);
    // A write interrupted by a signal is retried; a write of zero bytes becomes EIO so the loop
    // cannot spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : EIO);
    at += static_cast<std::size_t>(n);
  }
  if (fsync(fd) != 0) return fail(errno);
  // fail cannot be used here, as it would close fd a second time.
  if (close(fd) != 0) {
    const int error = errno;
    unlink(temp.c_str());
    return std::string(std::strerror(error));
  }
  // rename puts the new file under Path in one step, replacing any file already there.
  if (Replace) {
    if (rename(temp.c_str(), Path.c_str()) != 0) {
      const int error = errno;
      unlink(temp.c_str());
      return std::string(std::strerror(error));
    }
    return std::nullopt;
  }
  // A link fails when the name is taken: an existing file is never replaced,
  // even by another program writing the same name at the same moment.
  const int linked = link(temp.c_str(), Path.c_str());
  // errno is saved before unlink can change it; the temporary name goes either way, since after a
  // successful link the data lives on under Path.
  const int error = errno;
  unlink(temp.c_str());
  if (linked != 0) return std::string(std::strerror(error));
  return std::nullopt;
}

// Every valid XDG_DOCUMENTS_DIR line is read and the last one wins.
std::string DocumentsFolder() {
  const std::string home = HomeFolder();
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string dirs =
      (config != nullptr && *config == '/' ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
  std::ifstream in(dirs);
  std::string line, folder;
  while (std::getline(in, line)) {
    // XDG_DOCUMENTS_DIR="$HOME/Documents" (the only form the file has).
    const std::string key = "XDG_DOCUMENTS_DIR=";
    std::size_t at = line.find_first_not_of(" \t");
    // Leading spaces and tabs are skipped; lines for other keys, comments and blank lines are
    // passed over.
    if (at == std::string::npos || line.compare(at, key.size(), key) != 0) continue;
    const std::string value = line.substr(at + key.size());
    if (value.size() < 2 || value.front() != '"') continue;
    // The quoted value, a backslash taking the next character as it is.
    std::string path;
    bool closed = false;
    for (std::size_t i = 1; i < value.size() && !closed; ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) path += value[++i];
      else if (value[i] == '"') closed = true;
      else path += value[i];
    }
    // A value whose quote never closes discards the whole line.
    if (!closed) continue;
    // Only "$HOME" alone or followed by '/' is expanded: "$HOME/Documents" with HOME "/home/u"
    // gives "/home/u/Documents", while "$HOMEX" stays as it is and is then dropped for not being
    // absolute.
    if (path.compare(0, 5, "$HOME") == 0 && (path.size() == 5 || path[5] == '/')) path = home + path.substr(5);
    if (!path.empty() && path[0] == '/') folder = path;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // No usable entry falls back to the home folder; trailing slashes were trimmed above, leaving a
  // lone "/" as it is.
  if (folder.empty()) return home;
  struct stat st{};
  // An existing path that is not a folder also gives the home folder.
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? folder : home;
  // Named but not made yet: made as the desktop's own tools would.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    // Makes each prefix in turn, e.g. "/home", "/home/u", "/home/u/Docs", taking EEXIST as
    // success; the pass with npos makes the full path and ends the loop.
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return home;
    if (slash == std::string::npos) break;
  }
  return folder;
}

// Example: with "Sheet.pdf" taken, tries "Sheet (2).pdf", "Sheet (3).pdf" and so on; after
// "(99999)" the last candidate is returned even if taken. A Folder of "/" gives "/Sheet.pdf", not
// "//Sheet.pdf".
std::string FreeFileName(const std::string& Folder, const std::string& Stem, const std::string& Extension) {
  const std::string base = Folder == "/" ? "/" : Folder + "/";
  std::string path = base + Stem + Extension;
  for (int n = 2; Exists(path) && n < 100000; ++n) path = base + Stem + " (" + std::to_string(n) + ")" + Extension;
  return path;
}

// The unknown-extension case, exit code 2, is decided before any application is built.
int ExportSheetCommand(const char* ProgramName, const std::string& Path, std::FILE* Err) {
  const std::optional<TPageFormat> format = PageFormatOfName(Path);
  if (!format) {
    const std::string what =
        TrFormat("cannot tell the format of '%s': the name must end in .pdf, .svg or .png", {Path});
    std::fprintf(Err, "%s: %s\n", ProgramName, what.c_str());
    return 2;
  }
  std::string bytes;
  try {
    // The main window's layout, on a desktop in memory: the sheet of the
    // default settings, with no display opened.
    TApplication app(std::make_unique<platform::HeadlessPlatform>());
    // The headless platform lets the main form be created and read with no display; MainForm is
    // reset to null on both the success and the exception path, before app is destroyed.
    app.Initialize();
    app.CreateForm(MainForm);
    bytes = RenderSheet(ReadSheet(*MainForm), *format, LocalePaperSize());
    MainForm = nullptr;
  } catch (const std::exception& e) {
    MainForm = nullptr;
    const std::string what = TrFormat("cannot make the sheet: %s", {e.what()});
    std::fprintf(Err, "%s: %s\n", ProgramName, what.c_str());
    return 1;
  }
  // Replace is true: an export overwrites an existing file of that name.
  if (auto error = WriteFileSafely(Path, bytes, true)) {
    const std::string what = TrFormat("cannot write '%1$s': %2$s", {Path, *error});
    std::fprintf(Err, "%s: %s\n", ProgramName, what.c_str());
    return 1;
  }
  return 0;
}

void SaveSheet(TMainForm& Form) {
  if (gSaving) return;
  // Rendered before the dialog opens, so the file holds the settings as they are at the moment of
  // the command.
  std::string pdf = RenderSheet(ReadSheet(Form), TPageFormat::Pdf, LocalePaperSize());
  gSaving = true;
  platform::TPortalSaveRequest request;
  request.ParentWindow = PortalParent(Form);
  request.Title = Tr("Save Sheet");
  request.CurrentName = Tr(kSheetStem) + ".pdf";
  request.CurrentFolder = DocumentsFolder();
  request.FilterName = Tr("PDF document");
  request.FilterMime = "application/pdf";
  const std::string stem = Tr(kSheetStem);
  // The worker captures only copies and never touches the form.
  RunInBackground([request, stem, pdf = std::move(pdf)]() -> std::function<void()> {
    const platform::TPortalSaveResult chosen = platform::PortalSaveFile(request);
    std::string path, error;
    switch (chosen.Outcome) {
      case platform::TPortalOutcome::Cancelled:
        // Cancelling clears the busy flag and shows nothing.
        return [] { gSaving = false; };
      case platform::TPortalOutcome::Failed:
        error = chosen.Error;
        break;
      case platform::TPortalOutcome::Done:
        // The desktop's dialog has asked before replacing a file.
        path = chosen.Path;
        if (auto e = WriteFileSafely(path, pdf, true)) error = *e;
        break;
      // Without a portal no dialog is shown, so the name is chosen here and, through told,
      // reported afterwards.
      case platform::TPortalOutcome::NoPortal: {
        // Into the documents folder, under a name no file has.
        const std::string folder = DocumentsFolder();
        // Each attempt refuses to replace a file. If another writer takes the free name between
        // FreeFileName and the link, that name now exists and the next attempt picks another, up
        // to ten times.
        for (int attempt = 0; attempt < 10; ++attempt) {
          path = FreeFileName(folder, stem, ".pdf");
          auto e = WriteFileSafely(path, pdf, false);
          if (!e) {
            error.clear();
            break;
          }
          error = *e;
          if (!Exists(path)) break;  // failed for another reason than a taken name
        }
        break;
      }
    }
    // Only the fallback path reports success, as the user did not choose that name.
    const bool told = chosen.Outcome == platform::TPortalOutcome::NoPortal;
    // gSaving is cleared only in this returned closure, so a second Save is ignored until the
    // worker has finished.
    return [path, error, told] {
      gSaving = false;
      if (!error.empty()) {
        // The path is empty when the portal itself failed, so the message then names no file.
        Tell(path.empty() ? TrFormat("The sheet could not be saved: %s.", {error})
                          : TrFormat("The sheet could not be saved as \"%1$s\": %2$s.", {path, error}),
             MB_ICONERROR);
      } else if (told) {
        Tell(TrFormat("The sheet is saved as \"%s\".", {path}), MB_ICONINFORMATION);
      }
    };
  });
}

namespace {

// The job, once printer and paper are known: rendered here, sent from a
// worker, and a message box when it fails.
void SendToPrinter(TMainForm& Form, const TPrinterInfo& Printer, const TPaperSize& Paper, int Copies) {
  const std::string title = Tr(kSheetStem);
  std::string pdf;
  try {
    // A render failure must clear gPrinting here, as no worker is started that would clear it.
    pdf = RenderSheet(ReadSheet(Form), TPageFormat::Pdf, Paper);
  } catch (const std::exception& e) {
    gPrinting = false;
    Tell(TrFormat("The sheet cannot be printed: %s.", {e.what()}), MB_ICONERROR);
    return;
  }
  const std::string shown = Printer.Description;
  // The worker gets the printer's name; its description is kept for the message.
  RunInBackground([name = Printer.Name, shown, title, pdf = std::move(pdf), Copies]() -> std::function<void()> {
    const TPrintResult result = PrintPdf(name, title, pdf, Copies);
    return [result, shown] {
      gPrinting = false;
      if (!result.Ok)
        Tell(TrFormat("The sheet could not be printed on \"%1$s\". %2$s", {shown, result.Error}), MB_ICONERROR);
    };
  });
}

// Without the desktop's print dialog: our own, over the print server's queues.
void PrintThroughOwnDialog(TMainForm& Form) {
  // Held weakly, since the form may be gone by the time the printer list comes back; the check
  // after the dialog then stops the job.
  TWeakRef<TMainForm> form(&Form);
  RunInBackground([form]() -> std::function<void()> {
    TPrinterList list = ListPrinters();
    std::vector<std::optional<TPaperSize>> papers;
    for (const TPrinterInfo& p : list.Printers)
      papers.push_back(p.IsDefault && list.DefaultPaper ? list.DefaultPaper : PrinterPaper(p.Name));
    return [form, list = std::move(list), papers = std::move(papers)] {
      // Every exit before SendToPrinter clears gPrinting itself.
      if (!list.Reached) {
        gPrinting = false;
        Tell(TrFormat("The sheet cannot be printed. %s", {list.Error}), MB_ICONERROR);
        return;
      }
      if (list.Printers.empty()) {
        gPrinting = false;
        Tell(Tr("The sheet cannot be printed: no printer is set up. Add one in the desktop's printer settings."),
             MB_ICONERROR);
        return;
      }
      std::vector<std::string> names;
      int chosen = 0;
      for (std::size_t i = 0; i < list.Printers.size(); ++i) {
        names.push_back(list.Printers[i].Description);
        // Preselects the last printer marked default, else the first.
        if (list.Printers[i].IsDefault) chosen = static_cast<int>(i);
      }
      const std::optional<TPrintChoice> choice = ShowPrintDialog(Tr(kPrint), names, chosen);
      // Checked after the dialog, since the form can go while it is open.
      if (!choice || !form) {
        gPrinting = false;
        return;
      }
      const std::size_t i = static_cast<std::size_t>(choice->Printer);
      // choice->Printer indexes both list.Printers and papers, which were filled in the same
      // order.
      SendToPrinter(*form.Get(), list.Printers[i], papers[i].value_or(LocalePaperSize()), choice->Copies);
    };
  });
}

}  // namespace

void PrintSheet(TMainForm& Form) {
  if (gPrinting) return;
  // Set before any work; each exit of the chain below, here, in PrintThroughOwnDialog, in
  // SendToPrinter or in the last worker, clears it.
  gPrinting = true;
  TWeakRef<TMainForm> form(&Form);
  const std::string title = Tr(kSheetStem);
  const std::string parent = PortalParent(Form);
  RunInBackground([form, title, parent]() -> std::function<void()> {
    platform::TPortalPrintSetup setup = platform::PortalPreparePrint(parent, title);
    return [form, setup, title, parent] {
      if (!form) {
        gPrinting = false;
        return;
      }
      switch (setup.Outcome) {
        case platform::TPortalOutcome::NoPortal:
          PrintThroughOwnDialog(*form.Get());
          return;
        case platform::TPortalOutcome::Cancelled:
          gPrinting = false;
          return;
        case platform::TPortalOutcome::Failed:
          gPrinting = false;
          Tell(TrFormat("The sheet cannot be printed: %s.", {setup.Error}), MB_ICONERROR);
          return;
        case platform::TPortalOutcome::Done:
          break;
      }
      TPaperSize paper = LocalePaperSize();
      // Millimetres are rounded to the nearest whole one: 209.9 by 297.04 becomes 210 by 297.
      if (setup.PaperWidthMm && setup.PaperHeightMm)
        paper = PaperOfMillimetres(static_cast<int>(*setup.PaperWidthMm + 0.5),
                                   static_cast<int>(*setup.PaperHeightMm + 0.5));
      std::string pdf;
      try {
        pdf = RenderSheet(ReadSheet(*form.Get()), TPageFormat::Pdf, paper);
      } catch (const std::exception& e) {
        gPrinting = false;
        Tell(TrFormat("The sheet cannot be printed: %s.", {e.what()}), MB_ICONERROR);
        return;
      }
      // The portal reads the document from a file: one with no name, gone
      // once both sides have closed it.
      char name[] = "/tmp/rx5520-sheet-XXXXXX";
      const int fd = mkstemp(name);
      // Unlinked right after it is made, so the file is reachable only through fd.
      if (fd >= 0) unlink(name);
      // A short write counts as a failure; the offset goes back to 0 so PortalPrint reads the
      // document from its start.
      if (fd < 0 || write(fd, pdf.data(), pdf.size()) != static_cast<ssize_t>(pdf.size()) ||
          lseek(fd, 0, SEEK_SET) != 0) {
        const std::string why = std::strerror(errno);
        if (fd >= 0) close(fd);
        gPrinting = false;
        Tell(TrFormat("The sheet cannot be printed: %s.", {why}), MB_ICONERROR);
        return;
      }
      // The descriptor passes to this worker, which closes it once PortalPrint returns; only
      // Failed is reported, so a cancel here shows nothing.
      RunInBackground([fd, title, parent, token = setup.Token]() -> std::function<void()> {
        const platform::TPortalPrintResult result = platform::PortalPrint(parent, title, fd, token);
        close(fd);
        return [result] {
          gPrinting = false;
          if (result.Outcome == platform::TPortalOutcome::Failed)
            Tell(TrFormat("The sheet could not be printed: %s.", {result.Error}), MB_ICONERROR);
        };
      });
    };
  });
}
