#pragma once
// The desktop's print queues (CUPS), reached through libcups, which is loaded
// only when something is printed. Every call here may wait on the print
// server: call them on a worker thread, never on the message loop's.

#include <optional>
#include <string>
#include <vector>

#include "gui/document/page_document.h"

struct TPrinterInfo {
  std::string Name;         // the queue's name, as jobs are sent to it
  std::string Description;  // what the server calls it for people, or the name
  bool IsDefault = false;
};

// What the print server said about its queues.
struct TPrinterList {
  // The server could not be reached (not running, no library): Error says
  // why in words for the user.
  bool Reached = false;
  std::string Error;
  std::vector<TPrinterInfo> Printers;
  // The default printer's paper, when it tells one.
  std::optional<TPaperSize> DefaultPaper;
};
TPrinterList ListPrinters();

// The paper a printer takes by default, when it tells one.
std::optional<TPaperSize> PrinterPaper(const std::string& Printer);

struct TPrintResult {
  bool Ok = false;
  int JobId = 0;
  std::string Error;  // in words for the user, when not Ok
};
// Sends a PDF document to a queue as one job of Copies copies.
TPrintResult PrintPdf(const std::string& Printer, const std::string& Title, const std::string& Pdf, int Copies);
