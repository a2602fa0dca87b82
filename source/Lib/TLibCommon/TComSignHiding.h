// The sign-hiding state of one coefficient group of 16 scan positions, shared by plain
// quantisation and RDOQ.
#pragma once

#include "TLibCommon/TypeDef.h"

#include <cstdint>

constexpr int SIGN_HIDING_DISTANCE = 4; // first to last significant position of a hidden-sign group

struct SignHidingGroup
{
  int firstNZ = 16;               // first significant scan position, 16 when none
  int lastNZ = -1;                // last significant scan position, -1 when none
  bool isLastGroup = false;       // holds the TU's last significant coefficient
  int hiddenSign = 0;             // 1 when the first significant level is negative
  bool needsParityChange = false; // the group hides a sign and its level parity disagrees with it
};

// Groups are visited from the end of the scan; lastGroupSeen carries over between them.
inline SignHidingGroup analyseSignHidingGroup(const Coefficient* levels, const uint32_t* scan, bool& lastGroupSeen)
{
  SignHidingGroup g;
  for (int n = 15; n >= 0 && g.lastNZ < 0; n--)
  {
    if (levels[scan[n]] != 0)
      g.lastNZ = n;
  }
  for (int n = 0; n < 16 && g.firstNZ == 16; n++)
  {
    if (levels[scan[n]] != 0)
      g.firstNZ = n;
  }
  g.isLastGroup = g.lastNZ >= 0 && !lastGroupSeen;
  lastGroupSeen = lastGroupSeen || g.lastNZ >= 0;
  if (g.lastNZ - g.firstNZ < SIGN_HIDING_DISTANCE)
    return g;
  int32_t paritySum = 0;
  for (int n = g.firstNZ; n <= g.lastNZ; n++)
    paritySum += levels[scan[n]];
  g.hiddenSign = levels[scan[g.firstNZ]] > 0 ? 0 : 1;
  g.needsParityChange = g.hiddenSign != (paritySum & 1);
  return g;
}
