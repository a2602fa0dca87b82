// Process-wide state of the learned intra partitioning shortcut: the offline and online
// machines with their feature ranges, the training-sample files and the features of the CU
// being decided. Set up by the start-up and the encode loop, used by the CU and slice encoders.
#pragma once

#include <cstdint>
#include <cstdio>

struct svm_model;

constexpr int SVM_NUM_DEPTHS = 4;           // CU depths 0..3 of a 64x64 CTU
constexpr int SVM_NUM_MACHINES = 2;         // offline machines A and B per depth
constexpr int SVM_MAX_OFFLINE_FEATURES = 6; // f0..f5 at depths 0-1, f0..f2 at depths 2-3
constexpr int SVM_NUM_ONLINE_FEATURES = 4;  // best cost, f1, best bits, f2
constexpr int SVM_MAX_SLOTS = 64;           // CUs of one depth in a CTU (8x8 CUs)
constexpr int32_t SVM_MAX_SAMPLES_PER_DEPTH = 1000;

// Features used by the offline machines of a depth.
constexpr int svmOfflineFeatureCount(int depth)
{
  return depth < 2 ? 6 : 3;
}

extern svm_model* g_offlineSvmModels[SVM_NUM_DEPTHS][SVM_NUM_MACHINES];
extern double g_offlineFeatureRange[SVM_NUM_DEPTHS][SVM_MAX_OFFLINE_FEATURES][2]; // (min, max)
extern bool g_offlineFeaturePresent[SVM_NUM_DEPTHS][SVM_MAX_OFFLINE_FEATURES];    // listed in the range file
extern svm_model* g_onlineSvmModels[SVM_NUM_DEPTHS];
extern double g_onlineFeatureRange[SVM_NUM_DEPTHS][SVM_NUM_ONLINE_FEATURES][2];
extern bool g_onlineFeaturePresent[SVM_NUM_DEPTHS][SVM_NUM_ONLINE_FEATURES];
extern std::FILE* g_trainingSampleFiles[SVM_NUM_DEPTHS]; // null once closed
extern int32_t g_numSamplesWritten[SVM_NUM_DEPTHS];
extern bool g_sampleSlotUsed[SVM_NUM_DEPTHS][SVM_MAX_SLOTS];
extern double g_sampleRecords[SVM_NUM_DEPTHS][SVM_MAX_SLOTS][SVM_NUM_ONLINE_FEATURES];
extern double g_cuFeatures[SVM_MAX_OFFLINE_FEATURES];
extern bool g_earlyTerminateCU; // no split and no NxN check for the current CU
extern double g_planarLumaDistortion;
extern int32_t g_ctuNeighbourDepthSum;
extern double g_qpCostNormaliser;
extern int32_t g_numTrainingPictures; // pictures coded before it write training samples
// Position of the picture being coded in coding order (its POC when pictures are coded in
// output order, as in all-intra).
extern uint32_t g_svmCodingIndex;

// How often each verdict was reached per depth, for the end-of-run report.
enum SvmVerdictCount : int
{
  SVM_COUNT_STOP_HERE = 0,
  SVM_COUNT_SKIP_UNSPLIT = 1,
  SVM_COUNT_UNDECIDED = 2,
  SVM_COUNT_ONLINE_STOP = 3,
  SVM_NUM_VERDICT_COUNTS = 4
};
extern uint64_t g_svmVerdictCounts[SVM_NUM_DEPTHS][SVM_NUM_VERDICT_COUNTS];
