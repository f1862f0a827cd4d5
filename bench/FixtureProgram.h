#pragma once

// Benchmarks that measure the whole program start it through a test fixture of the program's
// tests (real database, forms and maps) once, on first use, and run on Qt's offscreen platform
// unless another is asked for.

#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace pravel::bench {

// The fixture P started by its Start(); a program that does not start ends the run, since no
// figure of it would mean anything.
template <class P>
P& StartedProgram()
{
    static P* p = [] {
        auto* made = new P;
        if (!made->Start()) {
            std::fprintf(stderr, "the program did not start\n");
            std::exit(1);
        }
        return made;
    }();
    return *p;
}

inline int RunProgramBenchmarks(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace pravel::bench
