// SAO statistics against a direct per-sample classification (2 + sign(c - a) + sign(c - b)
// over the two neighbours of each type, band = c >> (bit depth - 5)), with the neighbour
// availability of H.265 8.7.3 at picture, slice and tile borders.
#include "TLibEncoder/TEncSampleAdaptiveOffset.h"

#include "support/PictureFixture.h"

#include "TLibCommon/TComKernels.h"
#include "TLibCommon/TComPicSym.h"
#include "TLibCommon/TComPicYuv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace
{
// The index is the component number, so a loop over 0 to 2 can turn its counter into a component.
constexpr ColourComponent kComponents[] = {COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr};
// Each row belongs to one edge type and holds the x offsets of neighbours a and b; kDy holds the
// matching y offsets. Type 3, for instance, pairs (1, -1) above right with (-1, 1) below left.
// There is no row for the band type, so a lookup must exclude it first.
constexpr int kDx[4][2] = {{-1, 1}, {0, 0}, {-1, 1}, {1, -1}};
constexpr int kDy[4][2] = {{0, 0}, {-1, 1}, {-1, 1}, {-1, 1}};

int sign3(int v)
{
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// Exposes the block statistics.
class SaoProbe : public TEncSampleAdaptiveOffset
{
public:
  using TEncSampleAdaptiveOffset::xBlockStatistics;
};

using Read = std::function<int(int x, int y)>;
using Avail = std::function<bool(int x, int y)>; // may the sample at (x, y) be read?
using Skip = std::function<bool(int x, int y, int type)>;

// Statistics of a width x height block from its samples directly.
std::array<SAOTypeStatistics, SAO_TYPE_COUNT> referenceStatistics(int bitDepth, int width, int height, const Read& rec,
                                                                  const Read& org, const Avail& avail, const Skip& skip)
{
  // The braces zero the sums and counts, so classes that no sample falls into compare as 0.
  std::array<SAOTypeStatistics, SAO_TYPE_COUNT> stats{};
  for (int t = 0; t < SAO_TYPE_COUNT; t++)
  {
    for (int y = 0; y < height; y++)
    {
      for (int x = 0; x < width; x++)
      {
        // The skip test takes the type because the left-out strips differ between types: a sample
        // can count for one edge type and be left out for another.
        if (skip(x, y, t))
        {
          continue;
        }
        // The five top bits select one of 32 bands: at 8 bits a sample of 200 gives 200 >> 3 = 25,
        // at 10 bits 1023 gives 1023 >> 5 = 31.
        int k = rec(x, y) >> (bitDepth - 5);
        if (t != SAO_BAND)
        {
          const int ax = x + kDx[t][0], ay = y + kDy[t][0], bx = x + kDx[t][1], by = y + kDy[t][1];
          // Both neighbours must be readable or the sample drops out of this edge type altogether.
          // The test comes before the reads because the coordinates can be -1 or one past the
          // block, where a picture may have no sample.
          if (!avail(ax, ay) || !avail(bx, by))
          {
            continue;
          }
          // The class runs from 0 to 4. With c = 100, a = 102 and b = 101 it is 2 - 1 - 1 = 0, a
          // local minimum; with a = 100 and b = 98 it is 2 + 0 + 1 = 3. Class 2 takes flat samples
          // as well as those lying between their neighbours, where the signs cancel.
          k = 2 + sign3(rec(x, y) - rec(ax, ay)) + sign3(rec(x, y) - rec(bx, by));
        }
        stats[size_t(t)].sums[k] += org(x, y) - rec(x, y);
        stats[size_t(t)].counts[k]++;
      }
    }
  }
  return stats;
}

// All band entries are compared for edge types too, so a stray count beyond class 4 also fails. A
// failed ASSERT leaves this helper only; the calling loop goes on with the next type.
void expectEqualStatistics(const SAOTypeStatistics& a, const SAOTypeStatistics& b, const std::string& where)
{
  for (int k = 0; k < SAO_BAND_COUNT; k++)
  {
    ASSERT_EQ(a.counts[k], b.counts[k]) << where << " class " << k;
    ASSERT_EQ(a.sums[k], b.sums[k]) << where << " class " << k;
  }
}

// Plateaus, steps and noise so that every edge class occurs.
Sample randomSample(std::mt19937& rng, int bitDepth)
{
  const int maxVal = (1 << bitDepth) - 1;
  switch (rng() % 3)
  {
  // Values 100 to 102 lie so close together that equal neighbours and steps of one are frequent,
  // which feeds the classes with a zero sign.
  case 0: return Sample(100 + rng() % 3);
  // The two largest values exercise the top band and the upper end of the sample range.
  case 1: return Sample(maxVal - int(rng() % 2));
  default: return Sample(rng() % (maxVal + 1));
  }
}

void fillRandom(TComPicYuv& yuv, std::mt19937& rng, int bitDepth)
{
  for (uint32_t c = 0; c < yuv.getNumberValidComponents(); c++)
  {
    const ColourComponent comp = kComponents[c];
    for (int y = 0; y < yuv.getHeight(comp); y++)
    {
      for (int x = 0; x < yuv.getWidth(comp); x++)
      {
        // Rows are addressed through the stride, which need not equal the width; only samples
        // inside the plane are written.
        yuv.getPlaneOrigin(comp)[y * yuv.getStride(comp) + x] = randomSample(rng, bitDepth);
      }
    }
  }
}
} // namespace

// The expected values are computed for two complementary skip conditions, so each sample belongs
// to either the post or the pre call for a given type. The strip widths are read from the object
// under test; their actual values are pinned by SkipLinesFollowThePreDeblockingOption.
TEST(TEncSaoStatisticsTest, BlockStatisticsMatchDirectClassificationForEveryAvailability)
{
  PictureFixture fixture; // process tables for the temporary picture
  // The fixed seed repeats the same samples on each run, so a failing mask can be reproduced.
  std::mt19937 rng(5);
  // Every CPU level this machine has, with the preDeblock option off and on.
  std::vector<std::pair<CpuLevel, bool>> runs;
  for (int level = 0; level <= int(detectCpuLevel()); level++)
  {
    runs.push_back({CpuLevel(level), false});
    runs.push_back({CpuLevel(level), true});
  }
  for (const auto& [level, preDeblockOption] : runs)
  {
    TComKernelTable kernels;
    fillKernelTable(kernels, level);
    SaoProbe sao;
    sao.setKernelTable(kernels);
    sao.setupPictureGeometry(64, 64, CHROMA_420, 64, 64, 4, 0, 0);
    sao.createEncoderData(preDeblockOption);
    for (const int bitDepth : {8, 10})
    {
      // The eight bits go through all combinations of the neighbour flags, and the same number
      // picks component and block size. Mask 9 gives Cb, width 64 (9 % 3 is 0) and height 8 + 4 *
      // 4 = 24.
      for (uint32_t mask = 0; mask < 256; mask++)
      {
        const ColourComponent comp = mask % 2 ? COMPONENT_Cb : COMPONENT_Y;
        const int width = mask % 3 == 0 ? 64 : 24;
        const int height = 8 + int(mask % 5) * 4;
        // One extra sample on each side, and one extra row above and below, hold the neighbours
        // that edge classification reads outside the block.
        const int stride = width + 2;
        std::vector<Sample> rec(size_t(stride * (height + 2)));
        std::vector<Sample> org(rec.size());
        std::generate(rec.begin(), rec.end(), [&] { return randomSample(rng, bitDepth); });
        std::generate(org.begin(), org.end(), [&] { return randomSample(rng, bitDepth); });
        const SaoNeighbourAvailability avail{bool(mask & 1),  bool(mask & 2),  bool(mask & 4),  bool(mask & 8),
                                             bool(mask & 16), bool(mask & 32), bool(mask & 64), bool(mask & 128)};
        // This is the index of block sample (0, 0), past the border row and the left border
        // sample. For width 24 the stride is 26 and the origin 27, so (-1, -1) lands on index 0;
        // the negative offset wraps as size_t and the unsigned addition brings it back.
        const size_t origin = size_t(stride + 1);
        const Read readRec = [&](int x, int y) { return int(rec[origin + size_t(y * stride + x)]); };
        const Read readOrg = [&](int x, int y) { return int(org[origin + size_t(y * stride + x)]); };
        const Avail available = [&](int x, int y)
        {
          // Each coordinate is reduced to before, inside or after the block, and the pair selects
          // one of nine regions. The centre is the block itself and can always be read.
          const int rx = x < 0 ? 0 : x >= width ? 2 : 1;
          const int ry = y < 0 ? 0 : y >= height ? 2 : 1;
          const bool regions[3][3] = {{avail.aboveLeft, avail.above, avail.aboveRight},
                                      {avail.left, true, avail.right},
                                      {avail.belowLeft, avail.below, avail.belowRight}};
          return regions[ry][rx];
        };
        // The strips at an available right or bottom neighbour belong to the pre-deblocking pass.
        const auto inStrip = [&](int x, int y, int t)
        {
          return (avail.right && x >= width - sao.getSkipLinesRight(comp, t)) ||
                 (avail.below && y >= height - sao.getSkipLinesBottom(comp, t));
        };
        // Samples inside a strip are left out here and are the only ones kept for the pre pass
        // below, so the two references together cover the block without overlap.
        const auto post = referenceStatistics(bitDepth, width, height, readRec, readOrg, available,
                                              [&](int x, int y, int t) { return inStrip(x, y, t); });
        const auto pre = referenceStatistics(bitDepth, width, height, readRec, readOrg, available,
                                             [&](int x, int y, int t) { return !inStrip(x, y, t); });

        std::array<SAOTypeStatistics, SAO_TYPE_COUNT> got{};
        // The pointers address sample (0, 0), not the start of the buffers, because the border
        // lies at negative offsets from it. The last argument selects the post pass with false and
        // the pre pass with true.
        sao.xBlockStatistics(comp, bitDepth, got, rec.data() + origin, stride, org.data() + origin, stride, width,
                             height, avail, false);
        std::array<SAOTypeStatistics, SAO_TYPE_COUNT> gotPre{};
        sao.xBlockStatistics(comp, bitDepth, gotPre, rec.data() + origin, stride, org.data() + origin, stride, width,
                             height, avail, true);
        for (int t = 0; t < SAO_TYPE_COUNT; t++)
        {
          const std::string where = std::string(cpuLevelName(level)) + " option " + std::to_string(preDeblockOption) +
                                    " depth " + std::to_string(bitDepth) + " mask " + std::to_string(mask) + " type " +
                                    std::to_string(t);
          expectEqualStatistics(got[size_t(t)], post[size_t(t)], where + " post");
          expectEqualStatistics(gotPre[size_t(t)], pre[size_t(t)], where + " pre");
        }
      }
    }
  }
}

// Without the option the strip sizes are the same for all types. With it they depend on the type,
// and storage for the pre-deblocking statistics appears, one entry for this picture of a single
// 64x64 CTU.
TEST(TEncSaoStatisticsTest, SkipLinesFollowThePreDeblockingOption)
{
  PictureFixture fixture;
  TEncSampleAdaptiveOffset sao;
  sao.setupPictureGeometry(64, 64, CHROMA_420, 64, 64, 4, 0, 0);
  sao.createEncoderData(false);
  for (int t = 0; t < SAO_TYPE_COUNT; t++)
  {
    EXPECT_EQ(sao.getSkipLinesRight(COMPONENT_Y, t), 5);
    EXPECT_EQ(sao.getSkipLinesBottom(COMPONENT_Y, t), 4);
    EXPECT_EQ(sao.getSkipLinesRight(COMPONENT_Cr, t), 3);
    EXPECT_EQ(sao.getSkipLinesBottom(COMPONENT_Cr, t), 2);
  }
  EXPECT_TRUE(sao.getPreDeblockStatistics().empty());
  sao.createEncoderData(true);
  // Indexed by type, with the band last. A type that compares across a side gives up one line more
  // there: horizontal edges have 5 on the right but 3 at the bottom, vertical edges 4 and 4, and
  // the band, which reads no neighbour, 4 and 3.
  const int lumaRight[] = {5, 4, 5, 5, 4}, lumaBottom[] = {3, 4, 4, 4, 3};
  const int chromaRight[] = {3, 2, 3, 3, 2}, chromaBottom[] = {1, 2, 2, 2, 1};
  for (int t = 0; t < SAO_TYPE_COUNT; t++)
  {
    EXPECT_EQ(sao.getSkipLinesRight(COMPONENT_Y, t), lumaRight[t]) << t;
    EXPECT_EQ(sao.getSkipLinesBottom(COMPONENT_Y, t), lumaBottom[t]) << t;
    EXPECT_EQ(sao.getSkipLinesRight(COMPONENT_Cb, t), chromaRight[t]) << t;
    EXPECT_EQ(sao.getSkipLinesBottom(COMPONENT_Cb, t), chromaBottom[t]) << t;
  }
  EXPECT_EQ(sao.getPreDeblockStatistics().size(), 1u);
  sao.destroyEncoderData();
  sao.destroyEncoderData(); // safe twice
  EXPECT_TRUE(sao.getStatistics().empty());
}

namespace
{
struct PictureCase
{
  ChromaFormatIdc format;
  int bitDepth;
  // Must be sorted by start address with the first slice at 0, since the slice lookup walks the
  // list upwards and stops at the first later start.
  std::vector<FixtureSlice> slices;
  int tileColumns;
  bool acrossTiles;
};

// Statistics of a whole picture: the post-deblocking pass alone leaves out the strips at
// usable right and bottom neighbours; with the pre-deblocking pass over the same samples every
// sample whose neighbours SAO may read is counted once. Nothing crosses a border that in-loop
// filtering must not cross.
void checkPictureStatistics(const PictureCase& pc)
{
  PictureParams pp;
  pp.width = 208; // 4 x 3 CTUs of 64, the last column 16 wide, the last row 48 high
  pp.height = 176;
  pp.chromaFormat = pc.format;
  pp.bitDepth = pc.bitDepth;
  pp.tileColumns = pc.tileColumns;
  pp.loopFilterAcrossTiles = pc.acrossTiles;
  PictureFixture fixture(pp);
  fixture.splitIntoSlices(pc.slices);
  TComPic& pic = fixture.pic();
  TComPicSym& sym = fixture.picSym();
  std::mt19937 rng(13);
  // Both passes read these same samples. That is what allows their statistics to be added and
  // compared with one count over the whole block.
  fillRandom(*pic.getReconstructionYuv(), rng, pc.bitDepth);
  fillRandom(*pic.getOriginalYuv(), rng, pc.bitDepth);

  TEncSampleAdaptiveOffset sao;
  sao.setupPictureGeometry(pp.width, pp.height, pc.format, 64, 64, 4, 0, 0);
  sao.createEncoderData(true);
  const uint32_t numCtus = pic.getNumberOfCtusInFrame();
  std::vector<SaoCtuStatistics> post(numCtus);
  sao.collectStatistics(post, pic.getOriginalYuv(), pic.getReconstructionYuv(), &pic, false);
  sao.collectPreDeblockStatistics(&pic);
  const std::vector<SaoCtuStatistics>& pre = sao.getPreDeblockStatistics();

  const auto sliceOf = [&](uint32_t ctuRsAddr)
  {
    // Slice starts are tile scan addresses, so the raster address is converted first; with several
    // tile columns the two orders differ. For starts 0, 5 and 7, address 6 belongs to slice 1.
    const uint32_t ts = sym.getCtuRsToTs(ctuRsAddr);
    size_t s = 0;
    while (s + 1 < pc.slices.size() && pc.slices[s + 1].startCtuTsAddr <= ts)
    {
      s++;
    }
    return s;
  };
  const auto ctuUsable = [&](uint32_t ctu, uint32_t other)
  {
    const size_t a = sliceOf(ctu), b = sliceOf(other);
    // The flag of the later slice governs the shared border, whichever side is asking. With starts
    // 0, 5 (false) and 7 (true), CTUs 4 and 5 cannot use each other, while 6 and 7 can.
    if (a != b && !pc.slices[std::max(a, b)].loopFilterAcrossSlices)
    {
      return false;
    }
    return pc.acrossTiles || sym.getTileIndex(ctu) == sym.getTileIndex(other);
  };

  const TComPicYuv& recYuv = *pic.getReconstructionYuv();
  const TComPicYuv& orgYuv = *pic.getOriginalYuv();
  for (uint32_t ctu = 0; ctu < numCtus; ctu++)
  {
    const int cx = int(ctu % 4), cy = int(ctu / 4);
    for (uint32_t c = 0; c < 3; c++)
    {
      const ColourComponent comp = kComponents[c];
      if (c >= recYuv.getNumberValidComponents())
      {
        // A monochrome picture has no chroma planes to read, yet its chroma statistics must still
        // be all zero.
        for (int t = 0; t < SAO_TYPE_COUNT; t++)
        {
          expectEqualStatistics(post[ctu][c][size_t(t)], SAOTypeStatistics(), "absent component");
        }
        continue;
      }
      const int sx = int(recYuv.getComponentScaleX(comp)), sy = int(recYuv.getComponentScaleY(comp));
      const int ctuW = 64 >> sx, ctuH = 64 >> sy;
      const int picW = recYuv.getWidth(comp), picH = recYuv.getHeight(comp);
      const int x0 = cx * ctuW, y0 = cy * ctuH;
      // CTUs at the right and bottom edges are clipped. In luma the last column is min(64, 208 -
      // 192) = 16 wide; in 4:2:0 chroma it is min(32, 104 - 96) = 8.
      const int w = std::min(ctuW, picW - x0), h = std::min(ctuH, picH - y0);
      const auto at = [&](const TComPicYuv& yuv, int x, int y)
      { return int(yuv.getPlaneOrigin(comp)[(y0 + y) * yuv.getStride(comp) + x0 + x]); };
      const Read readRec = [&](int x, int y) { return at(recYuv, x, y); };
      const Read readOrg = [&](int x, int y) { return at(orgYuv, x, y); };
      const Avail available = [&](int x, int y)
      {
        const int px = x0 + x, py = y0 + y;
        // Negative positions have to be refused before the division below, which truncates towards
        // zero and would assign -1 to the first CTU column or row.
        if (px < 0 || py < 0 || px >= picW || py >= picH)
        {
          return false;
        }
        // Raster address of the CTU that owns the sample. Diagonal neighbours get their own slice
        // and tile test this way.
        const uint32_t other = uint32_t((py / ctuH) * 4 + px / ctuW);
        return other == ctu || ctuUsable(ctu, other);
      };
      // The column test keeps ctu + 1 from meaning the first CTU of the next row, and the row test
      // below keeps ctu + 4 inside the 12 CTUs.
      const bool right = cx < 3 && ctuUsable(ctu, ctu + 1);
      const bool below = cy < 2 && ctuUsable(ctu, ctu + 4);
      const auto inStrip = [&](int x, int y, int t) {
        return (right && x >= w - sao.getSkipLinesRight(comp, t)) ||
               (below && y >= h - sao.getSkipLinesBottom(comp, t));
      };
      const auto expectedPost = referenceStatistics(pc.bitDepth, w, h, readRec, readOrg, available,
                                                    [&](int x, int y, int t) { return inStrip(x, y, t); });
      const auto expectedAll =
          referenceStatistics(pc.bitDepth, w, h, readRec, readOrg, available, [](int, int, int) { return false; });
      for (int t = 0; t < SAO_TYPE_COUNT; t++)
      {
        const std::string where =
            "ctu " + std::to_string(ctu) + " comp " + std::to_string(c) + " type " + std::to_string(t);
        expectEqualStatistics(post[ctu][c][size_t(t)], expectedPost[size_t(t)], where + " post");
        // The pre pass is checked through the sum. As the post part has already been compared
        // alone, a match here means the strips were counted exactly as the reference counts them.
        SAOTypeStatistics sum = post[ctu][c][size_t(t)];
        sum += pre[ctu][c][size_t(t)];
        expectEqualStatistics(sum, expectedAll[size_t(t)], where + " post + pre");
      }
    }
  }
}
} // namespace

TEST(TEncSaoStatisticsTest, PictureStatisticsStopAtPictureSliceAndTileBorders)
{
  // The slice lists place borders in the middle of a CTU row as well, so left, above and diagonal
  // neighbours can differ in usability. The third case closes the tile border, and the last one
  // has no chroma.
  const std::vector<PictureCase> cases = {
      {CHROMA_420, 8, {{0}}, 1, true},
      {CHROMA_420, 10, {{0}, {5, false}, {7, true}}, 1, true},
      {CHROMA_422, 8, {{0}}, 2, false},
      {CHROMA_444, 8, {{0}, {6, false}}, 2, true},
      {CHROMA_400, 8, {{0}, {2, false}}, 1, true},
  };
  for (size_t i = 0; i < cases.size(); i++)
  {
    SCOPED_TRACE("case " + std::to_string(i));
    checkPictureStatistics(cases[i]);
  }
}
