// The steps of the learned intra partitioning shortcut inside the CU decision: features of the
// CTU and of each CU, the offline machines' verdict, the post-intra step with the online
// machine and the training records, and the training-sample writer. Defined for a 64x64 CTU
// with CU depths 0..3 (at depth 3 a split is the NxN intra partition).
#pragma once

#include <cstdint>

class TComDataCU;

enum class SvmVerdict
{
  Undecided,  // the 2Nx2N intra check runs, then the post-intra step
  StopHere,   // both machines say no split: the 2Nx2N check runs, no NxN and no split
  SkipUnsplit // both say split: the 2Nx2N intra check and the post-intra step are skipped
};

// Training pictures are the first pictures in coding order, as many as the number of training
// pictures.
bool isSvmTrainingPicture(uint32_t codingIndex);

// Position of a depth-d CU among the depth-d CUs of its CTU, in z-order.
uint32_t svmSlotOf(const TComDataCU& cu, uint32_t depth);

// Before the CU recursion of the CTU: cost normaliser from the slice QP, neighbour depth sum and
// cost (f2, f5 of depths 0-1); clears the training slots in training pictures. sourceWidth is
// the luma width of the source, which gives the CTUs per row.
void svmCtuFeatureStep(const TComDataCU& ctu, int sourceWidth);

// At the entry of a CU decision: clears the early-termination flag and sets f1, f4 and f2. The
// sample deviations f1 and f4 are divided by 2^(BitDepthY - 8), so that every feature is in
// 8-bit units whatever the luma bit depth.
void svmCuFeatureStep(const TComDataCU& cu, uint32_t depth);

// From the quick planar estimate's cost J (its luma distortion is g_planarLumaDistortion):
// f0 and f3, then both offline machines. otherModePossible false (no earlier trial left a mode,
// and neither the split nor NxN can run) turns a "skip unsplit" into undecided, so that a CU
// never ends without a coded mode.
SvmVerdict svmOfflineVerdict(uint32_t depth, double planarCost, bool otherModePossible);

// After the 2Nx2N intra check: ends the CU when its best mode codes no luma residual, stores
// the training record in training pictures, else asks the online machine of the depth once it
// exists. codingIndex: the picture's position in coding order.
void svmPostIntraStep(const TComDataCU& bestCu, uint32_t depth, uint32_t codingIndex);

// One line per depth: how often each offline verdict and the online stop were reached.
void printSvmVerdictCounts();

// After the recursion of a CTU of a training picture: labels the stored records from the final
// decision (+1 split, -1 not) and writes a sample of them per depth.
void svmWriteTrainingSamples(const TComDataCU& depth0BestCu);
