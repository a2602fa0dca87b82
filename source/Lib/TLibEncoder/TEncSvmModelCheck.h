// Validation of LIBSVM model and range files before they are loaded. LIBSVM's loader trusts
// its input (a negative or too large support-vector count, counts that disagree, a missing
// line end in a crash), so every file is read here first and refused unless it is one the
// shortcut can use.
#pragma once

#include <string>

// True when fileName is a regular file of bounded size holding a two-class C-SVC or nu-SVC
// model: known header lines with finite numbers, nr_class 2, labels +1 and -1, total_sv within
// bounds and equal to the sum of nr_sv, and exactly total_sv support-vector lines, each a finite
// coefficient and index:value pairs with ascending indices 1..featureCount and finite values.
// Otherwise false, with the first problem found in `problem`.
bool checkSvmModelFile(const std::string& fileName, int featureCount, std::string& problem);

// True when fileName is a regular file of bounded size holding LIBSVM's scaling ranges: "x",
// the lower and upper target bound, then lines "index min max" with distinct indices
// 1..featureCount, finite numbers and min <= max. Otherwise false, with the problem.
bool checkSvmRangeFile(const std::string& fileName, int featureCount, std::string& problem);
