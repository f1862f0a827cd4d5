// Customer files in and out of a database of 50,000 files: an older-generation library of 250
// numbered files imported into a library of its own, 250 stored files written as parameter
// files (loaded, checked as their import would check them, written), and those 250 parameter
// files imported again. Each import stores through the customer table with its duplicate check.

#include "BenchProgram.h"
#include "customers/Data1.h"
#include "customers/Import.h"
#include "customers/ParamFile.h"
#include "customers/Schema.h"
#include "foundation/Program.h"
#include "foundation/scramble/ScrambleText.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace pravel;

namespace {

// Times customer files going into and out of the database through the program's own import and
// export functions. main fills the tables, writes the old library to disk and publishes everything
// through g. The export benchmark leaves its paths in g->exported and the two reimport benchmarks
// read them from there, so the export has to run first, as the order of registration arranges.
// Passcode questions are answered by an object instead of a dialog, and each import run gets a new
// library, made while the clock is stopped.
constexpr int kLibraries = 200;
constexpr int kFiles = 50000;
constexpr int kBatch = 250;

// Every passcode question is answered with the passcode it expects.
class KnownPasscodes final : public PasscodeDialogs {
public:
    // Set by each importing benchmark before its loop; it has to equal the passcode its files were
    // written with.
    QString code;
    // The code goes straight to the caller's check, and the result is the opposite of what the
    // check returns.
    bool AskPasscode(const QString&, const PasscodeCheck& check) override { return !check(code); }
    bool AskEntryPasscode() override { return false; }
    bool ChangePasscode(QString&) override { return false; }
    bool ChangeEntryPasscode() override { return false; }
};

// The folder is declared first and so destroyed last, after the data module. The passcode object
// goes before the data module, and main withdraws it from the program before either is destroyed.
struct Installation {
    QTemporaryDir files;
    std::unique_ptr<TData1> data;
    KnownPasscodes passcodes;
    QString library;  // the ".lib" file
    QStringList exported;
    // Starts well above 201, the highest library id Fill uses, so the ids of the runs never
    // collide with those.
    int nextLibrary = 1000;
};

Installation* g = nullptr;

// File i gets id 100 + i and library 2 + i % 200, a rule the export benchmark's choice of ids
// builds on. The image is sized by the panel type, and the types are taken in turn.
void Fill(db::Database& db)
{
    db::Transaction t(db);
    for (int lib = 2; lib < kLibraries + 2; ++lib)
        db.Exec(QStringLiteral("INSERT INTO librarys (name_lib, id_lib, name_lib_key) VALUES (?, ?, ?)"),
                {QStringLiteral("Library %1").arg(lib), lib, QStringLiteral("library %1").arg(lib)});
    const QList<PanelTypeSeed>& types = PanelTypeSeeds();
    for (int i = 0; i < kFiles; ++i) {
        const PanelTypeSeed& type = types[i % types.size()];
        const QString name = QStringLiteral("Customer %1 Street %2").arg(i).arg(i * 7919 % 1000);
        db.Exec(QStringLiteral("INSERT INTO customer (id_cust, id_lib, name_cust, id_s_type, hexpar, Version, phone, "
                               "\"Default\", DialDly, City, Address, name_cust_key) VALUES (?, ?, ?, ?, ?, 'S2.10', "
                               "'0123456789', 0, '30', 'Town', 'High Street', ?)"),
                {100 + i, 2 + i % kLibraries, name, type.type, QByteArray(type.imageSize, char(i)), db::CaseBlindKey(name)});
    }
    db.Exec(QStringLiteral("UPDATE setup SET value = ? WHERE key_name = 'CUSTOMER'"), {kFiles + 200});
    t.Commit();
}

// A numbered file of the older generation's library.
QByteArray ExpMember(int n)
{
    // The fields are placed as plain text at fixed offsets first, because the scrambling below
    // runs over them; what is not set stays zero.
    QByteArray record(1267, '\0');
    const QByteArray name = "Old customer " + QByteArray::number(n);
    record.replace(0, name.size(), name);
    record.replace(42, 7, "5550101");
    record.replace(1068, 2, "30");
    auto* r = reinterpret_cast<quint8*>(record.data());
    // The starting place in the key comes from the first byte while it is still plain, so it must
    // be taken before the next line changes that byte.
    std::size_t p = r[0] % kScrambleKeyLength;
    // The first byte is shifted by a constant, not by the key: 'O', 79, becomes 96. A reader can
    // therefore recover it first and from it the starting place in the key.
    r[0] = quint8(r[0] + 17);
    for (int k = 1; k < 1072; ++k) {
        // A zero byte becomes 0xFF without using the key, yet the key position still moves on, so
        // the position depends only on k. Other sums wrap at 256. The loop ends at byte 1071, just
        // past the field at 1068, and the rest of the record stays zero.
        r[k] = r[k] == 0 ? 0xFF : quint8(r[k] + kScrambleKey[p]);
        p = (p + 1) % kScrambleKeyLength;
    }
    // The record follows 15 bytes of text and 512 filler bytes, so it starts at offset 527 and the
    // whole member is 1794 bytes long.
    return QByteArray("DOS export RF\r\n") + QByteArray(512, char(n)) + record;
}

void WriteLibrary(Installation& in)
{
    // Padded to its full 60 bytes before scrambling, since the scrambling works in place on the
    // whole block.
    QByteArray key = QByteArray("0123456789LIB123xxLong to Hide Passcode").leftJustified(60, '.');
    ScrambleText(reinterpret_cast<std::uint8_t*>(key.data()), size_t(key.size()), true);
    in.library = in.files.filePath(QStringLiteral("old.lib"));
    QFile lib(in.library);
    lib.open(QIODevice::WriteOnly);
    // The head is exactly 140 bytes: 78 of padded text, 2 for the line end and 60 of key block.
    // The import benchmark reads the same 140 back.
    lib.write(QByteArray("DOS library").leftJustified(140 - 60 - 2, ' ') + "\r\n" + key);
    lib.close();
    for (int i = 1; i <= kBatch; ++i) {
        // Members stand beside the library under its base name, numbered old.001 to old.250.
        QFile member(in.files.filePath(QStringLiteral("old.%1").arg(i, 3, 10, QLatin1Char('0'))));
        member.open(QIODevice::WriteOnly);
        member.write(ExpMember(i));
    }
}

// An empty library of its own for each run, so that no import meets a duplicate.
void NewLibrary(Installation& in)
{
    const int id = in.nextLibrary++;
    in.data->Data.Exec(QStringLiteral("INSERT INTO librarys (name_lib, id_lib, name_lib_key) VALUES (?, ?, ?)"),
                       {QStringLiteral("Run %1").arg(id), id, QStringLiteral("run %1").arg(id)});
    // The row was inserted by direct SQL, so the open data set is refreshed before the new library
    // becomes the current one.
    in.data->Librarys->Refresh();
    in.data->CurLibId = id;
}

void BM_ImportLibraryOf250Files(benchmark::State& state)
{
    g->passcodes.code = QStringLiteral("LIB123");
    QFile lib(g->library);
    lib.open(QIODevice::ReadOnly);
    // Read once before the loop, so reading the head is not part of the measured import.
    const QByteArray head = lib.read(140);
    int stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        NewLibrary(*g);
        state.ResumeTiming();
        LibraryImport import;
        if (!ImportLibFile(g->library, head, import))
            state.SkipWithError("the library was not imported");
        // Counted in the customer table, so the counter shows files really stored in this run's
        // library, not files read.
        stored = g->data->Data.Scalar(QStringLiteral("SELECT count(*) FROM customer WHERE id_lib = ?"), {g->data->CurLibId}).toInt();
    }
    state.counters["files"] = stored;
}
BENCHMARK(BM_ImportLibraryOf250Files)->Unit(benchmark::kMillisecond);

void BM_Export250ParamFiles(benchmark::State& state)
{
    TData1& data = *g->data;
    for (auto _ : state) {
        // Without this, the list would grow by another batch in each iteration and the reimports
        // would read files twice.
        g->exported.clear();
        for (int i = 0; i < kBatch; ++i) {
            // The step is 50000 / 250 = 200, giving ids 100, 300 and so on to 49900. As the
            // libraries repeat every 200 files, all of these lie in library 2.
            const int id = 100 + i * (kFiles / kBatch);
            data.Customer->Locate(QStringLiteral("id_cust"), id);
            // Called directly after the move to the record and before CPType and the Names, Log
            // and ParData buffers are read, since those come from the data module and not from the
            // row's fields.
            data.CustomerSDataChange(nullptr);
            db::DataSet& c = *data.Customer;
            ParamFileContents out;
            // Reimport answers with this same passcode.
            out.passcode = "Ab12cd";
            out.panelType = data.CPType;
            out.fileName = c.FieldByName(QStringLiteral("name_cust")).AsString().toLatin1();
            out.telephone = c.FieldByName(QStringLiteral("phone")).AsString().toLatin1();
            out.version = c.FieldByName(QStringLiteral("Version")).AsString().toLatin1();
            out.dialDelay = c.FieldByName(QStringLiteral("DialDly")).AsString().toLatin1();
            out.names = data.Names->Buffer();
            out.log = data.Log->Buffer();
            out.city = c.FieldByName(QStringLiteral("City")).AsString().toLatin1();
            out.address = c.FieldByName(QStringLiteral("Address")).AsString().toLatin1();
            out.image = data.ParData->Buffer();
            ParamFileContents check;
            // The bytes are built in memory and parsed back before anything reaches the disk. A
            // refused file is left out of the list, so the "files" counter can be below 250.
            if (ReadParamFile(ParamFileBytes(out), check, PanelTypeListed) != ParamFileFault::None)
                continue;  // a file its import would refuse is not written
            const QString path = g->files.filePath(QStringLiteral("export/%1.zqe").arg(id));
            if (WriteParamFile(path, out))
                g->exported.append(path);
        }
    }
    state.counters["files"] = g->exported.size();
}
BENCHMARK(BM_Export250ParamFiles)->Unit(benchmark::kMillisecond);

// batch: all 250 in one view of the library (as a library import stores its files); otherwise
// each file as one Import command stores it, the whole table listed again after each.
void Reimport(benchmark::State& state, bool batch)
{
    g->passcodes.code = QStringLiteral("Ab12cd");
    int stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        NewLibrary(*g);
        state.ResumeTiming();
        stored = 0;
        // In batch mode this view lives until the iteration ends and spans all the files;
        // otherwise it stays empty.
        std::unique_ptr<ImportLibraryView> view;
        if (batch)
            view = std::make_unique<ImportLibraryView>();
        for (const QString& path : g->exported) {
            // Destroyed at the end of each pass, so in the one-by-one mode the cost of making and
            // ending a view is paid, and timed, for each file.
            std::unique_ptr<ImportLibraryView> own;
            if (!batch)
                own = std::make_unique<ImportLibraryView>();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            ImportFields fields;
            // The customer is created only if the parsing succeeded, and only a created customer
            // is counted.
            if (ReadParamFile(file.readAll(), fields, PanelTypeListed) == ParamFileFault::None &&
                CreateImportedCustomer(fields, true, ImportHooks()))
                ++stored;
        }
    }
    state.counters["files"] = stored;
}

void BM_Reimport250ParamFilesOneByOne(benchmark::State& state)
{
    Reimport(state, false);
}
BENCHMARK(BM_Reimport250ParamFilesOneByOne)->Unit(benchmark::kMillisecond);

void BM_Reimport250ParamFilesInOneView(benchmark::State& state)
{
    Reimport(state, true);
}
BENCHMARK(BM_Reimport250ParamFilesInOneView)->Unit(benchmark::kMillisecond);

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
    installation.data->Quiet = true;
    // The program keeps this pointer into a local of main, so it is set back to null before main
    // returns.
    SetPasscodeDialogs(&installation.passcodes);
    installation.data->OpenCustomerTables();
    Fill(installation.data->Data);
    installation.data->Customer->Refresh();
    installation.data->Librarys->Refresh();
    // The folder must exist before the export benchmark writes its first file there.
    QDir(installation.files.path()).mkpath(QStringLiteral("export"));
    WriteLibrary(installation);
    g = &installation;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g = nullptr;
    SetPasscodeDialogs(nullptr);
    return 0;
}
