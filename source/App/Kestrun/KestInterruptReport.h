// The line a run ended by Ctrl-C (SIGINT), SIGTERM or SIGHUP leaves on standard error: how many
// pictures the kept output files hold. The handler installed before then takes the signal (in the
// end its default action), so the exit status still says what ended the run.
#pragma once

#include <string>

// From here on the signals not ignored print the line; reconstruction may be empty (no such file).
void installInterruptReport(const std::string& bitstream, const std::string& reconstruction);

// The pictures handed to the system in both files so far.
void notePicturesWritten(int pictures);
