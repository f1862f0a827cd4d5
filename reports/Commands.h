#pragma once

// The main window's Print Preview, Print and Compare commands.

class QWidget;

namespace pravel {

class TMainForm;

// The registry name of the print report of a panel type; empty for a type without one.
const char* PrintReportName(int panelType);

// Prints (print true) or previews the open customer file in the report of its panel type.
void PrintPreviewClick(TMainForm& main, bool print);
// Opens the comparison dialog.
void CompareClick(TMainForm& main);

// Prints or previews the event-log list of the log view on screen on behalf of owner.
void PrintLogList(QWidget* owner, bool print);

// Installs the commands and tells the main window which panel types have a report.
void InstallReportCommands(TMainForm& main);

}  // namespace pravel
