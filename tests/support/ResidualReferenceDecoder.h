// residual_coding() of H.265 7.3.8.11 read back from a CABAC stream, written straight from the
// standard: its syntax, the scan orders of 6.5.3-6.5.5, the context selection of
// 9.3.4.2.4-9.3.4.2.7, the coeff_abs_level_remaining binarisation of 9.3.3.11 (with the
// limited-prefix form of the range extensions) and the StatCoeff adaptation. Contexts start
// from the initValues of 9.3.2.2 at the given initType and slice QP.
#pragma once

#include "support/CabacReferenceDecoder.h"

#include "TLibCommon/ContextTables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// What the decoder knows about the transform block from the surrounding syntax and the
// parameter sets.
struct ResidualCodingConditions
{
  int log2TrafoSize = 2; // 2..5
  int cIdx = 0;          // 0 luma, 1 Cb, 2 Cr
  int chromaArrayType = 1;
  bool intra = true;
  int predModeIntra = 0; // of the component (for chroma after the 4:2:2 mapping)
  bool transquantBypass = false;
  bool transformSkipEnabled = false;
  // Log2 of the largest block side for which transform_skip_flag is read; 2 restricts it to 4x4
  // blocks.
  int log2MaxTransformSkipSize = 2;
  bool signDataHiding = false;
  bool implicitRdpcm = false;
  bool explicitRdpcm = false;
  // Gives transform-skipped and bypassed blocks one significance context per channel type instead
  // of the position-dependent ones.
  bool transformSkipContext = false;
  // Starts the Rice parameter of each sub-block from StatCoeff and lifts its cap of 4.
  bool persistentRice = false;
  bool extendedPrecision = false;
  bool bypassAlignment = false;
  // Read only with extendedPrecision, to derive the coefficient range.
  int bitDepth = 8;
};

// A flag stays 0 when its syntax element is not in the stream, so 0 does not tell "absent" from
// "coded as 0".
struct DecodedResidual
{
  std::vector<int32_t> coeff; // raster order, row stride = block side
  int transformSkipFlag = 0;
  int explicitRdpcmFlag = 0;
  int explicitRdpcmDir = 0;
};

// Context states and StatCoeff carry over from one decode() call to the next, so the blocks of a
// stream must be decoded in coding order with the same object. Only a new object starts again from
// the initial values. The engine is held by reference and must outlive the decoder.
class ResidualReferenceDecoder
{
public:
  // initType 0 (I), 1 (P), 2 (B).
  ResidualReferenceDecoder(CabacReferenceDecoder& engine, int initType, int sliceQp) : m_engine(engine)
  {
    const int row = 2 - initType; // the tables are in B, P, I order
    initSet(m_transformSkip, g_ctxInitTransformSkipFlag[row], sliceQp);
    initSet(m_explicitRdpcmFlag, g_ctxInitExplicitRdpcmFlag[row], sliceQp);
    initSet(m_explicitRdpcmDir, g_ctxInitExplicitRdpcmDir[row], sliceQp);
    initSet(m_lastX, g_ctxInitLastSigCoeffPrefix[row], sliceQp);
    initSet(m_lastY, g_ctxInitLastSigCoeffPrefix[row], sliceQp);
    initSet(m_codedSubBlock, g_ctxInitCodedSubBlockFlag[row], sliceQp);
    initSet(m_greater1, g_ctxInitGreater1Flag[row], sliceQp);
    initSet(m_greater2, g_ctxInitGreater2Flag[row], sliceQp);
    // The table holds luma 0..26, luma transform-skip (ctxInc 42), chroma 27..41, chroma
    // transform-skip (ctxInc 43).
    for (int ctxInc = 0; ctxInc < 44; ctxInc++)
    {
      // For example, ctxInc 27 reads entry 28 and ctxInc 41 reads entry 42, while ctxInc 42 goes
      // back to entry 27.
      const int tableIdx = ctxInc < 27 ? ctxInc : ctxInc < 42 ? ctxInc + 1 : ctxInc == 42 ? 27 : 43;
      m_sigCoeff[ctxInc] = initialState(g_ctxInitSigCoeffFlag[row][tableIdx], sliceQp);
    }
  }

  // 9.3.2.2.
  static uint8_t initialState(int initValue, int sliceQp)
  {
    // The high four bits give the slope over QP, the low four the offset. An initValue of 154 has
    // slope 9 * 5 - 45 = 0 and offset 80 - 16 = 64, hence the state is 1 (pStateIdx 0, MPS 1) at
    // every QP.
    const int m = (initValue >> 4) * 5 - 45;
    const int n = ((initValue & 15) << 3) - 16;
    // The clamp to 1..126 keeps pStateIdx within 0..62 on both sides of the MPS switch.
    const int preCtxState = std::clamp(((m * std::clamp(sliceQp, 0, 51)) >> 4) + n, 1, 126);
    const int valMps = preCtxState <= 63 ? 0 : 1;
    const int pStateIdx = valMps ? preCtxState - 64 : 63 - preCtxState;
    return uint8_t((pStateIdx << 1) | valMps);
  }

  // 6.5.3 up-right diagonal, 6.5.4 horizontal, 6.5.5 vertical: (x, y) pairs.
  static std::vector<std::pair<int, int>> scanOrder(int blkSize, int scanIdx)
  {
    std::vector<std::pair<int, int>> scan;
    if (scanIdx == 0)
    {
      int x = 0;
      int y = 0;
      while (static_cast<int>(scan.size()) < blkSize * blkSize)
      {
        // Each pass climbs one anti-diagonal from its lower left end: (0,0), then (0,1), (1,0),
        // then (0,2), (1,1), (2,0). Past the middle the diagonals stick out of the block, and
        // positions outside are stepped over without being stored.
        while (y >= 0)
        {
          if (x < blkSize && y < blkSize)
            scan.emplace_back(x, y);
          y--;
          x++;
        }
        y = x;
        x = 0;
      }
    }
    else
    {
      for (int a = 0; a < blkSize; a++)
        for (int b = 0; b < blkSize; b++)
          scan.push_back(scanIdx == 1 ? std::make_pair(b, a) : std::make_pair(a, b));
    }
    return scan;
  }

  // 7.4.9.11.
  static int scanIdxFor(const ResidualCodingConditions& c)
  {
    const bool modeDependent = c.intra && (c.log2TrafoSize == 2 || (c.log2TrafoSize == 3 && c.cIdx == 0) ||
                                           (c.log2TrafoSize == 3 && c.chromaArrayType == 3));
    if (!modeDependent)
      return 0;
    // The ranges are centred on the pure horizontal mode 10 and the pure vertical mode 26. Modes
    // near horizontal take the vertical scan and modes near vertical the horizontal one.
    if (c.predModeIntra >= 6 && c.predModeIntra <= 14)
      return 2;
    if (c.predModeIntra >= 22 && c.predModeIntra <= 30)
      return 1;
    return 0;
  }

  // Follows the bitstream order: block flags, last position, then the sub-blocks from the last one
  // back to the DC one. Within a sub-block come significance, greater-1, greater-2, signs and
  // remaining levels. Every read moves the engine and context-coded reads also adapt a state, so
  // no two reads can be exchanged.
  DecodedResidual decode(const ResidualCodingConditions& c)
  {
    DecodedResidual out;
    const int side = 1 << c.log2TrafoSize;
    const int subSide = side >> 2;
    out.coeff.assign(side * side, 0);
    const int scanIdx = scanIdxFor(c);
    const std::vector<std::pair<int, int>> subScan = scanOrder(subSide, scanIdx);
    const std::vector<std::pair<int, int>> posScan = scanOrder(4, scanIdx);

    if (c.transformSkipEnabled && !c.transquantBypass && c.log2TrafoSize <= c.log2MaxTransformSkipSize)
      out.transformSkipFlag = int(m_engine.decodeDecision(m_transformSkip[c.cIdx == 0 ? 0 : 1]));
    if (!c.intra && c.explicitRdpcm && (out.transformSkipFlag || c.transquantBypass))
    {
      out.explicitRdpcmFlag = int(m_engine.decodeDecision(m_explicitRdpcmFlag[c.cIdx == 0 ? 0 : 1]));
      if (out.explicitRdpcmFlag)
        out.explicitRdpcmDir = int(m_engine.decodeDecision(m_explicitRdpcmDir[c.cIdx == 0 ? 0 : 1]));
    }

    // 9.3.4.2.3.
    const int ctxOffset = c.cIdx == 0 ? 3 * (c.log2TrafoSize - 2) + ((c.log2TrafoSize - 1) >> 2) : 15;
    // A 32x32 luma block has offset 10 and shift 1, so its prefix bins 0..8 use contexts 10..14; a
    // 4x4 one has offset 0 and shift 0 and uses 0..2.
    const int ctxShift = c.cIdx == 0 ? (c.log2TrafoSize + 1) >> 2 : c.log2TrafoSize - 2;
    const int prefixMax = (c.log2TrafoSize << 1) - 1;
    const int xPrefix = decodeLastPrefix(m_lastX, ctxOffset, ctxShift, prefixMax);
    const int yPrefix = decodeLastPrefix(m_lastY, ctxOffset, ctxShift, prefixMax);
    // The suffixes come after both prefixes in the stream, which is why the positions are not
    // completed while the prefixes are read.
    int lastX = lastPosition(xPrefix);
    int lastY = lastPosition(yPrefix);
    // With the vertical scan the two coordinates are coded in exchanged roles.
    if (scanIdx == 2)
      std::swap(lastX, lastY);

    int lastSubBlock = subSide * subSide - 1;
    int lastScanPos = 16;
    int xC = 0;
    int yC = 0;
    // Searches backwards from the end of the scan for the position just read, which yields its
    // sub-block and its index there. The search ends because the position lies within the block.
    // In a 4x4 diagonal scan, (1,0) gives sub-block 0 and index 2.
    do
    {
      if (lastScanPos == 0)
      {
        lastScanPos = 16;
        lastSubBlock--;
      }
      lastScanPos--;
      xC = (subScan[lastSubBlock].first << 2) + posScan[lastScanPos].first;
      yC = (subScan[lastSubBlock].second << 2) + posScan[lastScanPos].second;
    } while (xC != lastX || yC != lastY);

    std::vector<int> codedSubBlock(subSide * subSide, 0);
    const int log2TransformRange = c.extendedPrecision ? std::max(15, c.bitDepth + 6) : 15;
    bool anyGreater1SubBlock = false; // an earlier sub-block coded greater-1 flags
    // These two outlive the sub-block: the next one with greater-1 flags derives its context set
    // from them.
    int prevGreater1Ctx = 0;
    int prevGreater1Flag = 0;
    for (int i = lastSubBlock; i >= 0; i--)
    {
      const int xS = subScan[i].first;
      const int yS = subScan[i].second;
      bool escapeDataPresent = false;
      bool inferSbDcSigCoeffFlag = false;
      // The right and lower neighbours come later in the scan and are therefore already decoded;
      // those beyond the last sub-block still hold 0.
      const int csbfCtx = std::min(1, (xS < subSide - 1 ? codedSubBlock[yS * subSide + xS + 1] : 0) +
                                          (yS < subSide - 1 ? codedSubBlock[(yS + 1) * subSide + xS] : 0));
      if (i < lastSubBlock && i > 0)
      {
        codedSubBlock[yS * subSide + xS] =
            int(m_engine.decodeDecision(m_codedSubBlock[csbfCtx + (c.cIdx == 0 ? 0 : 2)]));
        inferSbDcSigCoeffFlag = true;
      }
      else
      {
        // The last and the DC sub-block have no flag in the stream. The DC one may still turn out
        // empty, so the inference for position 0 stays off here.
        codedSubBlock[yS * subSide + xS] = 1;
      }

      std::array<int, 16> sig{};
      for (int n = 15; n >= 0; n--)
      {
        xC = (xS << 2) + posScan[n].first;
        yC = (yS << 2) + posScan[n].second;
        if (i == lastSubBlock && n > lastScanPos)
          continue;
        if (xC == lastX && yC == lastY)
        {
          // The last position is significant by definition and has no bin.
          sig[n] = 1;
        }
        else if (codedSubBlock[yS * subSide + xS] && (n > 0 || !inferSbDcSigCoeffFlag))
        {
          sig[n] = int(m_engine.decodeDecision(
              m_sigCoeff[sigCtxInc(c, out.transformSkipFlag != 0, scanIdx, xC, yC, codedSubBlock, subSide)]));
          if (sig[n])
            inferSbDcSigCoeffFlag = false;
        }
        else if (n == 0 && codedSubBlock[yS * subSide + xS] && inferSbDcSigCoeffFlag)
        {
          // The sub-block was flagged as coded and its other 15 positions were zero, so this one
          // must be significant.
          sig[n] = 1;
        }
      }

      std::array<int, 16> greater1{};
      std::array<int, 16> greater2{};
      int firstSigScanPos = 16;
      int lastSigScanPos = -1;
      int numGreater1Flag = 0;
      int lastGreater1ScanPos = -1;
      int ctxSet = 0;
      int greater1Ctx = 0;
      for (int n = 15; n >= 0; n--)
      {
        if (!sig[n])
          continue;
        // At most eight greater-1 flags are coded per sub-block; further coefficients put their
        // whole excess over 1 into the remaining level.
        if (numGreater1Flag < 8)
        {
          // 9.3.4.2.6.
          if (numGreater1Flag == 0)
          {
            ctxSet = (i == 0 || c.cIdx > 0) ? 0 : 2;
            int lastGreater1Ctx = 1;
            if (anyGreater1SubBlock)
            {
              lastGreater1Ctx = prevGreater1Ctx;
              if (lastGreater1Ctx > 0 && prevGreater1Flag == 1)
                lastGreater1Ctx = 0;
            }
            // Context 0 means that the previous sub-block with greater-1 flags contained a flag of
            // 1, which selects the set for larger levels.
            if (lastGreater1Ctx == 0)
              ctxSet++;
            greater1Ctx = 1;
          }
          else if (greater1Ctx > 0)
          {
            // Counts up over flags of 0 and, once a flag is 1, stays at 0 for the rest of the
            // sub-block.
            greater1Ctx = prevGreater1Flag ? 0 : greater1Ctx + 1;
          }
          // Luma reaches at most 3 * 4 + 3 = 15, chroma 16 + 4 + 3 = 23.
          const int ctxInc = ctxSet * 4 + std::min(3, greater1Ctx) + (c.cIdx > 0 ? 16 : 0);
          greater1[n] = int(m_engine.decodeDecision(m_greater1[ctxInc]));
          prevGreater1Ctx = greater1Ctx;
          prevGreater1Flag = greater1[n];
          numGreater1Flag++;
          if (greater1[n] && lastGreater1ScanPos == -1)
            lastGreater1ScanPos = n;
          else if (greater1[n])
            escapeDataPresent = true;
        }
        else
        {
          escapeDataPresent = true;
        }
        if (lastSigScanPos == -1)
          lastSigScanPos = n;
        // The scan runs backwards, so this ends at the lowest significant position, whereas
        // lastSigScanPos keeps the first one met.
        firstSigScanPos = n;
      }
      if (numGreater1Flag > 0)
        anyGreater1SubBlock = true;

      const bool implicitRdpcmHere =
          c.intra && c.implicitRdpcm && out.transformSkipFlag && (c.predModeIntra == 10 || c.predModeIntra == 26);
      const bool signHidden =
          !(c.transquantBypass || implicitRdpcmHere || out.explicitRdpcmFlag) && lastSigScanPos - firstSigScanPos > 3;
      if (lastGreater1ScanPos != -1)
      {
        // Only the first coefficient with a greater-1 flag of 1 gets a greater-2 flag, in the
        // context set last chosen above.
        greater2[lastGreater1ScanPos] = int(m_engine.decodeDecision(m_greater2[ctxSet + (c.cIdx > 0 ? 4 : 0)]));
        if (greater2[lastGreater1ScanPos])
          escapeDataPresent = true;
      }
      // Alignment has to fall between the last context-coded bin and the first sign bin of the
      // sub-block.
      if (c.bypassAlignment && escapeDataPresent)
        m_engine.alignBypass();
      std::array<int, 16> sign{};
      for (int n = 15; n >= 0; n--)
      {
        if (sig[n] && (!c.signDataHiding || !signHidden || n != firstSigScanPos))
          sign[n] = int(m_engine.decodeBypass());
      }

      const int sbType = 2 * (c.cIdx == 0 ? 1 : 0) + ((out.transformSkipFlag || c.transquantBypass) ? 1 : 0);
      int numSigCoeff = 0;
      int sumAbsLevel = 0;
      bool firstRemaining = true;
      int cRiceParam = 0;
      int cLastAbsLevel = 0;
      int cLastRiceParam = c.persistentRice ? m_statCoeff[sbType] / 4 : 0;
      for (int n = 15; n >= 0; n--)
      {
        if (!sig[n])
          continue;
        const int baseLevel = 1 + greater1[n] + greater2[n];
        int remaining = 0;
        // A remaining level follows only if the flags could not settle the value. Among the first
        // eight coefficients that means base 3 for the one with a greater-2 flag and base 2 for
        // others; after that, base 1 suffices.
        if (baseLevel == ((numSigCoeff < 8) ? ((n == lastGreater1ScanPos) ? 3 : 2) : 1))
        {
          // 9.3.3.11.
          const int grow = cLastAbsLevel > 3 * (1 << cLastRiceParam) ? 1 : 0;
          // The parameter grows by at most one per coefficient: a level of 4 at parameter 0 leads
          // to 1, a level of 3 does not.
          cRiceParam = c.persistentRice ? cLastRiceParam + grow : std::min(cLastRiceParam + grow, 4);
          remaining = decodeRemaining(cRiceParam, c.extendedPrecision, log2TransformRange);
          if (c.persistentRice && firstRemaining)
          {
            // Only the first remaining level of a sub-block adapts the statistic. At 4, a value of
            // 6 or more raises it, 0 lowers it and 1..5 leave it unchanged.
            int& stat = m_statCoeff[sbType];
            if (remaining >= (3 << (stat / 4)))
              stat++;
            else if (2 * remaining < (1 << (stat / 4)) && stat > 0)
              stat--;
          }
          firstRemaining = false;
          cLastAbsLevel = baseLevel + remaining;
          cLastRiceParam = cRiceParam;
        }
        const int absLevel = baseLevel + remaining;
        int level = sign[n] ? -absLevel : absLevel;
        if (c.signDataHiding && signHidden)
        {
          sumAbsLevel += absLevel;
          // The hidden sign belongs to the coefficient visited last, when the sum is complete.
          // Levels 2, 1, 1, 1 add up to 5, which is odd and makes it negative.
          if (n == firstSigScanPos && (sumAbsLevel % 2) == 1)
            level = -level;
        }
        xC = (xS << 2) + posScan[n].first;
        yC = (yS << 2) + posScan[n].second;
        out.coeff[yC * side + xC] = level;
        numSigCoeff++;
      }
    }
    return out;
  }

  // StatCoeff[sbType]: sbType 2 luma, 0 chroma, plus 1 for transform skip or bypass.
  const std::array<int, 4>& statCoeff() const { return m_statCoeff; }
  // Context states by the standard's ctxInc.
  uint8_t sigCoeffState(int ctxInc) const { return m_sigCoeff[ctxInc]; }
  uint8_t codedSubBlockState(int ctxInc) const { return m_codedSubBlock[ctxInc]; }
  uint8_t lastXPrefixState(int ctxInc) const { return m_lastX[ctxInc]; }
  uint8_t lastYPrefixState(int ctxInc) const { return m_lastY[ctxInc]; }
  uint8_t greater1State(int ctxInc) const { return m_greater1[ctxInc]; }
  uint8_t greater2State(int ctxInc) const { return m_greater2[ctxInc]; }

private:
  // N comes from the context array, so the table row must supply at least that many values.
  template <size_t N> static void initSet(std::array<uint8_t, N>& set, const uint8_t* values, int sliceQp)
  {
    for (size_t i = 0; i < N; i++)
      set[i] = initialState(values[i], sliceQp);
  }

  int decodeLastPrefix(std::array<uint8_t, 30>& ctx, int ctxOffset, int ctxShift, int prefixMax)
  {
    int prefix = 0;
    // Truncated unary: a prefix of prefixMax has no terminating 0 bin.
    while (prefix < prefixMax && m_engine.decodeDecision(ctx[ctxOffset + (prefix >> ctxShift)]))
      prefix++;
    return prefix;
  }

  // 7.4.9.11: LastSignificantCoeffX from prefix and suffix (suffix read here).
  int lastPosition(int prefix)
  {
    if (prefix <= 3)
      return prefix;
    // Prefix 5 has one suffix bin and gives 6 or 7; prefix 9 has three and gives 24..31.
    const int suffixLength = (prefix >> 1) - 1;
    return (1 << suffixLength) * (2 + (prefix & 1)) + int(bypassRun(suffixLength));
  }

  // 9.3.4.2.5.
  static int sigCtxInc(const ResidualCodingConditions& c, bool transformSkip, int scanIdx, int xC, int yC,
                       const std::vector<int>& codedSubBlock, int subSide)
  {
    // Fifteen entries suffice: (3,3) ends every 4x4 scan, so it is either the last position, which
    // has no bin, or lies beyond it.
    static const int ctxIdxMap[15] = {0, 1, 4, 5, 2, 3, 4, 5, 6, 6, 8, 8, 7, 7, 8};
    int sigCtx = 0;
    if (c.transformSkipContext && (transformSkip || c.transquantBypass))
    {
      // Chroma gets 27 added on return, which makes 43.
      sigCtx = c.cIdx == 0 ? 42 : 16;
    }
    else if (c.log2TrafoSize == 2)
    {
      sigCtx = ctxIdxMap[(yC << 2) + xC];
    }
    else if (xC + yC == 0)
    {
      sigCtx = 0;
    }
    else
    {
      const int xS = xC >> 2;
      const int yS = yC >> 2;
      // Bit 0 stands for a coded right neighbour, bit 1 for a coded lower one. With only the right
      // one coded, the top rows get the higher contexts; with only the lower one, the left columns
      // do.
      int prevCsbf = 0;
      if (xS < subSide - 1)
        prevCsbf += codedSubBlock[yS * subSide + xS + 1];
      if (yS < subSide - 1)
        prevCsbf += codedSubBlock[(yS + 1) * subSide + xS] << 1;
      const int xP = xC & 3;
      const int yP = yC & 3;
      if (prevCsbf == 0)
        sigCtx = (xP + yP == 0) ? 2 : (xP + yP < 3) ? 1 : 0;
      else if (prevCsbf == 1)
        sigCtx = yP == 0 ? 2 : yP == 1 ? 1 : 0;
      else if (prevCsbf == 2)
        sigCtx = xP == 0 ? 2 : xP == 1 ? 1 : 0;
      else
        sigCtx = 2;
      if (c.cIdx == 0 && (xS > 0 || yS > 0))
        sigCtx += 3;
      // The offsets keep the block sizes apart. Luma ends at 21 + 3 + 2 = 26, just below the first
      // chroma context 27; chroma ends at 27 + 12 + 2 = 41.
      if (c.cIdx == 0)
        sigCtx += c.log2TrafoSize == 3 ? (scanIdx == 0 ? 9 : 15) : 21;
      else
        sigCtx += c.log2TrafoSize == 3 ? 9 : 12;
    }
    return c.cIdx == 0 ? sigCtx : 27 + sigCtx;
  }

  // n bypass bins, the first the most significant.
  uint32_t bypassRun(int n)
  {
    uint32_t v = 0;
    for (int i = 0; i < n; i++)
      v = (v << 1) | m_engine.decodeBypass();
    return v;
  }

  // 9.3.3.11: TR prefix with cMax 4 << cRiceParam, then EGk (k = cRiceParam + 1) or its
  // limited form (9.3.3.4 of the range extensions).
  int decodeRemaining(int cRiceParam, bool limited, int log2TransformRange)
  {
    int ones = 0;
    while (ones < 4 && m_engine.decodeBypass())
      ones++;
    // Fewer than four ones finish the value in the prefix: two ones at parameter 1 give 4 or 5.
    if (ones < 4)
      return (ones << cRiceParam) + int(bypassRun(cRiceParam));
    const int k = cRiceParam + 1;
    int suffixVal = 0;
    if (!limited)
    {
      int kk = k;
      // Each 1 bin skips a range that doubles in size. With k = 1, a single 1 adds 2 and leaves
      // two bins to read, for a suffix of 2..5.
      while (m_engine.decodeBypass())
      {
        suffixVal += 1 << kk;
        kk++;
      }
      suffixVal += int(bypassRun(kk));
    }
    else
    {
      // With a range of 15 the extension stops after 13 ones without a terminating 0. The suffix
      // then has the full 15 bins, so this longest prefix makes 4 + 13 + 15 = 32 bins.
      const int maxPreExtLen = 28 - log2TransformRange;
      int preExtLen = 0;
      while (preExtLen < maxPreExtLen && m_engine.decodeBypass())
        preExtLen++;
      const int escapeLength = preExtLen == maxPreExtLen ? log2TransformRange : preExtLen + k;
      suffixVal = int(bypassRun(escapeLength)) + (((1 << preExtLen) - 1) << k);
    }
    // Adds the values that the four-ones prefix has already passed over.
    return suffixVal + (4 << cRiceParam);
  }

  CabacReferenceDecoder& m_engine;
  std::array<uint8_t, 2> m_transformSkip{};
  std::array<uint8_t, 2> m_explicitRdpcmFlag{};
  std::array<uint8_t, 2> m_explicitRdpcmDir{};
  std::array<uint8_t, 30> m_lastX{};
  std::array<uint8_t, 30> m_lastY{};
  std::array<uint8_t, 4> m_codedSubBlock{};
  std::array<uint8_t, 44> m_sigCoeff{};
  std::array<uint8_t, 24> m_greater1{};
  std::array<uint8_t, 6> m_greater2{};
  // Not reset by decode(), so adaptation continues across blocks.
  std::array<int, 4> m_statCoeff{};
};
