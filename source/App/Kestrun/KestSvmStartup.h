// Start-up and release of the learned intra partitioning's process-wide state.
#pragma once

#include <string>

// Reads the per-depth range files "scale-para<d>.txt" and the eight offline models
// "model<d><k>.txt" from modelDir (empty: the working directory), creates the run's private
// training folder (TEncSvmTrainingFolder.h), opens the four training-sample files
// "ONTrain_result_<d>.txt" in it and sets the training-picture count to 2. A file that is
// missing or does not load is reported on standard error, every file being tried first; the
// result is then false.
bool startSvmFastIntra(const std::string& modelDir);

// Frees the offline and online models, closes the training-sample files still open and removes
// the training folder.
void releaseSvmFastIntra();
