// Black-box check of the header writers: parameter sets, access unit delimiters, SEI messages
// and slice segment headers are written into an Annex B file, which an independent parser
// (ffmpeg's trace_headers bitstream filter) must read without error and whose traced field
// values must be the ones written.
#include "support/PictureFixture.h"
#include "support/TestData.h"
#include "TLibCommon/SEI.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComVPS.h"
#include "TLibEncoder/NALwrite.h"
#include "TLibEncoder/SEIwrite.h"
#include "TLibEncoder/SyntaxElementWriter.h"
#include "TLibEncoder/TEncCavlc.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to posix_spawnp() so that ffmpeg
// inherits the environment of the test.
extern char** environ;

namespace
{
// exitStatus stays -1 if ffmpeg could not be started or did not exit normally, for example when a
// signal ended it. A check for 0 therefore covers those cases too.
struct TraceResult
{
  int exitStatus = -1;
  std::string log;
};

// Runs ffmpeg without a shell; its standard output and error go to a temporary log file.
TraceResult runTraceHeaders(const std::filesystem::path& stream)
{
  const std::filesystem::path logPath = stream.string() + ".log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With an empty standard input ffmpeg cannot wait for a key press or take input from the test's
  // terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The actions run in the order they were added, so this one must follow the opening of the log:
  // it makes standard error share the file that standard output already points to.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // Stream copy sends the packets through the trace_headers filter without re-encoding them, and
  // the null muxer discards the result, so the log is the sole output. The input format is forced
  // to raw HEVC instead of being probed.
  std::vector<std::string> args = {"ffmpeg",        "-nostdin", "-hide_banner",  "-loglevel", "debug", "-f",
                                   "hevc",          "-i",       stream.string(), "-c",        "copy",  "-bsf:v",
                                   "trace_headers", "-f",       "null",          "-"};
  std::vector<char*> argv;
  for (std::string& arg : args)
  {
    // The pointers refer to the strings in args, so args must stay unchanged until the spawn call
    // has returned.
    argv.push_back(arg.data());
  }
  // The argument array must end with a null pointer.
  argv.push_back(nullptr);

  TraceResult result;
  pid_t pid = 0;
  // The return value is 0 or an error number, unlike calls that return -1 and set errno. The
  // program is looked up on PATH.
  const int spawned = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0)
  {
    int status = 0;
    // WEXITSTATUS has a meaning only after a normal exit, hence the WIFEXITED test first.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    {
      result.exitStatus = WEXITSTATUS(status);
    }
  }
  // Read after waitpid(), when ffmpeg has written everything. If the log was not created, the text
  // is just empty.
  std::ifstream log(logPath);
  result.log.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
  std::filesystem::remove(logPath);
  return result;
}

using Field = std::pair<std::string, long long>;

// The traced syntax elements in order: "[...] <bit position> <name> <bits> = <value>".
std::vector<Field> parseTrace(const std::string& log)
{
  // A line such as "[...] 12 slice_type 011 = 2" yields the pair slice_type, 2. The order of the
  // lines is kept, since expectFieldsInOrder() depends on it.
  std::vector<Field> fields;
  std::stringstream lines(log);
  std::string text;
  while (std::getline(lines, text))
  {
    // The first "] " ends the log prefix. A subscript in a field name, as in cpb_cnt_minus1[0],
    // comes later in the line and is not taken for it.
    const size_t tag = text.find("] ");
    if (tag == std::string::npos)
    {
      continue;
    }
    std::stringstream tokens(text.substr(tag + 2));
    std::string position, name, bits, equals;
    long long value = 0;
    // The debug log holds many other lines. Only those with a decimal position, a bit string of
    // zeros and ones and an equals sign before a number count as syntax elements.
    if (tokens >> position >> name >> bits >> equals >> value && equals == "=" &&
        position.find_first_not_of("0123456789") == std::string::npos &&
        bits.find_first_not_of("01") == std::string::npos)
    {
      fields.emplace_back(name, value);
    }
  }
  return fields;
}

// Every expected field appears in the trace, in this order (other fields may come between).
void expectFieldsInOrder(const std::vector<Field>& trace, const std::vector<Field>& expected)
{
  // pos moves past each match, so one trace entry cannot satisfy two expected fields. That matters
  // for names that occur in several NAL units, such as slice_type and slice_qp_delta.
  size_t pos = 0;
  for (const Field& field : expected)
  {
    size_t found = pos;
    while (found < trace.size() && trace[found] != field)
    {
      found++;
    }
    // The number in the message is an index into the trace, not into the expected list. The
    // assertion leaves just this function, so the calling test goes on.
    ASSERT_LT(found, trace.size()) << "missing, after field " << pos << ": " << field.first << " = " << field.second;
    pos = found + 1;
  }
}

// An Annex B file: every NAL unit after a 4-byte start code.
class AnnexBFile
{
public:
  void add(const OutputNALUnit& nalu)
  {
    const NALUnitEBSP ebsp(nalu);
    // The length is passed explicitly because the start code begins with zero bytes; without it
    // the literal would be read as an empty C string.
    m_bytes += std::string("\0\0\0\1", 4) + ebsp.m_nalUnitData.str();
  }
  std::filesystem::path write(const std::string& name) const
  {
    // The process id keeps test processes that run at the same time from sharing a file, and name
    // separates the tests within a process.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kest-cavlc-" + std::to_string(getpid()) + "-" + name + ".265");
    std::ofstream(path, std::ios::binary) << m_bytes;
    return path;
  }

private:
  std::string m_bytes;
};

// A slice NAL unit: header, entry points, byte_alignment() and a few stand-in data bytes.
OutputNALUnit sliceNal(TEncCavlc& cavlc, TComSlice& slice)
{
  OutputNALUnit nalu(slice.getNalUnitType(), 0);
  // The writer now refers to the stream of this local NAL unit. Code that uses cavlc afterwards
  // must bind it to a stream of its own first, as addParameterSets() and the next call of this
  // function do.
  cavlc.bindBitstream(&nalu.m_Bitstream);
  cavlc.codeSliceSegmentHeader(&slice);
  cavlc.codeEntryPointOffsets(&slice);
  nalu.m_Bitstream.putByteAlignment();
  // The trace covers headers, so the payload need not match the entry points: five sizes adding up
  // to 482 bytes still get 9 payload bytes.
  for (uint32_t i = 0; i < 4 + slice.getNumberOfSubstreamSizes(); i++)
  {
    nalu.m_Bitstream.putBits(0xA5, 8);
  }
  return nalu;
}

// Written in the order of reference: the SPS names a VPS, the PPS names an SPS, and slice headers
// can be parsed only once both the SPS and the PPS are known. The one writer is bound to a new NAL
// unit before each set.
void addParameterSets(AnnexBFile& file, TEncCavlc& cavlc, const TComVPS& vps, const TComSPS& sps, const TComPPS& pps)
{
  OutputNALUnit vpsNal(NAL_UNIT_VPS);
  cavlc.bindBitstream(&vpsNal.m_Bitstream);
  cavlc.codeVideoParameterSet(&vps);
  file.add(vpsNal);
  OutputNALUnit spsNal(NAL_UNIT_SPS);
  cavlc.bindBitstream(&spsNal.m_Bitstream);
  cavlc.codeSeqParameterSet(&sps);
  file.add(spsNal);
  OutputNALUnit ppsNal(NAL_UNIT_PPS);
  cavlc.bindBitstream(&ppsNal.m_Bitstream);
  cavlc.codePicParameterSet(&pps);
  file.add(ppsNal);
}

void addAud(AnnexBFile& file, uint32_t pictureType)
{
  OutputNALUnit nalu(NAL_UNIT_AUD);
  AUDWriter().codeAccessUnitDelimiter(&nalu.m_Bitstream, pictureType);
  file.add(nalu);
}

// The SPS is needed because the syntax of some messages depends on it, for instance the HRD fields
// of a buffering period. The list stays with the caller, which frees its messages afterwards.
void addSei(AnnexBFile& file, NalUnitType type, const SEIMessageList& list, const TComSPS& sps)
{
  OutputNALUnit nalu(type);
  SEIWriter().writeMessageList(nalu.m_Bitstream, list, sps, false);
  file.add(nalu);
}

// Copies the profile and level from the SPS so that both sets signal the same, so setMainProfile()
// has to run on the SPS before this.
TComVPS makeVps(const TComSPS& sps)
{
  TComVPS vps;
  vps.setTemporalNestingFlag(true);
  vps.setNumOpSets(1);
  vps.setDpbSizeForLayer(0, 3);
  vps.getPTL() = sps.getPTL();
  return vps;
}

// Sets whichever profile is passed in, not just Main. The compatibility flag with the profile's
// own number must be set along with it. A picture buffer of 3 leaves room for two reference
// pictures and the current one.
void setMainProfile(TComSPS& sps, Profile::Name profile, Level::Name level)
{
  TComPtlEntry* general = sps.getPTL().getGeneralPTL();
  general->setProfileIdc(profile);
  general->setProfileCompatibilityFlag(int(profile), true);
  general->setLevelIdc(level);
  general->setProgressiveSourceFlag(true);
  general->setFrameOnlyConstraintFlag(true);
  sps.setDpbSizeForLayer(0, 3);
  sps.setTemporalIdNestingFlag(true);
}

// Each pair is a POC distance and whether the current picture uses it. The pictures all precede
// the current one, so the total equals the negative count.
void fillRps(TComReferencePictureSet& rps, std::vector<std::pair<int, bool>> negatives)
{
  for (size_t i = 0; i < negatives.size(); i++)
  {
    rps.setDeltaPOC(int(i), negatives[i].first);
    rps.setUsed(int(i), negatives[i].second);
  }
  rps.setNumberOfNegativePictures(int(negatives.size()));
  rps.setNumberOfPictures(int(negatives.size()));
}

class TEncCavlcFfmpegTest : public ::testing::Test
{
protected:
  void SetUp() override { KEST_REQUIRE(onPath("ffmpeg"), "ffmpeg on PATH"); }

  // Writes the file, runs the parser and returns its trace; the run must succeed.
  std::vector<Field> trace(const AnnexBFile& file, const std::string& name)
  {
    // Both temporary files are gone before the first check, so a failing run leaves nothing
    // behind; the log text is attached to the failure instead.
    const std::filesystem::path path = file.write(name);
    const TraceResult result = runTraceHeaders(path);
    std::filesystem::remove(path);
    EXPECT_EQ(result.exitStatus, 0) << result.log;
    // The exit status is not relied on alone: a parse problem that was merely logged must fail the
    // test as well.
    for (const char* failure : {"Failed to read", "Invalid value", "Invalid stream", "out of range", "Error parsing"})
    {
      EXPECT_EQ(result.log.find(failure), std::string::npos) << failure << "\n" << result.log;
    }
    // Setting KEST_SHOW_TRACE prints the full log, which helps when adding expected fields.
    if (std::getenv("KEST_SHOW_TRACE") != nullptr)
    {
      std::printf("%s\n", result.log.c_str());
    }
    return parseTrace(result.log);
  }
};
} // namespace

// Main profile: an IDR picture, then a P picture with its own predicted RPS and weights.
TEST_F(TEncCavlcFfmpegTest, MainProfileWithPredictedRpsWeightsAndSeis)
{
  PictureParams params;
  params.profile = Profile::MAIN;
  TComSPS sps = makeFixtureSps(params);
  setMainProfile(sps, Profile::MAIN, Level::LEVEL3_1);
  // The offsets are given in luma samples but written in chroma units, which are two samples wide
  // in 4:2:0: 8 and 4 are traced as 4 and 2.
  sps.getConformanceWindow().setOffsets(0, 8, 0, 4);
  sps.setUseSAO(true);
  sps.setUseAMP(true);
  sps.setSPSTemporalMVPEnabledFlag(true);
  sps.setUseStrongIntraSmoothing(true);
  sps.createRPSList(2);
  fillRps(*sps.getRPSList().getReferencePictureSet(0), {{-1, true}});
  // Set 1 is predicted from set 0, which holds just -1. With a delta of -1 the candidates are -1 -
  // 1 = -2 and the delta itself, -1. Both are kept, which gives the -1 and -2 filled in above.
  // There is one more refIdc than pictures in the source set, hence 2. The pictures and the
  // prediction data must describe the same set.
  TComReferencePictureSet* predicted = sps.getRPSList().getReferencePictureSet(1);
  fillRps(*predicted, {{-1, true}, {-2, true}});
  predicted->setInterRPSPrediction(true);
  predicted->setDeltaRPS(-1);
  predicted->setNumRefIdc(2);
  predicted->setRefIdc(0, 1);
  predicted->setRefIdc(1, 1);

  TComPPS pps = makeFixturePps(params);
  pps.setUseWP(true);
  pps.setCabacInitPresentFlag(true);
  // The initial QP becomes 24, so the slice QPs 27 and 29 below are traced as deltas of 3 and 5.
  pps.setPicInitQPMinus26(-2);
  pps.setDeblockingFilterControlPresentFlag(true);
  // Without this flag a slice may not carry its own deblocking offsets, and the override further
  // down could not be written.
  pps.setDeblockingFilterOverrideEnabledFlag(true);
  pps.setLoopFilterAcrossSlicesEnabledFlag(true);
  pps.setUseDQP(true);
  pps.setMaxCuDQPDepth(1);
  pps.setQpOffset(COMPONENT_Cb, -2);
  pps.setQpOffset(COMPONENT_Cr, 3);
  PictureFixture picture(sps, pps);

  AnnexBFile file;
  TEncCavlc cavlc;
  addAud(file, 0);
  addParameterSets(file, cavlc, makeVps(picture.sps()), picture.sps(), picture.pps());

  SEIMessageList prefix;
  // The list holds raw pointers; deleteSeiList() frees the messages once they are written.
  auto* active = new SEIActiveParameterSets;
  active->activeSeqParameterSetId = {0};
  prefix.push_back(active);
  auto* recovery = new SEIRecoveryPoint;
  recovery->m_recoveryPocCnt = -3;
  recovery->m_brokenLinkFlag = true;
  prefix.push_back(recovery);
  auto* mastering = new SEIMasteringDisplayColourVolume;
  mastering->values.maxLuminance = 10000000;
  mastering->values.minLuminance = 50;
  mastering->values.whitePoint[0] = 15635;
  mastering->values.whitePoint[1] = 16450;
  prefix.push_back(mastering);
  addSei(file, NAL_UNIT_PREFIX_SEI, prefix, picture.sps());
  deleteSeiList(prefix);

  TComSlice& slice = *picture.pic().getSlice(0);
  slice.setNalUnitType(NAL_UNIT_CODED_SLICE_IDR_W_RADL);
  slice.setSliceType(I_SLICE);
  slice.setSliceQp(27);
  // Enabled for luma alone, so the trace must show the luma flag as 1 and the chroma flag as 0.
  slice.setSaoEnabledFlag(CHANNEL_LUMA, true);
  slice.setDeblockingFilterOverrideFlag(true);
  slice.setDeblockingFilterBetaOffsetDiv2(-2);
  slice.setDeblockingFilterTcOffsetDiv2(1);
  slice.setLFCrossSliceBoundaryFlag(true);
  file.add(sliceNal(cavlc, slice));

  SEIMessageList suffix;
  auto* hash = new SEIDecodedPictureHash;
  // Three colour components with a 16-byte MD5 digest each. The largest value is 47 * 5 = 235, so
  // it fits a byte.
  for (int i = 0; i < 48; i++)
  {
    hash->m_digest.push_back(uint8_t(i * 5));
  }
  suffix.push_back(hash);
  addSei(file, NAL_UNIT_SUFFIX_SEI, suffix, picture.sps());
  deleteSeiList(suffix);

  // The P picture: the slice's own set predicted from SPS set 1.
  addAud(file, 1);
  // The slice object is reused, so whatever is not set again keeps its value from the IDR picture.
  // That is why the deblocking override is cleared explicitly below.
  slice.setNalUnitType(NAL_UNIT_CODED_SLICE_TRAIL_R);
  slice.setSliceType(P_SLICE);
  slice.setPOC(1);
  slice.setSliceQp(29);
  TComReferencePictureSet* own = slice.getLocalRPS();
  fillRps(*own, {{-1, true}});
  // The source is SPS set 1 with -1 and -2, because an index difference of 1 (minus1 = 0) counts
  // back from the end of the two SPS sets. Adding the delta of 1 gives 0 and -1, and the delta
  // itself gives +1. The three refIdc values 0, 1, 0 keep only -1, which is the set filled in
  // above.
  own->setInterRPSPrediction(true);
  own->setDeltaRIdxMinus1(0);
  own->setDeltaRPS(1);
  own->setNumRefIdc(3);
  own->setRefIdc(0, 0);
  own->setRefIdc(1, 1);
  own->setRefIdc(2, 0);
  slice.setRPS(own);
  // No SPS set is selected, so the header must carry the slice's own set and
  // short_term_ref_pic_set_sps_flag is 0.
  slice.setRPSidx(-1);
  slice.setNumRefIdx(REF_PIC_LIST_0, 1);
  slice.setEnableTMVPFlag(true);
  // A P slice that starts from the B tables is signalled by cabac_init_flag = 1, which the PPS
  // permits through its cabac-init-present flag.
  slice.setEncCABACTableIdx(B_SLICE);
  // Written as five minus the count, so the trace shows 2.
  slice.setMaxNumMergeCand(3);
  slice.setDeblockingFilterOverrideFlag(false);
  // Weights are coded relative to 1.0, which is 1 << denominator: 70 - 64 gives the traced luma
  // delta 6. The chroma denominator is coded relative to luma, 5 - 6 = -1.
  TComWpParam* wp = slice.getWpScaling(REF_PIC_LIST_0, 0);
  wp[COMPONENT_Y].bPresentFlag = true;
  wp[COMPONENT_Y].uiLog2WeightDenom = 6;
  wp[COMPONENT_Y].iWeight = 70;
  wp[COMPONENT_Y].iOffset = -4;
  for (int comp = COMPONENT_Cb; comp <= COMPONENT_Cr; comp++)
  {
    wp[comp].bPresentFlag = true;
    wp[comp].uiLog2WeightDenom = 5;
    wp[comp].iWeight = 30;
    wp[comp].iOffset = 6;
  }
  file.add(sliceNal(cavlc, slice));

  const std::vector<Field> fields = trace(file, "main");
  // The list follows the order of the NAL units: delimiter, VPS, SPS, PPS, prefix SEI, IDR slice,
  // suffix SEI, then the second picture. Level 3.1 is traced as 93, thirty times the level number.
  expectFieldsInOrder(fields, {
                                  {"pic_type", 0},
                                  {"vps_max_sub_layers_minus1", 0},
                                  {"general_profile_idc", 1},
                                  {"general_level_idc", 93},
                                  {"pic_width_in_luma_samples", 416},
                                  {"pic_height_in_luma_samples", 240},
                                  {"conformance_window_flag", 1},
                                  {"conf_win_right_offset", 4},
                                  {"conf_win_bottom_offset", 2},
                                  {"log2_diff_max_min_luma_coding_block_size", 3},
                                  {"amp_enabled_flag", 1},
                                  {"sample_adaptive_offset_enabled_flag", 1},
                                  {"num_short_term_ref_pic_sets", 2},
                                  {"inter_ref_pic_set_prediction_flag", 1},
                                  {"abs_delta_rps_minus1", 0},
                                  {"sps_temporal_mvp_enabled_flag", 1},
                                  {"cu_qp_delta_enabled_flag", 1},
                                  {"diff_cu_qp_delta_depth", 1},
                                  {"pps_cb_qp_offset", -2},
                                  {"pps_cr_qp_offset", 3},
                                  {"weighted_pred_flag", 1},
                                  {"deblocking_filter_override_enabled_flag", 1},
                                  {"recovery_poc_cnt", -3},
                                  {"broken_link_flag", 1},
                                  {"max_display_mastering_luminance", 10000000},
                                  {"min_display_mastering_luminance", 50},
                                  {"first_slice_segment_in_pic_flag", 1},
                                  {"slice_type", 2},
                                  {"slice_sao_luma_flag", 1},
                                  {"slice_sao_chroma_flag", 0},
                                  {"slice_qp_delta", 3},
                                  {"deblocking_filter_override_flag", 1},
                                  {"slice_beta_offset_div2", -2},
                                  {"slice_tc_offset_div2", 1},
                                  {"slice_loop_filter_across_slices_enabled_flag", 1},
                                  {"hash_type", 0},
                                  {"pic_type", 1},
                                  {"slice_type", 1},
                                  {"slice_pic_order_cnt_lsb", 1},
                                  {"short_term_ref_pic_set_sps_flag", 0},
                                  {"inter_ref_pic_set_prediction_flag", 1},
                                  {"delta_idx_minus1", 0},
                                  {"slice_temporal_mvp_enabled_flag", 1},
                                  {"num_ref_idx_active_override_flag", 0},
                                  {"cabac_init_flag", 1},
                                  {"luma_log2_weight_denom", 6},
                                  {"delta_chroma_log2_weight_denom", -1},
                                  {"delta_luma_weight_l0[0]", 6},
                                  {"luma_offset_l0[0]", -4},
                                  {"five_minus_max_num_merge_cand", 2},
                                  {"slice_qp_delta", 5},
                              });
}

// Main 10 with VUI and HRD, buffering period and picture timing, uniform tiles.
TEST_F(TEncCavlcFfmpegTest, Main10WithVuiHrdAndUniformTiles)
{
  PictureParams params;
  params.profile = Profile::MAIN10;
  params.bitDepth = 10;
  params.width = 832;
  params.height = 480;
  // Three columns by two rows make six tiles, so a slice covering the picture has five entry
  // points, matching the five substream sizes added below.
  params.tileColumns = 3;
  params.tileRows = 2;
  params.loopFilterAcrossTiles = false;
  TComSPS sps = makeFixtureSps(params);
  setMainProfile(sps, Profile::MAIN10, Level::LEVEL4);
  sps.setVuiParametersPresentFlag(true);
  TComVUI& vui = sps.getVuiParameters();
  vui.setAspectRatioInfoPresentFlag(true);
  // 255 is the extended aspect ratio code; the SAR width and height are written only for this
  // value.
  vui.setAspectRatioIdc(255);
  vui.setSarWidth(4);
  vui.setSarHeight(3);
  vui.setVideoSignalTypePresentFlag(true);
  vui.setVideoFullRangeFlag(true);
  vui.setColourDescriptionPresentFlag(true);
  vui.setColourPrimaries(9);
  vui.setTransferCharacteristics(16);
  vui.setMatrixCoefficients(9);
  vui.setChromaLocInfoPresentFlag(true);
  vui.setChromaSampleLocTypeTopField(2);
  vui.setChromaSampleLocTypeBottomField(2);
  vui.getDefaultDisplayWindow().setOffsets(8, 8, 4, 4);
  vui.getTimingInfo().setTimingInfoPresentFlag(true);
  vui.getTimingInfo().setNumUnitsInTick(1001);
  // 60000 / 1001 is about 59.94 pictures per second.
  vui.getTimingInfo().setTimeScale(60000);
  vui.setHrdParametersPresentFlag(true);
  TComHRD& hrd = vui.getHrdParameters();
  hrd.setNalHrdParametersPresentFlag(true);
  hrd.setVclHrdParametersPresentFlag(true);
  hrd.setBitRateScale(4);
  hrd.setCpbSizeScale(6);
  // One less than the count, so there are two CPB entries, and the loop below has to fill both for
  // the NAL and the VCL parameters.
  hrd.setCpbCntMinus1(0, 1);
  for (int j = 0; j < 2; j++)
  {
    for (int kind = 0; kind < 2; kind++)
    {
      // With bit rate scale 4 the first rate is 15625 * 2^(6 + 4) = 16000000 bit/s. The second
      // entry must be larger than the first, which adding j ensures.
      hrd.setBitRateValueMinus1(0, j, kind, 15624u + uint32_t(j));
      hrd.setCpbSizeValueMinus1(0, j, kind, 31249u);
    }
  }
  vui.setBitstreamRestrictionFlag(true);
  vui.setTilesFixedStructureFlag(true);

  TComPPS pps = makeFixturePps(params);
  PictureFixture picture(sps, pps);

  AnnexBFile file;
  TEncCavlc cavlc;
  addParameterSets(file, cavlc, makeVps(picture.sps()), picture.sps(), picture.pps());
  SEIMessageList prefix;
  auto* bp = new SEIBufferingPeriod;
  for (int i = 0; i < 2; i++)
  {
    for (int kind = 0; kind < 2; kind++)
    {
      // Counted in 90 kHz ticks, so about one second. The two entries differ by one, which lets
      // the trace show that index 1 was written from the second.
      bp->m_initialCpbRemovalDelay[i][kind] = 90000u + uint32_t(i);
      bp->m_initialCpbRemovalDelayOffset[i][kind] = 10u;
    }
  }
  prefix.push_back(bp);
  auto* pt = new SEIPictureTiming;
  // Written less one, so the trace shows 6.
  pt->m_auCpbRemovalDelay = 7;
  pt->m_picDpbOutputDelay = 2;
  prefix.push_back(pt);
  addSei(file, NAL_UNIT_PREFIX_SEI, prefix, picture.sps());
  deleteSeiList(prefix);

  TComSlice& slice = *picture.pic().getSlice(0);
  slice.setNalUnitType(NAL_UNIT_CODED_SLICE_IDR_N_LP);
  slice.setSliceType(I_SLICE);
  slice.setSliceQp(26);
  // Sizes are written less one in a common field width. The largest, 299, needs 9 bits, so
  // offset_len_minus1 is 8; the smallest, 1, checks that 0 can be written.
  for (const uint32_t size : {100u, 300u, 17u, 1u, 64u})
  {
    slice.addSubstreamSize(size);
  }
  file.add(sliceNal(cavlc, slice));

  const std::vector<Field> fields = trace(file, "main10");
  expectFieldsInOrder(fields, {
                                  {"general_profile_idc", 2},
                                  {"general_level_idc", 120},
                                  {"bit_depth_luma_minus8", 2},
                                  {"bit_depth_chroma_minus8", 2},
                                  {"aspect_ratio_idc", 255},
                                  {"sar_width", 4},
                                  {"sar_height", 3},
                                  {"video_full_range_flag", 1},
                                  {"colour_primaries", 9},
                                  {"transfer_characteristics", 16},
                                  {"chroma_sample_loc_type_top_field", 2},
                                  {"default_display_window_flag", 1},
                                  {"def_disp_win_left_offset", 4},
                                  {"def_disp_win_bottom_offset", 2},
                                  {"vui_num_units_in_tick", 1001},
                                  {"vui_time_scale", 60000},
                                  {"vui_hrd_parameters_present_flag", 1},
                                  {"bit_rate_scale", 4},
                                  {"cpb_size_scale", 6},
                                  {"cpb_cnt_minus1[0]", 1},
                                  {"bit_rate_value_minus1[0]", 15624},
                                  {"bit_rate_value_minus1[1]", 15625},
                                  {"tiles_fixed_structure_flag", 1},
                                  {"tiles_enabled_flag", 1},
                                  {"num_tile_columns_minus1", 2},
                                  {"num_tile_rows_minus1", 1},
                                  {"uniform_spacing_flag", 1},
                                  {"loop_filter_across_tiles_enabled_flag", 0},
                                  {"nal_initial_cpb_removal_delay[1]", 90001},
                                  {"vcl_initial_cpb_removal_delay[1]", 90001},
                                  {"au_cpb_removal_delay_minus1", 6},
                                  {"pic_dpb_output_delay", 2},
                                  {"num_entry_point_offsets", 5},
                                  {"offset_len_minus1", 8},
                                  {"entry_point_offset_minus1[1]", 299},
                                  {"entry_point_offset_minus1[3]", 0},
                              });
}

// Range extension 4:4:4 with scaling lists, explicit tiles and wavefronts.
TEST_F(TEncCavlcFfmpegTest, RangeExtension444WithScalingListsAndExplicitTiles)
{
  PictureParams params;
  params.profile = Profile::MAINREXT;
  params.chromaFormat = CHROMA_444;
  params.bitDepth = 12;
  params.width = 448;
  params.height = 256;
  params.tileColumns = 3;
  params.tileRows = 2;
  params.uniformTileSpacing = false;
  // The last column and row are not listed, as they take what remains: of 7 CTU columns 2 and 3
  // are given and 2 are left, and of 4 rows 1 is given and 3 are left.
  params.tileColumnWidths = {2, 3};
  params.tileRowHeights = {1};
  params.wavefronts = true;
  TComSPS sps = makeFixtureSps(params);
  setMainProfile(sps, Profile::MAINREXT, Level::LEVEL5);
  // The 12-bit and 4:4:4 limits decide the general constraint flags: the 12-bit flag is 1, while
  // the 8-bit and 4:2:2 flags are 0.
  sps.getPTL().getGeneralPTL()->setBitDepthConstraint(12);
  sps.getPTL().getGeneralPTL()->setChromaFormatConstraint(CHROMA_444);
  sps.getSpsRangeExtension().setImplicitRdpcmEnabledFlag(true);
  sps.getSpsRangeExtension().setPersistentRiceAdaptationEnabledFlag(true);
  sps.setScalingListFlag(true);
  sps.setScalingListPresentFlag(true);
  TComScalingList& list = sps.getScalingList();
  // First every list is made to refer to itself with a DC of 16, which is coded as a delta of 0
  // and selects the default list. The lists changed afterwards are then the ones that stand out in
  // the trace.
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      list.setScalingListPredModeFlag(sizeId, listId, false);
      list.setRefMatrixId(sizeId, listId, listId);
      list.setScalingListDC(sizeId, listId, 16);
    }
  }
  // This one is sent in full. Its DC of 20 is written less 8 as 12, and the trace numbers DC
  // values from size 2 on, so it appears under [0][1].
  list.setScalingListPredModeFlag(2, 1, true);
  list.setScalingListDC(2, 1, 20);
  int* coef = list.getScalingListAddress(2, 1);
  for (int i = 0; i < 64; i++)
  {
    coef[i] = 16 + (i % 8) * 3;
  }
  // List 4 copies list 2 of the same size, which is coded as the difference 4 - 2 = 2.
  list.setRefMatrixId(1, 4, 2);

  TComPPS pps = makeFixturePps(params);
  // Must be on, because the larger transform skip block size set below is written only when
  // transform skip is enabled.
  pps.setUseTransformSkip(true);
  pps.setSliceChromaQpFlag(true);
  TComPPSRExt& rext = pps.getPpsRangeExtension();
  rext.setLog2MaxTransformSkipBlockSize(4);
  rext.setCrossComponentPredictionEnabledFlag(true);
  rext.setChromaQpOffsetListLen(2);
  // Entries are numbered from 1 here but from 0 in the trace: the -3 appears as
  // cb_qp_offset_list[0] and the -5 as cr_qp_offset_list[1].
  rext.setChromaQpOffsetListEntry(1, -3, 2);
  rext.setChromaQpOffsetListEntry(2, 4, -5);
  rext.setLog2SaoOffsetScale(CHANNEL_CHROMA, 1);
  PictureFixture picture(sps, pps);

  AnnexBFile file;
  TEncCavlc cavlc;
  addParameterSets(file, cavlc, makeVps(picture.sps()), picture.sps(), picture.pps());
  TComSlice& slice = *picture.pic().getSlice(0);
  slice.setNalUnitType(NAL_UNIT_CODED_SLICE_IDR_W_RADL);
  slice.setSliceType(I_SLICE);
  slice.setSliceQp(22);
  slice.setSliceChromaQpDelta(COMPONENT_Cb, 1);
  slice.setSliceChromaQpDelta(COMPONENT_Cr, -2);
  // The slice flag is written only when the PPS range extension enables the chroma offset list, as
  // it does above.
  slice.setUseChromaQpAdj(true);
  for (int i = 0; i < 6; i++)
  {
    // Sizes 40 to 45 are written less one, so entry 5 is traced as 44.
    slice.addSubstreamSize(40u + uint32_t(i));
  }
  file.add(sliceNal(cavlc, slice));

  const std::vector<Field> fields = trace(file, "rext444");
  expectFieldsInOrder(fields, {
                                  {"general_profile_idc", 4},
                                  {"general_max_12bit_constraint_flag", 1},
                                  {"general_max_8bit_constraint_flag", 0},
                                  {"general_max_422chroma_constraint_flag", 0},
                                  {"chroma_format_idc", 3},
                                  {"separate_colour_plane_flag", 0},
                                  {"scaling_list_enabled_flag", 1},
                                  {"scaling_list_dc_coef_minus8[0][1]", 12},
                                  {"scaling_list_pred_matrix_id_delta[1][4]", 2},
                                  {"sps_range_extension_flag", 1},
                                  {"implicit_rdpcm_enabled_flag", 1},
                                  {"persistent_rice_adaptation_enabled_flag", 1},
                                  {"tiles_enabled_flag", 1},
                                  {"entropy_coding_sync_enabled_flag", 1},
                                  {"uniform_spacing_flag", 0},
                                  {"column_width_minus1[0]", 1},
                                  {"column_width_minus1[1]", 2},
                                  {"row_height_minus1[0]", 0},
                                  {"pps_range_extension_flag", 1},
                                  {"log2_max_transform_skip_block_size_minus2", 2},
                                  {"cross_component_prediction_enabled_flag", 1},
                                  {"chroma_qp_offset_list_len_minus1", 1},
                                  {"cb_qp_offset_list[0]", -3},
                                  {"cr_qp_offset_list[1]", -5},
                                  {"log2_sao_offset_scale_chroma", 1},
                                  {"slice_cb_qp_offset", 1},
                                  {"slice_cr_qp_offset", -2},
                                  {"cu_chroma_qp_offset_enabled_flag", 1},
                                  {"num_entry_point_offsets", 6},
                                  {"entry_point_offset_minus1[5]", 44},
                              });
}
