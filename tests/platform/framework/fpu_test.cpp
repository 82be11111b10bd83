// The floating-point setting the program runs with: every exception masked,
// so division by zero, overflow and invalid operations give infinities and
// NaNs quietly, and the x87 unit calculates with its 64-bit significand,
// rounding to nearest. A new Linux process already runs like that, so each
// test first puts the unit in the opposite state (every exception unmasked,
// double precision, x87 rounding up) and only then applies the setting: a
// setting that masks less, narrows the precision or leaves the rounding
// fails here, by a trap (SIGFPE) or a wrong result.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/framework/fpu.h"

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

#if defined(__i386__) || defined(__x86_64__)
void LoadControlWord(std::uint16_t Word) { asm volatile("fldcw %0" : : "m"(Word)); }
#endif

class FloatingPointMode : public testing::Test {
 protected:
  void SetUp() override {
    std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__i386__) || defined(__x86_64__)
    // Precision control 10 (a 53-bit significand, as a double has), rounding
    // control 10 (up), and the denormal-operand exception, which
    // feenableexcept does not reach, unmasked.
    LoadControlWord(static_cast<std::uint16_t>((ReadX87ControlWord() & ~0x0F02u) | 0x0A00u));
#endif
    feenableexcept(FE_ALL_EXCEPT);
    SetProgramFloatingPointMode();
  }
  void TearDown() override { std::feclearexcept(FE_ALL_EXCEPT); }
};

// Every exception the unit can raise, on both units (double goes through
// SSE, long double through the x87 unit).
TEST_F(FloatingPointMode, ArithmeticNeverTraps) {
  volatile double One = 1.0, Zero = 0.0, Three = 3.0, Huge = std::numeric_limits<double>::max(),
                  Tiny = std::numeric_limits<double>::min();
  EXPECT_EQ(One / Zero, std::numeric_limits<double>::infinity());      // zero-divide
  EXPECT_EQ(-One / Zero, -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(Zero / Zero));                                 // invalid
  EXPECT_EQ(Huge * 2.0, std::numeric_limits<double>::infinity());      // overflow
  EXPECT_EQ(Tiny * Tiny, 0.0);                                          // underflow
  EXPECT_NE(One / Three * Three, 0.0);                                  // inexact
  volatile long double LongOne = 1.0L, LongZero = 0.0L, LongThree = 3.0L,
                       LongHuge = std::numeric_limits<long double>::max(),
                       LongTiny = std::numeric_limits<long double>::min(),
                       Denormal = std::numeric_limits<long double>::denorm_min();
  EXPECT_EQ(LongOne / LongZero, std::numeric_limits<long double>::infinity());
  EXPECT_TRUE(std::isnan(LongZero / LongZero));
  EXPECT_EQ(LongHuge * 2.0L, std::numeric_limits<long double>::infinity());
  EXPECT_EQ(LongTiny * LongTiny, 0.0L);
  EXPECT_NE(LongOne / LongThree, 0.0L);
  EXPECT_EQ(Denormal * 2.0L, 2.0L * std::numeric_limits<long double>::denorm_min());  // denormal operand
}

TEST_F(FloatingPointMode, CalculatesInExtendedPrecisionRoundingToNearest) {
#if defined(__i386__) || defined(__x86_64__)
  // 1 + 2^-60 is exact only with the 64-bit significand.
  volatile long double One = 1.0L, Tiny = std::ldexp(1.0L, -60);
  EXPECT_NE(One + Tiny, One);
  // 1 + 2^-64 lies halfway between 1 and the next extended number: to
  // nearest, ties to even, gives 1; rounding up would not.
  volatile long double Half = std::ldexp(1.0L, -64);
  EXPECT_EQ(One + Half, One);
#else
  GTEST_SKIP() << "no x87 unit";
#endif
}

// Bit 12 (infinity control) has no effect a calculation can show on current
// units, so only the word itself tells it; bit 6 is reserved and reads back
// as 1 whatever was loaded. SSE has no precision control, only the masks.
TEST_F(FloatingPointMode, SetsTheInfinityBitAndMasksEverySseException) {
#if defined(__i386__) || defined(__x86_64__)
  EXPECT_EQ(ReadX87ControlWord() & 0xF000, 0x1000);
  EXPECT_EQ(_mm_getcsr() & _MM_MASK_MASK, _MM_MASK_MASK);
#else
  GTEST_SKIP() << "no x87 unit";
#endif
}

}  // namespace
