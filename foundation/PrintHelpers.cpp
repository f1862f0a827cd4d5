/*
 * Takes a report from page generation through the print dialog to a printer or a PDF file, and
 * turns failures into message boxes and a false result. PrintReport asks the printer directory
 * what is installed, lets the report make its pages, has the dialog fill in a choice and hands
 * pages and choice to PrintPages. CheckPrinter stands between the confirmed dialog and a real
 * printer. The flag for the no-printer note is the state that outlives a call.
 */
#include "foundation/PrintHelpers.h"

#include "foundation/Messages.h"
#include "foundation/Services.h"
#include "platform/print/Printing.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QWidget>

#include <exception>

namespace pravel {

namespace {

bool g_noPrinterNoted = false;

QString printerNotAvailable()
{
    return MessageOr(93, QStringLiteral("The printer is not available (network problem ?). Please, check it and try again."));
}

QString noPrinterDriver()
{
    return MessageOr(16, QStringLiteral("Unable to print. There is no printer driver installed."));
}

QString printingFailed()
{
    return MessageOr(94, QStringLiteral("Printing failed. Check if the printer is attached or accessible through network."));
}

// Disables the owner and shows the hourglass while the pages are made.
class Preparing {
public:
    // A null owner gets the hourglass alone. Because the destructor undoes both steps, an
    // exception from Prepare re-enables the window before PrintReport's handlers show their
    // message. The guarded pointer covers an owner destroyed in the meantime.
    explicit Preparing(QWidget* owner) : owner_(owner)
    {
        if (owner_)
            owner_->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~Preparing()
    {
        QApplication::restoreOverrideCursor();
        if (owner_)
            owner_->setEnabled(true);
    }
    Preparing(const Preparing&) = delete;
    Preparing& operator=(const Preparing&) = delete;

private:
    QPointer<QWidget> owner_;
};

// The document title as a file name: letters, digits, blanks, dots and dashes.
QString pdfFileName(const QString& title)
{
    // For example, "Sales 03/24: A" becomes "Sales 03_24_ A.pdf", while an empty or blank title
    // becomes "Report.pdf".
    QString name;
    for (const QChar c : title)
        name += c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('.') ? c
                                                                                                           : QLatin1Char('_');
    name = name.trimmed();
    return (name.isEmpty() ? QStringLiteral("Report") : name) + QStringLiteral(".pdf");
}

}  // namespace

void ResetNoPrinterNote()
{
    g_noPrinterNoted = false;
}

bool CheckPrinter()
{
    // Having no default printer counts as success. An exception from the directory is swallowed
    // and ends in the same message as an unreachable printer.
    try {
        print::PrinterDirectory& printers = print::CurrentPrinterDirectory();
        const QString current = printers.DefaultPrinter();
        if (current.isEmpty() || printers.Reachable(current))
            return true;
    } catch (...) {
    }
    MsgBox(printerNotAvailable(), QString(), MB_ICONINFORMATION);
    return false;
}

bool PrintReport(print::PrintableReport& report, bool prepare, QWidget* owner)
{
    bool result = true;
    try {
        print::PrinterDirectory& printers = print::CurrentPrinterDirectory();
        const bool noPrinter = printers.PrinterNames().isEmpty();
        if (noPrinter && !g_noPrinterNoted) {
            g_noPrinterNoted = true;
            MsgBox(noPrinterDriver() + QStringLiteral("\nThe report can be saved as a PDF file instead."), QString(),
                   MB_ICONINFORMATION);
        }
        // The inner block ends the disabled state and the hourglass before the dialog opens over
        // the owner.
        if (prepare) {
            Preparing busy(owner);
            if (!report.Prepare())
                result = false;
        }
        // No page store or zero pages skips the dialog and still returns true, as does cancelling
        // it.
        print::PageStore* pages = report.Pages();
        if (result && pages && pages->PageCount() > 0) {
            pages->SetDocumentTitle(report.DocumentTitle());
            print::PrintChoice choice;
            choice.printerName = noPrinter ? QString() : printers.DefaultPrinter();
            choice.toPdf = noPrinter;
            choice.pdfPath = QDir::home().filePath(pdfFileName(report.DocumentTitle()));
            print::PrintDialogService& dialog = print::CurrentPrintDialogService();
            dialog.SetPdfOnly(noPrinter);
            const bool confirmed = dialog.Choose(choice, pages->PageCount(), owner);
            dialog.SetPdfOnly(false);
            if (confirmed) {
                QString error;
                // A PDF needs no printer, so the check is skipped. When CheckPrinter fails it has
                // already told the user, and the result stays true.
                const bool reachable = choice.toPdf || CheckPrinter();
                if (reachable && !print::PrintPages(*pages, choice, &error)) {
                    result = false;
                    MsgBox(printingFailed(), QString(), MB_ICONINFORMATION);
                }
            }
        }
    } catch (const std::exception& e) {
        result = false;
        ShowExceptionMessage(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        result = false;
        MsgBox(printingFailed(), QString(), MB_ICONINFORMATION);
    }
    // Placed behind the handlers so that generated pages are freed after a failure too; an
    // exception here only makes the result false.
    if (prepare) {
        try {
            report.ReleasePages();
        } catch (...) {
            result = false;
        }
    }
    return result;
}

}  // namespace pravel
