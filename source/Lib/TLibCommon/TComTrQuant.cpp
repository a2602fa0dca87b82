// Construction, the forward and inverse drivers, transforms, residual DPCM, cross-component
// prediction and adaptive QP selection of TComTrQuant.
#include "TLibCommon/TComTrQuant.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComScalingTables.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComTU.h"
#include "TLibCommon/TComTransform.h"
#include "TLibCommon/TComYuv.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace
{
// The inverse paths sum and scale residuals in wider integers and clamp to these limits before
// narrowing to Sample. The limits follow the storage type, not the bit depth of the channel.
constexpr int32_t SAMPLE_MIN = std::numeric_limits<Sample>::min();
constexpr int32_t SAMPLE_MAX = std::numeric_limits<Sample>::max();

// Intra CUs are governed by the implicit flag, inter CUs by the explicit one. Either way the
// component must also be transform-skipped or bypassed, because DPCM works on residuals left in
// the sample domain. forwardRdpcm and inverseRdpcm both decide through this test, so they agree on
// which blocks are DPCM coded.
bool rdpcmEnabled(const TComTU& tu, ColourComponent compId)
{
  const TComDataCU* cu = tu.getCu();
  const uint32_t absPartIdx = tu.getTuAbsPartIdx(compId);
  const TComSPSRExt& ext = cu->getSlice()->getSPS()->getSpsRangeExtension();
  const bool enabled = cu->isIntra(absPartIdx) ? ext.getImplicitRdpcmEnabledFlag() : ext.getExplicitRdpcmEnabledFlag();
  return enabled && (cu->getTransformSkip(absPartIdx, compId) != 0 || cu->getCUTransquantBypass(absPartIdx));
}

// Implicit DPCM direction of an intra TU component: horizontal and vertical intra prediction.
DpcmMode intraDpcmMode(const TComTU& tu, ColourComponent compId)
{
  const TComDataCU* cu = tu.getCu();
  const uint32_t absPartIdx = tu.getTuAbsPartIdx(compId);
  uint32_t dir = cu->getIntraDir(toChannelKind(compId), absPartIdx);
  if (isChromaComponent(compId))
  {
    const ChromaFormatIdc fmt = cu->getChromaFormat();
    // The derived mode has no direction of its own, so the mode of the matching luma partition
    // replaces it. This has to precede the 4:2:2 mapping, which applies to the borrowed luma mode
    // as well.
    if (dir == INTRA_DERIVED_CHROMA_IDX)
    {
      const TComSPS& sps = *cu->getSlice()->getSPS();
      // With a total depth of 4 and a size difference of 3, minCuDepth is 1 and a smallest CU
      // holds 1 << 2 = 4 partitions.
      const uint32_t minCuDepth = sps.getMaxTotalCUDepth() - uint32_t(sps.getLog2DiffMaxMinCodingBlockSize());
      const uint32_t partsPerMinCu = 1u << (2 * minCuDepth);
      dir = cu->getIntraDir(CHANNEL_LUMA, correspondingLumaPartIdx(absPartIdx, fmt, partsPerMinCu));
    }
    if (fmt == CHROMA_422)
    {
      dir = g_aucIntraMode422Map[dir];
    }
  }
  return dir == INTRA_HOR_IDX ? DPCM_HORIZONTAL : (dir == INTRA_VER_IDX ? DPCM_VERTICAL : DPCM_OFF);
}

// The transform-skip shift: maxDynamicRange - bitDepth - log2(height), at least 0 with
// extended precision.
int transformSkipShift(const TComTU& tu, ColourComponent compId)
{
  const TComSPS& sps = *tu.getCu()->getSlice()->getSPS();
  const ChannelKind ch = toChannelKind(compId);
  // A 4x4 block at 8 bits with a 15-bit range gives 15 - 8 - 2 = 5, while a 32x32 block at 12 bits
  // gives 15 - 12 - 5 = -2. Both skip transforms therefore handle a negative shift.
  const int shift =
      transformShift(sps.getBitDepth(ch), tu.getEquivalentLog2Size(compId), sps.getMaxLog2TrDynamicRange(ch));
  return sps.getSpsRangeExtension().getExtendedPrecisionProcessingFlag() ? std::max(0, shift) : shift;
}
} // namespace

// The scratch buffer is sized once for a whole CTU. The forward and inverse drivers share it, so
// one object cannot process two blocks at the same time.
TComTrQuant::TComTrQuant()
    : m_pcEstBitsSbac(std::make_unique<CoeffBitEstimates>()), m_plTempCoeff(size_t(MAX_CTU_SIZE) * MAX_CTU_SIZE, 0)
{
  allocateScalingTables();
}

TComTrQuant::~TComTrQuant()
{
  releaseScalingTables();
}

void TComTrQuant::configure(uint32_t maxTrSize, bool useRdoq, bool useRdoqTransformSkip, bool useSelectiveRdoq,
                            bool encoder, bool useTransformSkipFast, bool useAdaptQpSelect)
{
  m_uiMaxTrSize = maxTrSize;
  m_bUseRdoq = useRdoq;
  m_bUseRdoqTs = useRdoqTransformSkip;
  m_bUseSelectiveRdoq = useSelectiveRdoq;
  m_bEnc = encoder;
  m_bUseTransformSkipFast = useTransformSkipFast;
  m_bUseAdaptQpSelect = useAdaptQpSelect;
}

// Copies the values but leaves the lambda in use unchanged; that switches only when
// useComponentLambda is called.
void TComTrQuant::setComponentLambdas(const double* lambdas)
{
  std::copy(lambdas, lambdas + MAX_NUM_COMPONENT, m_adLambdas);
}

// Tries residual DPCM first. If that reports DPCM_OFF, a bypassed CU has its samples copied to
// levels, and any other block goes through the transform or transform skip into the scratch buffer
// and is then quantised. arlCoeff is passed on only in that last case. The resulting absSum
// decides the coded-block flag.
void TComTrQuant::forwardTransformAndQuantise(TComTU& tu, ColourComponent compId, const Sample* residual,
                                              uint32_t stride, Coefficient* levels, Coefficient* arlCoeff,
                                              uint32_t& absSum, const QuantParams& qp)
{
  TComDataCU* pcCU = tu.getCu();
  const uint32_t absPartIdx = tu.getTuAbsPartIdx(compId);
  const TComRect& rect = tu.getComponentRect(compId);
  const uint32_t uiWidth = rect.width;
  const uint32_t uiHeight = rect.height;

  absSum = 0;
  DpcmMode mode = DPCM_OFF;
  forwardRdpcm(tu, compId, residual, stride, qp, levels, absSum, mode);
  if (mode == DPCM_OFF)
  {
    // The inter search can return DPCM_OFF with absSum holding that candidate's sum, so it is
    // cleared before the loop below adds to it.
    absSum = 0;
    if (pcCU->getCUTransquantBypass(absPartIdx))
    {
      const bool rotate = tu.isResidualRotated(compId);
      const uint32_t count = uiWidth * uiHeight;
      for (uint32_t y = 0; y < uiHeight; y++)
      {
        for (uint32_t x = 0; x < uiWidth; x++)
        {
          const uint32_t k = y * uiWidth + x;
          const Sample sample = residual[y * stride + x];
          // Rotation reverses the raster order, turning the block by 180 degrees: in a 4x4 block
          // sample 0 lands at level 15. The inverse driver uses the same index to turn it back.
          levels[rotate ? count - 1 - k : k] = sample;
          absSum += uint32_t(std::abs(int32_t(sample)));
        }
      }
    }
    else
    {
      TCOM_ASSERT((pcCU->getSlice()->getSPS()->getMaxTrSize() >= uiWidth));
      const TComSPS& sps = *pcCU->getSlice()->getSPS();
      const ChannelKind ch = toChannelKind(compId);
      Coefficient* temp = m_plTempCoeff.data();
      if (pcCU->getTransformSkip(absPartIdx, compId) != 0)
      {
        xForwardTransformSkip(residual, stride, temp, tu, compId);
      }
      else
      {
        xForwardTransform(sps.getBitDepth(ch), tu.usesDst(compId), residual, stride, temp, int(uiWidth), int(uiHeight),
                          sps.getMaxLog2TrDynamicRange(ch));
      }
      xQuantiseCoefficients(tu, temp, levels, arlCoeff, absSum, compId, qp);
    }
  }
  // Each transform depth has its own bit, so a coded block at depth 2 yields 1 << 2 = 4. The range
  // covers every section when chroma is not split with luma.
  const uint32_t cbf = (absSum > 0 ? 1u : 0u) << tu.getTransformDepth(compId);
  pcCU->setCbfPartRange(cbf, compId, absPartIdx, tu.getComponentPartCount(compId));
}

void TComTrQuant::dequantiseAndInverseTransform(TComTU& tu, ColourComponent compId, Sample* residual, uint32_t stride,
                                                const Coefficient* levels, const QuantParams& qp)
{
  TComDataCU* cu = tu.getCu();
  const uint32_t absPartIdx = tu.getTuAbsPartIdx(compId);
  const TComRect& rect = tu.getComponentRect(compId);
  if (rect.width != rect.height)
  {
    // A 4x8 chroma block becomes two 4x4 squares: section 1 starts 4 rows down in residual and 16
    // values on in levels. Keeping the depth matters because the pair is not a real transform
    // split.
    TComTUIterator section(tu, false, TU_VERTICAL_SPLIT, true, compId);
    do
    {
      const TComRect& part = section.getComponentRect(compId);
      const uint32_t s = section.getSection();
      dequantiseAndInverseTransform(section, compId, residual + s * part.height * stride, stride,
                                    levels + s * part.height * part.width, qp);
    } while (section.advance(tu));
    return;
  }

  if (cu->getCUTransquantBypass(absPartIdx))
  {
    const bool rotate = tu.isResidualRotated(compId);
    const uint32_t count = rect.width * rect.height;
    for (uint32_t y = 0; y < rect.height; y++)
    {
      for (uint32_t x = 0; x < rect.width; x++)
      {
        const uint32_t k = y * rect.width + x;
        residual[y * stride + x] = Sample(levels[rotate ? count - 1 - k : k]);
      }
    }
  }
  else
  {
    const TComSPS& sps = *cu->getSlice()->getSPS();
    const ChannelKind ch = toChannelKind(compId);
    Coefficient* temp = m_plTempCoeff.data();
    xDequantiseCoefficients(tu, levels, temp, compId, qp);
    if (cu->getTransformSkip(absPartIdx, compId) != 0)
    {
      xInverseTransformSkip(temp, residual, stride, tu, compId);
    }
    else
    {
      xInverseTransform(sps.getBitDepth(ch), tu.usesDst(compId), temp, residual, stride, int(rect.width),
                        int(rect.height), sps.getMaxLog2TrDynamicRange(ch));
    }
  }
  // Comes last on both paths, since it accumulates finished residual samples that are already back
  // in unrotated order.
  inverseRdpcm(tu, compId, residual, stride);
}

// Handles one component per call. With cross-component prediction the luma tree must be
// reconstructed first, because chroma leaves read the luma residual from the same buffer. A
// section in which the component has no samples returns at once, so an unsplit chroma block is
// processed a single time.
void TComTrQuant::inverseTransformTree(ColourComponent compId, TComYuv& residual, TComTU& tu)
{
  if (!tu.ProcessComponentSection(compId))
  {
    return;
  }
  TComDataCU* cu = tu.getCu();
  const uint32_t absPartIdx = tu.getTuAbsPartIdx(compId);
  const uint32_t depth = tu.getTransformDepth(compId);
  const bool cbf = cu->getCbf(absPartIdx, compId, depth) != 0;
  const bool crossComponent = cu->getSlice()->getPPS()->getPpsRangeExtension().getCrossComponentPredictionEnabledFlag();
  // With cross-component prediction enabled, a chroma block without levels may still receive a
  // residual from luma, so the walk must go on.
  if (!cbf && (isLumaComponent(compId) || !crossComponent))
  {
    return;
  }
  // The stored transform index counts luma splits. The component's own depth would be too small
  // for chroma that stayed whole while luma was split.
  if (tu.getTransformDepth(COMPONENT_Y) != cu->getTransformIdx(absPartIdx))
  {
    TComTUIterator child(tu, false);
    do
    {
      inverseTransformTree(compId, residual, child);
    } while (child.advance(tu));
    return;
  }

  const TComRect& rect = tu.getComponentRect(compId);
  Sample* resi = residual.getSampleAddr(compId, rect.x0, rect.y0);
  const uint32_t stride = residual.getStride(compId);
  if (cbf)
  {
    const QuantParams qp = QuantParams::fromCodingUnit(*cu, compId);
    dequantiseAndInverseTransform(tu, compId, resi, stride, cu->getCoeff(compId) + tu.getCoeffOffset(compId), qp);
  }
  // When cbf is false nothing has been written to resi, so the prediction is added to whatever the
  // caller left there; residual has to be zero beforehand. Uncoded luma would contribute nothing
  // and is skipped.
  if (isChromaComponent(compId) && cu->getCrossComponentPredictionAlpha(absPartIdx, compId) != 0 &&
      cu->getCbf(tu.getTuAbsPartIdx(COMPONENT_Y), COMPONENT_Y, tu.getTransformDepth(COMPONENT_Y)) != 0)
  {
    const Sample* lumaResi = residual.getSampleAddr(COMPONENT_Y, rect.x0, rect.y0);
    applyCrossComponentResidual(tu, compId, lumaResi, resi, resi, int(rect.width), int(rect.height),
                                int(residual.getStride(COMPONENT_Y)), int(stride), int(stride), true);
  }
}

// For intra the direction follows from the prediction mode, so one pass is enough. For inter all
// three modes are tried and the smallest sum of level magnitudes wins. A result of DPCM_OFF tells
// the forward driver to code the block itself, and levels then holds nothing usable.
void TComTrQuant::forwardRdpcm(TComTU& tu, ColourComponent compId, const Sample* residual, uint32_t stride,
                               const QuantParams& qp, Coefficient* levels, uint32_t& absSum, DpcmMode& mode)
{
  TComDataCU* cu = tu.getCu();
  const uint32_t absPartIdx = tu.getTuAbsPartIdx(compId);
  mode = DPCM_OFF;
  if (rdpcmEnabled(tu, compId))
  {
    if (cu->isIntra(absPartIdx))
    {
      mode = intraDpcmMode(tu, compId);
      if (mode != DPCM_OFF)
      {
        xRdpcmDirectionPass(tu, compId, residual, stride, qp, levels, absSum, mode);
      }
    }
    else
    {
      const TComRect& rect = tu.getComponentRect(compId);
      const uint32_t count = rect.width * rect.height;
      Coefficient trial[MAX_TU_COEFFS];
      Coefficient best[MAX_TU_COEFFS];
      uint32_t bestSum = std::numeric_limits<uint32_t>::max();
      for (DpcmMode candidate : {DPCM_OFF, DPCM_HORIZONTAL, DPCM_VERTICAL})
      {
        uint32_t sum = 0;
        xRdpcmDirectionPass(tu, compId, residual, stride, qp, trial, sum, candidate);
        // The strict comparison keeps the earlier candidate on a tie, so DPCM_OFF beats a
        // direction that saves nothing. Its trial levels are not kept, as the driver codes that
        // case again.
        if (sum < bestSum)
        {
          bestSum = sum;
          mode = candidate;
          if (candidate != DPCM_OFF)
          {
            std::copy(trial, trial + count, best);
          }
        }
      }
      absSum = bestSum;
      if (mode != DPCM_OFF)
      {
        std::copy(best, best + count, levels);
      }
    }
  }
  // Written on every path, including when DPCM is not enabled, so a mode left by an earlier trial
  // does not survive. inverseRdpcm reads it back for inter CUs only.
  cu->setExplicitRdpcmModePartRange(mode, compId, absPartIdx, tu.getComponentPartCount(compId));
}

// Walks rows, or columns for DPCM_VERTICAL, and codes each sample as its difference from the
// reconstructed value before it. A bypassed row 10, 12, 15 gives levels 10, 2, 3. With DPCM_OFF
// the accumulator stays 0 and each sample is coded on its own.
void TComTrQuant::xRdpcmDirectionPass(TComTU& tu, ColourComponent compId, const Sample* residual, uint32_t stride,
                                      const QuantParams& qp, Coefficient* levels, uint32_t& absSum, DpcmMode mode) const
{
  const TComRect& rect = tu.getComponentRect(compId);
  const uint32_t width = rect.width;
  const uint32_t height = rect.height;
  const uint32_t count = width * height;
  const bool rotate = tu.isResidualRotated(compId);
  const bool bypass = tu.getCu()->getCUTransquantBypass(tu.getTuAbsPartIdx(compId));
  const bool columns = mode == DPCM_VERTICAL;
  const uint32_t outerCount = columns ? width : height;
  const uint32_t innerCount = columns ? height : width;

  absSum = 0;
  for (uint32_t outer = 0; outer < outerCount; outer++)
  {
    int32_t accumulator = 0;
    for (uint32_t inner = 0; inner < innerCount; inner++)
    {
      const uint32_t x = columns ? outer : inner;
      const uint32_t y = columns ? inner : outer;
      const uint32_t k = y * width + x;
      const uint32_t levelIdx = rotate ? count - 1 - k : k;
      const int32_t difference = int32_t(residual[y * stride + x]) - accumulator;
      Sample reconstructed = 0;
      if (bypass)
      {
        levels[levelIdx] = difference;
        reconstructed = Sample(difference);
      }
      else
      {
        xQuantiseSkipSample(tu, compId, difference, levels, levelIdx, qp, mode != DPCM_OFF);
        xDequantiseSkipSample(tu, compId, levels[levelIdx], reconstructed, qp, levelIdx);
      }
      absSum += uint32_t(std::abs(levels[levelIdx]));
      if (mode != DPCM_OFF)
      {
        // Adding the dequantised difference rather than the source one keeps the predictor equal
        // to what the inverse will rebuild, so quantisation errors do not pile up along the line.
        accumulator += reconstructed;
      }
    }
  }
}

// Turns differences back into samples by a running sum along each column or row, in place; 10, 2,
// 3 becomes 10, 12, 15. The first sample of a line is already final.
void TComTrQuant::inverseRdpcm(TComTU& tu, ColourComponent compId, Sample* residual, uint32_t stride)
{
  if (!rdpcmEnabled(tu, compId))
  {
    return;
  }
  const TComDataCU* cu = tu.getCu();
  const uint32_t absPartIdx = tu.getTuAbsPartIdx(compId);
  const DpcmMode mode =
      cu->isIntra(absPartIdx) ? intraDpcmMode(tu, compId) : cu->getExplicitRdpcmMode(compId, absPartIdx);
  const TComRect& rect = tu.getComponentRect(compId);
  if (mode == DPCM_VERTICAL)
  {
    for (uint32_t x = 0; x < rect.width; x++)
    {
      int32_t sum = residual[x];
      for (uint32_t y = 1; y < rect.height; y++)
      {
        // The running sum itself stays unclipped; only the stored sample is clamped.
        sum += residual[y * stride + x];
        residual[y * stride + x] = Sample(Clip3(SAMPLE_MIN, SAMPLE_MAX, sum));
      }
    }
  }
  else if (mode == DPCM_HORIZONTAL)
  {
    for (uint32_t y = 0; y < rect.height; y++)
    {
      Sample* row = residual + y * stride;
      int32_t sum = row[0];
      for (uint32_t x = 1; x < rect.width; x++)
      {
        sum += row[x];
        row[x] = Sample(Clip3(SAMPLE_MIN, SAMPLE_MAX, sum));
      }
    }
  }
}

// Both directions compute the same prediction, so the reverse undoes the forward when given the
// same luma residual. target may be chromaResidual itself, as in inverseTransformTree, because
// each sample is read before it is overwritten.
void TComTrQuant::applyCrossComponentResidual(TComTU& tu, ColourComponent compId, const Sample* lumaResidual,
                                              const Sample* chromaResidual, Sample* target, int width, int height,
                                              int lumaStride, int chromaStride, int targetStride, bool reverse)
{
  const TComDataCU* cu = tu.getCu();
  const TComSPS& sps = *cu->getSlice()->getSPS();
  const int alpha = cu->getCrossComponentPredictionAlpha(tu.getTuAbsPartIdx(compId), compId);
  const int depthDiff = sps.getBitDepth(CHANNEL_LUMA) - sps.getBitDepth(CHANNEL_CHROMA);
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      // alpha counts eighths: with equal bit depths, alpha 4 and luma 20 predict (4 * 20) >> 3 =
      // 10. The shift rounds negative products down, so -3 with alpha 1 gives -1.
      const int32_t prediction = (alpha * rightShiftSigned(lumaResidual[x], depthDiff)) >> 3;
      target[x] = reverse ? Sample(Clip3(SAMPLE_MIN, SAMPLE_MAX, chromaResidual[x] + prediction))
                          : Sample(chromaResidual[x] - prediction);
    }
    lumaResidual += lumaStride;
    chromaResidual += chromaStride;
    target += targetStride;
  }
}

void TComTrQuant::xForwardTransform(int bitDepth, bool useDst, const Sample* residual, uint32_t stride,
                                    Coefficient* coeff, int width, int height, int maxDynamicRange) const
{
  // Holds 32x32 values, the largest block this may be called with. The kernels work on 32-bit
  // input, hence the widening copy.
  int32_t block[MAX_TU_COEFFS];
  m_pcKernels->transform.widen(residual, int(stride), block, width, height);
  forwardTransform2D(*m_pcKernels, bitDepth, block, coeff, width, height, useDst, maxDynamicRange);
}

void TComTrQuant::xInverseTransform(int bitDepth, bool useDst, const Coefficient* coeff, Sample* residual,
                                    uint32_t stride, int width, int height, int maxDynamicRange) const
{
  int32_t block[MAX_TU_COEFFS];
  inverseTransform2D(*m_pcKernels, bitDepth, coeff, block, width, height, useDst, maxDynamicRange);
  m_pcKernels->transform.narrow(block, residual, int(stride), width, height);
}

void TComTrQuant::xForwardTransformSkip(const Sample* residual, uint32_t stride, Coefficient* coeff, TComTU& tu,
                                        ColourComponent compId)
{
  const TComRect& rect = tu.getComponentRect(compId);
  const uint32_t count = rect.width * rect.height;
  const bool rotate = tu.isResidualRotated(compId);
  const int shift = transformSkipShift(tu, compId);
  for (uint32_t y = 0; y < rect.height; y++)
  {
    for (uint32_t x = 0; x < rect.width; x++)
    {
      const uint32_t k = y * rect.width + x;
      const int32_t r = residual[y * stride + x];
      // Scales samples to the level range the quantiser expects from a real transform: with shift
      // 5, 10 becomes 320. A negative shift divides instead, adding half the divisor to round.
      coeff[rotate ? count - 1 - k : k] = shift >= 0 ? r << shift : (r + (1 << (-shift - 1))) >> -shift;
    }
  }
}

void TComTrQuant::xInverseTransformSkip(const Coefficient* coeff, Sample* residual, uint32_t stride, TComTU& tu,
                                        ColourComponent compId)
{
  const TComRect& rect = tu.getComponentRect(compId);
  const uint32_t count = rect.width * rect.height;
  const bool rotate = tu.isResidualRotated(compId);
  const int shift = transformSkipShift(tu, compId);
  const int32_t add = shift > 0 ? 1 << (shift - 1) : 0;
  for (uint32_t y = 0; y < rect.height; y++)
  {
    for (uint32_t x = 0; x < rect.width; x++)
    {
      const uint32_t k = y * rect.width + x;
      // 64 bits leave room for the rounding offset and for the left shift, so the clamp sees the
      // true value. With shift 5, (320 + 16) >> 5 gives back 10.
      const int64_t c = coeff[rotate ? count - 1 - k : k];
      const int64_t r = shift >= 0 ? (c + add) >> shift : c << -shift;
      residual[y * stride + x] = Sample(Clip3<int64_t>(SAMPLE_MIN, SAMPLE_MAX, r));
    }
  }
}

// Starting offsets before any statistics exist: 0 for QPs up to 16 and 1 from 17 on, the same
// boundary at which updateAdaptiveQpDelta changes alpha.
void TComTrQuant::resetAdaptiveQpDeltas()
{
  for (int qp = 0; qp < QP_TABLE_SIZE; qp++)
  {
    m_aiQpDelta[qp] = qp > 16 ? 1 : 0;
  }
}

// Counts and sums are cleared together because updateAdaptiveQpDelta divides one by the other.
void TComTrQuant::clearLevelStatistics()
{
  std::fill(std::begin(m_aiLevelCounts), std::end(m_aiLevelCounts), 0);
  std::fill(std::begin(m_adLevelSums), std::end(m_adLevelSums), 0.0);
}

// Estimates from the collected levels which quantiser step would have fitted the coefficients
// best, and stores the matching QP as an offset from the slice's base QP. With too few samples the
// QP in use is kept.
void TComTrQuant::updateAdaptiveQpDelta(const TComSlice& slice)
{
  const int base = slice.getSliceQpBase();
  TCOM_ASSERT(base >= 0 && base < QP_TABLE_SIZE);
  int used = slice.getSliceQp();
  double alpha = base < 17 ? 0.5 : 1.0;
  if (!m_bUseRdoq)
  {
    used = base;
    alpha = 0.5;
  }

  int64_t count = 0;
  // This total includes the top class, AQS_LEVEL_RANGE, while the weighted sums below leave it
  // out.
  for (int level = 1; level <= AQS_LEVEL_RANGE; level++)
  {
    count += m_aiLevelCounts[level];
  }
  int next = used;
  double weightedSum = 0;
  double weightedCount = 0;
  for (int level = 1; level < AQS_LEVEL_RANGE; level++)
  {
    weightedSum += level * m_adLevelSums[level];
    weightedCount += double(level) * level * m_aiLevelCounts[level];
  }
  // Only the escape class counted: no reconstruction statistics to move the QP by.
  if (count > AQS_SAMPLE_THRESHOLD && weightedCount > 0)
  {
    double step[QP_TABLE_SIZE];
    for (int v = 0; v < QP_TABLE_SIZE; v++)
    {
      // The step doubles every 6 QPs, so v % 6 picks the scale and v / 6 the power of two.
      step[v] = g_aiDequantScale[v % 6] * double(1 << (v / 6)) / 64.0;
    }
    // The ratio is a least-squares fit of level times step, and 128 removes the AQS_PRECISION
    // extra bits. With 200 levels of 1 summing to 25600, the ratio is 128 and q equals the current
    // step.
    const double q = weightedSum / weightedCount * step[Clip3(0, QP_TABLE_SIZE - 1, used)] / 128.0;
    int v = 0;
    // Finds the first QP whose threshold lies above q. With q equal to step[30], alpha 1 gives 31,
    // because q is not below step[30] itself; alpha 0.5 compares with the midpoint to the next
    // step and gives 30.
    while (v < QP_TABLE_SIZE - 1 && !(q < alpha * step[v] + (1 - alpha) * step[v + 1]))
    {
      v++;
    }
    // Limits one update to 3 QPs either way, so a single unusual slice cannot move the QP far.
    next = Clip3(used - 3, used + 3, v);
  }
  // Relative to the base, not to the QP used: base 30, used 31 and v = 36 give next = 34 and a
  // stored offset of 4.
  m_aiQpDelta[base] = next - base;
}
