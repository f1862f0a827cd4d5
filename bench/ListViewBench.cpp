// Filling the data-aware list view from the customer list in a database of 50,000 customer
// files in 200 libraries: every file (as the Find dialog lists them), one library's files (as
// the Open dialog does), and a re-sort by another column.

#include "bench/FilledCustomers.h"
#include "foundation/ColListView.h"
#include "platform/db/DataSet.h"

#include <benchmark/benchmark.h>

#include <QApplication>

using namespace pravel;
using namespace pravel::bench;

namespace {

// The columns of the customer lists that lie in the customer table itself.
void SetUpList(TColListView& list, db::DataSet& files)
{
    files.SetTableName(QStringLiteral("customer"));
    files.SetColumns({QStringLiteral("id_cust"), QStringLiteral("Default"), QStringLiteral("DTime"),
                      QStringLiteral("City"), QStringLiteral("Address"), QStringLiteral("name_cust"),
                      QStringLiteral("id_s_type"), QStringLiteral("Version"), QStringLiteral("phone"),
                      QStringLiteral("id_lib")});
    files.SetOrderBy(QStringLiteral("id_cust"));
    files.SetReadOnly(true);
    for (const auto& [caption, width] : {std::pair{"File Name", 184}, {"Phone", 82}, {"Version", 70},
                                         {"City", 55}, {"Address", 98}, {"Date of Last Edit", 105}})
        list.AddColumn(QLatin1String(caption), width);
    list.SetFieldNames(StringList{"name_cust=0", "phone=0", "Version=0", "City=0", "Address=3", "DTime=1"});
    list.SetItemSource(&files);
    list.Loaded();
    list.resize(700, 400);
    list.show();
}

void BM_FillEveryFile(benchmark::State& state)
{
    db::DataSet files(Data().db);
    TColListView list;
    SetUpList(list, files);
    for (auto _ : state) {
        list.LoadItems();
        QApplication::processEvents();  // the list paints its first rows
    }
    state.counters["rows"] = list.RowCount();
}
BENCHMARK(BM_FillEveryFile)->Unit(benchmark::kMillisecond);

void BM_FillOneLibrary(benchmark::State& state)
{
    db::DataSet files(Data().db);
    TColListView list;
    SetUpList(list, files);
    files.SetFiltered(true);
    int lib = 2;
    for (auto _ : state) {
        files.SetFilter(QStringLiteral("id_lib=%1").arg(lib));
        list.LoadItems();
        QApplication::processEvents();
        lib = 2 + (lib - 1) % kLibraries;
    }
    state.counters["rows"] = list.RowCount();
}
BENCHMARK(BM_FillOneLibrary)->Unit(benchmark::kMillisecond);

void BM_SortEveryFileByDate(benchmark::State& state)
{
    db::DataSet files(Data().db);
    TColListView list;
    SetUpList(list, files);
    list.LoadItems();
    for (auto _ : state) {
        list.CustSort(5);  // each click reverses the order
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SortEveryFileByDate)->Unit(benchmark::kMillisecond);

void BM_SortEveryFileByCity(benchmark::State& state)
{
    db::DataSet files(Data().db);
    TColListView list;
    SetUpList(list, files);
    list.LoadItems();
    for (auto _ : state) {
        list.CustSort(4);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SortEveryFileByCity)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
