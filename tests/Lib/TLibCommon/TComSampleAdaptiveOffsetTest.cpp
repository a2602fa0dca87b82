/*
 * Checks sample adaptive offset filtering against a slow per-sample reference taken from the
 * standard's rule. Random records and samples go both to the filter and to referenceSaoSample,
 * with saoOffsetValOf turning a stored record into the offset order the reference expects. The
 * block test sets the eight neighbour flags itself, while checkPicture works out availability from
 * slices and tiles. Other cases cover the scaling of coded offsets, merging between CTUs and
 * putting back PCM and bypass samples. Generators have fixed seeds, so changing the number or
 * order of random draws changes the data that later checks see.
 */
#include "support/PictureFixture.h"

#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSampleAdaptiveOffset.h"
#include "TLibCommon/TComSlice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
// Maps a loop index to its component, so that loops bounded by the number of valid components can
// stop after luma for 4:0:0.
constexpr ColourComponent kComponents[] = {COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr};

// Direct form of H.265 8.7.3: hPos/vPos of the two neighbours per edge class (Table 8-13),
// edgeIdx remapped so that class 2 takes SaoOffsetVal[0] = 0, band table from the band position.
constexpr int kHPos[4][2] = {{-1, 1}, {0, 0}, {-1, 1}, {1, -1}};
constexpr int kVPos[4][2] = {{0, 0}, {-1, 1}, {-1, 1}, {-1, 1}};

int sign3(int v)
{
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

int clip3(int lo, int hi, int v)
{
  return v < lo ? lo : (v > hi ? hi : v);
}

// The value H.265 gives one sample. saoOffsetVal[1..4] are the four signalled offsets in sample
// units (for the edge types: local minimum, concave, convex, local maximum). available(dx, dy)
// says whether the neighbour at that displacement may be read.
template <typename Read, typename Avail>
int referenceSaoSample(int bitDepth, int saoType, int edgeClass, int bandPosition, const int saoOffsetVal[5], Read read,
                       Avail available)
{
  const int maxVal = (1 << bitDepth) - 1;
  const int rec = read(0, 0);
  if (saoType == 2) // edge offset
  {
    // Both neighbours of the edge class are needed. If either may not be read, the sample keeps
    // its unfiltered value.
    for (int k = 0; k < 2; k++)
    {
      if (!available(kHPos[edgeClass][k], kVPos[edgeClass][k]))
      {
        return rec;
      }
    }
    // Two larger neighbours give 2 - 1 - 1 = 0, a local minimum; two smaller ones give 4, a local
    // maximum. For rec 10 with neighbours 12 and 10 the sum is 1, a concave edge.
    int edgeIdx = 2 + sign3(rec - read(kHPos[edgeClass][0], kVPos[edgeClass][0])) +
                  sign3(rec - read(kHPos[edgeClass][1], kVPos[edgeClass][1]));
    if (edgeIdx == 0 || edgeIdx == 1 || edgeIdx == 2)
    {
      // Sums 0 and 1 become entries 1 and 2, and the flat sum 2 becomes entry 0, whose offset is
      // 0. Sums 3 and 4 already match their entries.
      edgeIdx = edgeIdx == 2 ? 0 : edgeIdx + 1;
    }
    return clip3(0, maxVal, rec + saoOffsetVal[edgeIdx]);
  }
  int bandTable[32] = {};
  for (int k = 0; k < 4; k++)
  {
    // The mask wraps the four bands round the end of the table: position 30 marks bands 30, 31, 0
    // and 1 with 1 to 4. The other bands keep 0 and so get no offset.
    bandTable[(k + bandPosition) & 31] = k + 1;
  }
  // The top five bits choose one of 32 bands. At 10 bits the shift is 5, so a sample of 1000 falls
  // in band 31.
  return clip3(0, maxVal, rec + saoOffsetVal[bandTable[rec >> (bitDepth - 5)]]);
}

// The four signalled offsets of a component record in SaoOffsetVal order.
void saoOffsetValOf(const SaoComponentParam& param, int saoOffsetVal[5])
{
  saoOffsetVal[0] = 0;
  for (int k = 0; k < 4; k++)
  {
    // Band offsets are stored under their absolute band number, so reading starts at auxInfo and
    // wraps at 32. Edge offsets are stored by class, and k = 2 and 3 read entries 3 and 4 to step
    // over the plain class at 2.
    saoOffsetVal[k + 1] =
        param.typeIdc == SAO_BAND ? param.offsets[(param.auxInfo + k) % 32] : param.offsets[k < 2 ? k : k + 1];
  }
}

// A random resolved record: edge offsets with the signs the syntax allows, or band offsets.
SaoComponentParam randomResolvedParam(std::mt19937& rng, int typeIdc, int maxOffset)
{
  SaoComponentParam param;
  param.modeIdc = SAO_MODE_NEW;
  param.typeIdc = typeIdc;
  std::uniform_int_distribution<int> magnitude(0, maxOffset);
  // The band position is drawn first because it decides which entries are filled. An edge record
  // leaves auxInfo at its initial value, which the reference does not read for edge types.
  if (typeIdc == SAO_BAND)
  {
    param.auxInfo = std::uniform_int_distribution<int>(0, 31)(rng);
    for (int k = 0; k < 4; k++)
    {
      param.offsets[(param.auxInfo + k) % 32] = magnitude(rng) * (rng() % 2 ? 1 : -1);
    }
  }
  else
  {
    // Minimum and concave classes may only be raised and convex and maximum classes only lowered.
    // The plain class is left at 0, and a magnitude of 0 is possible for the others too.
    param.offsets[SAO_CLASS_EO_MINIMUM] = magnitude(rng);
    param.offsets[SAO_CLASS_EO_CONCAVE] = magnitude(rng);
    param.offsets[SAO_CLASS_EO_CONVEX] = -magnitude(rng);
    param.offsets[SAO_CLASS_EO_MAXIMUM] = -magnitude(rng);
  }
  return param;
}

// Samples with many equal neighbours and values at both ends of the range, so that every
// class and the clipping occur.
Sample randomSample(std::mt19937& rng, int bitDepth)
{
  const int maxVal = (1 << bitDepth) - 1;
  // Three of the four cases draw from just three neighbouring values: 0 to 2, the top three, or
  // 100 to 102. That makes equal neighbours and clipping frequent, which uniform noise would
  // seldom give.
  switch (rng() % 4)
  {
  case 0: return Sample(rng() % 3);
  case 1: return Sample(maxVal - int(rng() % 3));
  case 2: return Sample(100 + rng() % 3);
  default: return Sample(rng() % (maxVal + 1));
  }
}

// Several tests use raw CTU addresses that depend on this size. With four CTUs in a row, address 5
// is column 1 of row 1; another width would move each slice start and expected neighbour.
PictureParams saoPicture(ChromaFormatIdc format, int bitDepth)
{
  PictureParams params;
  params.width = 208; // 4 x 3 CTUs of 64, the last column 16 wide, the last row 48 high
  params.height = 176;
  params.chromaFormat = format;
  params.bitDepth = bitDepth;
  return params;
}

void fillRandom(TComPicYuv& yuv, std::mt19937& rng, int bitDepth)
{
  // Only the picture area is filled, row by row through the stride. The samples around it are not
  // written here.
  for (uint32_t c = 0; c < yuv.getNumberValidComponents(); c++)
  {
    const ColourComponent comp = kComponents[c];
    for (int y = 0; y < yuv.getHeight(comp); y++)
    {
      for (int x = 0; x < yuv.getWidth(comp); x++)
      {
        yuv.getPlaneOrigin(comp)[y * yuv.getStride(comp) + x] = randomSample(rng, bitDepth);
      }
    }
  }
}
} // namespace

TEST(TComSampleAdaptiveOffsetTest, BlockFilterMatchesTheStandardForEveryTypeAndAvailability)
{
  PictureFixture fixture; // the process tables for the temporary picture
  TComSampleAdaptiveOffset sao;
  // The last two arguments are the shifts applied to coded luma and chroma offsets. Both are 0
  // here.
  sao.setupPictureGeometry(64, 64, CHROMA_420, 64, 64, 4, 0, 0);
  std::mt19937 rng(7);

  for (int bitDepth : {8, 10})
  {
    for (int typeIdc = SAO_EDGE_0; typeIdc < SAO_TYPE_COUNT; typeIdc++)
    {
      // Eight availability flags give 256 combinations, and the mask counts through them all for
      // each type and bit depth.
      for (uint32_t mask = 0; mask < 256; mask++)
      {
        // Block sizes vary with the mask to cover several shapes: mask 0 gives 64 x 8 and mask 7
        // gives 16 x 20.
        const int width = mask % 3 == 0 ? 64 : 16;
        const int height = 8 + int(mask % 4) * 4;
        // One extra sample on each side lets the filter read neighbours outside the block. For
        // width 16 the stride is 18 and the block starts at index 19, the second sample of the
        // second row.
        const int stride = width + 2;
        std::vector<Sample> src(size_t(stride * (height + 2)));
        std::generate(src.begin(), src.end(), [&] { return randomSample(rng, bitDepth); });
        // The destination starts as a copy, so a sample the filter skips because a neighbour is
        // unavailable still holds the value the reference returns for it.
        std::vector<Sample> dst = src;
        // The limits equal (1 << (bitDepth - 5)) - 1, which is 7 at 8 bits and 31 at 10 bits.
        const SaoComponentParam param = randomResolvedParam(rng, typeIdc, bitDepth == 8 ? 7 : 31);
        const bool flag[8] = {bool(mask & 1),  bool(mask & 2),  bool(mask & 4),  bool(mask & 8),
                              bool(mask & 16), bool(mask & 32), bool(mask & 64), bool(mask & 128)};
        const size_t origin = size_t(stride + 1);
        sao.applyOffsetsToBlock(bitDepth, typeIdc, param.offsets, src.data() + origin, stride, dst.data() + origin,
                                stride, width, height, flag[0], flag[1], flag[2], flag[3], flag[4], flag[5], flag[6],
                                flag[7]);

        int saoOffsetVal[5];
        saoOffsetValOf(param, saoOffsetVal);
        for (int y = 0; y < height; y++)
        {
          for (int x = 0; x < width; x++)
          {
            // Neighbours come from src, never from dst, because the rule compares unfiltered
            // samples.
            const auto read = [&](int dx, int dy) { return int(src[origin + size_t((y + dy) * stride + x + dx)]); };
            const auto available = [&](int dx, int dy)
            {
              const int rx = x + dx < 0 ? -1 : (x + dx >= width ? 1 : 0);
              const int ry = y + dy < 0 ? -1 : (y + dy >= height ? 1 : 0);
              // left, right, above, below, above-left, above-right, below-left, below-right
              const int region[3][3] = {{4, 2, 5}, {0, -1, 1}, {6, 3, 7}};
              // At x = 0, y = 0 the displacement (-1, -1) gives region[0][0] = 4, the above-left
              // flag. The centre entry is -1, since a neighbour inside the block can be read
              // whatever the flags say.
              const int r = region[ry + 1][rx + 1];
              return r < 0 || flag[r];
            };
            // The edge types are numbered 0 to 3 like the edge classes, so typeIdc doubles as the
            // table row. For the band type that argument is not used.
            const int expected = referenceSaoSample(bitDepth, typeIdc == SAO_BAND ? 1 : 2, typeIdc, param.auxInfo,
                                                    saoOffsetVal, read, available);
            ASSERT_EQ(dst[origin + size_t(y * stride + x)], expected)
                << "bit depth " << bitDepth << " type " << typeIdc << " mask " << mask << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(TComSampleAdaptiveOffsetTest, BandOffsetAtBandThirtyTouchesOnlyTheFourWrappedBands)
{
  PictureFixture fixture;
  TComSampleAdaptiveOffset sao;
  sao.setupPictureGeometry(64, 64, CHROMA_420, 64, 64, 4, 0, 0);
  SaoComponentParam param;
  param.typeIdc = SAO_BAND;
  param.auxInfo = 30;
  param.offsets[30] = 5;
  param.offsets[31] = 7;
  param.offsets[0] = -3;
  param.offsets[1] = 4;
  std::vector<Sample> src(256);
  // A 16 x 16 block holds each 8-bit value exactly once, so index and sample value are the same
  // number.
  for (int v = 0; v < 256; v++)
  {
    src[size_t(v)] = Sample(v);
  }
  // Filling with -1 exposes samples the filter fails to write: values in bands without an offset
  // must be copied across as well.
  std::vector<Sample> dst(256, -1);
  // The flags are all false and src has no border, because the band type must work without looking
  // at neighbours.
  sao.applyOffsetsToBlock(8, SAO_BAND, param.offsets, src.data(), 16, dst.data(), 16, 16, 16, false, false, false,
                          false, false, false, false, false);
  for (int v = 0; v < 256; v++)
  {
    const int band = v >> 3;
    const int offset = band == 30 ? 5 : band == 31 ? 7 : band == 0 ? -3 : band == 1 ? 4 : 0;
    // Clipping matters at both ends: 255 + 7 stays 255, and 0 - 3 stays 0.
    EXPECT_EQ(dst[size_t(v)], clip3(0, 255, v + offset)) << v;
  }
}

TEST(TComSampleAdaptiveOffsetTest, CodedOffsetsAreScaledByTheComponentShift)
{
  PictureFixture fixture;
  TComSampleAdaptiveOffset sao;
  // The shifts are 2 for luma and 1 for chroma, so luma offsets are multiplied by 4 and chroma
  // offsets by 2.
  sao.setupPictureGeometry(64, 64, CHROMA_420, 64, 64, 4, 2, 1);

  int32_t edge[SAO_BAND_COUNT] = {3, 1, 0, -1, -2};
  edge[20] = 9; // not carried by an edge type
  // Input and output are the same array, so the call has to work in place, and it must also clear
  // entry 20.
  sao.scaleCodedOffsets(COMPONENT_Y, SAO_EDGE_45, -1, edge, edge);
  const int32_t expectedEdge[5] = {12, 4, 0, -4, -8};
  for (int k = 0; k < SAO_BAND_COUNT; k++)
  {
    EXPECT_EQ(edge[k], k < 5 ? expectedEdge[k] : 0) << k;
  }

  int32_t coded[SAO_BAND_COUNT] = {};
  std::fill(std::begin(coded), std::end(coded), 6);
  // Left uninitialised on purpose of the check below: the call must write all 32 entries,
  // including the zeros outside bands 30, 31, 0 and 1.
  int32_t scaled[SAO_BAND_COUNT];
  sao.scaleCodedOffsets(COMPONENT_Cr, SAO_BAND, 30, scaled, coded);
  for (int k = 0; k < SAO_BAND_COUNT; k++)
  {
    EXPECT_EQ(scaled[k], (k >= 30 || k <= 1) ? 12 : 0) << k;
  }
}

TEST(TComSampleAdaptiveOffsetTest, MergeCandidatesStopAtPictureSliceAndTileAndMergesCopyResolvedOffsets)
{
  {
    PictureFixture fixture(saoPicture(CHROMA_420, 8)); // 4 x 3 CTUs
    // The second slice starts at CTU 5, so CTUs 0 to 4 belong to the first slice and 5 to 11 to
    // the second.
    fixture.splitIntoSlices({{0}, {5}});
    TComSampleAdaptiveOffset sao;
    sao.setupPictureGeometry(208, 176, CHROMA_420, 64, 64, 4, 1, 0);
    std::vector<SaoCtuParams> params(12);
    SaoCtuParams* cand[SAO_MERGE_CANDIDATE_COUNT] = {};

    EXPECT_EQ(sao.findMergeCandidates(&fixture.pic(), 0, params.data(), cand), 0);
    EXPECT_EQ(sao.findMergeCandidates(&fixture.pic(), 4, params.data(), cand), 1); // first column: no left
    EXPECT_EQ(cand[SAO_MERGE_FROM_LEFT], nullptr);
    EXPECT_EQ(cand[SAO_MERGE_FROM_ABOVE], &params[0]);
    // Left neighbour 4 and above neighbour 1 both lie in the first slice, so CTU 5 has no
    // candidate.
    EXPECT_EQ(sao.findMergeCandidates(&fixture.pic(), 5, params.data(), cand), 0); // slice starts at 5
    EXPECT_EQ(sao.findMergeCandidates(&fixture.pic(), 6, params.data(), cand), 1); // above 2 before the slice
    EXPECT_EQ(cand[SAO_MERGE_FROM_LEFT], &params[5]);
    // An unavailable direction must be set to null; the same array is reused between calls and
    // held a pointer here earlier.
    EXPECT_EQ(cand[SAO_MERGE_FROM_ABOVE], nullptr);
    // Left neighbour 8 and above neighbour 5 are both in the second slice, so both count.
    EXPECT_EQ(sao.findMergeCandidates(&fixture.pic(), 9, params.data(), cand), 2);

    // CTU 5 new (band), CTU 6 merges left: the copy holds the already scaled offsets.
    params[5][COMPONENT_Y].modeIdc = SAO_MODE_NEW;
    params[5][COMPONENT_Y].typeIdc = SAO_BAND;
    params[5][COMPONENT_Y].auxInfo = 3;
    params[5][COMPONENT_Y].offsets[4] = 3;
    params[6][COMPONENT_Y].modeIdc = SAO_MODE_MERGE;
    // For a merge record typeIdc holds the merge direction, not a filter type. Resolving replaces
    // it with the type of the source record.
    params[6][COMPONENT_Y].typeIdc = SAO_MERGE_FROM_LEFT;
    // CTU 5 has to be resolved before CTU 6 copies it. The luma shift is 1, so 3 becomes 6 in
    // both; scaling the merged copy once more would give 12.
    sao.resolveAllCtuParams(&fixture.pic(), params.data());
    EXPECT_EQ(params[5][COMPONENT_Y].offsets[4], 6);
    EXPECT_EQ(params[6][COMPONENT_Y].modeIdc, SAO_MODE_NEW);
    EXPECT_EQ(params[6][COMPONENT_Y].typeIdc, SAO_BAND);
    EXPECT_EQ(params[6][COMPONENT_Y].auxInfo, 3);
    EXPECT_EQ(params[6][COMPONENT_Y].offsets[4], 6);
    EXPECT_EQ(params[6][COMPONENT_Cb].modeIdc, SAO_MODE_OFF);
  }
  {
    PictureParams tiles = saoPicture(CHROMA_420, 8);
    tiles.tileColumns = 2; // columns 0-1 and 2-3
    PictureFixture fixture(tiles);
    fixture.splitIntoSlices({{0}});
    TComSampleAdaptiveOffset sao;
    sao.setupPictureGeometry(208, 176, CHROMA_420, 64, 64, 4, 0, 0);
    std::vector<SaoCtuParams> params(12);
    SaoCtuParams* cand[SAO_MERGE_CANDIDATE_COUNT] = {};
    // CTU 6 is in column 2. Its left neighbour 5 belongs to the other tile, while CTU 2 above is
    // in the same one. With a single slice, only the tile border can rule out a neighbour.
    EXPECT_EQ(sao.findMergeCandidates(&fixture.pic(), 6, params.data(), cand), 1);
    EXPECT_EQ(cand[SAO_MERGE_FROM_LEFT], nullptr);
    EXPECT_EQ(cand[SAO_MERGE_FROM_ABOVE], &params[2]);
  }
}

namespace
{
// One picture layout for checkPicture. Slice starts are tile-scan addresses in rising order, and
// each slice says whether filtering may cross into slices before it.
struct PictureCase
{
  ChromaFormatIdc format;
  int bitDepth;
  std::vector<FixtureSlice> slices;
  int tileColumns;
  bool acrossTiles;
};

// Filters every CTU of a random picture with random parameters and compares each sample with
// the standard's rule, which decides availability per sample: inside the picture, across a
// slice boundary only when the later slice allows it, across tiles only when the PPS does.
void checkPicture(const PictureCase& pc)
{
  PictureParams pp = saoPicture(pc.format, pc.bitDepth);
  pp.tileColumns = pc.tileColumns;
  pp.loopFilterAcrossTiles = pc.acrossTiles;
  PictureFixture fixture(pp);
  fixture.splitIntoSlices(pc.slices);
  TComPic& pic = fixture.pic();
  TComPicSym& sym = fixture.picSym();
  TComPicYuv* rec = pic.getReconstructionYuv();
  std::mt19937 rng(11);
  fillRandom(*rec, rng, pc.bitDepth);
  TComPicYuv deblocked;
  deblocked.create(pp.width, pp.height, pc.format, 64, 64, 4);
  // The copy must be taken before the first CTU is filtered, because the filter writes into rec
  // while neighbouring CTUs still need the unfiltered samples.
  rec->copyPlanesTo(&deblocked);

  TComSampleAdaptiveOffset sao;
  sao.setupPictureGeometry(pp.width, pp.height, pc.format, 64, 64, 4, 0, 0);
  const uint32_t numCtus = pic.getNumberOfCtusInFrame();
  std::vector<SaoCtuParams> params(numCtus);
  for (uint32_t a = 0; a < numCtus; a++)
  {
    for (uint32_t c = 0; c < rec->getNumberValidComponents(); c++)
    {
      // Even addresses get types 0, 1 and 2 for Y, Cb and Cr, and odd ones get 3, 4 and 5. Since 5
      // is not a type, that component stays off and must come out unchanged.
      const int typeIdc = int((a * 3 + c) % 6);
      if (typeIdc < SAO_TYPE_COUNT)
      {
        params[a][kComponents[c]] = randomResolvedParam(rng, typeIdc, pc.bitDepth == 8 ? 7 : 31);
      }
    }
    sao.applyOffsetsToCtu(int(a), &deblocked, rec, params[a], &pic);
  }

  const auto sliceOf = [&](uint32_t ctuRsAddr)
  {
    // Slice starts count in tile scan, so the raster address is converted first. With two tile
    // columns, raster address 2 opens the second tile and has tile-scan address 6.
    const uint32_t ts = sym.getCtuRsToTs(ctuRsAddr);
    size_t s = 0;
    while (s + 1 < pc.slices.size() && pc.slices[s + 1].startCtuTsAddr <= ts)
    {
      s++;
    }
    return s;
  };
  for (uint32_t c = 0; c < rec->getNumberValidComponents(); c++)
  {
    const ColourComponent comp = kComponents[c];
    const int sx = int(rec->getComponentScaleX(comp));
    const int sy = int(rec->getComponentScaleY(comp));
    // CTU size in samples of this component: 32 x 32 for 4:2:0 chroma but 32 x 64 for 4:2:2.
    const int ctuW = 64 >> sx;
    const int ctuH = 64 >> sy;
    const int w = rec->getWidth(comp);
    const int h = rec->getHeight(comp);
    for (int y = 0; y < h; y++)
    {
      for (int x = 0; x < w; x++)
      {
        const uint32_t ctu = uint32_t((y / ctuH) * 4 + x / ctuW);
        const auto read = [&](int dx, int dy)
        { return int(deblocked.getPlaneOrigin(comp)[(y + dy) * deblocked.getStride(comp) + x + dx]); };
        const auto available = [&](int dx, int dy)
        {
          const int nx = x + dx;
          const int ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h)
          {
            return false;
          }
          const uint32_t other = uint32_t((ny / ctuH) * 4 + nx / ctuW);
          const size_t sliceHere = sliceOf(ctu);
          const size_t sliceThere = sliceOf(other);
          // The flag of the later slice decides, whichever side the current sample is on. Between
          // a slice with false and a following one with true, both sides may read across.
          if (sliceHere != sliceThere && !pc.slices[std::max(sliceHere, sliceThere)].loopFilterAcrossSlices)
          {
            return false;
          }
          return pc.acrossTiles || sym.getTileIndex(ctu) == sym.getTileIndex(other);
        };
        const SaoComponentParam& param = params[ctu][comp];
        int expected = read(0, 0);
        if (param.modeIdc != SAO_MODE_OFF)
        {
          int saoOffsetVal[5];
          saoOffsetValOf(param, saoOffsetVal);
          expected = referenceSaoSample(pc.bitDepth, param.typeIdc == SAO_BAND ? 1 : 2, param.typeIdc, param.auxInfo,
                                        saoOffsetVal, read, available);
        }
        ASSERT_EQ(rec->getPlaneOrigin(comp)[y * rec->getStride(comp) + x], expected)
            << "component " << c << " at " << x << "," << y;
      }
    }
  }
  deblocked.destroy();
}
} // namespace

TEST(TComSampleAdaptiveOffsetTest, PictureFilterReadsDeblockedSamplesAndHonoursPictureSliceAndTileBorders)
{
  // Slices start mid-row so that diagonal neighbours cross slice boundaries.
  checkPicture({CHROMA_420, 8, {{0, false}}, 1, true});
  checkPicture({CHROMA_420, 8, {{0, false}, {5, false}, {7, true}}, 1, true});
  // In 4:2:2 the chroma planes are halved in width only, so the two directions reach CTU borders
  // at different sample positions.
  checkPicture({CHROMA_422, 10, {{0, false}, {6, true}, {9, false}}, 1, true});
  checkPicture({CHROMA_444, 10, {{0, false}}, 2, false});
  // The start 3 is in tile scan: with two tile columns it is column 1 of row 1, raster address 5.
  // Only luma exists in this format.
  checkPicture({CHROMA_400, 8, {{0, false}, {3, false}}, 2, true});
}

TEST(TComSampleAdaptiveOffsetTest, RestorePutsBackPcmSamplesShiftedAndBypassSamplesUnshifted)
{
  PictureParams pp = saoPicture(CHROMA_420, 10);
  TComSPS sps = makeFixtureSps(pp);
  sps.setUsePCM(true);
  // PCM samples are put back only when this switch is on, and bypass samples depend on the PPS
  // switch below. The second pass turns both off and expects the picture to stay as it was.
  sps.setPCMFilterDisableFlag(true);
  sps.setPCMBitDepth(CHANNEL_LUMA, 8);
  sps.setPCMBitDepth(CHANNEL_CHROMA, 8);
  TComPPS pps = makeFixturePps(pp);
  pps.setTransquantBypassEnabledFlag(true);

  for (bool restoreEnabled : {true, false})
  {
    TComSPS useSps = sps;
    TComPPS usePps = pps;
    if (!restoreEnabled)
    {
      useSps.setPCMFilterDisableFlag(false);
      usePps.setTransquantBypassEnabledFlag(false);
    }
    PictureFixture fixture(useSps, usePps);
    fixture.splitIntoSlices({{0}});
    TComPic& pic = fixture.pic();
    TComDataCU* ctu = pic.getCtu(5); // at (64, 64)
    // Depth 1 splits the CTU into four 32 x 32 CUs, so the flags set below each apply to one
    // quarter.
    ctu->setDepthSubParts(1, 0);
    ctu->setPartSizeSubParts(SIZE_2Nx2N, 0, 1);
    ctu->setIPCMFlagSubParts(true, 0, 1);                // 32x32 at (64, 64)
    // A quarter of the CTU covers 64 partitions, so index 192 is the last quarter, at the bottom
    // right.
    ctu->setCUTransquantBypassSubParts(true, 64 * 3, 1); // 32x32 at (96, 96)
    for (uint32_t c = 0; c < 3; c++)
    {
      const ColourComponent comp = kComponents[c];
      const uint32_t samples = c == 0 ? 64 * 64 : 32 * 32;
      for (uint32_t i = 0; i < samples; i++)
      {
        // Values stay below 251 and fit 8-bit PCM. The period does not match a row length, so
        // samples taken from a wrong row would show.
        ctu->getPCMSample(comp)[i] = Sample(i % 251);
      }
    }
    TComPicYuv* rec = pic.getReconstructionYuv();
    for (uint32_t c = 0; c < 3; c++)
    {
      const ColourComponent comp = kComponents[c];
      for (int y = 0; y < rec->getHeight(comp); y++)
      {
        std::fill_n(rec->getPlaneOrigin(comp) + y * rec->getStride(comp), rec->getWidth(comp), Sample(1000));
      }
    }

    TComSampleAdaptiveOffset sao;
    // No picture geometry is set on this object, so restoring has to get what it needs from the
    // picture.
    sao.restoreUnfilteredSamples(&pic);

    for (uint32_t c = 0; c < 3; c++)
    {
      const ColourComponent comp = kComponents[c];
      const int scale = c == 0 ? 0 : 1;
      const int cuSize = 32 >> scale;
      const int ctuSamples = 64 >> scale;
      const int quarterSamples = cuSize * cuSize; // samples of one depth-1 CU in the PCM buffer
      for (int y = 0; y < rec->getHeight(comp); y++)
      {
        for (int x = 0; x < rec->getWidth(comp); x++)
        {
          const int lx = x - ctuSamples; // inside CTU 5
          const int ly = y - ctuSamples;
          int expected = 1000;
          if (restoreEnabled && lx >= 0 && ly >= 0 && lx < cuSize && ly < cuSize)
          {
            // The shift of 2 is the 10-bit picture depth minus the 8-bit PCM depth. Luma at lx =
            // 1, ly = 1 reads sample 33 and becomes 132.
            expected = ((ly * cuSize + lx) % 251) << 2;
          }
          else if (restoreEnabled && lx >= cuSize && ly >= cuSize && lx < 2 * cuSize && ly < 2 * cuSize)
          {
            // Bypass samples are already at picture depth. The last luma quarter starts at 3 *
            // 1024 = 3072 in the buffer, so its first sample is 3072 % 251 = 60.
            expected = (3 * quarterSamples + (ly - cuSize) * cuSize + lx - cuSize) % 251;
          }
          ASSERT_EQ(rec->getPlaneOrigin(comp)[y * rec->getStride(comp) + x], expected)
              << restoreEnabled << " component " << c << " at " << x << "," << y;
        }
      }
    }
  }
}
