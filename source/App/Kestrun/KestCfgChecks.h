// Helpers of the configuration checks, shared with the configuration report.
#pragma once

#include "TLibCommon/TypeDef.h"

#include <cstdint>
#include <initializer_list>
#include <string>

class KestCfg;

// Range-extension profile values by [intra constraint][bit-depth class 8, 10, 12, 16][chroma-format
// constraint]; 0: no such profile.
extern const int g_aiRExtProfileTable[2][4][NUM_CHROMA_FORMAT];
constexpr int MAX_CPB_SIZE_LEVEL_INDICES = 21;
// Largest CPB size in bits by [tier][level_idc / 10 + (level_idc % 10) / 3] (H.265 Table A.8 x 1000).
extern const uint32_t g_auiMaxCpbSizeByTierLevel[2][MAX_CPB_SIZE_LEVEL_INDICES];

// Largest coded picture: at least level 6.2's 16888 samples per side and 35,651,584 luma
// samples, small enough that no size, plane or buffer arithmetic overflows int.
constexpr int MAX_PICTURE_SIDE = 32768;
constexpr int64_t MAX_PICTURE_LUMA_SAMPLES = int64_t{1} << 26;
// Largest lambda modifier, intra QP factor or GOP-entry QP factor.
constexpr double MAX_LAMBDA_SCALE = 1000.0;
// Largest QP offset of a GOP entry, either way.
constexpr int MAX_GOP_QP_OFFSET = 1000;

// The range-extension profile value for the constraints, 0 when there is none.
int rextProfileValue(bool intraConstraint, uint32_t bitDepthConstraint, ChromaFormatIdc chromaFormatConstraint);

// When the condition holds: prints "Error: <message>" on standard output and returns true.
bool reportCheckFailure(bool condition, const std::string& message);

// A warning on standard error between two lines of asterisks as long as the first line.
void printWarningBox(std::initializer_list<const char*> lines);

// Asymmetric partitions split a CU at a quarter of its side: the smallest CU that uses them
// (MaxCUSize >> (MaxPartitionDepth - 2)) must hold four partition units along each side.
bool ampFitsPartitionUnits(uint32_t maxCuSize, uint32_t maxPartitionDepth, uint32_t maxTotalCuDepth);

// Refuses, with one "Error: " line each, weighted prediction together with settings it cannot be
// coded with; true when one was refused.
bool checkWeightedPrediction(const KestCfg& cfg);

// The GOP has P or B entries that are used (IntraPeriod other than 1).
bool usesInterCoding(const KestCfg& cfg);

// Refuses, with one "Error: " line each, the stream claims (motion-constrained tile sets, VUI
// motion-vector restrictions) that inter coding would not keep; true when one was refused.
bool checkInterCodingClaims(const KestCfg& cfg);
