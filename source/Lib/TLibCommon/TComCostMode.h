// How rate-distortion costs are formed; the values are those of the CostMode option.
#pragma once

enum CostMode : int
{
  COST_STANDARD_LOSSY = 0,             // distortion + lambda x bits
  COST_SEQUENCE_LEVEL_LOSSLESS = 1,    // distortion / lambda + bits
  COST_LOSSLESS_CODING = 2,            // as 1, QP forced to the lossless test QP
  COST_MIXED_LOSSLESS_LOSSY_CODING = 3 // as 1, lossless pre-estimates at the lossless test QP'
};
