#pragma once

// Printing to PDF files in tests: one printer that is always there, a print dialog that answers
// with the next PDF file of a folder, and the text of a printed file as pdftotext lays it out.

#include "platform/print/Printing.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace pravel::test {

// One printer, always reachable.
class OnePrinter : public print::PrinterDirectory {
public:
    QStringList PrinterNames() override { return {QStringLiteral("Office")}; }
    QString DefaultPrinter() override { return QStringLiteral("Office"); }
    bool Reachable(const QString&) override { return true; }
};

// Answers every print dialog with the next PDF file of a temporary folder.
class PdfPrintDialog : public print::PrintDialogService {
public:
    explicit PdfPrintDialog(QString folder) : folder_(std::move(folder)) {}
    bool Choose(print::PrintChoice& choice, int pageCount, QWidget*) override
    {
        choice.toPdf = true;
        choice.pdfPath = QDir(folder_).filePath(QStringLiteral("print%1.pdf").arg(++printed));
        choice.allPages = true;
        choice.fromPage = 1;
        choice.toPage = pageCount;
        choice.copies = 1;
        last = choice.pdfPath;
        return true;
    }
    int printed = 0;
    QString last;

private:
    QString folder_;
};

// For the life of the object every print goes to a PDF file of a temporary folder, on the one
// printer.
struct PdfPrinting {
    PdfPrinting()
    {
        print::SetPrintDialogService(&dialog);
        print::SetPrinterDirectory(&printers);
    }
    ~PdfPrinting()
    {
        print::SetPrintDialogService(nullptr);
        print::SetPrinterDirectory(nullptr);
    }
    QTemporaryDir folder;
    PdfPrintDialog dialog{folder.path()};
    OnePrinter printers;
};

// The text of a PDF file, laid out as on the page; empty when there is none.
inline QString PdfText(const QString& path)
{
    if (path.isEmpty() || !QFile::exists(path))
        return QString();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return QString();
    // Ligatures ("ff" as one glyph) come back as one character: compatibility forms undo them.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

}  // namespace pravel::test
