// The wireless parameter report of a type-10 file printed to PDF on the whole program (real
// database, the file open on its screen): from the main window's Print command to the file
// written.

#include "bench/FixtureProgram.h"
#include "tests/reports/CommandsFixture.h"

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace pravel;

namespace {

class Program : public test::ReportsTest {
public:
    void TestBody() override {}
    bool Start()
    {
        SetUp();
        StartProgram();
        if (::testing::Test::HasFailure())
            return false;
        OpenFile(AddFile(QStringLiteral("Farm House"), 10, Pattern(4096), QStringLiteral("S2.05.00")));
        return !::testing::Test::HasFailure();
    }
    bool Print()
    {
        const int before = pdf.printed;
        return Trigger("FilePrint") && pdf.printed == before + 1;
    }
};

Program& program()
{
    return bench::StartedProgram<Program>();
}

void BM_WirelessReportToPdf(benchmark::State& state)
{
    Program& p = program();
    for (auto _ : state) {
        if (!p.Print())
            std::fprintf(stderr, "the wireless report was not printed\n");
    }
}
BENCHMARK(BM_WirelessReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return pravel::bench::RunProgramBenchmarks(argc, argv);
}
