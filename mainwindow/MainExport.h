#pragma once

// The main window's Export and Import commands: the open customer file written to a parameter
// file under an export passcode, and customer files read back into the open library from a
// parameter file or from the older generation's ".exp" and ".lib" files.

#include "customers/ParamFile.h"

namespace pravel {

class TMainForm;

// What the export writes for the open file: the texts of the header editors as they stand on
// screen, the rest from the record and the memory blocks (unsaved changes included). The
// captions of the details that the installation's code page cannot hold go to *unwritable.
ParamFileContents ExportContents(const TMainForm& main, const QByteArray& passcode,
                                 QStringList* unwritable = nullptr);

// Why the open file cannot be exported (its own import would refuse the file), or an empty text.
QString ExportRefusal(const ParamFileContents& contents);

void ExportClick(TMainForm& main);
void ImportClick(TMainForm& main);

// Installs the two commands on the main window's menu items.
void InstallExportImport(TMainForm& main);

}  // namespace pravel
