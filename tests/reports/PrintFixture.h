#pragma once

// Report fixtures: a report form built from a text written by the test, rows from a handler,
// a scripted print dialog that prints into a temporary folder, a printer directory the test
// fills, and the pages of a PDF file read back with poppler's tools.

#include "platform/print/PageStore.h"
#include "platform/print/Printing.h"
#include "reports/ReportComponents.h"
#include "tests/common/Fixtures.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <optional>

namespace pravel::test {

// A report form whose resource the test gives as text.
class TestReportForm : public TReportForm {
public:
    TestReportForm(const QString& path, const HandlerTable& handlers) { form = LoadReportForm(path, handlers); }
    LoadedForm form;
};

// Answers the print dialog as queued; an empty queue cancels. Records the page counts asked.
class ScriptedPrintDialog : public print::PrintDialogService {
public:
    ScriptedPrintDialog() { print::SetPrintDialogService(this); }
    ~ScriptedPrintDialog() override { print::SetPrintDialogService(nullptr); }

    void Answer(std::optional<print::PrintChoice> choice) { answers_.push_back(std::move(choice)); }
    bool Choose(print::PrintChoice& choice, int pageCount, QWidget*) override
    {
        asked_.append(pageCount);
        pdfOnlyAsked_.append(PdfOnly());
        if (answers_.empty())
            return false;
        std::optional<print::PrintChoice> a = answers_.front();
        answers_.pop_front();
        if (!a)
            return false;
        choice = *a;
        return true;
    }
    QList<int> asked_;
    QList<bool> pdfOnlyAsked_;

private:
    std::deque<std::optional<print::PrintChoice>> answers_;
};

class FakePrinters : public print::PrinterDirectory {
public:
    FakePrinters() { print::SetPrinterDirectory(this); }
    ~FakePrinters() override { print::SetPrinterDirectory(nullptr); }
    QStringList PrinterNames() override { return names; }
    QString DefaultPrinter() override { return names.isEmpty() ? QString() : names.first(); }
    bool Reachable(const QString&) override { return reachable; }
    QStringList names;
    bool reachable = true;
};

inline print::PrintChoice PdfChoice(const QString& path, int from = 0, int to = 0, int copies = 1)
{
    print::PrintChoice c;
    c.toPdf = true;
    c.pdfPath = path;
    c.allPages = from == 0;
    c.fromPage = from;
    c.toPage = to;
    c.copies = copies;
    return c;
}

inline QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of each page of a PDF file, laid out as printed.
inline QStringList PdfPages(const QString& pdf)
{
    QStringList pages = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

inline int PdfPageCount(const QString& pdf)
{
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Every word of a PDF with its page (1-based) and box in points.
struct PdfWord {
    int page;
    double xMin, yMin, xMax, yMax;
    QString text;
};
inline QList<PdfWord> PdfWords(const QString& pdf)
{
    const QString html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression re(QStringLiteral(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<PdfWord> out;
    int page = 0;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        out.append({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                    m.captured(4).toDouble(), m.captured(5)});
    }
    return out;
}

// A report of numbered rows "R0001" ... from its row handler, with a page header, a column
// header and a page footer. Each row may carry a note that wraps in a narrow stretching label.
class RowReportTest : public ::testing::Test {
protected:
    // The form text; columns and the detail label are the test's.
    QString FormText(int columns, const QString& extraDetail = QString(), const QString& reportExtra = QString()) const
    {
        return QStringLiteral(
                   "TReportForm repTest Caption=\"Test List\"\n"
                   "  TQuickRep Report Columns=%1 TopMargin=10 BottomMargin=10 LeftMargin=15 RightMargin=10 "
                   "ReportTitle=\"Pravel Test\" OnNeedData=NeedData BeforePrint=ReportBeforePrint %3\n"
                   "    TQRBand Title BandType=Title Height=40\n"
                   "      TQRLabel CurTitle Caption=\"Rows Title\" Alignment=Center FontSize=14 Bold=true\n"
                   "    TQRBand PageHeader BandType=PageHeader Height=24\n"
                   "      TQRLabel CurPHeader Caption=\"Rows Header\" FontSize=10\n"
                   "      TQRSysData PageNumber Data=PageNumber Text=\"Page number \" Alignment=Right FontSize=10\n"
                   "    TQRBand Master BandType=ColumnHeader Height=16 Frame=Right\n"
                   "      TQRLabel Addr Caption=\"Row\" FontSize=8\n"
                   "    TQRBand Detail BandType=Detail Height=14 Frame=Right\n"
                   "      TQRLabel CurRow Caption=\"\" FontSize=8\n"
                   "%2"
                   "    TQRBand PageFooter BandType=PageFooter Height=14\n"
                   "      TQRSysData QRDateTime Data=DateTime Alignment=Right FontSize=7\n")
            .arg(columns)
            .arg(extraDetail, reportExtra);
    }

    std::unique_ptr<TestReportForm> Build(const QString& text)
    {
        const QString path = folder.Write(QStringLiteral("repTest.form"), text.toUtf8());
        HandlerTable handlers;
        handlers.Add<void(bool&)>(QStringLiteral("NeedData"), std::function<void(bool&)>([this](bool& more) {
                                      more = next < rows;
                                      if (!more)
                                          return;
                                      ++next;
                                      row->SetCaption(QStringLiteral("R%1").arg(next, 4, 10, QLatin1Char('0')));
                                      if (note)
                                          note->SetCaption(notes ? notes(next) : QString());
                                      if (onRow)
                                          onRow(next);
                                  }));
        handlers.Add<void()>(QStringLiteral("ReportBeforePrint"), std::function<void()>([this] {
                                 next = 0;
                                 ++runs;
                             }));
        auto form = std::make_unique<TestReportForm>(path, handlers);
        row = form->form.Get<TQRLabel>(QStringLiteral("CurRow"));
        note = form->form.Get<TQRLabel>(QStringLiteral("CurNote"));
        return form;
    }

    // Prints the generated pages into a PDF file of the folder.
    QString PrintToPdf(print::PageStore& store, const QString& name = QStringLiteral("out.pdf"))
    {
        const QString path = folder.File(name);
        QString error;
        EXPECT_TRUE(print::PrintPages(store, PdfChoice(path), &error)) << error.toStdString();
        return path;
    }

    TempProgramFolder folder;
    int rows = 0;
    int next = 0;
    int runs = 0;
    TQRLabel* row = nullptr;
    TQRLabel* note = nullptr;
    std::function<QString(int)> notes;
    std::function<void(int)> onRow;
};

}  // namespace pravel::test
