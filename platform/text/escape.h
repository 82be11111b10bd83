// Escaped: text from outside (the command line, the environment, a file
// name) made safe to show in one line of a message or a title, and
// MessageLine, the shape of that line.
//
// Needs nothing. Does not: quote.
#pragma once

#include <string>
#include <string_view>

// What stays is well-formed, printable UTF-8: every byte of a C0 control,
// DEL or a C1 control (U+0080..U+009F, two bytes in UTF-8) and every byte
// of an ill-formed piece (a raw C1 byte, a stray or cut-off sequence, an
// overlong form, a surrogate) becomes \xNN, or \n, \t, \r; a backslash
// becomes two, so that nothing shown can be mistaken for an escape.
std::string Escaped(std::string_view Text);

// The one shape of a program's message on stderr: "PROGRAM: MESSAGE" and a
// newline, Program escaped and Message as given (its caller escapes what
// came from outside); the message alone when Program is empty.
std::string MessageLine(std::string_view Program, std::string_view Message);
