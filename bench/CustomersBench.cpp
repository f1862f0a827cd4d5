// Opening a library's list of customer files and finding a file by name, in a database of
// 50,000 customer files in 200 libraries.

#include "bench/FilledCustomers.h"
#include "platform/db/DataSet.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRandomGenerator>

#include <memory>

using namespace pravel;
using namespace pravel::bench;

namespace {

// Times a library's list query and two name searches directly on db::DataSet, with no window
// involved. Data() builds the database on its first call, which comes before a timed loop, so the
// filling is in no figure. Each benchmark opens a DataSet of its own on that shared database and
// only reads. The list benchmark takes the libraries in turn, while the searches draw a file
// number at random and rebuild the stored name from it with Filled::Name.
void BM_OpenLibraryList(benchmark::State& state)
{
    Filled& f = Data();
    db::DataSet list(f.db);
    list.SetTableName(QStringLiteral("customer"));
    list.SetColumns({QStringLiteral("name_cust"), QStringLiteral("Default"), QStringLiteral("id_cust"),
                     QStringLiteral("id_lib")});
    list.SetOrderBy(QStringLiteral("name_cust"));
    list.SetFiltered(true);
    int lib = 2;
    qint64 rows = 0;
    for (auto _ : state) {
        list.SetFilter(QStringLiteral("id_lib = %1").arg(lib));
        list.Open();
        for (list.First(); !list.Eof(); list.Next())
            benchmark::DoNotOptimize(list.FieldByName(QStringLiteral("name_cust")).AsString());
        rows += list.RecordCount();
        list.Close();
        // Steps through 2 to 201 and wraps: 2 gives 3, and 201 gives 2 + 200 % 200 = 2.
        lib = 2 + (lib - 1) % kLibraries;
    }
    state.counters["files per list"] = double(rows) / double(state.iterations());
}
BENCHMARK(BM_OpenLibraryList)->Unit(benchmark::kMillisecond);

void BM_FindFileByName(benchmark::State& state)
{
    Filled& f = Data();
    db::DataSet customer(f.db);
    customer.SetTableName(QStringLiteral("customer"));
    customer.Open();
    int i = 0;
    for (auto _ : state) {
        // Typed in another letter case than stored, as a user types it.
        const QString name = Filled::Name(int(QRandomGenerator::global()->bounded(kFiles))).toUpper();
        // File 7 is stored as "Customer 7 Street 433" and sought in capitals, so an exact
        // comparison would not find it.
        if (!customer.Locate(QStringLiteral("name_cust"), name, {.caseInsensitive = true}))
            state.SkipWithError("file not found");
        ++i;
    }
}
BENCHMARK(BM_FindFileByName)->Unit(benchmark::kMillisecond);

void BM_FindFileInLibrary(benchmark::State& state)
{
    Filled& f = Data();
    db::DataSet customer(f.db);
    customer.SetTableName(QStringLiteral("customer"));
    customer.Open();
    for (auto _ : state) {
        const int i = int(QRandomGenerator::global()->bounded(kFiles));
        // The library is computed as the filling computes it; file 450 lies in library 52. With
        // any other formula the pair would not match.
        if (!customer.Locate(QStringLiteral("id_lib;name_cust"), {2 + i % kLibraries, Filled::Name(i)}))
            state.SkipWithError("file not found");
    }
}
BENCHMARK(BM_FindFileInLibrary)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
