/*
 * Turns H.265 initValues and the slice QP into CABAC start states, and supplies the tables that
 * step those states and price bins. A state packs (probState << 1) | mps in one byte, so flipping
 * the low bit swaps the MPS and LPS roles in a cost lookup. The bin-indexed transition table is
 * filled at run time and must be built before the first stepWithBin; stepMps and stepLps read
 * compile-time tables instead.
 */
#include "ContextModel.h"

#include "CommonDef.h"

// All zero until buildTransitionTable runs; a stepWithBin before that would drop any context to
// state 0.
uint8_t ContextModel::s_transitionTable[128][2] = {};

// Estimated bin costs in 1/32768 bit, per probState the MPS cost then the LPS cost.
const int ContextModel::s_binCost[128] = {
  31523, 34297,  29856, 36028,  28388, 37716,  26612, 39963,  24752, 42538,  23196, 44891,  21645, 47445,  20310, 49833,
  19079, 52215,  17878, 54723,  16708, 57371,  15752, 59703,  14816, 62157,  13923, 64670,  13127, 67072,  12368, 69525,
  11597, 72194,  10963, 74547,  10350, 76973,  9732,  79583,  9253,  81736,  8692,  84420,  8254,  86651,  7757,  89344,
  7321,  91870,  6936,  94231,  6565,  96648,  6209,  99111,  5855,  101712, 5593,  103751, 5244,  106627, 5006,  108707,
  4689,  111640, 4454,  113959, 4200,  116603, 3967,  119182, 3802,  121114, 3609,  123476, 3407,  126106, 3216,  128736,
  3073,  130808, 2911,  133297, 2742,  136034, 2581,  138822, 2440,  141405, 2356,  143016, 2216,  145842, 2077,  148855,
  1993,  150758, 1891,  153187, 1808,  155279, 1696,  158246, 1650,  159523, 1512,  163576, 1466,  165045, 1374,  168023,
  1292,  170923, 1217,  173684, 1191,  174686, 1135,  176943, 1055,  180397, 999,   182925, 954,   185123, 268,   245691};

// The high four bits of initValue give the slope over QP, the low four the offset. For 107 at QP
// 32: slope -15, offset 72, pre = -30 + 72 = 42, so mps 0, probState 21 and state 42.
uint8_t ContextModel::initialState(int qp, int initValue)
{
  qp = Clip3(0, 51, qp);
  const int slope = ((initValue >> 4) * 5) - 45;
  const int offset = ((initValue & 15) << 3) - 16;
  // The clip to 1..126 keeps probState at 62 or below; 63 never adapts and serves the terminating
  // bin.
  const int pre = Clip3(1, 126, ((slope * qp) >> 4) + offset);
  const int mps = pre >= 64 ? 1 : 0;
  const int probState = mps ? pre - 64 : 63 - pre;
  return uint8_t((probState << 1) | mps);
}

void ContextModel::buildTransitionTable()
{
  for (int state = 0; state < 128; state++)
  {
    for (int bin = 0; bin < 2; bin++)
    {
      // The low bit of state is the MPS. From state 0, bin 0 leads to 2 (probState 1) and bin 1 to
      // 1 (same probState, MPS flipped).
      s_transitionTable[state][bin] = bin == (state & 1) ? s_nextStateOnMps[state] : s_nextStateOnLps[state];
    }
  }
}
