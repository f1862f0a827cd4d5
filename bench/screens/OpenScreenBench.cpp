// Opening a wireless file in the whole program (real database, real forms and maps): from the
// Open command until the file shows on its screen. Coming from a file of another family the
// screen is created, adapted and loaded; coming from a file of the same screen it is only adapted
// and loaded again.

#include "bench/FixtureProgram.h"
#include "bench/OfflineProgram.h"
#include "customers/Schema.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

using namespace pravel;

namespace {

class Program : public bench::OfflineProgram {
public:
    bool Start()
    {
        if (!StartOffline())
            return false;
        tarsel = AddFile(14, "Tarsel", QByteArray(kImageSize, '\0'), "FH020400");
        for (const DefaultFileSeed& seed : DefaultFileSeeds()) {
            if (seed.type == 6 && older6 == 0)
                older6 = AddFile(6, "Ondrel", DefaultFileImage(seed), QString::fromLatin1(seed.version));
            if (seed.type == 11 && older11 == 0)
                older11 = AddFile(11, "Broadband", DefaultFileImage(seed), QString::fromLatin1(seed.version));
            // The first and the last firmware line of type 10: the base layout and the Zyb line.
            if (seed.type == 10 && QByteArray(seed.version).startsWith("S1.") && newest10 == 0)
                newest10 = AddFile(10, "Pelmar", DefaultFileImage(seed), QString::fromLatin1(seed.version));
            if (seed.type == 10 && QByteArray(seed.version).startsWith("S5.") && newestZyb == 0)
                newestZyb = AddFile(10, "Brimlo", DefaultFileImage(seed), QString::fromLatin1(seed.version));
        }
        return tarsel && older6 && older11 && newest10 && newestZyb;
    }
    int tarsel = 0, older6 = 0, older11 = 0, newest10 = 0, newestZyb = 0;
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
