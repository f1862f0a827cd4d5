// Reading and writing every parameter of the Tarsel map over a whole panel image: the work of
// one screen refresh or one parameter report.

#include "params/Maps.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>
#include <vector>

using namespace pravel;

namespace {

// The customer data module's blocks as the type-14 layout needs them.
struct Blocks {
    Blocks()
    {
        // Each block gets module as its parent and is named after it is made; nothing here deletes
        // a block by hand.
        module.setObjectName(QStringLiteral("Data1"));
        // The explicit pair in the first entry fixes the element type; the bare braces after it
        // convert to that type.
        for (auto [name, size] : {std::pair{"ParData", 742}, {"Names", 1248}, {"Status", 79}, {"Temp", 100}}) {
            auto* b = new TDataInfo(&module);
            b->setObjectName(QLatin1String(name));
            b->Allocate(size);
            // The value wraps at 256: i = 7 gives 270, stored as 14. As 37 is odd, the first 256
            // bytes of a block all differ; the shorter Status and Temp hold 79 and 100 different
            // values.
            for (int i = 0; i < size; ++i)
                b->Bytes()[i] = uchar(i * 37 + 11);  // every kind of value, not only zeros
        }
        // Registered last, so that whoever finds the module finds all four blocks allocated and
        // filled.
        RegisterParamModule(QStringLiteral("Data1"), &module);
    }
    // Runs before the member module is destroyed, so the registry keeps no pointer to a dead
    // object.
    ~Blocks() { UnregisterParamModule(&module); }
    QObject module;
};

// Declared after Blocks wherever both are used, and so destroyed before it: the module stays
// registered as long as a map exists.
struct Maps {
    Maps()
    {
        base = std::make_unique<TParameterTarsel>();
        orig = std::make_unique<TParameterTarselOrig>();
        xl = std::make_unique<TParameterTarselXL>();
        base->AdaptToPanelType(14);
    }
    // Members are destroyed from the last to the first, so xl and orig go before base.
    std::unique_ptr<TParameterTarsel> base;
    std::unique_ptr<TParameterTarselOrig> orig;
    std::unique_ptr<TParameterTarselXL> xl;
};

void ReadAndWriteEveryParameter(benchmark::State& state)
{
    Blocks blocks;
    Maps maps;
    // Fetched once, outside the measured loop. The pointers are used only while maps is alive.
    const QList<TParameter*> params = maps.base->Parameters();
    QString text;
    int items = 0;
    for (auto _ : state) {
        // Reset in each iteration, so that it ends as the count of one pass. With 500 items and 20
        // iterations the counter shows 500 and the items processed are 10000.
        items = 0;
        for (TParameter* p : params) {
            // Item numbers run from 1 to ItemCount inclusive; a parameter without items is passed
            // over.
            for (int i = 1; i <= p->ItemCount(); ++i) {
                p->UpdValues(text, i, 'R');
                // Writes back the text just read, so the write gets a value in the parameter's own
                // format.
                p->UpdValues(text, i, 'W');
                ++items;
            }
        }
        benchmark::DoNotOptimize(text);
    }
    state.counters["items"] = items;
    state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(ReadAndWriteEveryParameter)->Unit(benchmark::kMicrosecond);

void ReadEveryParameter(benchmark::State& state)
{
    Blocks blocks;
    Maps maps;
    const QList<TParameter*> params = maps.base->Parameters();
    QString text;
    for (auto _ : state) {
        for (TParameter* p : params) {
            for (int i = 1; i <= p->ItemCount(); ++i)
                p->UpdValues(text, i, 'R');
        }
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(ReadEveryParameter)->Unit(benchmark::kMicrosecond);

void LoadTheTarselMaps(benchmark::State& state)
{
    Blocks blocks;
    for (auto _ : state) {
        // Local to the iteration, so destroying the maps is measured together with creating them.
        Maps maps;
        benchmark::DoNotOptimize(maps.base.get());
    }
}
BENCHMARK(LoadTheTarselMaps)->Unit(benchmark::kMillisecond);

// Every map and overlay the program creates at start-up, in its order.
void LoadEveryMap(benchmark::State& state)
{
    Blocks blocks;
    for (auto _ : state) {
        // Emptied by hand below, because the standard does not fix the order in which a vector
        // destroys its elements.
        std::vector<std::unique_ptr<TDataModule>> maps;
        maps.push_back(std::make_unique<TParameterData>());
        maps.push_back(std::make_unique<TParamLog>());
        maps.push_back(std::make_unique<TParamVesko>());
        maps.push_back(std::make_unique<TParameterTarsel>());
        maps.push_back(std::make_unique<TParameterDravon>());
        maps.push_back(std::make_unique<TParamWLe10>());
        maps.push_back(std::make_unique<TParamWLess>());
        maps.push_back(std::make_unique<TParamWLess207>());
        maps.push_back(std::make_unique<TParamWLess211>());
        maps.push_back(std::make_unique<TParamOrigWLess>());
        maps.push_back(std::make_unique<TParamWLessKRV>());
        maps.push_back(std::make_unique<TParameterTarselOrig>());
        maps.push_back(std::make_unique<TParameterTarselXL>());
        maps.push_back(std::make_unique<TParamWLeGPRS>());
        maps.push_back(std::make_unique<TParamWLe10Orig>());
        maps.push_back(std::make_unique<TParamWLe10Zyb>());
        benchmark::DoNotOptimize(maps.back().get());
        // Freed in the reverse order, as the program frees them.
        while (!maps.empty())
            maps.pop_back();
    }
}
BENCHMARK(LoadEveryMap)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
