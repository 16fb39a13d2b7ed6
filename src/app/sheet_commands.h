#pragma once
// What the program does with its configuration sheet: writes it from the
// command line, saves it from the File menu (the desktop's file dialog, or
// the documents folder), and prints it (the desktop's print dialog, or a
// dialog of ours over the print server's queues).

#include <cstdio>
#include <optional>
#include <string>

class TMainForm;

// --export-sheet FILE: the sheet of the default settings, in the format the
// name's extension asks for, on the locale's paper; needs no display.
// Returns the exit code: 0 written, 1 not written (one line on Err naming the
// file), 2 an extension it does not know (the accepted ones in the message).
int ExportSheetCommand(const char* ProgramName, const std::string& Path, std::FILE* Err);

// Writes Bytes to Path through a temporary file in the same folder, so that
// no half-written file is ever left under the name. With Replace false an
// existing file stays and the write fails with EEXIST. Returns an error in
// words (strerror), or nothing on success.
std::optional<std::string> WriteFileSafely(const std::string& Path, const std::string& Bytes, bool Replace);

// The user's documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs (in
// XDG_CONFIG_HOME, else ~/.config), made when it is named but missing; the
// home folder when none is named or it cannot be made.
std::string DocumentsFolder();

// "Folder/Stem.ext", or "Folder/Stem (2).ext", "(3)"... : the first name that
// no file has yet.
std::string FreeFileName(const std::string& Folder, const std::string& Stem, const std::string& Extension);

// The File menu's commands; neither waits for the user or the printer with
// the window frozen.
void SaveSheet(TMainForm& Form);
void PrintSheet(TMainForm& Form);
