/*
 * Defines the shared state with null pointers, false flags and zero numbers, so a depth has no
 * machine, range or sample file until other code fills its entries.
 */
#include "TEncSvmState.h"

svm_model* g_offlineSvmModels[SVM_NUM_DEPTHS][SVM_NUM_MACHINES] = {};
double g_offlineFeatureRange[SVM_NUM_DEPTHS][SVM_MAX_OFFLINE_FEATURES][2] = {};
bool g_offlineFeaturePresent[SVM_NUM_DEPTHS][SVM_MAX_OFFLINE_FEATURES] = {};
// An entry stays null when its depth's online training is skipped or fails.
svm_model* g_onlineSvmModels[SVM_NUM_DEPTHS] = {};
double g_onlineFeatureRange[SVM_NUM_DEPTHS][SVM_NUM_ONLINE_FEATURES][2] = {};
bool g_onlineFeaturePresent[SVM_NUM_DEPTHS][SVM_NUM_ONLINE_FEATURES] = {};
std::FILE* g_trainingSampleFiles[SVM_NUM_DEPTHS] = {};
int32_t g_numSamplesWritten[SVM_NUM_DEPTHS] = {};
bool g_sampleSlotUsed[SVM_NUM_DEPTHS][SVM_MAX_SLOTS] = {};
double g_sampleRecords[SVM_NUM_DEPTHS][SVM_MAX_SLOTS][SVM_NUM_ONLINE_FEATURES] = {};
double g_cuFeatures[SVM_MAX_OFFLINE_FEATURES] = {};
bool g_earlyTerminateCU = false;
double g_planarLumaDistortion = 0.0;
int32_t g_ctuNeighbourDepthSum = 0;
double g_qpCostNormaliser = 0.0;
// While this is 0, trainOnlineSvmsIfDue finds the step due at coding index 0.
int32_t g_numTrainingPictures = 0;
uint32_t g_svmCodingIndex = 0;
uint64_t g_svmVerdictCounts[SVM_NUM_DEPTHS][SVM_NUM_VERDICT_COUNTS] = {};
