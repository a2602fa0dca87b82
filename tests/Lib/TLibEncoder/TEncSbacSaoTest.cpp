// sao() syntax of a CTU written by the CABAC syntax coder and read back with the syntax and
// binarisations of H.265 7.3.8.3 and 9.3.3.
#include "TLibEncoder/TEncSbac.h"

#include "support/CabacReferenceDecoder.h"
#include "support/PictureFixture.h"
#include "support/ResidualReferenceDecoder.h"

#include "TLibCommon/ContextTables.h"
#include "TLibCommon/TComSlice.h"
#include "TLibEncoder/TEncBinCoderCABAC.h"
#include "TLibEncoder/TEncBinCoderCABACCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The slice is set up with this QP and the reader derives its starting context states from it, so
// both sides must use the one constant or the first context-coded bin may already decode wrongly.
constexpr int kSliceQp = 27;

// What a decoder reads from one sao() call.
struct DecodedSao
{
  // The flags are tri-state: -1 when no flag was read, 0 when it was read as "do not merge", 1
  // when it was read as "merge".
  int mergeLeft = -1; // -1: not present
  int mergeUp = -1;
  std::array<int, 3> typeIdx{}; // SaoTypeIdx: 0 off, 1 band, 2 edge
  std::array<std::array<int, 4>, 3> offsetVal{};
  std::array<int, 3> bandPosition{};
  std::array<int, 3> eoClass{};

  // Equality covers every member, so fields that a case does not code must keep their defaults on
  // both sides to compare equal.
  bool operator==(const DecodedSao&) const = default;
};

// Parses sao() independently of the encoder. The two context states live as long as the reader and
// adapt from CTU to CTU, so one reader has to read all CTUs of a substream in coding order.
class SaoReferenceReader
{
public:
  explicit SaoReferenceReader(CabacReferenceDecoder& engine)
      : m_engine(engine), m_merge(ResidualReferenceDecoder::initialState(g_ctxInitSaoMergeFlag[2][0], kSliceQp)),
        m_type(ResidualReferenceDecoder::initialState(g_ctxInitSaoTypeIdx[2][0], kSliceQp))
  {
  }

  // The arguments must be those given to the encoder for the same CTU. They decide which syntax
  // elements are present, and nothing in the bins themselves reveals a mismatch.
  DecodedSao read(bool leftAvail, bool upAvail, const std::array<bool, 3>& enabled, const std::array<int, 2>& bitDepths)
  {
    DecodedSao d;
    if (leftAvail)
      d.mergeLeft = int(m_engine.decodeDecision(m_merge));
    // Both merge flags share one context. The up flag is skipped only after a left flag of 1; a
    // left flag that is absent (-1) or 0 still lets it be read.
    if (upAvail && d.mergeLeft != 1)
      d.mergeUp = int(m_engine.decodeDecision(m_merge));
    // A merged CTU carries nothing more, so types, offsets, band positions and classes stay zero
    // in the result.
    if (d.mergeLeft == 1 || d.mergeUp == 1)
      return d;
    for (int cIdx = 0; cIdx < 3; cIdx++)
    {
      if (!enabled[cIdx])
        continue;
      if (cIdx < 2)
      {
        // sao_type_idx: TR with cMax 2, the first bin context-coded.
        d.typeIdx[cIdx] = m_engine.decodeDecision(m_type) ? (m_engine.decodeBypass() ? 2 : 1) : 0;
      }
      else
      {
        // Cr has no type bins of its own and takes the type just read for Cb, which is why the
        // components must be visited in order.
        d.typeIdx[2] = d.typeIdx[1];
      }
      if (d.typeIdx[cIdx] == 0)
        continue;
      const int bitDepth = bitDepths[cIdx == 0 ? 0 : 1];
      // Largest offset magnitude: 8 bits gives (1 << 3) - 1 = 7, 10 bits gives (1 << 5) - 1 = 31,
      // and deeper samples stay at 31.
      const int cMax = (1 << (std::min(bitDepth, 10) - 5)) - 1;
      std::array<int, 4> offsetAbs{};
      // Truncated unary: each 1 bin adds one and a 0 bin stops. At cMax the loop ends without
      // reading a bin, because that next bin already belongs to the following element.
      for (int& a : offsetAbs)
        while (a < cMax && m_engine.decodeBypass())
          a++;
      if (d.typeIdx[cIdx] == 1)
      {
        // Signs follow all four magnitudes. A zero magnitude reads no sign bin, since the && stops
        // before decodeBypass; for 7, 1, 0, 7 only three sign bins are read.
        for (int i = 0; i < 4; i++)
          d.offsetVal[cIdx][i] = offsetAbs[i] != 0 && m_engine.decodeBypass() ? -offsetAbs[i] : offsetAbs[i];
        // The start band comes after the signs as five bins, giving 0 to 31.
        d.bandPosition[cIdx] = int(bits(5));
      }
      else
      {
        // 7.4.9.3.2: the first two edge offsets are positive, the last two negative.
        for (int i = 0; i < 4; i++)
          d.offsetVal[cIdx][i] = i < 2 ? offsetAbs[i] : -offsetAbs[i];
        // Luma and Cb each read a two-bin class, while Cr reuses the class of Cb although its four
        // offsets are its own.
        if (cIdx == 0)
          d.eoClass[0] = int(bits(2));
        if (cIdx == 1)
          d.eoClass[1] = int(bits(2));
        if (cIdx == 2)
          d.eoClass[2] = d.eoClass[1];
      }
    }
    return d;
  }

private:
  // Reads n bypass bins, most significant first: 1, 0, 1 gives 5.
  uint32_t bits(int n)
  {
    uint32_t v = 0;
    for (int i = 0; i < n; i++)
      v = (v << 1) | m_engine.decodeBypass();
    return v;
  }

  // Held by reference, so the engine must outlive the reader and both advance through the same
  // bins.
  CabacReferenceDecoder& m_engine;
  uint8_t m_merge;
  uint8_t m_type;
};

class SaoSyntaxTest : public testing::Test
{
protected:
  void SetUp() override
  {
    m_fixture = std::make_unique<PictureFixture>();
    m_fixture->splitIntoSlices({{0, false}});
    TComSlice* slice = m_fixture->pic().getSlice(0);
    slice->setSliceType(I_SLICE);
    slice->setSliceQp(kSliceQp);
    m_sbac.setBinIf(&m_engine);
    m_sbac.bindBitstream(&m_bitstream);
    // Comes last because it takes the slice, whose type and QP have to be set by then, and needs
    // the engine and bitstream already attached.
    m_sbac.resetCodingState(slice);
  }

  // Ends the substream and returns its bytes. The terminating bin of 1 is what the tests read back
  // as the end; the final 1 bit and zero padding fill up the last byte. Call it once, after all
  // coding.
  std::vector<uint8_t> finish()
  {
    m_sbac.codeTerminatingFlag(1);
    m_sbac.finishSubstream();
    m_bitstream.putBits(1, 1);
    m_bitstream.padWithZeros();
    return m_bitstream.getByteVector();
  }

  std::unique_ptr<PictureFixture> m_fixture;
  TEncBinCABAC m_engine;
  TComOutputBitstream m_bitstream;
  // Declared after the engine and bitstream it is bound to, so it is destroyed before them.
  TEncSbac m_sbac;
};

// Offsets are stored by absolute band number and wrap at the top: start 30 fills 30, 31, 0 and 1.
// The start itself is kept unwrapped in auxInfo, so an out-of-range start still reaches the coder
// while the array writes stay in bounds.
SaoComponentParam band(int start, std::array<int, 4> values)
{
  SaoComponentParam p;
  p.modeIdc = SAO_MODE_NEW;
  p.typeIdc = SAO_BAND;
  p.auxInfo = start;
  for (int i = 0; i < 4; i++)
    p.offsets[(start + i) % SAO_BAND_COUNT] = values[i];
  return p;
}

// Values are given in coding order: minimum, concave, convex, maximum. Signs are not checked here,
// which lets the fatal cases pass wrong ones.
SaoComponentParam edge(SaoFilterType type, std::array<int, 4> values)
{
  SaoComponentParam p;
  p.modeIdc = SAO_MODE_NEW;
  p.typeIdc = type;
  p.offsets[SAO_CLASS_EO_MINIMUM] = values[0];
  p.offsets[SAO_CLASS_EO_CONCAVE] = values[1];
  p.offsets[SAO_CLASS_EO_CONVEX] = values[2];
  p.offsets[SAO_CLASS_EO_MAXIMUM] = values[3];
  return p;
}

// In merge mode typeIdc holds the merge source instead of an SAO type.
SaoComponentParam merged(SaoMergeSource source)
{
  SaoComponentParam p;
  p.modeIdc = SAO_MODE_MERGE;
  p.typeIdc = source;
  return p;
}

// One CTU with its coding conditions and the expected parse. The cases fill it by position, so the
// member order matters.
struct SaoCase
{
  std::string name;
  SaoCtuParams params;
  std::array<int, 2> bitDepths;
  std::array<bool, 3> enabled;
  bool leftAvail;
  bool upAvail;
  bool mergeOnly;
  DecodedSao expected;
};

SaoCtuParams ctu(SaoComponentParam y, SaoComponentParam cb, SaoComponentParam cr)
{
  SaoCtuParams p;
  p[COMPONENT_Y] = y;
  p[COMPONENT_Cb] = cb;
  p[COMPONENT_Cr] = cr;
  return p;
}

// All cases go into one substream, so contexts adapted by one case carry into the next.
std::vector<SaoCase> saoCases()
{
  const SaoComponentParam off;
  std::vector<SaoCase> cases;
  {
    SaoCase c{"all off", ctu(off, off, off), {8, 8}, {true, true, true}, false, false, false, {}};
    cases.push_back(c);
  }
  {
    // Bands 30, 31, 0, 1 in order; the 8-bit maximum 7 has no terminating zero.
    SaoCase c{"band wrapping at 8 bits",
              ctu(band(30, {7, -1, 0, -7}), band(3, {0, 0, 2, 0}), band(31, {-3, 6, 1, 0})),
              {8, 8},
              {true, true, true},
              false,
              false,
              false,
              {}};
    c.expected.typeIdx = {1, 1, 1};
    c.expected.offsetVal = {{{7, -1, 0, -7}, {0, 0, 2, 0}, {-3, 6, 1, 0}}};
    c.expected.bandPosition = {30, 3, 31};
    cases.push_back(c);
  }
  {
    // 10 bits: offsets up to 31.
    SaoCase c{"band and edge at 10 bits",
              ctu(band(0, {31, -31, 30, -8}), edge(SAO_EDGE_135, {31, 0, 0, -31}), edge(SAO_EDGE_135, {1, 2, -3, -4})),
              {10, 10},
              {true, true, true},
              false,
              false,
              false,
              {}};
    c.expected.typeIdx = {1, 2, 2};
    c.expected.offsetVal = {{{31, -31, 30, -8}, {31, 0, 0, -31}, {1, 2, -3, -4}}};
    // Luma is a band here and keeps class 0; Cr repeats the class of Cb.
    c.expected.eoClass = {0, 2, 2};
    cases.push_back(c);
  }
  {
    // Luma at 8 bits, chroma at 10 bits.
    SaoCase c{
        "edge classes, mixed depths",
        ctu(edge(SAO_EDGE_90, {7, 3, 0, -7}), edge(SAO_EDGE_45, {20, 31, -31, 0}), edge(SAO_EDGE_45, {0, 0, 0, 0})),
        {8, 10},
        {true, true, true},
        true,
        true,
        false,
        {}};
    c.expected.mergeLeft = 0;
    c.expected.mergeUp = 0;
    c.expected.typeIdx = {2, 2, 2};
    // The chroma 31 exceeds the luma limit of 7, so this fails if the luma depth is applied to
    // chroma. Cr keeps its edge type even with four zero offsets.
    c.expected.offsetVal = {{{7, 3, 0, -7}, {20, 31, -31, 0}, {0, 0, 0, 0}}};
    c.expected.eoClass = {1, 3, 3};
    cases.push_back(c);
  }
  {
    SaoCase c{"merge left", ctu(merged(SAO_MERGE_FROM_LEFT), merged(SAO_MERGE_FROM_LEFT), merged(SAO_MERGE_FROM_LEFT)),
              {8, 8},       {true, true, true},
              true,         true,
              false,        {}};
    // mergeUp stays -1 although the CTU above is available, because the left flag already settled
    // the merge.
    c.expected.mergeLeft = 1;
    cases.push_back(c);
  }
  {
    SaoCase c{"merge up", ctu(merged(SAO_MERGE_FROM_ABOVE), merged(SAO_MERGE_FROM_ABOVE), merged(SAO_MERGE_FROM_ABOVE)),
              {8, 8},     {true, true, true},
              true,       true,
              false,      {}};
    c.expected.mergeLeft = 0;
    c.expected.mergeUp = 1;
    cases.push_back(c);
  }
  {
    SaoCase c{"merge up without a left neighbour",
              ctu(merged(SAO_MERGE_FROM_ABOVE), merged(SAO_MERGE_FROM_ABOVE), merged(SAO_MERGE_FROM_ABOVE)),
              {8, 8},
              {true, true, true},
              false,
              true,
              false,
              {}};
    c.expected.mergeUp = 1;
    cases.push_back(c);
  }
  {
    SaoCase c{"luma disabled in the slice",
              ctu(off, band(12, {1, 1, -1, -1}), band(20, {0, 0, 0, 4})),
              {8, 8},
              {false, true, true},
              true,
              false,
              false,
              {}};
    // With luma disabled its type bins are absent, so the first type read belongs to Cb.
    c.expected.mergeLeft = 0;
    c.expected.typeIdx = {0, 1, 1};
    c.expected.offsetVal = {{{0, 0, 0, 0}, {1, 1, -1, -1}, {0, 0, 0, 4}}};
    c.expected.bandPosition = {0, 12, 20};
    cases.push_back(c);
  }
  {
    SaoCase c{"chroma disabled in the slice",
              ctu(edge(SAO_EDGE_0, {1, 0, 0, -1}), off, off),
              {8, 8},
              {true, false, false},
              false,
              false,
              false,
              {}};
    c.expected.typeIdx = {2, 0, 0};
    c.expected.offsetVal = {{{1, 0, 0, -1}, {}, {}}};
    cases.push_back(c);
  }
  return cases;
}

TEST_F(SaoSyntaxTest, EveryTypeDecodesToItsParameters)
{
  const std::vector<SaoCase> cases = saoCases();
  for (const SaoCase& c : cases)
  {
    const int bitDepths[2] = {c.bitDepths[0], c.bitDepths[1]};
    const bool enabled[3] = {c.enabled[0], c.enabled[1], c.enabled[2]};
    m_sbac.codeSaoCtbParams(c.params, bitDepths, enabled, c.leftAvail, c.upAvail, c.mergeOnly);
  }
  const std::vector<uint8_t> bytes = finish();
  CabacReferenceDecoder engine(bytes);
  SaoReferenceReader reader(engine);
  for (const SaoCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    // A mismatch in one case can leave the reader out of step for those after it, so look at the
    // first failing trace first.
    EXPECT_EQ(reader.read(c.leftAvail, c.upAvail, c.enabled, c.bitDepths), c.expected);
  }
  // Reaching the terminating bin here checks that the reader consumed the bins that were written,
  // with none left over.
  EXPECT_EQ(engine.decodeTerminate(), 1u);
}

TEST_F(SaoSyntaxTest, MergeOnlyCodesTheMergeFlags)
{
  // Real band and edge parameters are passed on purpose: with mergeOnly set, none of them may
  // reach the bitstream.
  const SaoCtuParams params =
      ctu(band(4, {1, 2, 3, 4}), edge(SAO_EDGE_0, {1, 1, -1, -1}), edge(SAO_EDGE_0, {0, 0, 0, 0}));
  const int bitDepths[2] = {8, 8};
  const bool enabled[3] = {true, true, true};
  m_sbac.codeSaoCtbParams(params, bitDepths, enabled, true, true, true);
  const std::vector<uint8_t> bytes = finish();
  CabacReferenceDecoder engine(bytes);
  // One state serves both flags, so the second is decoded with the state the first left behind.
  uint8_t merge = ResidualReferenceDecoder::initialState(g_ctxInitSaoMergeFlag[2][0], kSliceQp);
  EXPECT_EQ(engine.decodeDecision(merge), 0u);
  EXPECT_EQ(engine.decodeDecision(merge), 0u);
  EXPECT_EQ(engine.decodeTerminate(), 1u);
}

TEST_F(SaoSyntaxTest, OffsetsPricedAloneMatchTheirBins)
{
  // codeSaoOffsets over the counting engine: sao_type_idx (context) plus 4 truncated-unary
  // offsets, 2 sign bins and 5 band-position bins, all bypass.
  TEncBinCABACCounter counter;
  TComBitCounter sink;
  TEncSbac pricer;
  pricer.setBinIf(&counter);
  pricer.bindBitstream(&sink);
  pricer.resetCodingState(m_fixture->pic().getSlice(0));
  const uint8_t typeState = ResidualReferenceDecoder::initialState(g_ctxInitSaoTypeIdx[2][0], kSliceQp);
  pricer.codeSaoOffsets(COMPONENT_Y, band(9, {2, 0, -7, 0}), true, 8);
  // offsets 2 -> 110, 0 -> 0, 7 -> 1111111, 0 -> 0; one bypass bin of the type.
  const uint32_t bypassBins = 1 + 3 + 1 + 7 + 1 + 2 + 5;
  // Finish before reading the count, so that the sink holds the full cost.
  pricer.finishSubstream();
  // The state XOR the bin value 1 selects the cost of the context-coded type bin, in units of
  // 1/32768 bit. The 20 bypass bins cost one bit each, and the shift by 15 drops the fraction of
  // the total.
  const uint64_t expected = uint64_t(ContextModel::s_binCost[typeState ^ 1]) + bypassBins * 32768ull;
  EXPECT_EQ(sink.getWrittenBitCount(), uint32_t(expected >> 15));
}

using SaoSyntaxDeathTest = SaoSyntaxTest;

// Each EXPECT_DEATH statement runs in a child process, so m_sbac in the parent keeps its state
// from SetUp for the next check.
TEST_F(SaoSyntaxDeathTest, ValuesThatDoNotFitAreFatal)
{
  const SaoComponentParam off;
  // 8 is one above the 8-bit maximum of 7; the next check uses magnitude 32 against the 10-bit
  // maximum of 31.
  EXPECT_DEATH(m_sbac.codeSaoOffsets(COMPONENT_Y, band(0, {8, 0, 0, 0}), true, 8),
               "Assertion failed: .*symbol <= maxSymbol");
  EXPECT_DEATH(m_sbac.codeSaoOffsets(COMPONENT_Y, band(0, {0, 0, 0, -32}), true, 10),
               "Assertion failed: .*symbol <= maxSymbol");
  EXPECT_DEATH(m_sbac.codeSaoOffsets(COMPONENT_Y, band(32, {1, 0, 0, 0}), true, 8),
               "Assertion failed: .*auxInfo < SAO_BAND_COUNT");
  // Edge offsets carry no sign bin.
  EXPECT_DEATH(m_sbac.codeSaoOffsets(COMPONENT_Cb, edge(SAO_EDGE_0, {-1, 0, 0, 0}), true, 8),
               "Assertion failed: .*offsets\\[0\\] >= 0");
  EXPECT_DEATH(m_sbac.codeSaoOffsets(COMPONENT_Cb, edge(SAO_EDGE_0, {0, 0, 2, 0}), true, 8),
               "Assertion failed: .*offsets\\[2\\] <= 0");
  // Starts from a valid edge parameter so that the type is the only thing wrong.
  SaoComponentParam badType = edge(SAO_EDGE_0, {1, 0, 0, -1});
  badType.typeIdc = SAO_TYPE_COUNT;
  EXPECT_DEATH(m_sbac.codeSaoOffsets(COMPONENT_Y, badType, true, 8), "Assertion failed: .*typeIdc <= SAO_EDGE_45");
  // A coded mode for a component the slice leaves off.
  EXPECT_DEATH(m_sbac.codeSaoOffsets(COMPONENT_Cr, band(0, {1, 0, 0, 0}), false, 8),
               "Assertion failed: .*modeIdc == SAO_MODE_OFF");
  // Cr takes Cb's type: a different one cannot be coded.
  const int bitDepths[2] = {8, 8};
  const bool enabled[3] = {true, true, true};
  // Both chroma modes are new here and only the types differ; in the check after it the modes
  // themselves differ. Both must stop at an assertion containing the mode comparison.
  EXPECT_DEATH(m_sbac.codeSaoCtbParams(ctu(off, edge(SAO_EDGE_0, {1, 0, 0, -1}), band(3, {1, 0, 0, 0})), bitDepths,
                                       enabled, false, false, false),
               "Assertion failed: .*cr.modeIdc == cb.modeIdc");
  EXPECT_DEATH(
      m_sbac.codeSaoCtbParams(ctu(off, off, edge(SAO_EDGE_90, {1, 0, 0, -1})), bitDepths, enabled, false, false, false),
      "Assertion failed: .*cr.modeIdc == cb.modeIdc");
}
} // namespace
