// Black-box check of whole intra pictures: a few pictures go through the picture-group
// encoder, their access units are written as an Annex B stream, and two independent decoders
// (dec265 and ffmpeg) must reproduce our reconstructions and accept every MD5 hash SEI.
#include "SliceEncoderRig.h"
#include "support/ScopedWorkDir.h"
#include "support/TestData.h"
#include "TLibCommon/TComVPS.h"
#include "TLibEncoder/TEncChildProcess.h"
#include "TLibEncoder/TEncGOP.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A file that cannot be opened yields an empty string, so a missing decoder output shows up as a
// failed comparison.
std::string readFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts matches that do not overlap, as each search resumes behind the previous match. The word
// must not be empty, or the search would never advance.
size_t countOccurrences(const std::string& text, const std::string& word)
{
  size_t count = 0;
  for (size_t pos = text.find(word); pos != std::string::npos; pos = text.find(word, pos + word.size()))
  {
    count++;
  }
  return count;
}

// 8-bit planar YUV of the reconstruction, as the decoders write it.
std::string planarBytes(const TComPicYuv& yuv)
{
  std::string bytes;
  for (uint32_t c = 0; c < yuv.getNumberValidComponents(); c++)
  {
    const ColourComponent comp = ColourComponent(c);
    for (int y = 0; y < yuv.getHeight(comp); y++)
    {
      for (int x = 0; x < yuv.getWidth(comp); x++)
      {
        // Rows are addressed by stride but only the visible width is copied, so margins stay out.
        // The cast to char keeps the whole value only for 8-bit samples.
        bytes.push_back(char(yuv.getPlaneOrigin(comp)[y * yuv.getStride(comp) + x]));
      }
    }
  }
  return bytes;
}

// Sets up an encoder for three intra pictures and owns every picture and reconstruction buffer
// handed to it. The tests call encodeAll first and then inspect the access units or write them
// out.
class IntraPictureDecodeTest : public ::testing::Test
{
protected:
  static constexpr int numPictures = 3;

  IntraPictureDecodeTest() : m_rig(rigParams())
  {
    TEncTop& top = m_rig.top();
    top.setFramesToBeEncoded(numPictures);
    top.setDecodingRefreshType(1);
    top.setPictureHashMethod(HASHTYPE_MD5);
    top.setAccessUnitDelimiter(true);
    const int noPad[2] = {0, 0};
    top.setPad(noPad);
    TComVPS vps;
    vps.setTemporalNestingFlag(true);
    vps.setNumOpSets(1);
    vps.setDpbSizeForLayer(0, 1);
    // The VPS repeats the profile, tier and level of the SPS so that the two parameter sets agree
    // in the stream.
    vps.getPTL() = top.getSPS()->getPTL();
    top.setVPS(&vps);
    top.xBuildRPSList(false);
    m_gop.bindEncoder(&top);
  }
  // The lists hold raw pointers, so the buffers are released here. This body runs before the
  // members are destroyed, while the rig and its parameter sets still exist.
  ~IntraPictureDecodeTest() override
  {
    for (TComPic* pic : m_pictures)
    {
      pic->destroy();
      delete pic;
    }
    for (TComPicYuv* yuv : m_reconOut)
    {
      yuv->destroy();
      delete yuv;
    }
  }

  // A height of 48 is not a multiple of the CTU size 32, so the lower CTU row is only half inside
  // the picture. The function is static because it is called before any member exists.
  static SliceRigParams rigParams()
  {
    SliceRigParams params;
    params.picture.width = 64;
    params.picture.height = 48;
    params.picture.ctuSize = 32;
    params.picture.totalDepth = 3;
    params.qp = 30;
    return params;
  }

  // Codes the pictures one group at a time, as the encoder top does for a GOP of 1.
  void encodeAll()
  {
    TEncTop& top = m_rig.top();
    const TComPicYuv& pattern = *m_rig.pic().getOriginalYuv();
    for (int poc = 0; poc < numPictures; poc++)
    {
      auto* pic = new TComPic;
      pic->create(*top.getSPS(), *top.getPPS());
      pattern.copyPlanesTo(pic->getOriginalYuv());
      TComPicYuv& org = *pic->getOriginalYuv();
      for (int y = 0; y < org.getHeight(COMPONENT_Y); y++)
      {
        for (int x = 0; x < org.getWidth(COMPONENT_Y); x++)
        {
          Sample& s = org.getPlaneOrigin(COMPONENT_Y)[y * org.getStride(COMPONENT_Y) + x];
          // Makes each picture different, so a repeated or swapped picture would not match. For
          // picture 1, a sample of 100 at x = 10, y = 20 becomes 100 + 37 + (200 >> 3) = 162. The
          // mask wraps the sum into 8 bits.
          s = Sample((s + 37 * poc + ((x * y) >> (2 + poc))) & 255);
        }
      }
      pic->getSlice(0)->setPOC(poc);
      m_pictures.push_back(pic);
      auto* recon = new TComPicYuv;
      recon->create(top.getSourceWidth(), top.getSourceHeight(), top.getChromaFormatIdc(), int(top.getMaxCUWidth()),
                    int(top.getMaxCUHeight()), int(top.getMaxTotalCUDepth()));
      m_reconOut.push_back(recon);
      // Both lists keep the earlier pictures, so they hold poc + 1 entries at each call, and the
      // access units are collected in coding order.
      m_gop.encodePictureGroup(poc, 1, m_pictures, m_reconOut, m_accessUnits, false, false, UNCHANGED, false);
    }
  }

  void writeStream(const std::string& path) const
  {
    std::ofstream out(path, std::ios::binary);
    for (const AccessUnitNalList& au : m_accessUnits)
    {
      for (const auto& nalu : au)
      {
        // The start code needs an explicit length, because its leading zero bytes would end it at
        // once if it were written as a C string.
        out.write("\x00\x00\x00\x01", 4);
        out << nalu->m_nalUnitData.view();
      }
    }
  }

  SliceEncoderRig m_rig;
  // Bound to the encoder inside m_rig and declared after it, so it is destroyed first.
  TEncGOP m_gop;
  TComPicList m_pictures;
  std::list<TComPicYuv*> m_reconOut;
  std::list<AccessUnitNalList> m_accessUnits;
};

TEST_F(IntraPictureDecodeTest, AccessUnitsHoldTheExpectedNalUnits)
{
  testing::internal::CaptureStdout();
  encodeAll();
  const std::string log = testing::internal::GetCapturedStdout();
  ASSERT_EQ(m_accessUnits.size(), size_t(numPictures));
  int poc = 0;
  for (const AccessUnitNalList& au : m_accessUnits)
  {
    std::vector<NalUnitType> types;
    for (const auto& nalu : au)
    {
      types.push_back(nalu->m_nalUnitType);
    }
    // The first picture is an IDR and brings the parameter sets. The later ones are CRA pictures,
    // in line with refresh type 1, and rely on the sets already sent.
    const NalUnitType vcl = poc == 0 ? NAL_UNIT_CODED_SLICE_IDR_W_RADL : NAL_UNIT_CODED_SLICE_CRA;
    const std::vector<NalUnitType> expected =
        poc == 0
            ? std::vector<NalUnitType>{NAL_UNIT_AUD, NAL_UNIT_VPS, NAL_UNIT_SPS, NAL_UNIT_PPS, vcl, NAL_UNIT_SUFFIX_SEI}
            : std::vector<NalUnitType>{NAL_UNIT_AUD, vcl, NAL_UNIT_SUFFIX_SEI};
    EXPECT_EQ(types, expected) << "POC " << poc;
    poc++;
  }
  EXPECT_EQ(countOccurrences(log, "( I-SLICE, nQP 30 QP 30 )"), size_t(numPictures)) << log;
  EXPECT_EQ(countOccurrences(log, "[L0 ] [L1 ] [MD5:"), size_t(numPictures)) << log;
  EXPECT_EQ(m_gop.getAnalyzeI().getNumPic(), uint32_t(numPictures));
}

TEST_F(IntraPictureDecodeTest, IndependentDecodersReproduceTheReconstruction)
{
  // Debian installs dec265 under its package's prefix.
  const std::string dec265 = onPath("dec265") ? "dec265" : "libde265-dec265";
  // The fallback name is only assumed above, so whichever name was chosen is looked up here.
  const bool haveDec265 = onPath(dec265);
  const bool haveFfmpeg = onPath("ffmpeg");
  KEST_REQUIRE(haveDec265 || haveFfmpeg, "dec265 or ffmpeg on PATH");
  ScopedWorkDir workDir;
  testing::internal::CaptureStdout();
  encodeAll();
  testing::internal::GetCapturedStdout();
  writeStream("stream.hevc");
  std::string expected;
  for (const TComPicYuv* recon : m_reconOut)
  {
    // Decoders write frames back to back in output order, which equals coding order here. Each
    // 4:2:0 picture takes 64 * 48 * 3 / 2 = 4608 bytes, 13824 for all three.
    expected += planarBytes(*recon);
  }

  if (haveDec265)
  {
    ASSERT_TRUE(runChildProcess({dec265, "-q", "-o", "dec265.yuv", "stream.hevc"}));
    EXPECT_TRUE(readFile("dec265.yuv") == expected) << "dec265 output differs from the reconstruction";
  }
  if (haveFfmpeg)
  {
    // ffmpeg logs the hash checks on standard error; its report file receives them.
    setenv("FFREPORT", "file=ffmpeg.log:level=48", 1);
    const bool ran =
        runChildProcess({"ffmpeg", "-nostdin", "-y", "-threads", "1", "-err_detect", "crccheck", "-v", "debug", "-i",
                         "stream.hevc", "-f", "rawvideo", "-pix_fmt", "yuv420p", "ffmpeg.yuv"},
                        "/dev/null");
    // Cleared before the assertion, which returns from the test on failure and would leave the
    // variable set for later tests.
    unsetenv("FFREPORT");
    ASSERT_TRUE(ran);
    EXPECT_TRUE(readFile("ffmpeg.yuv") == expected) << "ffmpeg output differs from the reconstruction";
    const std::string log = readFile("ffmpeg.log");
    // The stream probe decodes the first picture once more.
    for (int poc = 0; poc < numPictures; poc++)
    {
      // The colon after the number ends the match, so POC 1 cannot be found in a line about POC
      // 10.
      EXPECT_NE(log.find("Verifying checksum for frame with POC " + std::to_string(poc) + ":"), std::string::npos)
          << poc;
    }
    const size_t numChecks = countOccurrences(log, "Verifying checksum for frame with POC");
    // Each verified frame reports three planes. The expected number follows the checks found in
    // the log and not numPictures, because the probe adds a check: four checks need twelve correct
    // planes.
    EXPECT_EQ(countOccurrences(log, "- correct"), 3 * numChecks) << log;
    EXPECT_EQ(countOccurrences(log, "Incorrect MD5"), 0u) << log;
  }
}
} // namespace
