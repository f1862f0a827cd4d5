// Opening a wireless file in the whole program (real database, real forms and maps): from the
// Open command until the file shows on its screen. Coming from a file of another family the
// screen is created, adapted and loaded; coming from a file of the same screen it is only adapted
// and loaded again.

#include "bench/FixtureProgram.h"
#include "customers/Schema.h"
#include "tests/e2e/SessionFixture.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

using namespace pravel;

namespace {

class Program : public test::SessionTest {
public:
    void TestBody() override {}
    bool Start()
    {
        SetUp();
        // No panel is reached; the program only needs its local settings.
        StartProgramWith("[Configuration]\nTCPConnect=YES\nTCPHost=127.0.0.1\nTCPPort=9\n");
        if (::testing::Test::HasFailure())
            return false;
        Data1->Data.Exec("INSERT INTO librarys (name_lib, id_lib, name_lib_key) VALUES ('Smith', 2, 'smith')");
        tarsel = add(14, "Tarsel", QByteArray(kImageSize, '\0'), "FH020400");
        for (const DefaultFileSeed& seed : DefaultFileSeeds()) {
            if (seed.type == 6 && older6 == 0)
                older6 = add(6, "Ondrel", DefaultFileImage(seed), QString::fromLatin1(seed.version));
            if (seed.type == 11 && older11 == 0)
                older11 = add(11, "Broadband", DefaultFileImage(seed), QString::fromLatin1(seed.version));
            // The first and the last firmware line of type 10: the base layout and the Zyb line.
            if (seed.type == 10 && QByteArray(seed.version).startsWith("S1.") && newest10 == 0)
                newest10 = add(10, "Pelmar", DefaultFileImage(seed), QString::fromLatin1(seed.version));
            if (seed.type == 10 && QByteArray(seed.version).startsWith("S5.") && newestZyb == 0)
                newestZyb = add(10, "Brimlo", DefaultFileImage(seed), QString::fromLatin1(seed.version));
        }
        return tarsel && older6 && older11 && newest10 && newestZyb;
    }
    void Open(int id)
    {
        files.fileToOpen = id;
        Trigger("FileOpen");
        if (Data1->CurCustId != id)
            std::fprintf(stderr, "file %d did not open\n", id);
    }
    int tarsel = 0, older6 = 0, older11 = 0, newest10 = 0, newestZyb = 0;

private:
    int add(int type, const char* name, const QByteArray& image, const QString& version)
    {
        const int id = Data1->NextTableId("customer");
        Data1->Data.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, id_s_type, hexpar, Version, phone, "
                         "\"Default\", DialDly, name_cust_key) VALUES (?, 2, ?, ?, ?, ?, '5551234', 0, '3', ?)",
                         {id, QString::fromLatin1(name), type, image, version, QString::fromLatin1(name).toLower()});
        Data1->Customer->Refresh();
        Data1->Librarys->Refresh();
        return id;
    }
};

Program& program()
{
    return bench::StartedProgram<Program>();
}

void BM_OpenType6FromAnotherFamily(benchmark::State& state)
{
    Program& p = program();
    for (auto _ : state) {
        state.PauseTiming();
        p.Open(p.tarsel);
        state.ResumeTiming();
        p.Open(p.older6);
    }
}
BENCHMARK(BM_OpenType6FromAnotherFamily)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OpenType6FromType11(benchmark::State& state)
{
    Program& p = program();
    for (auto _ : state) {
        state.PauseTiming();
        p.Open(p.older11);
        state.ResumeTiming();
        p.Open(p.older6);
    }
}
BENCHMARK(BM_OpenType6FromType11)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OpenType10FromAnotherFamily(benchmark::State& state)
{
    Program& p = program();
    for (auto _ : state) {
        state.PauseTiming();
        p.Open(p.tarsel);
        state.ResumeTiming();
        p.Open(p.newest10);
    }
}
BENCHMARK(BM_OpenType10FromAnotherFamily)->Unit(benchmark::kMillisecond)->Iterations(20);

// Between the base layout and the Zyb line every overlay, list, chain and grid size changes.
void BM_SwitchType10Versions(benchmark::State& state)
{
    Program& p = program();
    for (auto _ : state) {
        state.PauseTiming();
        p.Open(p.newest10);
        state.ResumeTiming();
        p.Open(p.newestZyb);
    }
}
BENCHMARK(BM_SwitchType10Versions)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    return pravel::bench::RunProgramBenchmarks(argc, argv);
}
