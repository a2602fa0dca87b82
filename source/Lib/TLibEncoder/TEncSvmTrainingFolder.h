// The private folder of one run's online training files (samples, scaled samples, ranges, models),
// so that encodes started side by side in one working directory never read each other's files.
#pragma once

#include <string>

// Creates the folder "kestrun-svm-XXXXXX" (mkdtemp: unique, mode 0700) in the system temp folder
// (TMPDIR, else /tmp) and has it removed with its contents when the process exits, also when
// SIGHUP, SIGINT or SIGTERM end it (unless the signal is ignored). False, with a message naming
// the temp folder on standard error, when it cannot be created.
bool createSvmTrainingFolder();

// The folder; empty while there is none.
const std::string& svmTrainingFolder();

// Path of the training file `name` (no '/') inside the folder; the file may then be created.
std::string svmTrainingFile(const std::string& name);

// Removes the folder with everything in it; nothing when there is none.
void removeSvmTrainingFolder();
