// The event-log targets on the whole program (real database, real forms and maps): the largest
// log of each family converted into rows, and View Log until the view shows them.
//  - Tarsel family: 256 records and the format marker (panel type 14 keeps the most);
//  - panel types 8 and 9: the 60 records of their circular log;
//  - wireless families: 512 records of the channel layout (the GPRS log of type 10) and the
//    firmware record.

#include "bench/FixtureProgram.h"
#include "foundation/Utils.h"
#include "link/MonitorHooks.h"
#include "monitor/LogViews.h"
#include "params/ParamGrid.h"
#include "tests/reports/CommandsFixture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>

using namespace pravel;

namespace {

QByteArray tarselLog()
{
    QByteArray log;
    for (int i = 0; i < 256; ++i) {
        const int code = 1 + i % 46;
        const int hour = i % 24;
        log += char(code);
        log += char(i % 16);
        log += char((i % 60) | ((hour >> 3) << 6));
        log += char((1 + i % 28) | ((hour & 7) << 5));
        log += char(1 + i % 12);
    }
    return log + QByteArray("\0\x25\0\0\0", 5);
}

QByteArray xlLog()
{
    QByteArray log;
    for (int i = 0; i < 60; ++i) {
        const quint16 word = quint16(23 | ((i % 12) << 10));
        log += char(word & 0xFF);
        log += char(word >> 8);
        log += char(1 + i % 28);
        log += char(i % 24);
        log += char(i % 60);
        log += char((1 + i % 14) | (i % 2 ? 0x80 : 0));
        log += char(i % 45);
        log += '\0';
    }
    return log;
}

QByteArray wirelessLog()
{
    QByteArray log;
    for (int i = 0; i < 512; ++i) {
        // Zone, user and device events of every report state, the date going back in minutes.
        static constexpr int kEvents[][3] = {{3, 4, 0}, {16, 2, 0}, {13, 0x45, 0}, {28, 0xF3, 0}, {103, 2, 30}};
        const int* e = kEvents[i % 5];
        const quint64 v = quint64((i * 7) % 4096) | quint64(e[0]) << 14 | quint64(e[1]) << 22 | quint64(e[2]) << 30 |
                          quint64(59 - i % 60) << 38 | quint64(23 - (i / 60) % 24) << 44 | quint64(28 - i / 1440) << 49 |
                          quint64(2) << 54 | quint64(26) << 58;
        for (int b = 0; b < 8; ++b)
            log += char((v >> (8 * b)) & 0xFF);
    }
    return log + QByteArray::fromHex("01032000000000ff");
}

class Program : public test::ReportsTest {
public:
    void TestBody() override {}
    bool Start()
    {
        ListDateFormat = QStringLiteral("dd/MM/yyyy");
        ListDateTimeFormat = QStringLiteral("dd/MM/yyyy HH:mm:ss");
        SetUp();
        StartProgram();
        if (::testing::Test::HasFailure())
            return false;
        tarsel = addWithLog(14, QStringLiteral("FH020400"), tarselLog());
        xl = addWithLog(8, QStringLiteral("VZ025"), xlLog());
        wireless = addWithLog(10, QStringLiteral("S3.01.02"), wirelessLog(), 4096);
        return !::testing::Test::HasFailure();
    }

    // Opens the file and shows its view; the view's registry name.
    QString Open(int id)
    {
        if (Data1->CurCustId != id) {
            if (QWidget* view = DynFormInstance(QStringLiteral("lgvTarsel_2")))
                view->close();
            if (QWidget* view = DynFormInstance(QStringLiteral("lgvWLess_6")))
                view->close();
            QCoreApplication::processEvents();
            OpenFile(id);
        }
        return LogViewNameOf(Data1->CPType);
    }

    void ViewLog() { Trigger("ViewLog"); }

    int tarsel = 0;
    int xl = 0;
    int wireless = 0;

private:
    int addWithLog(int type, const QString& version, const QByteArray& log, int imageSize = 1024)
    {
        const int id = AddFile(QStringLiteral("Shop %1").arg(type), type, Pattern(imageSize), version);
        Data1->Data.Exec("UPDATE customer SET Log = ?, LogDT = 1 WHERE id_cust = ?", {log, id});
        Data1->Customer->Refresh();
        return id;
    }
};

Program& program()
{
    return bench::StartedProgram<Program>();
}

LogViewForm* shownView(const QString& name)
{
    auto* view = DynFormAs<LogViewForm>(name);
    if (view && view->isVisible() && view->RowsShown() > 0)
        return view;
    return nullptr;
}

// From View Log to the view on screen with its rows painted.
void viewShows(benchmark::State& state, int id)
{
    const QString name = program().Open(id);
    for (auto _ : state) {
        if (QWidget* view = DynFormInstance(name))
            view->close();
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        program().ViewLog();
        LogViewForm* view = nullptr;
        while (!(view = shownView(name)))
            QCoreApplication::processEvents();
        view->Log->grab();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}

// One conversion of the whole log into rows and the grid, as an activation runs it.
void converts(benchmark::State& state, int id)
{
    const QString name = program().Open(id);
    program().ViewLog();
    LogViewForm* view = nullptr;
    while (!(view = shownView(name)))
        QCoreApplication::processEvents();
    for (auto _ : state) {
        view->SetReconvert(true);
        view->FormActivate();
    }
    if (view->RowsShown() == 0)
        state.SkipWithError("no rows");
}

void BM_TarselConvert(benchmark::State& state) { converts(state, program().tarsel); }
void BM_TarselViewShows(benchmark::State& state) { viewShows(state, program().tarsel); }
void BM_Types8And9Convert(benchmark::State& state) { converts(state, program().xl); }
void BM_Types8And9ViewShows(benchmark::State& state) { viewShows(state, program().xl); }

void BM_WirelessConvert(benchmark::State& state) { converts(state, program().wireless); }
void BM_WirelessViewShows(benchmark::State& state) { viewShows(state, program().wireless); }

BENCHMARK(BM_TarselConvert)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TarselViewShows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_Types8And9Convert)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Types8And9ViewShows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_WirelessConvert)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WirelessViewShows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    return pravel::bench::RunProgramBenchmarks(argc, argv);
}
