// Deblocking as H.265 8.7.2 writes it, for the deblocking tests: the tables typed from
// Tables 8-10 and 8-12, the luma decisions and filters of one 4-line segment and the chroma
// filter of one line, on a plane given as origin and stride.
#pragma once

#include "TLibCommon/TypeDef.h"

#include <cstdlib>

namespace deblockref
{
// Table 8-12, by Q = 0..51 (beta') and Q = 0..53 (tC').
inline constexpr int BETA_PRIME[52] = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  6,  7,
                                       8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 22, 24, 26, 28, 30, 32,
                                       34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62, 64};
inline constexpr int TC_PRIME[54] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0,  0,  0,  0,  0,  0,  0,  0,
                                     1, 1, 1, 1, 1, 1, 1, 1, 1, 2,  2,  2,  2,  3,  3,  3,  3,  4,
                                     4, 4, 5, 5, 6, 6, 7, 8, 9, 10, 11, 13, 14, 16, 18, 20, 22, 24};

inline int clip3(int lo, int hi, int v)
{
  return v < lo ? lo : (v > hi ? hi : v);
}

// QpC of a chroma edge from qPi (Table 8-10 for 4:2:0, Min(qPi, 51) otherwise).
inline int chromaQp(int qPi, ChromaFormatIdc format)
{
  if (format != CHROMA_420)
  {
    return qPi < 51 ? qPi : 51;
  }
  static constexpr int MID[13] = {29, 30, 31, 32, 33, 33, 34, 34, 35, 35, 36, 36, 37}; // qPi 30..42
  if (qPi < 30)
  {
    return qPi;
  }
  return qPi <= 42 ? MID[qPi - 30] : qPi - 6;
}

// Access to sample k of line i across an edge: k >= 0 is q_k, k < 0 is p_(-k-1).
struct EdgeLines
{
  Sample* q0; // q0 of line 0
  int across; // step from p0 to q0
  int along;  // step from line i to line i + 1
  Sample& at(int line, int k) const { return q0[line * along + k * across]; }
};

// Luma edge segment of 4 lines (H.265 8.7.2.5.3, 8.7.2.5.6, 8.7.2.5.7).
inline void lumaSegment(const EdgeLines& e, int bS, int qpQ, int qpP, int betaOffsetDiv2, int tcOffsetDiv2,
                        int bitDepth, bool noP, bool noQ)
{
  const int qPL = (qpQ + qpP + 1) >> 1;
  const int beta = BETA_PRIME[clip3(0, 51, qPL + (betaOffsetDiv2 << 1))] * (1 << (bitDepth - 8));
  const int tC = TC_PRIME[clip3(0, 53, qPL + 2 * (bS - 1) + (tcOffsetDiv2 << 1))] * (1 << (bitDepth - 8));
  auto p = [&](int i, int k) { return int(e.at(i, -k - 1)); };
  auto q = [&](int i, int k) { return int(e.at(i, k)); };
  const int dp0 = std::abs(p(0, 2) - 2 * p(0, 1) + p(0, 0));
  const int dp3 = std::abs(p(3, 2) - 2 * p(3, 1) + p(3, 0));
  const int dq0 = std::abs(q(0, 2) - 2 * q(0, 1) + q(0, 0));
  const int dq3 = std::abs(q(3, 2) - 2 * q(3, 1) + q(3, 0));
  const int dpq0 = dp0 + dq0;
  const int dpq3 = dp3 + dq3;
  const int d = dpq0 + dpq3;
  if (d >= beta)
  {
    return; // dE = 0
  }
  auto dSam = [&](int i, int dpq)
  {
    return dpq < (beta >> 2) && std::abs(p(i, 3) - p(i, 0)) + std::abs(q(i, 0) - q(i, 3)) < (beta >> 3) &&
           std::abs(p(i, 0) - q(i, 0)) < ((5 * tC + 1) >> 1);
  };
  const int dE = (dSam(0, 2 * dpq0) && dSam(3, 2 * dpq3)) ? 2 : 1;
  const bool dEp = dp0 + dp3 < ((beta + (beta >> 1)) >> 3);
  const bool dEq = dq0 + dq3 < ((beta + (beta >> 1)) >> 3);
  const int maxVal = (1 << bitDepth) - 1;

  for (int i = 0; i < 4; i++)
  {
    const int p0 = p(i, 0), p1 = p(i, 1), p2 = p(i, 2), p3 = p(i, 3);
    const int q0 = q(i, 0), q1 = q(i, 1), q2 = q(i, 2), q3 = q(i, 3);
    int pOut[3] = {p0, p1, p2};
    int qOut[3] = {q0, q1, q2};
    int nDp = 0;
    int nDq = 0;
    if (dE == 2)
    {
      nDp = nDq = 3;
      pOut[0] = clip3(p0 - 2 * tC, p0 + 2 * tC, (p2 + 2 * p1 + 2 * p0 + 2 * q0 + q1 + 4) >> 3);
      pOut[1] = clip3(p1 - 2 * tC, p1 + 2 * tC, (p2 + p1 + p0 + q0 + 2) >> 2);
      pOut[2] = clip3(p2 - 2 * tC, p2 + 2 * tC, (2 * p3 + 3 * p2 + p1 + p0 + q0 + 4) >> 3);
      qOut[0] = clip3(q0 - 2 * tC, q0 + 2 * tC, (p1 + 2 * p0 + 2 * q0 + 2 * q1 + q2 + 4) >> 3);
      qOut[1] = clip3(q1 - 2 * tC, q1 + 2 * tC, (p0 + q0 + q1 + q2 + 2) >> 2);
      qOut[2] = clip3(q2 - 2 * tC, q2 + 2 * tC, (p0 + q0 + q1 + 3 * q2 + 2 * q3 + 4) >> 3);
    }
    else
    {
      int delta = (9 * (q0 - p0) - 3 * (q1 - p1) + 8) >> 4;
      if (std::abs(delta) < tC * 10)
      {
        delta = clip3(-tC, tC, delta);
        pOut[0] = clip3(0, maxVal, p0 + delta);
        qOut[0] = clip3(0, maxVal, q0 - delta);
        nDp = nDq = 1;
        if (dEp)
        {
          pOut[1] = clip3(0, maxVal, p1 + clip3(-(tC >> 1), tC >> 1, (((p2 + p0 + 1) >> 1) - p1 + delta) >> 1));
          nDp = 2;
        }
        if (dEq)
        {
          qOut[1] = clip3(0, maxVal, q1 + clip3(-(tC >> 1), tC >> 1, (((q2 + q0 + 1) >> 1) - q1 - delta) >> 1));
          nDq = 2;
        }
      }
    }
    if (noP)
    {
      nDp = 0;
    }
    if (noQ)
    {
      nDq = 0;
    }
    for (int k = 0; k < nDp; k++)
    {
      e.at(i, -k - 1) = Sample(pOut[k]);
    }
    for (int k = 0; k < nDq; k++)
    {
      e.at(i, k) = Sample(qOut[k]);
    }
  }
}

// One chroma line of an edge with bS 2 (H.265 8.7.2.5.5, 8.7.2.5.8); cQpPicOffset from the PPS.
inline void chromaLine(const EdgeLines& e, int line, int qpQ, int qpP, int cQpPicOffset, int tcOffsetDiv2, int bitDepth,
                       ChromaFormatIdc format, bool noP, bool noQ)
{
  const int qPi = ((qpQ + qpP + 1) >> 1) + cQpPicOffset;
  const int qpC = chromaQp(qPi, format);
  const int tC = TC_PRIME[clip3(0, 53, qpC + 2 + (tcOffsetDiv2 << 1))] * (1 << (bitDepth - 8));
  const int p0 = e.at(line, -1), p1 = e.at(line, -2), q0 = e.at(line, 0), q1 = e.at(line, 1);
  const int delta = clip3(-tC, tC, ((((q0 - p0) << 2) + p1 - q1 + 4) >> 3));
  const int maxVal = (1 << bitDepth) - 1;
  if (!noP)
  {
    e.at(line, -1) = Sample(clip3(0, maxVal, p0 + delta));
  }
  if (!noQ)
  {
    e.at(line, 0) = Sample(clip3(0, maxVal, q0 - delta));
  }
}
} // namespace deblockref
