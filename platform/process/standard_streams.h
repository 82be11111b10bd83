// The standard streams a program may be started without: a descriptor 0, 1
// or 2 left closed is the first number the next open file gets, and the X
// connection taking 2 means whatever writes to stderr (Mesa's warnings)
// writes into the X protocol, and the program hangs; an output file taking
// it gets the libraries' log lines in the middle of a picture.
//
// Needs from the caller: to call OpenMissingStandardStreams first thing at
// start, before any library opens a file. Does not: touch a stream that is
// open.
#pragma once

#include <string_view>

// Opens /dev/null on each of descriptors 0 to 2 that is closed.
void OpenMissingStandardStreams();

// Whether OpenMissingStandardStreams found descriptor Fd (0 to 2) closed: a
// program that was asked to write there can still say it could not, rather
// than write into /dev/null and claim success.
bool StandardStreamWasClosed(int Fd);

// Writes Text whole to descriptor 1, for the short answers a program gives
// and ends (help, version): a standard output that was closed at start, is
// full, or is a pipe nobody reads any more is a failure to report, not a
// silent success or a death by SIGPIPE. Returns 0 on success, else the errno.
int WriteToStandardOutput(std::string_view Text);
