#pragma once

// Checking the printer and printing a report through the print dialog, with the page range and
// copies the user chooses. When the system has no printer at all, a report can still be saved
// as a PDF file: the user is told so once and the dialog offers the file only.

#include "platform/print/PageStore.h"

class QWidget;

namespace pravel {

// False, after telling the user, when the printer cannot be reached; true otherwise, also when
// no printer is installed.
bool CheckPrinter();

// Prints the report after the user confirmed the print dialog. With prepare the pages are
// generated first (the owner disabled meanwhile) and freed afterwards; without it the pages in
// hand are printed and left to the caller. False only when printing failed (after the message).
bool PrintReport(print::PrintableReport& report, bool prepare, QWidget* owner);

// Whether the note on saving as PDF without a printer was shown in this run (tests reset it).
void ResetNoPrinterNote();

}  // namespace pravel
