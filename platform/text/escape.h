// Escaped: text from outside (the command line, the environment) made safe
// to show in one line of a message, and MessageLine, the shape of that line.
//
// Needs nothing. Does not: quote, or judge whether the text is valid.
#pragma once

#include <string>
#include <string_view>

// C0 controls, DEL and the C1 controls (U+0080..U+009F in UTF-8) become
// \n, \t, \r or \xNN; everything else, UTF-8 included, is kept.
std::string Escaped(std::string_view Text);

// The one shape of a program's message on stderr: "PROGRAM: MESSAGE" and a
// newline, Program escaped and Message as given (its caller escapes what
// came from outside); the message alone when Program is empty.
std::string MessageLine(std::string_view Program, std::string_view Message);
