// The file lists of the Find and Open dialogs in a database of 50,000 customer files in 200
// libraries: the Find dialog showing every file, and the Open dialog showing one library's
// files, as the user sees them (the list filled from the query and painted).

#include "BenchProgram.h"
#include "customers/Data1.h"
#include "customers/Find.h"
#include "customers/Open.h"
#include "customers/Schema.h"
#include "foundation/ColListView.h"
#include "foundation/DBCBox.h"
#include "foundation/Program.h"
#include "foundation/StartupValues.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace pravel;

namespace {

// Times showing and refilling the two dialogs on one customer database that main builds in a
// temporary folder. main starts the data module, fills its tables, refreshes the open data sets
// and opens a file, and only then makes the dialogs and publishes them through g_installation,
// which the benchmarks read without a check. The benchmarks share these dialog objects, so each
// one leaves its dialog hidden. Events are processed in the timed part so that listing and
// painting count, while hiding is kept out of the time.
constexpr int kLibraries = 200;
constexpr int kFiles = 50000;

// Members are destroyed in reverse order, so both dialogs go before the data module they were made
// on.
struct Installation {
    std::unique_ptr<TData1> data;
    std::unique_ptr<TfrmFind> find;
    std::unique_ptr<TfrmOpen> open;
};

// Points at a local of main and is set only while the benchmarks run.
Installation* g_installation = nullptr;

// Library ids run from 2 to 201 and customer ids from 100 to 50099, so each library gets 250
// files. One transaction spans all the inserts; without it every row would be committed by itself.
void Fill(db::Database& db)
{
    db::Transaction t(db);
    for (int lib = 2; lib < kLibraries + 2; ++lib)
        db.Exec(QStringLiteral("INSERT INTO librarys (name_lib, id_lib, name_lib_key) VALUES (?, ?, ?)"),
                {QStringLiteral("Library %1").arg(lib, 3, 10, QLatin1Char('0')), lib,
                 QStringLiteral("library %1").arg(lib, 3, 10, QLatin1Char('0'))});
    const QList<PanelTypeSeed>& types = PanelTypeSeeds();
    for (int i = 0; i < kFiles; ++i) {
        const PanelTypeSeed& type = types[i % types.size()];
        const QString name = QStringLiteral("Customer %1 Street %2").arg(i).arg(i * 7919 % 1000);
        // Edit times spread over some years, as a real installation has them.
        const qint32 stamp = qint32(((40u + quint32(i % 7)) << 25) | (quint32(1 + i % 12) << 21) |
                                    (quint32(1 + i % 28) << 16) | (quint32(i % 24) << 11) | (quint32(i % 60) << 5));
        // The stamp has the MS-DOS date and time layout, years counted from 1980: i = 0 gives year
        // 40, which is 1 January 2020, 00:00. The largest year, 46, still leaves the sign bit of
        // the qint32 clear.
        db.Exec(QStringLiteral("INSERT INTO customer (id_cust, id_lib, name_cust, id_s_type, hexpar, Version, phone, "
                               "\"Default\", DialDly, DTime, City, Address, name_cust_key) VALUES (?, ?, ?, ?, ?, ?, "
                               "'0123456789', 0, '30', ?, 'Town', ?, ?)"),
                {100 + i, 2 + i % kLibraries, name, type.type, QByteArray(type.imageSize, char(i)),
                 i % 3 == 0 ? QStringLiteral("S1.05") : QStringLiteral("S2.10.03"), stamp,
                 QStringLiteral("%1 High Street\r\nSecond line").arg(i % 300), db::CaseBlindKey(name)});
    }
    // Raised to 50200, past the highest id inserted above, 50099.
    db.Exec(QStringLiteral("UPDATE setup SET value = ? WHERE key_name = 'CUSTOMER'"), {kFiles + 200});
    t.Commit();
}

void BM_FindDialogShowsEveryFile(benchmark::State& state)
{
    TfrmFind& find = *g_installation->find;
    for (auto _ : state) {
        find.Sort->SetFilter(QString());
        find.show();  // the showing lists the files
        QApplication::processEvents();
        state.PauseTiming();
        find.hide();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = find.ColLView->RowCount();
}
BENCHMARK(BM_FindDialogShowsEveryFile)->Unit(benchmark::kMillisecond);

void BM_OpenDialogShowsOneLibrary(benchmark::State& state)
{
    TfrmOpen& open = *g_installation->open;
    open.show();
    QApplication::processEvents();
    int lib = 0;
    for (auto _ : state) {
        // The name must be padded to three digits exactly as Fill stores it: lib 0 selects
        // "Library 002" and lib 199 selects "Library 201", after which the round starts again.
        open.LibSel->SelectItem(QStringLiteral("Library %1").arg(2 + lib, 3, 10, QLatin1Char('0')), true);
        QApplication::processEvents();
        lib = (lib + 1) % kLibraries;
    }
    state.counters["rows"] = open.ColLView->RowCount();
    open.hide();
}
BENCHMARK(BM_OpenDialogShowsOneLibrary)->Unit(benchmark::kMillisecond);

void BM_OpenDialogShowing(benchmark::State& state)
{
    TfrmOpen& open = *g_installation->open;
    for (auto _ : state) {
        open.show();  // libraries listed, the current library's files listed
        QApplication::processEvents();
        state.PauseTiming();
        open.hide();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = open.ColLView->RowCount();
}
BENCHMARK(BM_OpenDialogShowing)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    pravel::bench::BenchProgramFolder folder;
    QApplication app(argc, argv);
    folder.Install();

    Installation installation;
    installation.data = std::make_unique<TData1>();
    if (!installation.data->Running()) {
        std::fprintf(stderr, "the customer data module did not start\n");
        return 1;
    }
    installation.data->OpenCustomerTables();
    Fill(installation.data->Data);
    installation.data->Customer->Refresh();
    installation.data->Librarys->Refresh();
    // Id 100 is the first file Fill inserts; it lies in library 2.
    installation.data->OpenCustomerFile(100);
    installation.find = std::make_unique<TfrmFind>();
    installation.open = std::make_unique<TfrmOpen>();
    // Fixed sizes keep the painted area equal from run to run.
    installation.find->resize(750, 400);
    installation.open->resize(586, 355);
    g_installation = &installation;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_installation = nullptr;
    return 0;
}
