#pragma once

// Printing a page store: to a CUPS printer by name or into a PDF file, with a page range and a
// number of copies. What the user chooses comes from the print-dialog seam (the Qt print dialog
// in the program, a scripted answer in tests); which printers exist comes from the printer
// directory seam.

#include <QString>
#include <QStringList>

class QWidget;

namespace pravel::print {

class PageStore;

struct PrintChoice {
    bool toPdf = false;
    QString printerName;
    QString pdfPath;  // also the file the dialog proposes
    bool allPages = true;
    int fromPage = 1;  // 1-based, used when allPages is false
    int toPage = 1;
    int copies = 1;
};

class PrintDialogService {
public:
    virtual ~PrintDialogService() = default;
    // Shows the choice (page range within 1..pageCount, copies, printer or PDF file) and fills
    // it in; false when the user cancelled. With pdfOnly no printer is offered.
    virtual bool Choose(PrintChoice& choice, int pageCount, QWidget* parent) = 0;
    // Only a PDF file can be chosen (no printer is installed).
    void SetPdfOnly(bool pdfOnly) { pdfOnly_ = pdfOnly; }
    bool PdfOnly() const { return pdfOnly_; }

private:
    bool pdfOnly_ = false;
};

// The installed service; the Qt print dialog unless another was installed.
PrintDialogService& CurrentPrintDialogService();
// Installs a service (nullptr restores the Qt one). The caller keeps ownership.
void SetPrintDialogService(PrintDialogService* service);

// The printers of the system.
class PrinterDirectory {
public:
    virtual ~PrinterDirectory() = default;
    virtual QStringList PrinterNames() = 0;
    // Empty when no printer is installed.
    virtual QString DefaultPrinter() = 0;
    // Whether the printer's settings can be read and it accepts jobs.
    virtual bool Reachable(const QString& printer) = 0;
};

// The installed directory; the CUPS one unless another was installed.
PrinterDirectory& CurrentPrinterDirectory();
void SetPrinterDirectory(PrinterDirectory* directory);

// Prints the chosen pages (pages outside the store are left out; uncollated copies, each page
// repeated). The print job carries the store's document title. False with *error set when the
// output cannot be opened or the printer refuses the job.
bool PrintPages(const PageStore& store, const PrintChoice& choice, QString* error);

}  // namespace pravel::print
