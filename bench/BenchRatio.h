#pragma once

// A benchmark main that also prints how fast each candidate runs against its baseline, both
// measured in the same run, so a loaded machine shifts both figures alike.

#include "bench/Resident.h"

#include <string>
#include <vector>

namespace bench {

struct Ratio
{
    std::string candidate; // full benchmark names, e.g. "BM_DecodeDemand/5000"
    std::string baseline;
    double goal = 0; // printed beside the ratio when set; nothing is asserted
    // When set, the candidate's time per iteration is printed too, against this budget in
    // milliseconds (the main thread's 16 ms for a list refresh, say); nothing is asserted.
    double budgetMs = 0;
    // The work each benchmark does, when they differ (rows of a page, say): the ratio is then
    // of the throughput per unit, so 1.00x reads "grows linearly" for one benchmark at two sizes.
    double candidateUnits = 1;
    double baselineUnits = 1;
};

// Runs the benchmarks the command line selects, under the allocator settings the programs run
// with (platform/sys/Allocator.h), then prints baseline time / candidate time (CPU time per iteration and
// unit of work, so the candidate's relative throughput) for each pair whose two benchmarks both ran.
int runWithRatios(int argc, char **argv, const std::vector<Ratio> &ratios);

} // namespace bench
