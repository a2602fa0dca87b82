// The online training step of the intra shortcut: once the training pictures are coded, LIBSVM's
// tools scale the samples of each depth and train one machine per depth, which is then loaded.
#pragma once

#include <cstdint>
#include <string>

// Time limit of each LIBSVM tool run in seconds (SVMToolTimeout); a tool still running then is
// ended and its depth's training counts as failed.
extern int g_svmToolTimeoutSeconds;

// Set once the step has run in this process.
extern bool g_onlineSvmTrainingDone;

// Runs the step when codingIndex (the picture's position in coding order) equals the number of
// training pictures and it has not run yet in this process; true when it ran now. toolDir names the folder of svm-scale and svm-train (empty:
// PATH). A depth whose samples do not hold both labels is not trained ("online training of
// depth D skipped: all samples are split"); one whose tools fail or whose outputs do not load
// gets a warning quoting the tool's last line. Either way the depth keeps its offline machines
// only and the encode goes on. The tools' output never reaches standard output or error.
bool trainOnlineSvmsIfDue(uint32_t codingIndex, const std::string& toolDir);

// The step itself, with the files in the run's training folder (TEncSvmTrainingFolder.h).
void trainOnlineSvms(const std::string& toolDir);
