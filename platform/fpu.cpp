/*
 * Sets the calling thread's floating-point control state and reads back its x87 part.
 */
#include "platform/fpu.h"

#include <cfenv>

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

void SetProgramFloatingPointMode() {
  // Comes first: a pending flag that the new word unmasks would trap later.
  std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__i386__) || defined(__x86_64__)
  const std::uint16_t Word = kProgramControlWord;
  asm volatile("fldcw %0" : : "m"(Word));
  // Adds mask bits only; SSE rounding stays as it was.
  _mm_setcsr(_mm_getcsr() | _MM_MASK_MASK);
#else
  std::fedisableexcept(FE_ALL_EXCEPT);
#endif
}

std::uint16_t ReadX87ControlWord() {
#if defined(__i386__) || defined(__x86_64__)
  std::uint16_t Word = 0;
  asm volatile("fnstcw %0" : "=m"(Word));
  return Word;
#else
  return 0;
#endif
}
