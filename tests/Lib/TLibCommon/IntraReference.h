// Direct transcription of H.265 8.4.4.2.2 to 8.4.4.2.6 (substitution, filtering, planar, DC and
// angular prediction) for the intra tests.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace h265
{
// Reference samples of an nTbS block: left[y + 1] = p[-1][y], top[x + 1] = p[x][-1], both with
// the corner p[-1][-1] at index 0; y and x run to 2 nTbS - 1.
struct RefSamples
{
  // p() tests x first, so the corner is read and written as left[0]; top[0] is not reached through
  // it.
  std::vector<int> left;
  std::vector<int> top;
  int& p(int x, int y) { return x < 0 ? left[y + 1] : top[x + 1]; }
  int p(int x, int y) const { return x < 0 ? left[y + 1] : top[x + 1]; }
};

// Indexed by mode, in 1/32 sample per row: 32 is a 45 degree slope, 0 is straight. Entries 0 and 1
// only fill the slots of planar and DC, which predict() handles before it looks here.
constexpr int INTRA_PRED_ANGLE[35] = {0,   0,   32,  26,  21,  17, 13, 9,  5, 2, 0, -2, -5, -9, -13, -17, -21, -26,
                                      -32, -26, -21, -17, -13, -9, -5, -2, 0, 2, 5, 9,  13, 17, 21,  26,  32};
// Valid for modes 11 to 25 only, the ones with a negative angle; others index outside the table.
// Mode 18 reads entry 7, -256, which is 8192 / -32.
inline int invAngleOf(int mode)
{
  static const std::vector<int> table = {-4096, -1638, -910, -630, -482, -390,  -315, -256,
                                         -315,  -390,  -482, -630, -910, -1638, -4096};
  return table[static_cast<size_t>(mode - 11)];
}

// Rounds up when n is not a power of two; 32 gives 5.
inline int log2Of(int n)
{
  int k = 0;
  while ((1 << k) < n)
  {
    k++;
  }
  return k;
}

// 8.4.4.2.2: avail has the layout of the samples.
inline RefSamples substitute(RefSamples p, const RefSamples& avail, int nTbS, int bitDepth)
{
  std::vector<std::pair<int, int>> order; // the search order: up the left column, then along the top
  for (int y = 2 * nTbS - 1; y >= -1; y--)
  {
    order.emplace_back(-1, y);
  }
  for (int x = 0; x < 2 * nTbS; x++)
  {
    order.emplace_back(x, -1);
  }
  // A non-zero entry in avail means available.
  const bool any = std::any_of(order.begin(), order.end(), [&](auto xy) { return avail.p(xy.first, xy.second) != 0; });
  if (!any)
  {
    for (auto [x, y] : order)
    {
      p.p(x, y) = 1 << (bitDepth - 1);
    }
    return p;
  }
  // Seeds the start of the search order with the first available sample, so the passes below have
  // a settled neighbour to copy from.
  if (!avail.p(-1, 2 * nTbS - 1))
  {
    for (auto [x, y] : order)
    {
      if (avail.p(x, y))
      {
        p.p(-1, 2 * nTbS - 1) = p.p(x, y);
        break;
      }
    }
  }
  // Must run upwards: each gap copies the sample below it, which is either available or already
  // filled.
  for (int y = 2 * nTbS - 2; y >= -1; y--)
  {
    if (!avail.p(-1, y))
    {
      p.p(-1, y) = p.p(-1, y + 1);
    }
  }
  // Runs after the left column because x = 0 copies the corner, which that loop has settled.
  for (int x = 0; x < 2 * nTbS; x++)
  {
    if (!avail.p(x, -1))
    {
      p.p(x, -1) = p.p(x - 1, -1);
    }
  }
  return p;
}

// Planar has distance min(26, 10) = 10, so it is filtered at every size but 4. At size 8 the only
// angular modes above 7 are 2, 18 and 34; at 16 all but 9 to 11 and 25 to 27 pass; at 32 all but
// 10 and 26.
inline bool filterFlag(int mode, int nTbS)
{
  if (mode == 1 || nTbS == 4)
  {
    return false;
  }
  const int minDistVerHor = std::min(std::abs(mode - 26), std::abs(mode - 10));
  const int intraHorVerDistThres = nTbS == 8 ? 7 : nTbS == 16 ? 1 : 0;
  return minDistVerHor > intraHorVerDistThres;
}

// 8.4.4.2.3 for a block whose filterFlag is 1; strongUsed reports biIntFlag.
inline RefSamples filter(const RefSamples& p, int nTbS, bool isLuma, bool strongEnabled, int bitDepth, bool& strongUsed)
{
  // Results go to a copy, so each tap reads unfiltered neighbours. The two far ends are never
  // rewritten and keep their input value.
  RefSamples pF = p;
  const int n2 = 2 * nTbS;
  // Both edges must be nearly straight: corner plus far end minus twice the middle. At 8 bits the
  // limit is 8, so 100, 105, 110 gives 0 and passes.
  strongUsed = strongEnabled && isLuma && nTbS == 32 &&
               std::abs(p.p(-1, -1) + p.p(n2 - 1, -1) - 2 * p.p(nTbS - 1, -1)) < (1 << (bitDepth - 5)) &&
               std::abs(p.p(-1, -1) + p.p(-1, n2 - 1) - 2 * p.p(-1, nTbS - 1)) < (1 << (bitDepth - 5));
  if (strongUsed)
  {
    for (int y = 0; y <= 62; y++)
    {
      pF.p(-1, y) = ((63 - y) * p.p(-1, -1) + (y + 1) * p.p(-1, 63) + 32) >> 6;
    }
    for (int x = 0; x <= 62; x++)
    {
      pF.p(x, -1) = ((63 - x) * p.p(-1, -1) + (x + 1) * p.p(63, -1) + 32) >> 6;
    }
    return pF;
  }
  pF.p(-1, -1) = (p.p(-1, 0) + 2 * p.p(-1, -1) + p.p(0, -1) + 2) >> 2;
  for (int y = 0; y <= n2 - 2; y++)
  {
    pF.p(-1, y) = (p.p(-1, y + 1) + 2 * p.p(-1, y) + p.p(-1, y - 1) + 2) >> 2;
  }
  for (int x = 0; x <= n2 - 2; x++)
  {
    pF.p(x, -1) = (p.p(x - 1, -1) + 2 * p.p(x, -1) + p.p(x + 1, -1) + 2) >> 2;
  }
  return pF;
}

// predSamples[y * nTbS + x] for mode; boundary filters for luma as 8.4.4.2.5 and 8.4.4.2.6.
inline std::vector<int> predict(const RefSamples& p, int nTbS, int mode, bool isLuma, int bitDepth,
                                bool disableIntraBoundaryFilter)
{
  std::vector<int> pred(static_cast<size_t>(nTbS * nTbS));
  auto at = [&](int x, int y) -> int& { return pred[static_cast<size_t>(y * nTbS + x)]; };
  const int maxValue = (1 << bitDepth) - 1;
  if (mode == 0)
  {
    // The four weights add up to 2 nTbS, hence log2 + 1; the added nTbS is half of that, for
    // rounding.
    const int shift = log2Of(nTbS) + 1;
    for (int y = 0; y < nTbS; y++)
    {
      for (int x = 0; x < nTbS; x++)
      {
        at(x, y) = ((nTbS - 1 - x) * p.p(-1, y) + (x + 1) * p.p(nTbS, -1) + (nTbS - 1 - y) * p.p(x, -1) +
                    (y + 1) * p.p(-1, nTbS) + nTbS) >>
                   shift;
      }
    }
    return pred;
  }
  if (mode == 1)
  {
    int sum = nTbS;
    for (int i = 0; i < nTbS; i++)
    {
      sum += p.p(i, -1) + p.p(-1, i);
    }
    const int dcVal = sum >> (log2Of(nTbS) + 1);
    std::fill(pred.begin(), pred.end(), dcVal);
    if (isLuma && nTbS < 32)
    {
      // The corner touches both edges, so it is blended with both: neighbours 100 and 120 with
      // dcVal 80 give 382 >> 2 = 95.
      at(0, 0) = (p.p(-1, 0) + 2 * dcVal + p.p(0, -1) + 2) >> 2;
      for (int x = 1; x < nTbS; x++)
      {
        at(x, 0) = (p.p(x, -1) + 3 * dcVal + 2) >> 2;
      }
      for (int y = 1; y < nTbS; y++)
      {
        at(0, y) = (p.p(-1, y) + 3 * dcVal + 2) >> 2;
      }
    }
    return pred;
  }
  const int angle = INTRA_PRED_ANGLE[mode];
  // Offset by nTbS so that ref() accepts negative indices, down to -nTbS at angle -32.
  std::vector<int> refStore(static_cast<size_t>(4 * nTbS + 1));
  auto ref = [&](int x) -> int& { return refStore[static_cast<size_t>(x + nTbS)]; };
  const bool vertical = mode >= 18;
  // main(x): p[-1 + x][-1] for vertical modes, p[-1][-1 + x] for horizontal ones.
  auto mainRef = [&](int x) { return vertical ? p.p(-1 + x, -1) : p.p(-1, -1 + x); };
  auto sideRef = [&](int x) { return vertical ? p.p(-1, -1 + x) : p.p(-1 + x, -1); };
  for (int x = 0; x <= nTbS; x++)
  {
    ref(x) = mainRef(x);
  }
  if (angle < 0)
  {
    // At -1 the lowest index read is ref(0), so no extension is needed. Below that, side samples
    // are projected onto the main line: in mode 18, x = -1 gives 384 >> 8 = 1, which is p[-1][0].
    if (((nTbS * angle) >> 5) < -1)
    {
      for (int x = (nTbS * angle) >> 5; x <= -1; x++)
      {
        ref(x) = sideRef((x * invAngleOf(mode) + 128) >> 8);
      }
    }
  }
  else
  {
    for (int x = nTbS + 1; x <= 2 * nTbS; x++)
    {
      ref(x) = mainRef(x);
    }
  }
  for (int y = 0; y < nTbS; y++)
  {
    for (int x = 0; x < nTbS; x++)
    {
      // (x, y) in the frame of the main reference.
      const int iIdx = ((y + 1) * angle) >> 5;
      // The mask keeps the fraction in 0..31 for negative angles too: -17 gives iIdx -1 and iFact
      // 15, and -32 + 15 = -17.
      const int iFact = ((y + 1) * angle) & 31;
      const int value =
          iFact != 0 ? ((32 - iFact) * ref(x + iIdx + 1) + iFact * ref(x + iIdx + 2) + 16) >> 5 : ref(x + iIdx + 1);
      (vertical ? at(x, y) : at(y, x)) = value;
    }
  }
  // Only the purely vertical and horizontal modes get this. Half the gradient along the side edge
  // is added, which can leave the sample range: 250 + ((110 - 90) >> 1) = 260 is clamped to 255 at
  // 8 bits.
  if ((mode == 26 || mode == 10) && isLuma && nTbS < 32 && !disableIntraBoundaryFilter)
  {
    for (int y = 0; y < nTbS; y++)
    {
      if (mode == 26)
      {
        at(0, y) = std::clamp(p.p(0, -1) + ((p.p(-1, y) - p.p(-1, -1)) >> 1), 0, maxValue);
      }
      else
      {
        at(y, 0) = std::clamp(p.p(-1, 0) + ((p.p(y, -1) - p.p(-1, -1)) >> 1), 0, maxValue);
      }
    }
  }
  return pred;
}
} // namespace h265
