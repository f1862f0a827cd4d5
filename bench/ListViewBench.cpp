// Filling the data-aware list view from the customer list in a database of 50,000 customer
// files in 200 libraries: every file (as the Find dialog lists them), one library's files (as
// the Open dialog does), and a re-sort by another column.

#include "customers/Schema.h"
#include "foundation/ColListView.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

using namespace pravel;

namespace {

constexpr int kLibraries = 200;
constexpr int kFiles = 50000;

struct Filled {
    QTemporaryDir dir;
    db::Database db;

    Filled()
    {
        db.Open(dir.filePath("Pravel.sqlite"));
        CreateOrUpgradeSharedSchema(db, QStringLiteral("847159"));
        db::Transaction t(db);
        for (int lib = 2; lib < kLibraries + 2; ++lib)
            db.Exec(QStringLiteral("INSERT INTO librarys (name_lib, id_lib) VALUES (?, ?)"),
                    {QStringLiteral("Library %1").arg(lib), lib});
        const QList<PanelTypeSeed>& types = PanelTypeSeeds();
        for (int i = 0; i < kFiles; ++i) {
            const PanelTypeSeed& type = types[i % types.size()];
            // Edit times spread over some years, as a real installation has them.
            const qint32 stamp = qint32(((40u + quint32(i % 7)) << 25) | (quint32(1 + i % 12) << 21) |
                                        (quint32(1 + i % 28) << 16) | (quint32(i % 24) << 11) |
                                        (quint32(i % 60) << 5));
            db.Exec(QStringLiteral("INSERT INTO customer (id_lib, name_cust, id_s_type, hexpar, Version, phone, "
                                   "\"Default\", DialDly, DTime, City, Address) VALUES (?, ?, ?, ?, 'S2.10', "
                                   "'0123456789', 0, '30', ?, 'Town', ?)"),
                    {2 + i % kLibraries, Name(i), type.type, QByteArray(type.imageSize, char(i)), stamp,
                     QStringLiteral("%1 High Street\r\nSecond line").arg(i % 300)});
        }
        t.Commit();
    }

    static QString Name(int i) { return QStringLiteral("Customer %1 Street %2").arg(i).arg(i * 7919 % 1000); }
};

Filled& Data()
{
    static Filled filled;
    return filled;
}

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
