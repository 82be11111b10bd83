// Lower case of one code point, by the simple (one to one) lower-case
// mappings of the Unicode Character Database 14.0, the same for every
// locale: the title must not depend on the user's language settings.
//
// Needs from the caller: nothing. Does not: the full mappings that change a
// string's length (U+0130 gives plain "i"), or context-dependent rules such
// as the Greek final sigma.
#pragma once

char32_t ToLowerCase(char32_t Code);
