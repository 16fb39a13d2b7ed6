/*
 * Looks up the print server's queues and sends PDF jobs to them through libcups, which is opened
 * at run time rather than linked. Cups() loads the library and resolves its entry points once per
 * process. Each public function first checks that all of them were found, and otherwise reports
 * kNoLibrary instead of calling through a null pointer. ListPrinters and PrinterPaper read the
 * destination list and, through MediaDefault, a queue's default paper. PrintPdf creates a job,
 * streams the document into it, and cancels the job when sending fails; ServerError turns the
 * library's last error into a sentence for the user.
 */
#include "gui/document/print_queue.h"

#include <cups/cups.h>

#include <mutex>

#include "gui/platform/dynamic_library.h"

namespace {

// The library's entry points, found once; null when it is not there.
struct TCupsApi {
  decltype(&cupsGetDests2) GetDests2 = nullptr;
  decltype(&cupsFreeDests) FreeDests = nullptr;
  decltype(&cupsGetOption) GetOption = nullptr;
  decltype(&cupsLastError) LastError = nullptr;
  decltype(&cupsLastErrorString) LastErrorString = nullptr;
  decltype(&cupsAddOption) AddOption = nullptr;
  decltype(&cupsFreeOptions) FreeOptions = nullptr;
  decltype(&cupsCreateJob) CreateJob = nullptr;
  decltype(&cupsStartDocument) StartDocument = nullptr;
  decltype(&cupsWriteRequestData) WriteRequestData = nullptr;
  decltype(&cupsFinishDocument) FinishDocument = nullptr;
  decltype(&cupsCancelJob2) CancelJob2 = nullptr;
  decltype(&cupsCopyDestInfo) CopyDestInfo = nullptr;
  decltype(&cupsFreeDestInfo) FreeDestInfo = nullptr;
  decltype(&cupsGetDestMediaDefault) GetDestMediaDefault = nullptr;
  // True only when the library loaded and all fifteen entry points were found; no pointer in the
  // table may be called otherwise, as some may be null.
  bool Complete = false;
};

const TCupsApi& Cups() {
  static TCupsApi api;
  static std::once_flag once;
  // call_once makes concurrent first callers wait for a single load, so a worker thread never sees
  // a half-filled table; a failed load is not tried again later in the run.
  std::call_once(once, [] {
    platform::DynamicLibrary lib = platform::LoadDynamicLibrary("libcups.so.2");
    if (lib == nullptr) return;
    bool all = true;
    // Casts each found address to the slot's own pointer type, and one missing symbol turns all to
    // false, which marks the whole table unusable.
    auto find = [&](auto& slot, const char* name) {
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(platform::FindEntryPoint(lib, name));
      all = all && slot != nullptr;
    };
    find(api.GetDests2, "cupsGetDests2");
    find(api.FreeDests, "cupsFreeDests");
    find(api.GetOption, "cupsGetOption");
    find(api.LastError, "cupsLastError");
    find(api.LastErrorString, "cupsLastErrorString");
    find(api.AddOption, "cupsAddOption");
    find(api.FreeOptions, "cupsFreeOptions");
    find(api.CreateJob, "cupsCreateJob");
    find(api.StartDocument, "cupsStartDocument");
    find(api.WriteRequestData, "cupsWriteRequestData");
    find(api.FinishDocument, "cupsFinishDocument");
    find(api.CancelJob2, "cupsCancelJob2");
    find(api.CopyDestInfo, "cupsCopyDestInfo");
    find(api.FreeDestInfo, "cupsFreeDestInfo");
    find(api.GetDestMediaDefault, "cupsGetDestMediaDefault");
    // NOTE: the library stays loaded for the rest of the run: its threads
    // and its per-thread state outlive any one call.
    api.Complete = all;
  });
  return api;
}

constexpr const char* kNoLibrary = "Printing needs the CUPS client library (libcups), which is not installed.";

// Trailing dots and spaces are cut so that the sentence's own full stop is not doubled, and a
// missing or empty text reads as "no answer".
std::string ServerError(const TCupsApi& api) {
  const ipp_status_t status = api.LastError();
  const char* text = api.LastErrorString();
  std::string detail = text != nullptr && *text != '\0' ? text : "no answer";
  while (!detail.empty() && (detail.back() == '.' || detail.back() == ' ')) detail.pop_back();
  // The connection's own error ("Bad file descriptor") tells a person nothing more.
  if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL)
    return "The print server (CUPS) is not running or cannot be reached.";
  return "The print server (CUPS) refused: " + detail + ".";
}

// Returns nothing when the details are null, when there is no default, or when a side is not
// positive. Sizes arrive in hundredths of a millimetre and are rounded to whole millimetres: 21590
// x 27940 gives 216 x 279, which PaperOfMillimetres names Letter.
std::optional<TPaperSize> MediaDefault(const TCupsApi& api, cups_dest_t* dest) {
  cups_dinfo_t* info = api.CopyDestInfo(CUPS_HTTP_DEFAULT, dest);
  if (info == nullptr) return std::nullopt;
  cups_size_t size{};
  const int found = api.GetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size);
  api.FreeDestInfo(info);
  if (!found || size.width <= 0 || size.length <= 0) return std::nullopt;
  // Hundredths of a millimetre.
  return PaperOfMillimetres((size.width + 50) / 100, (size.length + 50) / 100);
}

}  // namespace

TPrinterList ListPrinters() {
  TPrinterList list;
  const TCupsApi& api = Cups();
  if (!api.Complete) {
    list.Error = kNoLibrary;
    return list;
  }
  cups_dest_t* dests = nullptr;
  const int count = api.GetDests2(CUPS_HTTP_DEFAULT, &dests);
  const ipp_status_t status = api.LastError();
  // Statuses above IPP_STATUS_OK_EVENTS_COMPLETE are errors. An empty list with no error, or with
  // not-found, is a reachable server that has no queues, so Reached is set and Printers stays
  // empty.
  if (count == 0 && status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND) {
    list.Error = ServerError(api);
    api.FreeDests(count, dests);
    return list;
  }
  list.Reached = true;
  for (int i = 0; i < count; ++i) {
    cups_dest_t& d = dests[i];
    if (d.instance != nullptr) continue;  // one entry per queue
    TPrinterInfo p;
    p.Name = d.name;
    const char* info = api.GetOption("printer-info", d.num_options, d.options);
    p.Description = info != nullptr && *info != '\0' ? info : d.name;
    p.IsDefault = d.is_default != 0;
    if (p.IsDefault) list.DefaultPaper = MediaDefault(api, &d);
    list.Printers.push_back(std::move(p));
  }
  api.FreeDests(count, dests);
  return list;
}

// Reads the whole destination list again and takes the first queue (not an instance) whose name
// matches exactly. A missing library, an unreachable server and an unknown name all give nothing,
// with no word on which.
std::optional<TPaperSize> PrinterPaper(const std::string& Printer) {
  const TCupsApi& api = Cups();
  if (!api.Complete) return std::nullopt;
  cups_dest_t* dests = nullptr;
  const int count = api.GetDests2(CUPS_HTTP_DEFAULT, &dests);
  std::optional<TPaperSize> paper;
  for (int i = 0; i < count; ++i) {
    if (dests[i].instance == nullptr && Printer == dests[i].name) {
      paper = MediaDefault(api, &dests[i]);
      break;
    }
  }
  api.FreeDests(count, dests);
  return paper;
}

TPrintResult PrintPdf(const std::string& Printer, const std::string& Title, const std::string& Pdf, int Copies) {
  TPrintResult result;
  const TCupsApi& api = Cups();
  if (!api.Complete) {
    result.Error = kNoLibrary;
    return result;
  }
  cups_option_t* options = nullptr;
  int optionCount = 0;
  // The option is only added for two or more copies; a count of one, zero or less leaves copies to
  // the server's default.
  if (Copies > 1) optionCount = api.AddOption("copies", std::to_string(Copies).c_str(), optionCount, &options);
  const int job = api.CreateJob(CUPS_HTTP_DEFAULT, Printer.c_str(), Title.c_str(), optionCount, options);
  if (job <= 0) {
    result.Error = ServerError(api);
    api.FreeOptions(optionCount, options);
    return result;
  }
  // The final argument marks this as the job's last document.
  bool sent = api.StartDocument(CUPS_HTTP_DEFAULT, Printer.c_str(), job, Title.c_str(), CUPS_FORMAT_PDF, 1) ==
              HTTP_STATUS_CONTINUE;
  // In pieces, so that a long document does not ask for one huge write.
  constexpr std::size_t kPiece = 64 * 1024;
  for (std::size_t at = 0; sent && at < Pdf.size(); at += kPiece) {
    const std::size_t n = std::min(kPiece, Pdf.size() - at);
    sent = api.WriteRequestData(CUPS_HTTP_DEFAULT, Pdf.data() + at, n) == HTTP_STATUS_CONTINUE;
  }
  // FinishDocument runs even when starting or writing failed, so the request is closed either way
  // before the error is read.
  const ipp_status_t finished = api.FinishDocument(CUPS_HTTP_DEFAULT, Printer.c_str());
  api.FreeOptions(optionCount, options);
  if (!sent || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
    result.Error = ServerError(api);
    // A job that got no document must not wait in the queue for ever.
    api.CancelJob2(CUPS_HTTP_DEFAULT, Printer.c_str(), job, 0);
    return result;
  }
  result.Ok = true;
  result.JobId = job;
  return result;
}
