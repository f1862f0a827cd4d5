/*
 * Asks the user how to print, looks up printers and sends stored pages to a printer or a PDF file.
 * A PrintChoice carries the settings: the dialog service fills it in, and PrintPages carries it
 * out without asking anything. The dialog and the printer list sit behind interfaces that can be
 * replaced for the whole program; with none set, the toolkit's own are used.
 */
#include "platform/print/Printing.h"

#include "platform/Prompter.h"
#include "platform/print/PageStore.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace pravel::print {

namespace {

// The print dialog of the toolkit: every CUPS printer and "Print to File (PDF)".
class QtPrintDialogService : public PrintDialogService {
public:
    // The choice gives the dialog its starting values and receives the result. When the user
    // cancels it is left untouched.
    bool Choose(PrintChoice& choice, int pageCount, QWidget* parent) override
    {
        QPrinter printer(QPrinter::HighResolution);
        // Without any printer the dialog starts on PDF output, so printing to a file still works.
        if (PdfOnly() || QPrinterInfo::availablePrinterNames().isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(choice.pdfPath.isEmpty() ? QDir::home().filePath(QStringLiteral("report.pdf"))
                                                               : choice.pdfPath);
        } else if (!choice.printerName.isEmpty()) {
            printer.setPrinterName(choice.printerName);
        }
        printer.setCollateCopies(false);
        printer.setCopyCount(std::max(1, choice.copies));
        QPrintDialog dialog(&printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
        dialog.setMinMax(1, std::max(1, pageCount));
        dialog.setFromTo(choice.fromPage, choice.toPage);
        // Starts on all pages even when the choice held a page range.
        dialog.setPrintRange(QAbstractPrintDialog::AllPages);
        if (CurrentPrompter().ExecDialog(dialog) != mrOk)
            return false;
        choice.toPdf = printer.outputFormat() == QPrinter::PdfFormat;
        choice.pdfPath = printer.outputFileName();
        choice.printerName = printer.printerName();
        // Anything but an explicit page range counts as all pages.
        choice.allPages = dialog.printRange() != QAbstractPrintDialog::PageRange;
        choice.fromPage = dialog.fromPage();
        choice.toPage = dialog.toPage();
        choice.copies = std::max(1, printer.copyCount());
        return true;
    }
};

class CupsPrinterDirectory : public PrinterDirectory {
public:
    QStringList PrinterNames() override { return QPrinterInfo::availablePrinterNames(); }
    QString DefaultPrinter() override
    {
        const QString name = QPrinterInfo::defaultPrinterName();
        if (!name.isEmpty())
            return name;
        // With no default set, the first printer listed stands in; the name is empty when there is
        // none.
        const QStringList all = PrinterNames();
        return all.isEmpty() ? QString() : all.first();
    }
    bool Reachable(const QString& name) override
    {
        // An unknown name gives a null info, so a removed printer counts as not reachable.
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        return !info.isNull() && info.state() != QPrinter::Error;
    }
};

// Replacements are not owned: nothing here deletes them, and they must live as long as they are
// set. A null pointer brings the built-in service back.
PrintDialogService* g_dialog = nullptr;
PrinterDirectory* g_directory = nullptr;

}  // namespace

PrintDialogService& CurrentPrintDialogService()
{
    static QtPrintDialogService qtService;
    return g_dialog ? *g_dialog : qtService;
}

void SetPrintDialogService(PrintDialogService* service)
{
    g_dialog = service;
}

PrinterDirectory& CurrentPrinterDirectory()
{
    static CupsPrinterDirectory cups;
    return g_directory ? *g_directory : cups;
}

void SetPrinterDirectory(PrinterDirectory* directory)
{
    g_directory = directory;
}

// Prints the chosen pages and waits for no user input. On failure it returns false and, if error
// is not null, puts the reason there.
bool PrintPages(const PageStore& store, const PrintChoice& choice, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const int count = store.PageCount();
    // The range is cut to the pages there are: 8 to 20 of 10 pages prints 8 to 10. A range left
    // empty, such as 5 to 3, counts as success and starts no job.
    const int first = choice.allPages ? 1 : std::max(1, choice.fromPage);
    const int last = choice.allPages ? count : std::min(count, choice.toPage);
    if (count == 0 || first > last)
        return true;

    QPrinter printer(QPrinter::HighResolution);
    if (choice.toPdf) {
        if (choice.pdfPath.isEmpty())
            return fail(QStringLiteral("no file name for the PDF file"));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(choice.pdfPath);
    } else {
        printer.setPrinterName(choice.printerName);
        // Validity is that of the printer named just before, so the name has to be set first.
        if (!printer.isValid())
            return fail(QStringLiteral("printer %1 is not available").arg(choice.printerName));
    }
    printer.setDocName(store.DocumentTitle());
    printer.setFullPage(true);
    // The pages are recorded on the whole sheet with their margins included, so the layout asks
    // for none of its own.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    printer.setCollateCopies(false);
    // A printer that makes the copies itself gets the count; for a file each page is repeated.
    const int copies = std::max(1, choice.copies);
    int repeat = copies;
    // Three copies of two pages in a PDF come out as 1, 1, 1, 2, 2, 2, the same uncollated order
    // that is asked of a printer. Setting the count and repeating the pages as well would give
    // nine of each.
    if (!choice.toPdf && printer.supportsMultipleCopies()) {
        printer.setCopyCount(copies);
        repeat = 1;
    }

    QPainter painter;
    // Starts the job, so the output, name, layout and copy count have to be set before it.
    if (!painter.begin(&printer))
        return fail(choice.toPdf ? QStringLiteral("cannot write %1").arg(choice.pdfPath)
                                 : QStringLiteral("printer %1 refused the job").arg(choice.printerName));
    const double pixelsPerPoint = printer.logicalDpiX() / PageStore::kPointsPerInch;
    bool firstSheet = true;
    for (int page = first; page <= last; ++page) {
        for (int copy = 0; copy < repeat; ++copy) {
            // Beginning the job already opened the first sheet; a new page before it would leave a
            // blank one in front.
            if (!firstSheet && !printer.newPage()) {
                painter.end();
                return fail(QStringLiteral("the printer stopped taking pages"));
            }
            firstSheet = false;
            PageStore::DrawPage(painter, store.Page(page - 1), pixelsPerPoint);
        }
    }
    // Some failures show only when the job is closed, so the result of ending it and the printer's
    // state are both checked.
    if (!painter.end() || printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
        return fail(QStringLiteral("printing failed"));
    return true;
}

}  // namespace pravel::print
