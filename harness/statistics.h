// The statistics the benchmarks report: medians, and how far a ratio of
// medians can be trusted on a machine whose load comes and goes.
//
// Needs nothing. Does not: time anything.
#pragma once

#include <cstdint>
#include <vector>

// The middle sample; for an even count, the mean of the two middle ones.
// 0 for no samples.
double Median(std::vector<double> Samples);

struct Interval {
  double Low = 0;
  double High = 0;
};

struct BootstrapSettings {
  int Resamples = 10000;
  double Level = 0.95;        // the share of resampled ratios the interval holds
  std::uint64_t Seed = 1;     // the same seed gives the same interval
};

// The percentile bootstrap interval of Median(Numerator) / Median(Denominator)
// over paired samples: Numerator[I] and Denominator[I] were taken next to
// each other, so each resample draws pairs, and a load that slows both alike
// cancels out. Throws std::invalid_argument unless both have the same number
// of samples, at least one; and for Resamples below 1 or Level outside (0, 1).
Interval MedianRatioInterval(const std::vector<double>& Numerator, const std::vector<double>& Denominator,
                             const BootstrapSettings& Settings = {});

// A goal "ratio at most Goal" read against the interval: "met" when the whole
// interval is within it, "MISSED" when the whole interval is past it, and
// "undecided" when it spans the goal (the runs cannot tell).
const char* GoalVerdict(const Interval& Spread, double Goal);
