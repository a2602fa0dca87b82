// The picture-group encoder's picture types, log line, access-unit pieces, decoded picture hash
// SEI, cabac_zero_words and rate variation measure, each on a small picture or access unit.
#include "support/PictureFixture.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComVPS.h"
#include "TLibEncoder/TEncCavlc.h"
#include "TLibEncoder/TEncCfg.h"
#include "TLibEncoder/TEncEntropy.h"
#include "TLibEncoder/TEncGOP.h"
#include "TLibEncoder/TEncPictureHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Runs individual steps of the picture-group encoder through an access struct and checks their
// exact text, bytes or numbers. A test binds a configuration, and where parameter sets are written
// also the entropy coders, before calling a step; the encoder keeps their addresses. The log tests
// start from a reconstruction equal to its source, change samples and compare the captured output
// and running statistics. The access-unit tests look at the order and bytes of NAL units. Further
// tests go through tables of settings for NAL unit types and padding, and a series of settings for
// rate variation.
struct TEncGOPTestAccess
{
  // The SEI encoder keeps its own link to the configuration and is bound as well. The coder
  // arguments default to null for steps that write no parameter sets; binding again without them
  // clears the earlier ones.
  static void bind(TEncGOP& gop, const TEncCfg& cfg, TEncEntropy* entropy = nullptr, TEncCavlc* cavlc = nullptr)
  {
    gop.m_pcCfg = &cfg;
    gop.m_seiEncoder.bindEncoder(&cfg);
    gop.m_pcEntropyCoder = entropy;
    gop.m_pcCavlcCoder = cavlc;
  }
  static void setCraPoc(TEncGOP& gop, int poc) { gop.m_iCraPoc = poc; }
  static void measure(TEncGOP& gop, TComPic& pic, const AccessUnitNalList& au, double encodingTime,
                      ColourSpaceConversion conversion, bool printFrameMSE)
  {
    gop.xComputePSNRAndLog(&pic, pic.getReconstructionYuv(), au, encodingTime, conversion, printFrameMSE);
  }
  static void printHashText(const TEncGOP& gop, const std::string& text) { gop.xPrintHashText(text); }
  static uint32_t writeParameterSets(TEncGOP& gop, AccessUnitNalList& au, const TComVPS& vps, const TComSPS& sps,
                                     const TComPPS& pps)
  {
    return gop.xWriteParameterSetNalUnits(au, &vps, &sps, &pps);
  }
  static void writeAud(TEncGOP& gop, AccessUnitNalList& au, const TComSlice& slice)
  {
    gop.xWriteAUDNalUnit(au, &slice);
  }
  static std::string writeHash(TEncGOP& gop, TComPic& pic, AccessUnitNalList& au)
  {
    return gop.xWriteDecodedPictureHash(&pic, au);
  }
  static void appendCabacZeroWords(const TEncGOP& gop, const TComPic& pic, uint32_t bins, uint32_t vclBytes,
                                   NALUnitEBSP& nalu, bool enabled)
  {
    gop.xAppendCabacZeroWords(pic.getSlice(0), &pic, bins, vclBytes, nalu, enabled);
  }
  // The stored bits per picture are replaced on each call, so one encoder can be measured
  // repeatedly without carrying values over.
  static double rvm(TEncGOP& gop, const std::vector<int>& bits)
  {
    gop.m_auBitsPerPicture = bits;
    return gop.xComputeRVM();
  }
};

namespace
{
using Access = TEncGOPTestAccess;

std::unique_ptr<NALUnitEBSP> makeNalUnit(NalUnitType type, int payloadBytes)
{
  OutputNALUnit nalu(type);
  for (int i = 0; i < payloadBytes; i++)
  {
    // 0xAA is not zero, so no emulation prevention bytes arise in the payload and the unit is
    // exactly the payload plus its two-byte header: 100 becomes 102.
    nalu.m_Bitstream.putBits(0xAA, 8);
  }
  return std::make_unique<NALUnitEBSP>(nalu);
}

std::string bytesOf(const NALUnitEBSP& nalu)
{
  return std::string(nalu.m_nalUnitData.view());
}

// The RBSP of a finished NAL unit: header dropped, emulation prevention undone.
std::vector<uint8_t> rbspOf(const NALUnitEBSP& nalu)
{
  const std::string bytes = bytesOf(nalu);
  std::vector<uint8_t> rbsp;
  int zeros = 0;
  for (size_t i = 2; i < bytes.size(); i++)
  {
    const uint8_t b = uint8_t(bytes[i]);
    // After two zero bytes a 3 is an inserted byte and is dropped: 00 00 03 01 becomes 00 00 01.
    // The count restarts there, so later zeros begin a new run.
    if (zeros >= 2 && b == 0x03)
    {
      zeros = 0;
      continue;
    }
    zeros = b == 0 ? zeros + 1 : 0;
    rbsp.push_back(b);
  }
  return rbsp;
}

void fillPlane(TComPicYuv& yuv, ColourComponent comp, int base)
{
  for (int y = 0; y < yuv.getHeight(comp); y++)
  {
    for (int x = 0; x < yuv.getWidth(comp); x++)
    {
      yuv.getPlaneOrigin(comp)[y * yuv.getStride(comp) + x] = Sample(base + (x * 7 + y * 3) % 50);
    }
  }
}

void copyPlane(const TComPicYuv& src, ColourComponent srcComp, TComPicYuv& dst, ColourComponent dstComp)
{
  for (int y = 0; y < src.getHeight(srcComp); y++)
  {
    for (int x = 0; x < src.getWidth(srcComp); x++)
    {
      dst.getPlaneOrigin(dstComp)[y * dst.getStride(dstComp) + x] =
          src.getPlaneOrigin(srcComp)[y * src.getStride(srcComp) + x];
    }
  }
}

Sample& sampleAt(TComPicYuv& yuv, ColourComponent comp, int x, int y)
{
  return yuv.getPlaneOrigin(comp)[y * yuv.getStride(comp) + x];
}

// Two CTUs side by side: 32 x 16 = 512 luma samples and, in 4:2:0, 16 x 8 = 128 samples in a
// chroma plane, the divisors behind the expected PSNR figures.
PictureParams smallPicture(ChromaFormatIdc format = CHROMA_420, int bitDepth = 8)
{
  PictureParams params;
  params.width = 32;
  params.height = 16;
  params.ctuSize = 16;
  params.totalDepth = 2;
  params.chromaFormat = format;
  params.bitDepth = bitDepth;
  return params;
}

// Source and reconstruction equal except where a test changes them.
class PictureLogTest : public ::testing::Test
{
protected:
  explicit PictureLogTest(PictureParams params = smallPicture()) : m_fixture(params)
  {
    TComPic& pic = m_fixture.pic();
    for (uint32_t c = 0; c < pic.validComponentCount(); c++)
    {
      // The bases 40, 70 and 100 keep the planes different, which the colour space test needs to
      // notice a missing swap.
      fillPlane(*pic.getOriginalYuv(), ColourComponent(c), 40 + 30 * int(c));
      copyPlane(*pic.getOriginalYuv(), ColourComponent(c), *pic.getReconstructionYuv(), ColourComponent(c));
    }
    TComSlice* slice = pic.getSlice(0);
    slice->setPOC(5);
    slice->setSliceType(I_SLICE);
    slice->setSliceQpBase(30);
    slice->setSliceQp(32);
    slice->setReferenced(true);
    m_au.push_back(makeNalUnit(NAL_UNIT_VPS, 10));
    m_au.push_back(makeNalUnit(NAL_UNIT_PREFIX_SEI, 5));
    m_au.push_back(makeNalUnit(NAL_UNIT_CODED_SLICE_CRA, 100));
    m_au.push_back(makeNalUnit(NAL_UNIT_SUFFIX_SEI, 7));
    m_cfg.setSummaryVerboseness(0);
    const int noPad[2] = {0, 0};
    m_cfg.setPad(noPad);
  }

  // Binding happens here, so a test can change the configuration beforehand. Each call also adds a
  // picture to the statistics of m_gop.
  std::string measure(ColourSpaceConversion conversion = UNCHANGED, bool printFrameMSE = false)
  {
    Access::bind(m_gop, m_cfg);
    testing::internal::CaptureStdout();
    Access::measure(m_gop, m_fixture.pic(), m_au, 3.0, conversion, printFrameMSE);
    return testing::internal::GetCapturedStdout();
  }

  PictureFixture m_fixture;
  TEncCfg m_cfg;
  TEncGOP m_gop;
  AccessUnitNalList m_au;
};

TEST_F(PictureLogTest, LineCarriesPsnrBitsTimeAndEmptyLists)
{
  TComPicYuv& rec = *m_fixture.pic().getReconstructionYuv();
  // Luma off by one everywhere: MSE 1, PSNR 20 log10(255). Cr off by 2 in one of 128 samples.
  for (int y = 0; y < 16; y++)
  {
    for (int x = 0; x < 32; x++)
    {
      sampleAt(rec, COMPONENT_Y, x, y) += 1;
    }
  }
  sampleAt(rec, COMPONENT_Cr, 3, 2) += 2;
  // SEI NAL units do not count: (12 + 102) bytes.
  EXPECT_EQ(measure(), "POC    5 TId: 0 ( I-SLICE, nQP 30 QP 32 )        912 bits [Y 48.1308 dB    U 999.9900 dB    "
                       "V 63.1823 dB] [ET     3 ] [L0 ] [L1 ]");
  EXPECT_EQ(m_gop.getAnalyzeAll().getNumPic(), 1u);
  EXPECT_EQ(m_gop.getAnalyzeI().getNumPic(), 1u);
  EXPECT_EQ(m_gop.getAnalyzeP().getNumPic(), 0u);
  EXPECT_DOUBLE_EQ(m_gop.getAnalyzeAll().getBits(), 912.0);
  EXPECT_NEAR(m_gop.getAnalyzeAll().getPsnr(COMPONENT_Y), 48.1308036, 1e-6);
}

// A picture not used for reference gets a lower-case slice letter. MSE 0.125 is 9.03 dB better
// than MSE 1: 48.1308 + 9.0309 = 57.1617.
TEST_F(PictureLogTest, FrameMseAndNonReferencedLetter)
{
  m_fixture.pic().getSlice(0)->setReferenced(false);
  sampleAt(*m_fixture.pic().getReconstructionYuv(), COMPONENT_Cb, 0, 0) += 4; // 16 / 128
  EXPECT_EQ(measure(UNCHANGED, true), "POC    5 TId: 0 ( i-SLICE, nQP 30 QP 32 )        912 bits [Y 999.9900 dB    "
                                      "U 57.1617 dB    V 999.9900 dB] [Y MSE 0.0000  U MSE 0.1250  V MSE 0.0000] "
                                      "[ET     3 ] [L0 ] [L1 ]");
}

// A padding of 8 columns and 4 rows leaves 24 x 12 luma and 12 x 6 chroma samples. The first four
// changes sit on the first excluded column or row, where a boundary off by one would show.
TEST_F(PictureLogTest, PaddedBordersAreNotMeasured)
{
  const int pad[2] = {8, 4};
  m_cfg.setPad(pad);
  TComPicYuv& rec = *m_fixture.pic().getReconstructionYuv();
  sampleAt(rec, COMPONENT_Y, 24, 0) += 9;  // right padding
  sampleAt(rec, COMPONENT_Y, 0, 12) += 9;  // bottom padding
  sampleAt(rec, COMPONENT_Cb, 12, 0) += 9; // chroma padding is halved
  sampleAt(rec, COMPONENT_Cr, 0, 6) += 9;
  const std::string line = measure();
  EXPECT_NE(line.find("[Y 999.9900 dB    U 999.9900 dB    V 999.9900 dB]"), std::string::npos) << line;
  // This is the last measured chroma sample. Changing it must alter the PSNR, which shows that the
  // measured area is not too small.
  sampleAt(rec, COMPONENT_Cb, 11, 5) += 9;
  EXPECT_EQ(measure().find("U 999.9900"), std::string::npos);
}

// SEI units are listed here with their sizes even though the bit count leaves them out.
TEST_F(PictureLogTest, VerboseSummaryListsEveryNalUnit)
{
  m_cfg.setSummaryVerboseness(1);
  const std::string out = measure();
  EXPECT_EQ(out.substr(0, out.find("POC")), "***    VPS numBytesInNALunit: 12\n"
                                            "*** Prefix SEI numBytesInNALunit: 7\n"
                                            "***    CRA numBytesInNALunit: 102\n"
                                            "*** Suffix SEI numBytesInNALunit: 9\n");
}

TEST_F(PictureLogTest, PsnrUndoesTheInputColourSpaceConversion)
{
  // Compared with the input as read: equal only once Cb and Cr are swapped back.
  TComPic& pic = m_fixture.pic();
  // The true original first repeats the planes unswapped, so undoing the conversion on the
  // reconstruction compares Cb with Cr and finds an error. Filling it crosswise afterwards makes
  // the pairs match.
  for (const ColourComponent c : {COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr})
  {
    copyPlane(*pic.getOriginalYuv(), c, *pic.getTrueOriginalYuv(), c);
  }
  EXPECT_EQ(measure(YCbCrtoYCrCb).find("U 999.9900"), std::string::npos);
  copyPlane(*pic.getOriginalYuv(), COMPONENT_Cb, *pic.getTrueOriginalYuv(), COMPONENT_Cr);
  copyPlane(*pic.getOriginalYuv(), COMPONENT_Cr, *pic.getTrueOriginalYuv(), COMPONENT_Cb);
  EXPECT_NE(measure(YCbCrtoYCrCb).find("[Y 999.9900 dB    U 999.9900 dB    V 999.9900 dB]"), std::string::npos);
}

class MonochromeLogTest : public PictureLogTest
{
protected:
  MonochromeLogTest() : PictureLogTest(smallPicture(CHROMA_400, 10)) {}
};

// The peak is 255 scaled by the two extra bits, 255 * 4 = 1020, not 1023: 10 * log10(1020 * 1020 *
// 512 / 4) = 81.2441. Absent chroma planes print zero rather than the 999.99 of an error-free
// plane.
TEST_F(MonochromeLogTest, ChromaPsnrIsZeroAndPeakFollowsTheBitDepth)
{
  sampleAt(*m_fixture.pic().getReconstructionYuv(), COMPONENT_Y, 1, 1) += 2; // 4 / 512
  EXPECT_NE(measure().find("[Y 81.2441 dB    U 0.0000 dB    V 0.0000 dB]"), std::string::npos);
}

TEST_F(PictureLogTest, HashTextNamesTheMethod)
{
  const std::pair<HashType, std::string> cases[] = {
      {HASHTYPE_MD5, " [MD5:ab,cd]"}, {HASHTYPE_CRC, " [CRC:ab,cd]"}, {HASHTYPE_CHECKSUM, " [Checksum:ab,cd]"}};
  for (const auto& [method, expected] : cases)
  {
    m_cfg.setPictureHashMethod(method);
    Access::bind(m_gop, m_cfg);
    testing::internal::CaptureStdout();
    Access::printHashText(m_gop, "ab,cd");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
  }
  // The method is still the checksum from the last case; an empty digest prints a question mark.
  testing::internal::CaptureStdout();
  Access::printHashText(m_gop, "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " [Checksum:?]");
}

struct NalTypeCase
{
  int intraPeriod;
  int decodingRefreshType;
  int craPoc;
  int lastIdrPoc;
  int poc;
  bool isField;
  bool efficientFieldIrap;
  NalUnitType expected;
};

// The test name: fixed from build to build.
void PrintTo(const NalTypeCase& c, std::ostream* os)
{
  *os << "period" << c.intraPeriod << "_refresh" << c.decodingRefreshType << "_cra" << c.craPoc << "_idr"
      << c.lastIdrPoc << "_poc" << c.poc << (c.isField ? "_field" : "") << (c.efficientFieldIrap ? "_efficient" : "");
}

class NalUnitTypeTest : public ::testing::TestWithParam<NalTypeCase>
{
};

// POC 0 is an IDR picture even where the refresh type asks for CRA. With period 32 and type 1, POC
// 64 is a CRA; once the CRA POC is 32, POC 28 precedes it in output order and is RASL, while 33 is
// an ordinary trailing picture. Type 2 gives IDR pictures, and 28 before IDR 32 is RADL. For
// fields the interval counts from POC 1: with period 2, POC 3 is a CRA and POC 2 is not. With
// efficient field IRAP coding on, field POC 1 stays a trailing picture.
TEST_P(NalUnitTypeTest, FollowsTheRefreshSettings)
{
  const NalTypeCase& c = GetParam();
  TEncCfg cfg;
  cfg.setIntraPeriod(c.intraPeriod);
  cfg.setDecodingRefreshType(c.decodingRefreshType);
  cfg.setEfficientFieldIRAPEnabled(c.efficientFieldIrap);
  TEncGOP gop;
  Access::bind(gop, cfg);
  Access::setCraPoc(gop, c.craPoc);
  EXPECT_EQ(gop.chooseNalUnitType(c.poc, c.lastIdrPoc, c.isField), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NalUnitTypeTest,
                         ::testing::Values(NalTypeCase{1, 1, 0, 0, 0, false, false, NAL_UNIT_CODED_SLICE_IDR_W_RADL},
                                           NalTypeCase{1, 1, 0, 0, 5, false, false, NAL_UNIT_CODED_SLICE_CRA},
                                           NalTypeCase{1, 2, 0, 0, 3, false, false, NAL_UNIT_CODED_SLICE_IDR_W_RADL},
                                           NalTypeCase{1, 0, 0, 0, 3, false, false, NAL_UNIT_CODED_SLICE_TRAIL_R},
                                           NalTypeCase{1, 3, 0, 0, 3, false, false, NAL_UNIT_CODED_SLICE_TRAIL_R},
                                           NalTypeCase{32, 1, 0, 0, 64, false, false, NAL_UNIT_CODED_SLICE_CRA},
                                           NalTypeCase{32, 1, 32, 0, 28, false, false, NAL_UNIT_CODED_SLICE_RASL_R},
                                           NalTypeCase{32, 1, 32, 0, 33, false, false, NAL_UNIT_CODED_SLICE_TRAIL_R},
                                           NalTypeCase{32, 2, 0, 32, 28, false, false, NAL_UNIT_CODED_SLICE_RADL_R},
                                           // IntraPeriod -1: only the first picture (or field pair) is
                                           // a random access point, as only it is intra coded.
                                           NalTypeCase{-1, 1, 0, 0, 7, false, false, NAL_UNIT_CODED_SLICE_TRAIL_R},
                                           NalTypeCase{-1, 2, 0, 0, 7, false, false, NAL_UNIT_CODED_SLICE_TRAIL_R},
                                           NalTypeCase{-1, 1, 0, 0, 1, true, false, NAL_UNIT_CODED_SLICE_CRA},
                                           NalTypeCase{-1, 2, 0, 0, 2, true, false, NAL_UNIT_CODED_SLICE_TRAIL_R},
                                           NalTypeCase{1, 1, 0, 0, 1, true, true, NAL_UNIT_CODED_SLICE_TRAIL_R},
                                           NalTypeCase{2, 1, 0, 0, 2, true, false, NAL_UNIT_CODED_SLICE_TRAIL_R},
                                           NalTypeCase{2, 1, 0, 0, 3, true, false, NAL_UNIT_CODED_SLICE_CRA}));

class AccessUnitTest : public ::testing::Test
{
protected:
  AccessUnitTest() : m_fixture(smallPicture())
  {
    m_vps.setTemporalNestingFlag(true);
    m_vps.setNumOpSets(1);
    m_vps.setDpbSizeForLayer(0, 1);
    // The entropy coder writes through the CAVLC coder, so the two are joined before any parameter
    // set is written.
    m_entropy.setEntropyCoder(&m_cavlc);
    Access::bind(m_gop, m_cfg, &m_entropy, &m_cavlc);
  }

  PictureFixture m_fixture;
  TComVPS m_vps;
  TEncCfg m_cfg;
  TEncEntropy m_entropy;
  TEncCavlc m_cavlc;
  TEncGOP m_gop;
};

TEST_F(AccessUnitTest, DelimiterPrecedesTheParameterSetsAndHashTrails)
{
  AccessUnitNalList au;
  const uint32_t bits = Access::writeParameterSets(m_gop, au, m_vps, m_fixture.sps(), m_fixture.pps());
  au.push_back(makeNalUnit(NAL_UNIT_CODED_SLICE_IDR_W_RADL, 20));
  // The delimiter is written after the slice is in place, yet must end up first. Its header byte
  // 0x46 is type 35 shifted left by one; 0x10 is a three-bit picture type of 0 followed by the
  // stop bit and zeros.
  Access::writeAud(m_gop, au, *m_fixture.pic().getSlice(0));
  m_cfg.setPictureHashMethod(HASHTYPE_MD5);
  Access::writeHash(m_gop, m_fixture.pic(), au);

  std::vector<NalUnitType> types;
  for (const auto& nalu : au)
  {
    types.push_back(nalu->m_nalUnitType);
    EXPECT_EQ(nalu->m_temporalId, 0);
  }
  EXPECT_EQ(types, (std::vector<NalUnitType>{NAL_UNIT_AUD, NAL_UNIT_VPS, NAL_UNIT_SPS, NAL_UNIT_PPS,
                                             NAL_UNIT_CODED_SLICE_IDR_W_RADL, NAL_UNIT_SUFFIX_SEI}));
  // Steps past the delimiter: the returned bit count covers the three parameter sets, headers
  // included, and nothing else.
  auto it = std::next(au.begin());
  uint32_t parameterSetBits = 0;
  for (int i = 0; i < 3; i++, ++it)
  {
    parameterSetBits += uint32_t((*it)->m_nalUnitData.view().size()) * 8;
  }
  EXPECT_EQ(bits, parameterSetBits);
  // AUD of an I picture: header 0x46 0x01, pic_type 0 and the trailing bits.
  EXPECT_EQ(bytesOf(*au.front()), std::string("\x46\x01\x10", 3));
}

TEST_F(AccessUnitTest, HashSeiCarriesTheReconstructionDigest)
{
  TComPic& pic = m_fixture.pic();
  for (uint32_t c = 0; c < 3; c++)
  {
    fillPlane(*pic.getReconstructionYuv(), ColourComponent(c), 10 * int(c));
  }
  const int bitDepths[2] = {8, 8};
  // Digest bytes for one plane. Three planes give 48, 2 * 3 = 6 or 12 bytes, and the SEI payload
  // is one byte longer for the hash type.
  const std::pair<HashType, int> methods[] = {{HASHTYPE_MD5, 16}, {HASHTYPE_CRC, 2}, {HASHTYPE_CHECKSUM, 4}};
  for (const auto& [method, bytesPerPlane] : methods)
  {
    m_cfg.setPictureHashMethod(method);
    std::vector<uint8_t> digest;
    if (method == HASHTYPE_MD5)
    {
      computePictureMD5(*pic.getReconstructionYuv(), digest, bitDepths);
    }
    else if (method == HASHTYPE_CRC)
    {
      computePictureCRC(*pic.getReconstructionYuv(), digest, bitDepths);
    }
    else
    {
      computePictureChecksum(*pic.getReconstructionYuv(), digest, bitDepths);
    }
    AccessUnitNalList au;
    au.push_back(makeNalUnit(NAL_UNIT_CODED_SLICE_CRA, 4));
    const std::string text = Access::writeHash(m_gop, pic, au);
    EXPECT_EQ(text, digestToHexString(digest, bytesPerPlane));
    ASSERT_EQ(au.size(), 2u);
    EXPECT_EQ(au.back()->m_nalUnitType, NAL_UNIT_SUFFIX_SEI);

    // sei_message: payload type 132, size, hash_type, the digest, then rbsp_trailing_bits.
    std::vector<uint8_t> expected = {132, uint8_t(1 + digest.size()), uint8_t(method)};
    expected.insert(expected.end(), digest.begin(), digest.end());
    expected.push_back(0x80);
    // A digest can contain runs of zeros, so emulation prevention is undone before comparing.
    EXPECT_EQ(rbspOf(*au.back()), expected) << method;
  }
}

struct ZeroWordCase
{
  ChromaFormatIdc format;
  uint32_t bins;
  uint32_t vclBytes;
  bool enabled;
  int expectedWords; // words appended or announced; 0: nothing happens
};

// Googletest finds this through argument-dependent lookup, so it has to stay in the namespace of
// its type.
void PrintTo(const ZeroWordCase& c, std::ostream* os)
{
  *os << "format" << int(c.format) << "_bins" << c.bins << "_vcl" << c.vclBytes << (c.enabled ? "_on" : "_off");
}

class CabacZeroWordsTest : public ::testing::TestWithParam<ZeroWordCase>
{
};

// A 64x64 8-bit picture: raw bits 64 x 64 x (8 + 2 x (8 >> log2(SubWidthC x SubHeightC))).
TEST_P(CabacZeroWordsTest, PadsTheLastSliceToTheBinLimit)
{
  // A worked case in 4:2:0 with 3000 bins and 10 VCL bytes: the 1464 bins above 1536 need 1464 * 3
  // / 32 = 137.25, so 138 bytes. The missing 128 are filled with words of 3 bytes, rounded up to
  // 43, which the log reports as 129 bytes. In 4:4:4 the same bins stay below 3072 and nothing is
  // added.
  const ZeroWordCase& c = GetParam();
  PictureParams params = smallPicture(c.format);
  params.width = 64;
  params.height = 64;
  PictureFixture fixture(params);
  TEncCfg cfg;
  TEncGOP gop;
  Access::bind(gop, cfg);
  // The two header bytes count towards vclBytes, so the payload is made two shorter.
  auto nalu = makeNalUnit(NAL_UNIT_CODED_SLICE_CRA, int(c.vclBytes) - 2);
  const std::string before = bytesOf(*nalu);

  testing::internal::CaptureStdout();
  Access::appendCabacZeroWords(gop, fixture.pic(), c.bins, c.vclBytes, *nalu, c.enabled);
  const std::string out = testing::internal::GetCapturedStdout();

  std::string expectedBytes = before;
  std::string expectedOut;
  if (c.expectedWords > 0)
  {
    const std::string bytes = std::to_string(3 * c.expectedWords);
    expectedOut = c.enabled ? "Adding " + bytes + " bytes of padding\n"
                            : "Standard would normally require adding " + bytes + " bytes of padding\n";
    // With padding off the message is still printed, but the unit must stay unchanged.
    for (int i = 0; c.enabled && i < c.expectedWords; i++)
    {
      // The explicit length is needed: a string built from the bare literal would stop at its
      // first zero byte and be empty.
      expectedBytes += std::string("\x00\x00\x03", 3);
    }
  }
  EXPECT_EQ(out, expectedOut);
  EXPECT_EQ(bytesOf(*nalu), expectedBytes);
}

// 4:2:0: raw 49152, raw / 32 = 1536. The limit with 10 VCL bytes is 1536 + 10 x 10 bins.
INSTANTIATE_TEST_SUITE_P(Cases, CabacZeroWordsTest,
                         ::testing::Values(ZeroWordCase{CHROMA_420, 3000, 10, true, 43}, // target 138 bytes
                                           ZeroWordCase{CHROMA_420, 3000, 10, false, 43},
                                           ZeroWordCase{CHROMA_420, 1635, 10, true, 0},    // below the limit
                                           ZeroWordCase{CHROMA_420, 1636, 10, true, 0},    // target 10: enough
                                           ZeroWordCase{CHROMA_420, 1700, 10, true, 2},    // target 16 bytes
                                           ZeroWordCase{CHROMA_444, 3000, 10, true, 0},    // raw / 32 = 3072
                                           ZeroWordCase{CHROMA_444, 5000, 10, true, 57},   // target 181 bytes
                                           ZeroWordCase{CHROMA_400, 3000, 10, true, 27})); // raw / 32 = 2048

// The measure is zero when the intra period is not -1, the group size is not 1 or there are too
// few pictures. The settings are changed one at a time and put back, so a zero has one cause. An
// even 500 bits per picture also gives zero, as nothing varies.
TEST(RateVariationTest, MeasuresLowDelayRunsOnly)
{
  TEncCfg cfg;
  cfg.setGOPSize(1);
  cfg.setIntraPeriod(-1);
  cfg.setFramesToBeEncoded(10);
  TEncGOP gop;
  Access::bind(gop, cfg);
  // One spike at picture 5: B(5) = 7, B(6) = 6, mean rate 4, sigma 0.5.
  const std::vector<int> spike = {0, 0, 0, 0, 0, 8, 0, 0, 0, 0};
  EXPECT_NEAR(Access::rvm(gop, spike), 0.5 / 4.0 * std::sqrt(7.2), 1e-12);
  EXPECT_DOUBLE_EQ(Access::rvm(gop, std::vector<int>(10, 500)), 0.0);
  EXPECT_DOUBLE_EQ(Access::rvm(gop, {1, 2, 3}), 0.0); // shorter than the window
  cfg.setIntraPeriod(1);
  EXPECT_DOUBLE_EQ(Access::rvm(gop, spike), 0.0);
  cfg.setIntraPeriod(-1);
  cfg.setGOPSize(4);
  EXPECT_DOUBLE_EQ(Access::rvm(gop, spike), 0.0);
  cfg.setGOPSize(1);
  cfg.setFramesToBeEncoded(8);
  EXPECT_DOUBLE_EQ(Access::rvm(gop, spike), 0.0);
}

TEST_F(PictureLogTest, SummaryPrintsEveryClassAndTheRvm)
{
  // Records the one picture that the summary then reports; the log line itself is ignored.
  measure();
  m_cfg.setFrameRate(50);
  m_cfg.setChromaFormatIdc(CHROMA_420);
  const int bitDepths[2] = {8, 8};
  testing::internal::CaptureStdout();
  m_gop.reportStatistics(1, false, false, false, bitDepths);
  const std::string out = testing::internal::GetCapturedStdout();
  const size_t all = out.find("\n\nSUMMARY --------------------------------------------------------\n");
  const size_t i = out.find("\n\nI Slices--------------------------------------------------------\n");
  const size_t p = out.find("\n\nP Slices--------------------------------------------------------\n");
  const size_t b = out.find("\n\nB Slices--------------------------------------------------------\n");
  // The overall block opens the output. P and B have no pictures here, yet their blocks are
  // expected too.
  EXPECT_EQ(all, 0u);
  EXPECT_LT(all, i);
  EXPECT_LT(i, p);
  EXPECT_LT(p, b);
  EXPECT_NE(out.find("\t        1    a      45.6000"), std::string::npos) << out; // 912 bits at 50 Hz
  // The closing line is exactly 12 characters long, newlines included, and must end the output.
  // The bit rate checked above is 912 * 50 / 1000 = 45.6 kbit/s.
  EXPECT_EQ(out.substr(out.size() - 12), "\nRVM: 0.000\n");
}
} // namespace
