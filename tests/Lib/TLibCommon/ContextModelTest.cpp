/*
 * Checks how CABAC context states are initialised, how they move and what a bin costs, then how
 * buffers lay contexts out over arrays owned by the caller. A state packs probState above bit 0
 * and the MPS into bit 0, which is why expected values are written as (p << 1) | mps. The buffer
 * tests build on the same initialisation: initContexts fills the states from one row of a table,
 * and estimateInitCost weighs another row against them.
 */
#include "TLibCommon/ContextModel3DBuffer.h"
#include "TLibCommon/ContextTables.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ContextModelTest, InitialisationFromInitValue)
{
  // 154 gives slope 0 and offset 64, so the QP drops out and the state is the same for the whole
  // range.
  for (int qp : {-5, 0, 22, 37, 51, 60})
    EXPECT_EQ(ContextModel::initialState(qp, 154), 1) << qp; // probState 0, mps 1
  // Here pre = (-45 * 51 >> 4) - 16 = -160, which is clipped to 1 and gives probState 63 - 1 = 62.
  EXPECT_EQ(ContextModel::initialState(51, 0), (62 << 1) | 0);
  // The QP is clipped to 0..51 before use, so -3 acts as 0 and 70 as 51.
  EXPECT_EQ(ContextModel::initialState(-3, 139), ContextModel::initialState(0, 139));
  EXPECT_EQ(ContextModel::initialState(70, 139), ContextModel::initialState(51, 139));
  // initValue 197 at QP 32: slope 15, offset 24, pre = (480 >> 4) + 24 = 54 -> probState 9, mps 0.
  EXPECT_EQ(ContextModel::initialState(32, 197), (9 << 1) | 0);
  // initValue 63 at QP 26: slope -30, offset 104, pre = (-780 >> 4) + 104 = 55 -> probState 8, mps 0
  // (the shift rounds towards minus infinity).
  EXPECT_EQ(ContextModel::initialState(26, 63), (8 << 1) | 0);
}

TEST(ContextModelTest, TransitionAndCostTables)
{
  ContextModel::buildTransitionTable();
  // The second index is the coded bin. State 0 has MPS 0, so bin 1 is an LPS; at probState 0 that
  // swaps the MPS and leads to state 1.
  EXPECT_EQ(ContextModel::s_transitionTable[0][1], 1);
  EXPECT_EQ(ContextModel::s_transitionTable[1][0], 0);
  EXPECT_EQ(ContextModel::s_transitionTable[126][0], 126);
  EXPECT_EQ(ContextModel::s_transitionTable[122][0], 124);
  EXPECT_EQ(ContextModel::s_transitionTable[124][0], 124); // probState 62 stays on an MPS
  EXPECT_EQ(ContextModel::s_transitionTable[127][0], 127); // probState 63 stays on an LPS
  for (int s = 0; s < 128; s++)
  {
    const int p = s >> 1;
    EXPECT_EQ(ContextModel::s_nextStateOnMps[s] >> 1, p < 62 ? p + 1 : p);
    EXPECT_EQ(ContextModel::s_nextStateOnMps[s] & 1, s & 1);
    EXPECT_EQ(ContextModel::s_nextStateOnLps[s] & 1, p == 0 ? 1 - (s & 1) : s & 1);
    EXPECT_LE(ContextModel::s_nextStateOnLps[s] >> 1, p);
  }
  ContextModel ctx;
  ctx.initState(26, 154);
  EXPECT_EQ(ctx.getBinCost(1), 31523); // the MPS at probState 0
  EXPECT_EQ(ctx.getBinCost(0), 34297);
  EXPECT_EQ(ContextModel::getTerminatingBinCost(0), 268);
  EXPECT_EQ(ContextModel::getTerminatingBinCost(1), 245691);
}

TEST(ContextModelTest, LpsProbabilityTableFollowsItsFormula)
{
  for (int p = 0; p < 64; p++)
  {
    // The curve falls geometrically from 0.5 at state 0 to 0.01875 at state 63. The tolerance is
    // just over half a unit of the eighth decimal, enough for entries rounded to eight places.
    const double exact = 0.5 * std::pow(0.01875 / 0.5, p / 63.0);
    EXPECT_NEAR(ContextModel3DBuffer::s_stateLpsProbability[p], exact, 0.6e-8) << p;
  }
}

TEST(ContextModel3DBufferTest, ViewInitCopyAndRowEstimate)
{
  ContextModel models[16];
  uint32_t count = 0;
  // A buffer claims its contexts from the array it is given and adds their number to count: 3
  // here, then 2 * 5 = 10. The second one thus starts at models[3], and its at(1, 2) lies 1 * 5 +
  // 2 = 7 further on.
  ContextModel3DBuffer split(1, 1, 3, models, count);
  ContextModel3DBuffer cbf(1, 2, 5, models + count, count);
  EXPECT_EQ(count, 13u);
  EXPECT_EQ(&cbf.at(1, 2), &models[3 + 7]);
  EXPECT_EQ(cbf.rowAt(1), &models[8]);

  cbf.initContexts(2, 32, &g_ctxInitCbf[0][0]);
  EXPECT_EQ(cbf.at(0, 0).m_state, ContextModel::initialState(32, 111));
  EXPECT_EQ(cbf.at(1, 2).m_state, ContextModel::initialState(32, 182));

  // Nothing coded yet: no estimate, whichever row.
  EXPECT_EQ(cbf.estimateInitCost(0, 32, &g_ctxInitCbf[0][0]), 0u);
  // Only contexts flagged as coded enter the estimate, so the expected sum has a single term.
  cbf.at(0, 1).setCodedFlag(1);
  const ContextModel& coded = cbf.at(0, 1);
  const uint8_t s0 = ContextModel::initialState(32, g_ctxInitCbf[1][1]);
  const double pLps = ContextModel3DBuffer::s_stateLpsProbability[coded.getProbState()];
  const double p1 = coded.getMpsValue() ? 1 - pLps : pLps;
  // The cost index is the state XOR the bin: s0 prices a 0 and s0 ^ 1 a 1. Each is weighted by how
  // likely the current state makes that bin.
  const uint32_t expected = uint32_t(ContextModel::s_binCost[s0] * (1 - p1) + ContextModel::s_binCost[s0 ^ 1] * p1);
  EXPECT_EQ(cbf.estimateInitCost(1, 32, &g_ctxInitCbf[0][0]), expected);

  ContextModel other[10];
  uint32_t otherCount = 0;
  ContextModel3DBuffer copy(1, 2, 5, other, otherCount);
  copy.copyModelsFrom(cbf);
  EXPECT_EQ(other[1].m_codedFlag, 1u);
  EXPECT_EQ(other[7].m_state, cbf.at(1, 2).m_state);
  // A size mismatch, 3 against 10 contexts, ends the process, so gtest runs this statement in a
  // child process.
  EXPECT_EXIT(split.copyModelsFrom(cbf), testing::ExitedWithCode(1), "src.m_sizeXYZ == m_sizeXYZ");
}

TEST(ContextTablesTest, RowsThatTheStandardLeavesOpenAreNeutral)
{
  // The I-slice rows of inter-only syntax and every unused context hold 154.
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(g_ctxInitCuSkipFlag[2][i], 154);
  for (int i = 18; i < 30; i++)
    for (int row = 0; row < 3; row++)
      EXPECT_EQ(g_ctxInitLastSigCoeffPrefix[row][i], 154);
  for (int row = 0; row < 3; row++)
    EXPECT_EQ(g_ctxInitIntraChromaPredMode[row][1], 139);
  // Transform-skip significance contexts: 141/111 in I slices, 140 otherwise.
  EXPECT_EQ(g_ctxInitSigCoeffFlag[2][27], 141);
  EXPECT_EQ(g_ctxInitSigCoeffFlag[2][43], 111);
  EXPECT_EQ(g_ctxInitSigCoeffFlag[0][27], 140);
  EXPECT_EQ(g_ctxInitSigCoeffFlag[1][43], 140);
}
