// Generating a hex-value report of a 4096-byte image: 4096 rows from the report table in six
// columns at 140 %, all pages at once, and the time until the first page is there.

#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "reports/ReportComponents.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace pravel;

namespace {

// The names in this text are tied to Fixture: BenchHV is the one name its resolver knows, and
// Address and Value are the columns of rephv. Rename them in both places.
const char* kForm = R"(TReportForm repBench
  TQuickRep Report DataSet=BenchHV Columns=6 TopMargin=10 BottomMargin=10 LeftMargin=20 RightMargin=10 Zoom=140 PrintIfEmpty=false ReportTitle="Pravel Parameters"
    TQRBand Title BandType=Title Height=120
      TQRLabel CurTitle Caption="Parameters Hex Values" Alignment=Center FontSize=14 Bold=true Top=4
    TQRBand PageHeader BandType=PageHeader Height=24
      TQRLabel CurPHeader Caption="Parameters Hex Values" Alignment=Center FontSize=10
      TQRSysData PageNumber Data=PageNumber Text="Page number " Alignment=Right FontSize=10
    TQRBand Master BandType=ColumnHeader Height=16 Frame=Right
      TQRLabel Addr Caption="Address" Left=0 Width=50 Alignment=Right FontSize=8
      TQRLabel Val Caption="Value" Left=60 FontSize=8
    TQRBand Detail BandType=Detail Height=14 Frame=Right
      TQRDBText QRDBText5 DataField=Address Left=0 Width=50 Alignment=Right FontSize=8
      TQRDBText QRDBText6 DataField=Value Left=60 FontSize=8
    TQRBand PageFooter BandType=PageFooter Height=14
      TQRSysData QRDateTime Data=DateTime Alignment=Right FontSize=7
)";

// A form without event handlers: the handler table is empty. It loads from a path, which is why
// Fixture writes kForm to a file first.
class BenchForm : public TReportForm {
public:
    explicit BenchForm(const QString& path) { LoadReportForm(path, HandlerTable()); }
};

// The member order matters: destruction runs backwards, so the form goes before the table it
// reads, the table before its database, and the folder last, when nothing uses its files.
struct Fixture {
    QTemporaryDir dir;
    db::Database database;
    std::unique_ptr<db::DataSet> table;
    std::unique_ptr<BenchForm> form;

    Fixture()
    {
        database.Open(dir.filePath(QStringLiteral("rep.db")));
        database.Exec(QStringLiteral("CREATE TABLE rephv (Address INTEGER PRIMARY KEY, Value VARCHAR(3))"));
        // One transaction for all rows; otherwise each of the 4096 inserts would commit by itself
        // and make the set-up far slower.
        database.Exec(QStringLiteral("BEGIN"));
        // Two upper-case hex digits that start again after 256 rows: address 10 holds 0A, 255
        // holds FF and 256 holds 00.
        for (int a = 0; a < 4096; ++a)
            database.Exec(QStringLiteral("INSERT INTO rephv VALUES (?, ?)"),
                          {a, QStringLiteral("%1").arg(a % 256, 2, 16, QLatin1Char('0')).toUpper()});
        database.Exec(QStringLiteral("COMMIT"));
        table = std::make_unique<db::DataSet>(database);
        table->SetTableName(QStringLiteral("rephv"));
        table->Open();
        // The resolver captures this plain pointer by value, so it depends on the table staying
        // where it is. Any other name resolves to null.
        db::DataSet* t = table.get();
        SetReportDataSetResolver([t](const QString& name) { return name == QLatin1String("BenchHV") ? t : nullptr; });
        QFile file(dir.filePath(QStringLiteral("repBench.form")));
        file.open(QIODevice::WriteOnly);
        file.write(kForm);
        // Closing writes out the buffered text, so the form loader reads the whole of it.
        file.close();
        form = std::make_unique<BenchForm>(file.fileName());
    }
};

Fixture& Data()
{
    // Built at the first call, which comes after main has made the QApplication and before a
    // benchmark's measured loop. Both benchmarks share it.
    static Fixture f;
    return f;
}

void BM_GenerateAllPages(benchmark::State& state)
{
    TQuickRep* report = Data().form->Report;
    int pages = 0;
    for (auto _ : state) {
        report->Prepare();
        pages = report->PageCount();
        // Released inside the loop, so that the next Prepare starts without pages; the release
        // counts in the time, and the page count must be read before it.
        report->ReleasePages();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_GenerateAllPages)->Unit(benchmark::kMillisecond);

void BM_FirstPage(benchmark::State& state)
{
    TQuickRep* report = Data().form->Report;
    for (auto _ : state) {
        report->StartPreviewGeneration();
        benchmark::DoNotOptimize(report->PageCount());
        report->ReleasePages();
    }
}
BENCHMARK(BM_FirstPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin when constructed. A
    // platform set from outside is kept; offscreen needs no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
