// The slice encoder's CTU loop and slice writing: whole intra pictures with slices, slice
// segments, tiles and wavefronts are written as Annex B streams and decoded by independent
// decoders, whose output must equal the reconstruction; entry points, byte-limited slices and
// the online training step are checked directly.
#include "SliceEncoderRig.h"

#include "support/ScopedWorkDir.h"
#include "TLibCommon/TComBitStream.h"
#include "TLibEncoder/NALwrite.h"
#include "TLibEncoder/TEncChildProcess.h"
#include "TLibEncoder/TEncSvmState.h"
#include "TLibEncoder/TEncSvmTraining.h"
#include "TLibEncoder/TEncSvmTrainingFolder.h"

#include "support/TestData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// A file that can't be opened gives an empty vector and no error. Callers catch that by checking
// the size before they index the bytes.
std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  // istreambuf_iterator reads raw bytes and skips no whitespace, unlike istream_iterator, which
  // would drop values such as 0x20 or 0x0A from the data.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Emulation-prevention bytes of a payload on its own (H.265 7.4.2): a 0x03 goes in before any
// byte 0..3 that follows two zero bytes.
uint32_t referenceEmulationBytes(const std::vector<uint8_t>& bytes)
{
  uint32_t count = 0;
  int zeros = 0;
  for (uint8_t b : bytes)
  {
    // For 00 00 01 the third byte finds zeros at 2 and counts one insertion. For 00 00 04 nothing
    // is counted, as 4 can't be mistaken for a start code or an escape.
    if (zeros == 2 && b <= 3)
    {
      count++;
      // The inserted byte breaks the run, so counting starts again with the current byte. Five
      // zero bytes therefore give 2 insertions, before the third and before the fifth.
      zeros = 0;
    }
    zeros = b == 0 ? zeros + 1 : 0;
  }
  return count;
}

struct SegmentRecord
{
  TComSlice* slice = nullptr;
  uint32_t firstSubstream = 0;
  uint32_t lastSubstream = 0;
};

// Decides every slice segment of the picture as the picture-group encoder does and returns the
// segments in order.
std::vector<TComSlice*> decidePicture(SliceEncoderRig& rig)
{
  TComPic& pic = rig.pic();
  TEncSlice& slicer = rig.slicer();
  std::vector<TComSlice*> segments;
  TComSlice* slice = rig.setUpIntraSlice(0);
  uint32_t sliceIdx = 0;
  const uint32_t numCtus = pic.getNumberOfCtusInFrame();
  // Each pass decides one segment and then prepares the slice object for the next. The loop ends
  // when a segment reaches the last CTU, so it relies on decideSlice taking at least one CTU every
  // time.
  while (true)
  {
    slicer.decideSlice(&pic, false, false);
    // The raw pointers are kept while more slices are appended, so the earlier slices must stay
    // where they are in the picture.
    segments.push_back(slice);
    // End addresses are exclusive and count in tile-scan order, so this value is also the start of
    // the next segment.
    const uint32_t segmentEnd = slice->getSliceSegmentCurEndCtuTsAddr();
    if (segmentEnd >= numCtus)
    {
      break;
    }
    // A segment that stops before its slice does is continued by a dependent one. If the slice
    // runs from 0 to 12 and the segment ends at 4, the next segment starts at 4 with slice start
    // 0; if the slice ends at 4 too, both starts become 4.
    const bool dependent = segmentEnd < slice->getSliceCurEndCtuTsAddr();
    const uint32_t sliceStart = dependent ? slice->getSliceCurStartCtuTsAddr() : segmentEnd;
    const uint32_t sliceBits = slice->getSliceBits();
    // Copied by value before the append, so the new slice is filled from a snapshot of the
    // finished one.
    const TComSlice previous = *slice;
    pic.appendSlice();
    sliceIdx++;
    // The picture and the slice encoder each hold a current slice index; both have to move
    // together, or decideSlice would work with two different slices.
    pic.setCurrSliceIdx(int(sliceIdx));
    slicer.setSliceIdx(sliceIdx);
    slice = pic.getSlice(sliceIdx);
    slice->copySliceHeaderFrom(&previous);
    slice->setSliceIdx(sliceIdx);
    // The limits travel with every segment, so that the next decideSlice call cuts under the same
    // rules as the first.
    slice->setSliceMode(previous.getSliceMode());
    slice->setSliceArgument(previous.getSliceArgument());
    slice->setSliceSegmentMode(previous.getSliceSegmentMode());
    slice->setSliceSegmentArgument(previous.getSliceSegmentArgument());
    slice->setSliceCurStartCtuTsAddr(sliceStart);
    slice->setSliceSegmentCurStartCtuTsAddr(segmentEnd);
    slice->setDependentSliceSegmentFlag(dependent);
    // Slice bits add up over all segments of one slice, so a dependent segment goes on from the
    // count so far and a new slice starts from zero.
    slice->setSliceBits(dependent ? sliceBits : 0);
  }
  return segments;
}

uint32_t substreamCount(TComPic& pic)
{
  // Takes the highest substream index of any CTU, as numbered for slice 0, and adds one, because
  // the result is used as an array size.
  uint32_t count = 0;
  for (uint32_t ctu = 0; ctu < pic.getNumberOfCtusInFrame(); ctu++)
  {
    count = std::max(count, pic.substreamOfCtu(ctu, true, pic.getSlice(0)) + 1);
  }
  return count;
}

class AnnexBStream
{
public:
  // Adds one NAL unit behind a start code. Units land in the file in call order, so parameter sets
  // have to be added before the slices that use them.
  void add(const OutputNALUnit& nalu)
  {
    const NALUnitEBSP ebsp(nalu);
    // The explicit length 4 is essential: built from the literal alone, the string would end at
    // its first zero byte and be empty.
    m_bytes += std::string("\0\0\0\1", 4) + ebsp.m_nalUnitData.str();
  }
  // Binary mode stops newline translation from changing the data. The temporary stream is closed
  // at the end of the statement, so the file is complete before a decoder opens it.
  void write(const std::filesystem::path& path) const { std::ofstream(path, std::ios::binary) << m_bytes; }

private:
  std::string m_bytes;
};

// Writes the decided picture (parameter sets and every segment) and checks the entry points
// against the substreams.
AnnexBStream writePicture(SliceEncoderRig& rig, const std::vector<TComSlice*>& segments)
{
  TComPic& pic = rig.pic();
  TEncCavlc& cavlc = *rig.top().getCavlcCoder();
  AnnexBStream stream;
  TComVPS vps;
  vps.setTemporalNestingFlag(true);
  vps.setNumOpSets(1);
  vps.setDpbSizeForLayer(0, 1);
  // Profile, tier and level are taken from the SPS, so the two parameter sets can't disagree.
  vps.getPTL() = pic.getSps().getPTL();
  OutputNALUnit vpsNal(NAL_UNIT_VPS);
  // The header coder writes to whichever bitstream was bound last, so it is bound again for every
  // NAL unit, here and for the slices below.
  cavlc.bindBitstream(&vpsNal.m_Bitstream);
  cavlc.codeVideoParameterSet(&vps);
  stream.add(vpsNal);
  OutputNALUnit spsNal(NAL_UNIT_SPS);
  cavlc.bindBitstream(&spsNal.m_Bitstream);
  cavlc.codeSeqParameterSet(&pic.getSps());
  stream.add(spsNal);
  OutputNALUnit ppsNal(NAL_UNIT_PPS);
  cavlc.bindBitstream(&ppsNal.m_Bitstream);
  cavlc.codePicParameterSet(&pic.getPps());
  stream.add(ppsNal);

  const TComPicSym& sym = *pic.getSymbolStore();
  for (uint32_t idx = 0; idx < segments.size(); idx++)
  {
    TComSlice* slice = segments[idx];
    // Sized for the whole picture even when a segment covers only part of it, because substreams
    // are indexed by their number in the picture. New buffers for each segment keep bits of the
    // previous one out.
    std::vector<TComOutputBitstream> substreams(substreamCount(pic));
    pic.setCurrSliceIdx(int(idx));
    rig.slicer().setSliceIdx(idx);
    uint32_t bins = 0;
    rig.slicer().writeSlice(&pic, substreams.data(), bins);
    EXPECT_GT(bins, 0u);

    // Segment addresses are in tile scan while substreamOfCtu is given a raster address, hence the
    // conversion. The end is exclusive, so the last CTU of the segment is at end - 1.
    const uint32_t first = pic.substreamOfCtu(sym.getCtuTsToRs(slice->getSliceSegmentCurStartCtuTsAddr()), true, slice);
    const uint32_t last =
        pic.substreamOfCtu(sym.getCtuTsToRs(slice->getSliceSegmentCurEndCtuTsAddr() - 1), true, slice);
    // The first substream directly follows the header and needs no entry point. One slice over
    // three wavefront rows uses substreams 0 to 2 and therefore stores two sizes.
    EXPECT_EQ(slice->getNumberOfSubstreamSizes(), last - first) << "segment " << idx;
    // The second condition keeps getSubstreamSize within the stored entries when the count check
    // above has failed, since EXPECT_EQ lets the test go on.
    for (uint32_t s = first; s < last && s - first < slice->getNumberOfSubstreamSizes(); s++)
    {
      const std::vector<uint8_t>& bytes = substreams[s].getByteVector();
      // Entry points are counted in bytes, so a substream that ended inside a byte couldn't be
      // addressed.
      EXPECT_EQ(substreams[s].getWrittenBitCount() % 8, 0u);
      // The signalled size covers the bytes as they stand in the NAL unit, emulation prevention
      // included. A substream of 500 bytes with two insertions must be stored as 502.
      EXPECT_EQ(slice->getSubstreamSize(s - first), uint32_t(bytes.size()) + referenceEmulationBytes(bytes))
          << "segment " << idx << " substream " << s;
    }

    OutputNALUnit nalu(slice->getNalUnitType());
    // The header carries the entry points and comes ahead of the data they describe. That is why
    // the substreams are first coded into their own buffers and appended only after the header.
    cavlc.bindBitstream(&nalu.m_Bitstream);
    cavlc.codeSliceSegmentHeader(slice);
    cavlc.codeEntryPointOffsets(slice);
    // Slice data starts on a byte boundary, so the header is padded before the first substream is
    // appended.
    nalu.m_Bitstream.putByteAlignment();
    for (uint32_t s = first; s <= last; s++)
    {
      nalu.m_Bitstream.appendSubstream(substreams[s]);
    }
    stream.add(nalu);
  }
  return stream;
}

// The decoded 4:2:0 8-bit frame equals the reconstruction, plane by plane.
void expectEqualsReconstruction(TComPic& pic, const std::vector<uint8_t>& decoded, const std::string& decoder)
{
  const TComPicYuv& rec = *pic.getReconstructionYuv();
  size_t expectedSize = 0;
  for (int comp = 0; comp < 3; comp++)
  {
    // The decoders write the planes one after another, one byte per sample and without padding.
    // For 128x96 that is 12288 + 2 * 3072 = 18432 bytes.
    expectedSize += size_t(rec.getWidth(ColourComponent(comp))) * size_t(rec.getHeight(ColourComponent(comp)));
  }
  // Guards every decoded[pos] below, and is also where a missing or empty output file shows up. A
  // fatal failure leaves only this function, so the caller still goes on to its next step.
  ASSERT_EQ(decoded.size(), expectedSize) << decoder;
  size_t pos = 0;
  int mismatches = 0;
  for (int comp = 0; comp < 3; comp++)
  {
    const ColourComponent c = ColourComponent(comp);
    // The cast only allows the accessor to be called; the plane is read and never written.
    const Sample* plane = const_cast<TComPicYuv&>(rec).getPlaneOrigin(c);
    for (int y = 0; y < rec.getHeight(c); y++)
    {
      for (int x = 0; x < rec.getWidth(c); x++, pos++)
      {
        // The reconstruction is addressed through its stride, which may exceed the width, while
        // pos simply counts on through the packed file. The increment runs only for samples that
        // differ, so the first five are printed and all of them are counted.
        if (decoded[pos] != plane[y * rec.getStride(c) + x] && mismatches++ < 5)
        {
          ADD_FAILURE() << decoder << ": component " << comp << " (" << x << ", " << y << ") decoded "
                        << int(decoded[pos]) << " reconstructed " << plane[y * rec.getStride(c) + x];
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << decoder;
}

void decodeAndCompare(SliceEncoderRig& rig, const AnnexBStream& stream)
{
  // Neither decoder takes tiles and wavefronts together: ffmpeg finds wavefront row starts by the
  // picture width in tile-scan order, and libde265 bounds the entry points by the CTU rows alone.
  // Such a layout is checked by its segments only.
  const TComPPS& pps = rig.pic().getPps();
  if (pps.getTilesEnabledFlag() && pps.getEntropyCodingSyncEnabledFlag())
  {
    return;
  }
  KEST_REQUIRE(onPath("libde265-dec265") && onPath("ffmpeg"), "libde265-dec265 or ffmpeg on PATH");
  ScopedWorkDir work;
  stream.write("pic.265");
  // Checked before the output is read, so a decoder that fails is reported as such and not as a
  // size mismatch.
  ASSERT_TRUE(runChildProcess({"libde265-dec265", "-q", "-o", "dec265.yuv", "pic.265"}));
  expectEqualsReconstruction(rig.pic(), readFile("dec265.yuv"), "dec265");
  // Planar yuv420p has the same layout as the file compared above, so one comparison serves both
  // decoders.
  ASSERT_TRUE(runChildProcess({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", "pic.265", "-f", "rawvideo",
                               "-pix_fmt", "yuv420p", "ffmpeg.yuv"}));
  expectEqualsReconstruction(rig.pic(), readFile("ffmpeg.yuv"), "ffmpeg");
}

// Gives 4 x 3 = 12 CTUs of 32x32. The segment counts in layouts() and the CTU numbers expected by
// the tests below follow from this, so a new size means working them out again.
SliceRigParams smallPicture()
{
  SliceRigParams params;
  params.picture.width = 128;
  params.picture.height = 96;
  params.picture.ctuSize = 32;
  params.picture.totalDepth = 3;
  params.qp = 30;
  return params;
}

struct LayoutCase
{
  const char* name;
  SliceRigParams params;
  // Zero stands for a count that depends on the coded size; the test then asks only for more than
  // one segment.
  size_t expectedSegments;
};

std::vector<LayoutCase> layouts()
{
  std::vector<LayoutCase> cases;
  cases.push_back({"OneSlice", smallPicture(), 1});
  // Twelve CTUs in slices of five end at 5, 10 and 12, which makes three slices.
  LayoutCase byCount{"SlicesOfFiveCtus", smallPicture(), 3};
  byCount.params.sliceMode = FIXED_NUMBER_OF_CTU;
  byCount.params.sliceArgument = 5;
  cases.push_back(byCount);
  LayoutCase tiles{"TwoByTwoTiles", smallPicture(), 1};
  tiles.params.picture.tileColumns = 2;
  tiles.params.picture.tileRows = 2;
  cases.push_back(tiles);
  LayoutCase tilesWpp{"TilesAndWavefronts", smallPicture(), 1};
  tilesWpp.params.picture.tileColumns = 2;
  tilesWpp.params.wavefronts = true;
  cases.push_back(tilesWpp);
  LayoutCase wpp{"Wavefronts", smallPicture(), 1};
  wpp.params.wavefronts = true;
  cases.push_back(wpp);
  // Rows of four CTUs: a slice that starts inside a row ends with it.
  LayoutCase wppSlices{"WavefrontsWithSlicesInsideRows", smallPicture(), 6};
  // With an argument of 3 the slices cover CTUs 0-2, 3, 4-6, 7, 8-10 and 11, so six in all.
  wppSlices.params.wavefronts = true;
  wppSlices.params.sliceMode = FIXED_NUMBER_OF_CTU;
  wppSlices.params.sliceArgument = 3;
  cases.push_back(wppSlices);
  LayoutCase dependent{"DependentSegmentsByBytesWithWavefronts", smallPicture(), 0};
  // Cuts by size can fall inside a CTU row, so a dependent segment may have to take up the entropy
  // coding state in the middle of a wavefront substream.
  dependent.params.wavefronts = true;
  dependent.params.dependentSliceSegments = true;
  dependent.params.sliceSegmentMode = FIXED_NUMBER_OF_BYTES;
  dependent.params.sliceSegmentArgument = 150;
  cases.push_back(dependent);
  LayoutCase tileSlices{"TilesWithSlicesByBytes", smallPicture(), 0};
  tileSlices.params.picture.tileColumns = 2;
  tileSlices.params.sliceMode = FIXED_NUMBER_OF_BYTES;
  tileSlices.params.sliceArgument = 200;
  cases.push_back(tileSlices);
  return cases;
}

// GoogleTest finds this overload through the namespace of LayoutCase, so it has to stay beside the
// struct. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const LayoutCase& layout, std::ostream* os)
{
  *os << layout.name;
}

class TEncSliceLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(TEncSliceLayoutTest, DecodersReproduceTheReconstruction)
{
  const LayoutCase& layout = GetParam();
  SliceEncoderRig rig(layout.params);
  const std::vector<TComSlice*> segments = decidePicture(rig);
  // More than one segment is required for the byte-limited layouts because a limit too large to
  // cut anything would leave segmentation untested.
  if (layout.expectedSegments > 0)
  {
    EXPECT_EQ(segments.size(), layout.expectedSegments);
  }
  else
  {
    EXPECT_GT(segments.size(), 1u);
  }
  const AnnexBStream stream = writePicture(rig, segments);
  decodeAndCompare(rig, stream);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, TEncSliceLayoutTest, ::testing::ValuesIn(layouts()),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });
// A crop of a natural picture, with wavefronts and byte-limited dependent segments.
TEST(TEncSliceCtuLoop, NaturalPictureWithWavefrontsAndSegmentsDecodes)
{
  const std::filesystem::path source = testSequencePath("meadow_416x240_30fps_16f.yuv.xz");
  KEST_REQUIRE(std::filesystem::exists(source), "test sequence " << source);
  KEST_REQUIRE(onPath("xz"), "xz on PATH");
  std::vector<uint8_t> frame;
  {
    ScopedWorkDir work;
    // With -c the unpacked data goes to standard output, which is collected in the file named by
    // the second argument.
    ASSERT_TRUE(runChildProcess({"xz", "-dc", source.string()}, "meadow.yuv"));
    // The frame is held in memory from here on, so it outlasts the work directory of this block;
    // decodeAndCompare makes its own.
    frame = readFile("meadow.yuv");
  }
  // One 4:2:0 frame of 416x240 takes 149760 bytes. Further frames in the file do no harm, but a
  // shorter file would make the load read past the data.
  ASSERT_GE(frame.size(), size_t(416 * 240 * 3 / 2));
  SliceRigParams params = smallPicture();
  params.qp = 27;
  params.wavefronts = true;
  params.dependentSliceSegments = true;
  params.sliceSegmentMode = FIXED_NUMBER_OF_BYTES;
  params.sliceSegmentArgument = 300;
  SliceEncoderRig rig(params);
  // The sizes passed are those of the source frame, while the rig's picture is 128x96, so only a
  // part of the frame is coded.
  rig.loadSource(frame, 416, 240);
  const std::vector<TComSlice*> segments = decidePicture(rig);
  const AnnexBStream stream = writePicture(rig, segments);
  decodeAndCompare(rig, stream);
}

// Bits counted for the first k CTUs of the picture, k = 0 .. CTU count.
std::vector<uint32_t> countedBitsOfPrefixes(const SliceRigParams& params)
{
  // The leading zero makes the index equal to the number of CTUs: prefix[3] holds the bits of the
  // first three, and a picture of 12 CTUs gives 13 entries.
  std::vector<uint32_t> prefix = {0};
  // Has no upper bound of its own and returns once a slice of k CTUs reaches the end of the
  // picture. Each k gets a new rig, so no coding state carries over from a shorter prefix.
  for (int k = 1;; k++)
  {
    SliceRigParams limited = params;
    limited.sliceMode = FIXED_NUMBER_OF_CTU;
    limited.sliceArgument = k;
    SliceEncoderRig rig(limited);
    TComSlice* slice = rig.setUpIntraSlice(0);
    rig.slicer().decideSlice(&rig.pic(), false, false);
    prefix.push_back(slice->getSliceBits());
    if (slice->getSliceCurEndCtuTsAddr() == rig.pic().getNumberOfCtusInFrame())
    {
      return prefix;
    }
  }
}

TEST(TEncSliceCtuLoop, ByteLimitedSliceEndsBeforeTheCtuThatOverflows)
{
  const std::vector<uint32_t> prefix = countedBitsOfPrefixes(smallPicture());
  const uint32_t numCtus = uint32_t(prefix.size() - 1);
  ASSERT_EQ(numCtus, 12u);
  // The limits sit around known prefixes. If prefix[3] were 1001 bits, 125 bytes would hold 1000
  // and leave the third CTU out, while 126 bytes would hold 1008 and keep it. One byte tests the
  // minimum of one CTU, and the last value is meant to hold the whole picture.
  for (uint32_t limitBytes : {1u, prefix[3] / 8, prefix[3] / 8 + 1, prefix[7] / 8, 100000u})
  {
    uint32_t expectedEnd = numCtus;
    for (uint32_t t = 1; t < numCtus; t++)
    {
      // With t CTUs in the slice, the question is whether one more still fits. The comparison is
      // strict, so a slice may fill its limit exactly.
      if (prefix[t + 1] > 8 * limitBytes)
      {
        expectedEnd = t;
        break;
      }
    }
    SliceRigParams params = smallPicture();
    params.sliceMode = FIXED_NUMBER_OF_BYTES;
    params.sliceArgument = int(limitBytes);
    SliceEncoderRig rig(params);
    TComSlice* slice = rig.setUpIntraSlice(0);
    rig.slicer().decideSlice(&rig.pic(), false, false);
    // The first CTU is kept whatever its size.
    EXPECT_EQ(slice->getSliceCurEndCtuTsAddr(), expectedEnd) << limitBytes;
    EXPECT_EQ(slice->getSliceSegmentCurEndCtuTsAddr(), expectedEnd) << limitBytes;
    // The CTU that overflowed has already been coded when the limit is noticed, so its bits must
    // not remain in the totals.
    EXPECT_EQ(slice->getSliceBits(), prefix[expectedEnd]) << limitBytes;
    EXPECT_EQ(slice->getSliceSegmentBits(), prefix[expectedEnd]) << limitBytes;
  }
}

TEST(TEncSliceCtuLoop, CountedBitsMatchTheWrittenSlice)
{
  SliceEncoderRig rig(smallPicture());
  const std::vector<TComSlice*> segments = decidePicture(rig);
  ASSERT_EQ(segments.size(), 1u);
  const uint32_t counted = segments[0]->getSliceBits();
  // One buffer is enough because this layout has neither tiles nor wavefronts and so a single
  // substream.
  TComOutputBitstream substream;
  uint32_t bins = 0;
  rig.slicer().writeSlice(&rig.pic(), &substream, bins);
  // The count prices bins by their estimated cost; the real coder may differ by a fraction,
  // plus the terminating bins and the final flush.
  const double written = double(substream.getWrittenBitCount());
  // The margin is 2 percent plus 64 bits; 10000 written bits allow a difference of 264. The fixed
  // part matters for short slices, where the terminating bits weigh most.
  EXPECT_NEAR(double(counted), written, 0.02 * written + 64.0);
  EXPECT_GT(rig.slicer().getPicTotalBits(), 0u);
}

TEST(TEncSliceCtuLoop, CompressEntireSliceIgnoresSegmentByteLimits)
{
  SliceRigParams params = smallPicture();
  params.dependentSliceSegments = true;
  params.sliceSegmentMode = FIXED_NUMBER_OF_BYTES;
  params.sliceSegmentArgument = 10;
  SliceEncoderRig rig(params);
  TComSlice* slice = rig.setUpIntraSlice(0);
  // The second argument asks for the entire slice, so all 12 CTUs stay in one segment despite the
  // limit of 10 bytes.
  rig.slicer().decideSlice(&rig.pic(), true, false);
  EXPECT_EQ(slice->getSliceSegmentCurEndCtuTsAddr(), 12u);
  // The same slice is decided again with the limit in force: the first CTU is kept at any size and
  // the second no longer fits, so the segment ends at 1.
  rig.slicer().decideSlice(&rig.pic(), false, false);
  EXPECT_EQ(slice->getSliceSegmentCurEndCtuTsAddr(), 1u);
}

TEST(TEncSliceCtuLoop, SliceQpTrialKeepsACandidateAndItsLambda)
{
  SliceRigParams params = smallPicture();
  params.deltaQpRd = 1;
  SliceEncoderRig rig(params);
  TComSlice* slice = rig.setUpIntraSlice(0);
  rig.slicer().chooseSliceQP(&rig.pic());
  const int qp = slice->getSliceQp();
  // Which of the three candidates wins depends on the content, so the test accepts each and only
  // checks that QP, base QP and lambda belong together.
  EXPECT_TRUE(qp == 29 || qp == 30 || qp == 31) << qp;
  EXPECT_EQ(slice->getSliceQpBase(), qp);
  // Candidates are stored as nominal, minus one, plus one, so QP 30 is index 0, 29 is index 1 and
  // 31 is index 2.
  const uint32_t k = qp == 30 ? 0 : qp == 29 ? 1 : 2;
  EXPECT_DOUBLE_EQ(slice->getLambdas()[COMPONENT_Y], rig.slicer().getCandLambda(k));
}

// The training step runs once, before the first CTU of the picture whose POC is the number of
// training pictures, and never again (a second run would remove the model files).
TEST(TEncSliceCtuLoop, OnlineTrainingRunsOnceAtTheTrainingPictureCountInCodingOrder)
{
  ScopedWorkDir work;
  // These globals outlive the test, so the old values are put back at the end for tests that run
  // later in the same process.
  const int32_t savedCount = g_numTrainingPictures;
  const bool savedDone = g_onlineSvmTrainingDone;
  g_numTrainingPictures = 2;
  g_onlineSvmTrainingDone = false;
  ASSERT_TRUE(createSvmTrainingFolder());

  SliceRigParams params;
  params.picture.width = 64;
  params.picture.height = 64;
  params.qp = 37;
  params.svmFastIntra = true;
  SliceEncoderRig rig(params);
  ASSERT_TRUE(rig.top().getCuEncoder()->usesSvmFastIntra());
  // The picture-group encoder gives the coding index; the POCs come in random-access order.
  const int pocs[] = {0, 8, 4, 2};
  for (uint32_t codingIndex : {0u, 1u})
  {
    g_svmCodingIndex = codingIndex;
    rig.setUpIntraSlice(pocs[codingIndex]);
    rig.slicer().decideSlice(&rig.pic(), false, false);
    EXPECT_FALSE(g_onlineSvmTrainingDone) << codingIndex;
  }
  g_svmCodingIndex = 2;
  rig.setUpIntraSlice(pocs[2]);
  rig.slicer().decideSlice(&rig.pic(), false, false);
  EXPECT_TRUE(g_onlineSvmTrainingDone);

  // Serves as a marker: training would delete this file, so its presence at the end shows that no
  // second run took place.
  std::ofstream(svmTrainingFile("ONmodel0.txt")) << "kept\n";
  // The coding index is still 2 here, so only the done flag can hold back another run.
  rig.slicer().decideSlice(&rig.pic(), false, false);
  g_svmCodingIndex = 3;
  rig.setUpIntraSlice(pocs[3]);
  rig.slicer().decideSlice(&rig.pic(), false, false);
  EXPECT_TRUE(std::filesystem::exists(svmTrainingFile("ONmodel0.txt")));
  g_svmCodingIndex = 0;

  removeSvmTrainingFolder();
  g_numTrainingPictures = savedCount;
  g_onlineSvmTrainingDone = savedDone;
}
} // namespace
