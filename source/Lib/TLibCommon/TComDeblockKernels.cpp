/*
 * Decides on and applies the smoothing of one line of samples across a block edge, working in
 * place around q0. The second derivatives measure how flat each side is, and strongFilterAllowed
 * turns such a measure and the thresholds into the choice that a caller passes to filterLumaLine.
 * Chroma has a single, simpler filter. Nothing is kept between calls; the threshold tables are
 * constant data that these kernels do not read themselves.
 */
#include "TLibCommon/TComDeblockKernels.h"

#include "TLibCommon/CommonDef.h"

#include <cstdlib>

const uint8_t g_aucDeblockBeta[DEBLOCK_BETA_TABLE_SIZE] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
    16, 17, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62, 64};

const uint8_t g_aucDeblockTc[DEBLOCK_TC_TABLE_SIZE] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0,  0,  0,  0,  0,  0,  0,  0,
                                                       1, 1, 1, 1, 1, 1, 1, 1, 1, 2,  2,  2,  2,  3,  3,  3,  3,  4,
                                                       4, 4, 5, 5, 6, 6, 7, 8, 9, 10, 11, 13, 14, 16, 18, 20, 22, 24};

namespace DeblockKernels
{
int secondDerivativeP(const Sample* q0, int offset)
{
  return std::abs(q0[-3 * offset] - 2 * q0[-2 * offset] + q0[-offset]);
}

int secondDerivativeQ(const Sample* q0, int offset)
{
  return std::abs(q0[0] - 2 * q0[offset] + q0[2 * offset]);
}

bool strongFilterAllowed(const Sample* q0, int offset, int doubleD, int beta, int tc)
{
  // All three conditions must hold: flat sides, small curvature and a small step at the edge. The
  // comparisons are strict, so a beta of 0 always rejects the line.
  const int p0 = q0[-offset];
  const int p3 = q0[-4 * offset];
  const int q3 = q0[3 * offset];
  return std::abs(p3 - p0) + std::abs(q0[0] - q3) < (beta >> 3) && doubleD < (beta >> 2) &&
         std::abs(p0 - q0[0]) < ((5 * tc + 1) >> 1);
}

void filterLumaLine(Sample* q0, int offset, int tc, bool strong, bool pUntouched, bool qUntouched, bool dEp, bool dEq,
                    int bitDepth)
{
  const int p0 = q0[-offset];
  const int p1 = q0[-2 * offset];
  const int p2 = q0[-3 * offset];
  const int p3 = q0[-4 * offset];
  const int s0 = q0[0];
  const int q1 = q0[offset];
  const int q2 = q0[2 * offset];
  const int q3 = q0[3 * offset];
  const int maxVal = (1 << bitDepth) - 1;

  // Results start as copies of the input, so samples that the chosen filter leaves alone are
  // written back unchanged.
  int newP[3] = {p0, p1, p2};
  int newQ[3] = {s0, q1, q2};
  if (strong)
  {
    const int tc2 = 2 * tc;
    // No clip to the sample range is needed: the weighted mean lies within it, and limiting the
    // change to 2 * tc only moves the result back towards the old sample. With 100 on the P side,
    // 108 on the Q side and tc = 4, p0 becomes 828 >> 3 = 103.
    newP[0] = Clip3(p0 - tc2, p0 + tc2, (p2 + 2 * p1 + 2 * p0 + 2 * s0 + q1 + 4) >> 3);
    newP[1] = Clip3(p1 - tc2, p1 + tc2, (p2 + p1 + p0 + s0 + 2) >> 2);
    newP[2] = Clip3(p2 - tc2, p2 + tc2, (2 * p3 + 3 * p2 + p1 + p0 + s0 + 4) >> 3);
    newQ[0] = Clip3(s0 - tc2, s0 + tc2, (p1 + 2 * p0 + 2 * s0 + 2 * q1 + q2 + 4) >> 3);
    newQ[1] = Clip3(q1 - tc2, q1 + tc2, (p0 + s0 + q1 + q2 + 2) >> 2);
    newQ[2] = Clip3(q2 - tc2, q2 + tc2, (p0 + s0 + q1 + 3 * q2 + 2 * q3 + 4) >> 3);
  }
  else
  {
    // With p1 = p0 = 100 and q0 = q1 = 108, delta is (72 - 24 + 8) >> 4 = 3, so p0 becomes 103 and
    // q0 105.
    int delta = (9 * (s0 - p0) - 3 * (q1 - p1) + 8) >> 4;
    // A step this large is taken for picture content, and the line stays as it is.
    if (std::abs(delta) >= tc * 10)
    {
      return;
    }
    delta = Clip3(-tc, tc, delta);
    newP[0] = Clip3(0, maxVal, p0 + delta);
    newQ[0] = Clip3(0, maxVal, s0 - delta);
    const int halfTc = tc >> 1;
    if (dEp)
    {
      // p1 moves by at most half of tc, and the unclipped-by-range delta of p0 feeds into it. In
      // the example above with p2 = 100 and tc = 4, the change is (100 - 100 + 3) >> 1 = 1.
      newP[1] = Clip3(0, maxVal, p1 + Clip3(-halfTc, halfTc, (((p2 + p0 + 1) >> 1) - p1 + delta) >> 1));
    }
    if (dEq)
    {
      newQ[1] = Clip3(0, maxVal, q1 + Clip3(-halfTc, halfTc, (((q2 + s0 + 1) >> 1) - q1 - delta) >> 1));
    }
  }

  for (int k = 0; k < 3; k++)
  {
    if (!pUntouched)
    {
      q0[-(k + 1) * offset] = static_cast<Sample>(newP[k]);
    }
    if (!qUntouched)
    {
      q0[k * offset] = static_cast<Sample>(newQ[k]);
    }
  }
}

void filterChromaLine(Sample* q0, int offset, int tc, bool pUntouched, bool qUntouched, int bitDepth)
{
  const int p0 = q0[-offset];
  const int p1 = q0[-2 * offset];
  const int s0 = q0[0];
  const int q1 = q0[offset];
  const int maxVal = (1 << bitDepth) - 1;
  // One delta serves both sides with opposite signs. For 100, 100 | 108, 108 it is (32 - 8 + 4) >>
  // 3 = 3, provided tc is at least 3.
  const int delta = Clip3(-tc, tc, ((((s0 - p0) * 4) + p1 - q1 + 4) >> 3));
  if (!pUntouched)
  {
    q0[-offset] = static_cast<Sample>(Clip3(0, maxVal, p0 + delta));
  }
  if (!qUntouched)
  {
    q0[0] = static_cast<Sample>(Clip3(0, maxVal, s0 - delta));
  }
}
} // namespace DeblockKernels
