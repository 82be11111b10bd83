// The statistics the benchmarks report.
#pragma once

#include <vector>

// The middle sample; for an even count, the mean of the two middle ones.
// 0 for no samples.
double Median(std::vector<double> Samples);
