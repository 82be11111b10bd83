// Median and the bootstrap interval of a ratio of medians, on samples made
// by hand so that the interval's ends can be worked out without resampling.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "harness/statistics.h"

namespace {

TEST(Median, MiddleSampleOrMeanOfTheTwoMiddleOnes) {
  struct Case {
    std::vector<double> Samples;
    double Expected;
  };
  const Case Cases[] = {
      {{}, 0},
      {{7}, 7},
      {{3, 1, 2}, 2},
      {{4, 1, 3, 2}, 2.5},
      {{5, 5, 1, 9, 5}, 5},
      {{-1, 10, 2, 100}, 6},
  };
  for (const Case& C : Cases) EXPECT_EQ(Median(C.Samples), C.Expected);
}

TEST(MedianRatioInterval, ConstantSamplesGiveAZeroWidthInterval) {
  const Interval I = MedianRatioInterval(std::vector<double>(81, 3.0), std::vector<double>(81, 2.0));
  EXPECT_EQ(I.Low, 1.5);
  EXPECT_EQ(I.High, 1.5);
}

// Every program sample is 1.5 times the floor sample it was taken beside,
// while the floor itself spreads over a factor of 40 (a load that comes and
// goes). Drawn in pairs, every resample's ratio is 1.5; drawn apart, they
// would spread widely.
TEST(MedianRatioInterval, ALoadSharedByBothSamplesOfAPairCancels) {
  std::vector<double> Program, Floor;
  for (int I = 1; I <= 41; ++I) {
    Floor.push_back(I * 4.0);
    Program.push_back(I * 6.0);
  }
  const Interval I = MedianRatioInterval(Program, Floor);
  EXPECT_EQ(I.Low, 1.5);
  EXPECT_EQ(I.High, 1.5);
}

// The floor is always 1; the program is 1 in 10 runs and 3 in 11. A
// resample's median is then 1 or 3, and it is 1 when 11 or more of its 21
// draws are ones: a chance of about 0.41, far from both 2.5 % tails. So the
// interval runs from exactly 1 to exactly 3, around the sample's ratio of 3.
TEST(MedianRatioInterval, TwoValuedSampleSpansBothValues) {
  std::vector<double> Program(10, 1.0), Floor(21, 1.0);
  Program.insert(Program.end(), 11, 3.0);
  EXPECT_EQ(Median(Program) / Median(Floor), 3.0);
  const Interval I = MedianRatioInterval(Program, Floor);
  EXPECT_EQ(I.Low, 1.0);
  EXPECT_EQ(I.High, 3.0);
}

// One program run in 41 is slow: resamples take it at most a few times,
// never often enough to move a median, so the interval stays at 1.
TEST(MedianRatioInterval, OneOutlierDoesNotMoveTheInterval) {
  std::vector<double> Program(41, 2.0), Floor(41, 2.0);
  Program[17] = 200;
  const Interval I = MedianRatioInterval(Program, Floor);
  EXPECT_EQ(I.Low, 1.0);
  EXPECT_EQ(I.High, 1.0);
}

TEST(MedianRatioInterval, ASeededRunIsReproducibleAndHoldsTheSampleRatio) {
  std::mt19937_64 Random(7);
  std::normal_distribution<double> Noise(100, 10);
  std::vector<double> Program, Floor;
  for (int I = 0; I < 81; ++I) {
    Floor.push_back(Noise(Random));
    Program.push_back(1.05 * Noise(Random));
  }
  const Interval First = MedianRatioInterval(Program, Floor, {.Resamples = 2000, .Level = 0.95, .Seed = 11});
  const Interval Again = MedianRatioInterval(Program, Floor, {.Resamples = 2000, .Level = 0.95, .Seed = 11});
  EXPECT_EQ(First.Low, Again.Low);
  EXPECT_EQ(First.High, Again.High);
  const double Ratio = Median(Program) / Median(Floor);
  EXPECT_LT(First.Low, Ratio);
  EXPECT_GT(First.High, Ratio);
  // A 50 % interval lies inside the 95 % one from the same draws.
  const Interval Narrow = MedianRatioInterval(Program, Floor, {.Resamples = 2000, .Level = 0.5, .Seed = 11});
  EXPECT_GE(Narrow.Low, First.Low);
  EXPECT_LE(Narrow.High, First.High);
  EXPECT_LT(Narrow.High - Narrow.Low, First.High - First.Low);
}

TEST(MedianRatioInterval, RefusesSamplesThatCannotBePaired) {
  const std::vector<double> Three(3, 1.0), Two(2, 1.0), None;
  EXPECT_THROW(MedianRatioInterval(Three, Two), std::invalid_argument);
  EXPECT_THROW(MedianRatioInterval(None, None), std::invalid_argument);
  EXPECT_THROW(MedianRatioInterval(Three, Three, {.Resamples = 0, .Level = 0.95, .Seed = 1}),
               std::invalid_argument);
  EXPECT_THROW(MedianRatioInterval(Three, Three, {.Resamples = 10, .Level = 1, .Seed = 1}),
               std::invalid_argument);
}

TEST(GoalVerdict, TheWholeIntervalDecides) {
  struct Case {
    Interval Spread;
    const char* Expected;
  };
  const Case Cases[] = {
      {{1.00, 1.08}, "met"},
      {{1.00, 1.10}, "met"},  // "at most" holds at the goal itself
      {{1.05, 1.12}, "undecided"},
      {{1.10, 1.12}, "undecided"},
      {{1.11, 1.20}, "MISSED"},
  };
  for (const Case& C : Cases)
    EXPECT_STREQ(GoalVerdict(C.Spread, 1.10), C.Expected) << C.Spread.Low << ' ' << C.Spread.High;
}

}  // namespace
