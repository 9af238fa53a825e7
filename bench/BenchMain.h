#pragma once

#include <benchmark/benchmark.h>

// Runs the benchmarks the command line picks, under the application object the caller made
// (the programs' code needs one); 1 when the line holds an argument the library does not know.
inline int RunBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
