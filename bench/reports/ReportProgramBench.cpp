// The report targets measured on the whole program (real database, real report forms): the
// hex-values report of a 4096-byte image printed to PDF, the time until the preview window shows
// its first page, and the event-log list of the largest Tarsel-family log (257 records) printed
// to PDF.

#include "bench/FixtureProgram.h"
#include "foundation/PrintHelpers.h"
#include "platform/print/PageStore.h"
#include "platform/print/PreviewControl.h"
#include "reports/HexVals.h"
#include "reports/LogList.h"
#include "reports/Preview.h"
#include "reports/ReportComponents.h"
#include "reports/ReportRows.h"
#include "tests/reports/CommandsFixture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>

using namespace pravel;

namespace {

// Row 0 holds the column titles and rows 1 to 257 the records, so RowCount returns 258. The column
// count is taken from row 0, which therefore has to exist.
class LogRows : public LogListSource {
public:
    LogRows()
    {
        rows.append({QString(), "Date Time", "Event Description", "Sys.", "Zone / User / Unit", "Report"});
        // Record 3, for example, reads 12/4 10:03, Arm by User, 4, Front door 3, Sent. Everything
        // is derived from i, so each run prints the same list.
        for (int i = 1; i <= 257; ++i)
            rows.append({QString::number(i), QStringLiteral("12/%1 10:%2").arg(1 + i % 28).arg(i % 60, 2, 10, QLatin1Char('0')),
                         i % 3 ? QStringLiteral("Zone Alarm") : QStringLiteral("Arm by User"), QString::number(1 + i % 4),
                         QStringLiteral("Front door %1").arg(i % 32), i % 2 ? QStringLiteral("Sent") : QStringLiteral("-")});
    }
    QList<QStringList> rows;
    int RowCount() const override { return int(rows.size()); }
    int ColumnCount() const override { return int(rows[0].size()); }
    // A column past the end gives an empty string; the row has to be in range.
    QString Cell(int column, int row) const override { return rows[row].value(column); }
    QString Caption() const override { return QStringLiteral("Event Log"); }
    // The length of "Event Log", the text Caption returns; the two belong together.
    int BaseCaptionLength() const override { return 9; }
    bool Wireless() const override { return false; }
};

class Program : public test::ReportsTest {
public:
    // A test fixture is abstract without a test body; the empty one lets the benchmark create it
    // outside a test run.
    void TestBody() override {}
    bool Start()
    {
        SetUp();
        StartProgram();
        // A failed assertion only leaves the function it stands in, so the failure is asked for
        // here, before Data1 is used.
        if (::testing::Test::HasFailure())
            return false;
        QByteArray image(4096, '\0');
        // Byte 37 would be 259 and wraps to 3; the pattern repeats after 256 bytes.
        for (int i = 0; i < image.size(); ++i)
            image[i] = char((i * 7) & 0xFF);
        ReplaceReportRows(*Data1->RepHV, HexValueRows(image));
        SetLogListSource(&log);
        return true;
    }
    // Handed out by address in Start, so it is a member and lives as long as the program object.
    LogRows log;
};

Program& program()
{
    return bench::StartedProgram<Program>();
}

// Prints a report form of the registry to the scripted PDF dialog, as the main window does.
void printToPdf(const QString& name)
{
    // The form is created and freed around each print, so both count in the measured time. The
    // freeing at the end also runs when the print failed.
    ShowDynForm(name, dfCreate);
    auto* form = DynFormAs<TReportForm>(name);
    if (!form || !PrintReport(*form->Report, true, nullptr))
        std::fprintf(stderr, "%s was not printed\n", qPrintable(name));
    ShowDynForm(name, dfFree);
}

void BM_HexValuesToPdf(benchmark::State& state)
{
    // Called before the loop to keep the program's start out of the measurement.
    program();
    for (auto _ : state)
        printToPdf(QStringLiteral("repHexVal"));
}
BENCHMARK(BM_HexValuesToPdf)->Unit(benchmark::kMillisecond)->Iterations(10);

// From the preview's start to the first page painted in the preview control.
void BM_HexValuesPreviewFirstPage(benchmark::State& state)
{
    program();
    for (auto _ : state) {
        ShowDynForm(QStringLiteral("repHexVal"), dfCreate);
        auto* form = DynFormAs<TReportForm>(QStringLiteral("repHexVal"));
        QElapsedTimer clock;
        // -1 means that no page has been painted yet; it also keeps the watcher from measuring
        // twice.
        qint64 firstPage = -1;
        QTimer watch;
        // With interval 0 the timer fires whenever the event loop has nothing else pending. The
        // watcher thus runs while ShowReport is still showing the window.
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            TfrmPreview* preview = PreviewForm();
            if (!preview || !preview->isVisible())
                return;
            if (firstPage < 0) {
                const print::PageStore* pages = form->Report->Pages();
                if (!pages || pages->PageCount() < 1)
                    return;
                // grab paints the control at once, so the time read next includes painting the
                // page and not only generating it.
                preview->QRPreview->grab();
                firstPage = clock.nsecsElapsed();
            }
            // The window stays open until printing is enabled, but that wait is not in the result,
            // as firstPage is already taken. The timer stops first, so the watcher does not run
            // again on a closing window.
            if (preview->Print->isEnabled()) {
                watch.stop();
                preview->close();
            }
        });
        watch.start();
        // Started right before the preview, so creating the form is left out, unlike in the PDF
        // benchmarks.
        clock.start();
        TfrmPreview::ShowReport(form->Report, nullptr);
        ShowDynForm(QStringLiteral("repHexVal"), dfFree);
        // Nanoseconds to seconds: 250000000 becomes 0.25. The registration's UseManualTime makes
        // this the reported time.
        state.SetIterationTime(double(firstPage) / 1e9);
    }
}
BENCHMARK(BM_HexValuesPreviewFirstPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_LogListToPdf(benchmark::State& state)
{
    program();
    for (auto _ : state)
        printToPdf(QStringLiteral("repLogList"));
}
BENCHMARK(BM_LogListToPdf)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    return pravel::bench::RunProgramBenchmarks(argc, argv);
}
