/*
 * Tests the arithmetic coder by decoding what it wrote with a reference decoder, and the bit
 * counter by comparing its estimate with the real stream. Random bin sequences are replayed
 * through the common coder interface, so the engine and the counter see the same input. Contexts
 * adapt while coding, so every run needs its own set started from the same states. Fixed sequences
 * cover range alignment, bit and bin counts and the fractional cost units.
 */
#include "TLibEncoder/TEncBinCoderCABACCounter.h"

#include "support/CabacReferenceDecoder.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// Terminate0 stands for a terminating bin of 0; a 1 would end the stream, so it comes only from
// the final flush.
enum class BinKind
{
  Context,
  Bypass,
  BypassRun,
  Terminate0
};

// In a bypass run, value holds count bits with the first bin in the highest one.
struct Bin
{
  BinKind kind;
  uint32_t value;
  uint32_t count; // bins of a bypass run
  int ctx;
};

// The same seed repeats the same sequence. About 70% of the bins are context coded, 15% single
// bypass bins, 12% bypass runs and 3% terminating zeros. skew is the chance that a context bin is
// 1.
std::vector<Bin> randomBins(uint32_t seed, int n, double skew)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Bin> bins;
  for (int i = 0; i < n; i++)
  {
    const double r = unit(rng);
    if (r < 0.7)
      bins.push_back({BinKind::Context, unit(rng) < skew ? 1u : 0u, 1, int(rng() % 4)});
    else if (r < 0.85)
      bins.push_back({BinKind::Bypass, uint32_t(rng() & 1), 1, 0});
    else if (r < 0.97)
    {
      // Runs have 1 to 16 bins, so the shift in the mask stays below 32; a count of 3 gives the
      // mask 7.
      const uint32_t count = 1 + rng() % 16;
      bins.push_back({BinKind::BypassRun, uint32_t(rng()) & ((1u << count) - 1), count, 0});
    }
    else
      bins.push_back({BinKind::Terminate0, 0, 1, 0});
  }
  return bins;
}

void encode(TEncBinIf& coder, const std::vector<Bin>& bins, ContextModel* contexts)
{
  for (const Bin& b : bins)
  {
    switch (b.kind)
    {
    case BinKind::Context: coder.codeBin(b.value, contexts[b.ctx]); break;
    case BinKind::Bypass: coder.codeBypassBin(b.value); break;
    case BinKind::BypassRun: coder.codeBypassBins(b.value, b.count); break;
    case BinKind::Terminate0: coder.codeTerminatingBin(0); break;
    }
  }
}

// Encoder and decoder must both start from these states, or their probabilities differ from the
// first context bin on.
void initContexts(ContextModel* contexts)
{
  const int initValues[4] = {154, 139, 63, 197};
  for (int i = 0; i < 4; i++)
    contexts[i].initState(30, initValues[i]);
}
} // namespace

TEST(TEncBinCABACTest, ReferenceDecoderRecoversEveryBin)
{
  ContextModel::buildTransitionTable();
  for (uint32_t seed = 1; seed <= 40; seed++)
  {
    // Odd seeds give well-predicted bins (90% ones), even seeds evenly split ones.
    const std::vector<Bin> bins = randomBins(seed, 2000, seed % 2 ? 0.9 : 0.5);
    ContextModel contexts[4];
    initContexts(contexts);
    TComOutputBitstream bs;
    TEncBinCABAC cabac;
    cabac.bindBitstream(&bs);
    cabac.startCoding();
    encode(cabac, bins, contexts);
    cabac.flushWithStopBit(); // end_of_slice_segment_flag 1, stop bit, alignment
    const uint32_t stopBitPosition = bs.getWrittenBitCount();
    EXPECT_EQ(stopBitPosition % 8, 0u);

    // Decoding updates the states too, so it cannot share the encoder's contexts.
    ContextModel decoderContexts[4];
    initContexts(decoderContexts);
    CabacReferenceDecoder dec(bs.getByteVector());
    for (const Bin& b : bins)
    {
      uint32_t got = 0;
      switch (b.kind)
      {
      case BinKind::Context: got = dec.decodeDecision(decoderContexts[b.ctx].m_state); break;
      case BinKind::Bypass: got = dec.decodeBypass(); break;
      case BinKind::BypassRun:
        for (uint32_t i = 0; i < b.count; i++)
          got = (got << 1) | dec.decodeBypass();
        break;
      case BinKind::Terminate0: got = dec.decodeTerminate(); break;
      }
      ASSERT_EQ(got, b.value) << "seed " << seed;
    }
    // The end-of-segment bin that flushWithStopBit() coded.
    ASSERT_EQ(dec.decodeTerminate(), 1u);
    // The decoder stops right after the stop bit; only alignment zeros follow.
    const size_t pos = dec.bitPosition();
    const std::vector<uint8_t>& bytes = bs.getByteVector();
    ASSERT_GE(pos, 1u);
    // pos counts the bits consumed, so the stop bit is bit pos - 1. For pos = 13 that is byte 1,
    // shifted right by 3.
    EXPECT_EQ((bytes[(pos - 1) / 8] >> (7 - (pos - 1) % 8)) & 1, 1) << "seed " << seed;
    EXPECT_LT(bytes.size() * 8 - pos, 8u);
    CabacReferenceDecoder tail(bytes);
    tail.readBits(int(pos));
    EXPECT_EQ(tail.readBits(int(bytes.size() * 8 - pos)), 0u);
  }
}

TEST(TEncBinCABACTest, AlignedBypassMatchesPlainBypass)
{
  // With the range aligned to 256, bypass bins are shifted in eight at a time.
  TComOutputBitstream bs;
  TEncBinCABAC cabac;
  cabac.bindBitstream(&bs);
  cabac.startCoding();
  ContextModel ctx;
  ctx.initState(26, 154);
  cabac.codeBin(1, ctx);
  cabac.alignBypassRange();
  // Ten bins do not fit one step of eight, so the remainder path runs as well.
  cabac.codeBypassBins(0x2B5, 10);
  cabac.codeBypassBin(1);
  cabac.flushWithStopBit();

  ContextModel decCtx;
  decCtx.initState(26, 154);
  CabacReferenceDecoder dec(bs.getByteVector());
  EXPECT_EQ(dec.decodeDecision(decCtx.m_state), 1u);
  // The decoder must align at the same point as the encoder, since alignment changes the range and
  // leaves no mark in the stream.
  dec.alignBypass();
  uint32_t bins = 0;
  for (int i = 0; i < 11; i++)
    bins = (bins << 1) | dec.decodeBypass();
  EXPECT_EQ(bins, (0x2B5u << 1) | 1);
  EXPECT_EQ(dec.decodeTerminate(), 1u);
}

TEST(TEncBinCABACTest, WrittenBitCountAndStateCopy)
{
  TComBitCounter sink;
  TEncBinCABAC cabac;
  cabac.bindBitstream(&sink);
  cabac.startCoding();
  EXPECT_EQ(cabac.getWrittenBitCount(), 0u);
  for (int i = 0; i < 20; i++)
    cabac.codeBypassBin(i & 1);
  // Nothing has been flushed yet, and a bypass bin costs exactly one bit.
  EXPECT_EQ(cabac.getWrittenBitCount(), 20u);

  TEncBinCABAC copy;
  TComBitCounter copySink;
  copy.bindBitstream(&copySink);
  copy.copyCoderState(cabac);
  EXPECT_EQ(copy.getWrittenBitCount(), 20u);

  cabac.setBinCountingEnableFlag(true);
  cabac.setBinsCoded(0);
  cabac.codeBypassBins(5, 3);
  ContextModel ctx;
  cabac.codeBin(0, ctx);
  cabac.codeTerminatingBin(0);
  // A run counts each of its bins: 3 + 1 + 1 = 5.
  EXPECT_EQ(cabac.getBinsCoded(), 5u);
  cabac.resetBitCount();
  EXPECT_EQ(cabac.getBinsCoded(), 0u);
}

TEST(TEncBinCABACCounterTest, PricesBinsInFractionsOfABit)
{
  ContextModel::buildTransitionTable();
  TComBitCounter sink;
  TEncBinCABACCounter counter;
  counter.bindBitstream(&sink);
  counter.startCoding();
  counter.codeBypassBins(5, 3);
  counter.finishCoding();
  // One bit is 32768 units. finishCoding() hands the whole bits to the sink and keeps the
  // fraction, here 0.
  EXPECT_EQ(sink.getWrittenBitCount(), 3u);
  EXPECT_EQ(counter.getFracBits(), 0u);

  ContextModel ctx;
  ctx.initState(26, 154); // probState 0, mps 1
  counter.codeBin(1, ctx);
  // About 0.96 bit (31523 / 32768), so the whole-bit count below stays at 3.
  EXPECT_EQ(counter.getFracBits(), 31523u);
  EXPECT_EQ(counter.getWrittenBitCount(), 3u);
  EXPECT_EQ(ctx.m_codedFlag, 0u); // only the real engine marks contexts as coded
  EXPECT_EQ(ctx.m_state, ContextModel::s_nextStateOnMps[1]);

  counter.startCoding();
  counter.codeBypassBin(0);
  counter.codeTerminatingBin(0); // 32768 + 268 = 33036
  counter.alignBypassRange();
  // 33036 is rounded up to the next whole bit, 2 * 32768; aligning again changes nothing.
  EXPECT_EQ(counter.getFracBits(), 65536u);
  counter.alignBypassRange();
  EXPECT_EQ(counter.getFracBits(), 65536u);

  counter.codeTerminatingBin(1);
  const uint64_t before = counter.getFracBits();
  counter.resetBitCount();
  // The mask keeps the part below one bit, so a reset drops whole bits but not the fraction.
  EXPECT_EQ(counter.getFracBits(), before & 0x7FFF);
}

TEST(TEncBinCABACCounterTest, CounterAgreesWithTheRealEngineOverLongRuns)
{
  ContextModel::buildTransitionTable();
  const std::vector<Bin> bins = randomBins(7, 5000, 0.85);
  ContextModel real[4], est[4];
  initContexts(real);
  initContexts(est);
  TComOutputBitstream bs;
  TEncBinCABAC cabac;
  cabac.bindBitstream(&bs);
  cabac.startCoding();
  encode(cabac, bins, real);
  cabac.finishCoding();
  TComBitCounter sink;
  TEncBinCABACCounter counter;
  counter.bindBitstream(&sink);
  counter.startCoding();
  encode(counter, bins, est);
  counter.finishCoding();
  // The adaptation must match exactly; just the bit total is an estimate, allowed to be 3% off.
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(real[i].m_state, est[i].m_state);
  const double realBits = bs.getWrittenBitCount();
  EXPECT_NEAR(sink.getWrittenBitCount() / realBits, 1.0, 0.03);
}
