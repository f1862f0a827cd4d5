// A backup of the database of 50,000 customer files, and a verified restore of it (the backup
// checked, copied into the database folder, swapped in and opened by the running customer data
// module).

#include "bench/FilledCustomers.h"
#include "customers/Backup.h"
#include "customers/Data1.h"
#include "foundation/Program.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

using namespace pravel;
using namespace pravel::bench;

namespace {

// Created at the first call and shared by both benchmarks; the folder is removed when the program
// exits normally.
QTemporaryDir& Work()
{
    static QTemporaryDir dir;
    return dir;
}

QString BackupPath()
{
    return QDir(Work().path()).filePath(QStringLiteral("backup/") + BackupFileName());
}

void BM_CreateBackup(benchmark::State& state)
{
    // Fetched before the timed loop, so getting hold of the filled database is not measured.
    Filled& f = Data();
    QDir().mkpath(QFileInfo(BackupPath()).path());
    for (auto _ : state) {
        QString why;
        if (!CopyDatabaseFile(f.db.Path(), BackupPath(), -1, &why))
            state.SkipWithError(qPrintable(why));
    }
    // Decimal megabytes: a file of 52,428,800 bytes shows as about 52.4.
    state.counters["MB"] = double(QFileInfo(BackupPath()).size()) / 1e6;
}
BENCHMARK(BM_CreateBackup)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_VerifiedRestore(benchmark::State& state)
{
    const QDir work(Work().path());
    // The backup of BM_CreateBackup is reused; when a filter selects only this benchmark, it is
    // made here, untimed.
    if (!QFileInfo::exists(BackupPath())) {
        QDir().mkpath(QFileInfo(BackupPath()).path());
        CopyDatabaseFile(Data().db.Path(), BackupPath(), -1, nullptr);
    }
    // A program folder of its own whose database is the filled one.
    for (const char* sub : {"program/Data", "tmp", "run", "config"})
        work.mkpath(QLatin1String(sub));
    // Set before the module is constructed, so that temporary, runtime and configuration files go
    // to the work folder. The values stay for the rest of the process.
    qputenv("TMPDIR", work.filePath(QStringLiteral("tmp")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", work.filePath(QStringLiteral("run")).toUtf8());
    qputenv("XDG_CONFIG_HOME", work.filePath(QStringLiteral("config")).toUtf8());
    // A runtime directory has to be accessible to its owner only.
    QFile::setPermissions(work.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile ini(work.filePath(QStringLiteral("program/PravelCS.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write("[General]\nCaption=Pravel Bench\n");
    ini.close();
    CopyDatabaseFile(BackupPath(), work.filePath(QStringLiteral("program/Data/Pravel.sqlite")), -1, nullptr);
    // The database and the ini file are in place before the folder is announced and the module
    // starts.
    SetProgramFolder(work.filePath(QStringLiteral("program")));
    auto data = std::make_unique<TData1>();
    if (!data->Running()) {
        state.SkipWithError("the customer data module did not start");
        return;
    }
    data->Quiet = true;
    data->OpenCustomerTables();
    // One timed pass is the check, the restore and the two refreshing steps after it; all the
    // preparation above stays outside.
    for (auto _ : state) {
        const BackupCheckResult check = CheckBackupFile(BackupPath());
        if (!check.Ok()) {
            state.SkipWithError(qPrintable(check.detail));
            break;
        }
        QString why;
        if (data->RestoreDatabase(BackupPath(), &why) != TData1::RestoreOutcome::Restored) {
            state.SkipWithError(qPrintable(why));
            break;
        }
        data->UpgradeCustomerTable();
        data->RefreshDefaultFiles(1);
    }
    data.reset();
}
BENCHMARK(BM_VerifiedRestore)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // The platform is chosen while QApplication is constructed, so the default must be set before;
    // a value from the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication takes its own options out of argv first, and the benchmark library then reads
    // what is left.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
