// The SEI fill operations against the configuration, slice and parameter-set values they copy,
// and the two counters of the temporal level 0 index.
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComVPS.h"
#include "TLibEncoder/TEncCfg.h"
#include "TLibEncoder/TEncGOP.h"
#include "TLibEncoder/TEncSEI.h"
#include "TLibEncoder/TEncTop.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace
{
// Each test builds its own fixture, so options and the encoder's running counters start fresh. The
// encoder is handed the address of cfg, and tests set options on cfg after construction, so a fill
// works with the values present at the time of the call. A copied fixture would have its encoder
// still bound to the cfg of the source object.
struct SeiFixture
{
  TEncCfg cfg;
  SEIEncoder encoder;
  SeiFixture() { encoder.bindEncoder(&cfg); }
};

// Sets only the three properties that the fill operations under test tell slices apart by. The SPS
// and picture pointers are left alone; the SOP description test sets them itself.
TComSlice makeSlice(int poc, NalUnitType type, uint32_t temporalId)
{
  TComSlice slice;
  slice.setPOC(poc);
  slice.setNalUnitType(type);
  slice.setTLayer(temporalId);
  return slice;
}
} // namespace

// EXPECT_EXIT runs the statement in a child process, so the exit with code 1 does not end the test
// program, and it matches the text against what the child wrote to stderr. The unbound encoder is
// given valid arguments, so the missing binding is the one rule broken.
TEST(TEncSEITest, FillOperationsRefuseAnUnboundEncoder)
{
  SEIEncoder encoder;
  SEIRecoveryPoint recoveryPoint;
  const TComSlice slice;
  EXPECT_EXIT(encoder.fillRecoveryPoint(&recoveryPoint, &slice), testing::ExitedWithCode(1), "m_isInitialized");
  // A bound encoder gets past the first check, which leaves the null message as the reason for the
  // exit.
  SeiFixture f;
  EXPECT_EXIT(f.encoder.fillRecoveryPoint(nullptr, &slice), testing::ExitedWithCode(1), "recoveryPointSEI != NULL");
}

// The ids 3 and 5 differ, so a fill that mixed up the VPS and the SPS would be noticed.
TEST(TEncSEITest, ActiveParameterSetsNameTheVpsAndTheOneSps)
{
  SeiFixture f;
  TComVPS vps;
  vps.setVPSId(3);
  TComSPS sps;
  sps.setSPSId(5);
  SEIActiveParameterSets sei;
  // Preset to the opposite of the expected value, which proves that the fill writes false and does
  // not merely leave a default in place.
  sei.m_selfContainedCvsFlag = true;
  f.encoder.fillActiveParameterSets(&sei, &vps, &sps);
  EXPECT_EQ(sei.m_activeVideoParameterSetId, 3);
  EXPECT_FALSE(sei.m_selfContainedCvsFlag);
  EXPECT_FALSE(sei.m_noParameterSetUpdateFlag);
  // The count is stored minus one: 0 stands for the single SPS id in the list.
  EXPECT_EQ(sei.numSpsIdsMinus1, 0);
  EXPECT_EQ(sei.activeSeqParameterSetId, std::vector<int32_t>{5});
}

// Type 5 marks frame 0 when the number of coded pictures is odd: 1 and 7 give true, 0 and 2 give
// false. Types 3 and 4 stay false even after an odd count.
TEST(TEncSEITest, FramePackingMarksFrameZeroOnlyForFrameAlternationAfterAnOddCount)
{
  struct Case
  {
    int type;
    int numPicCoded;
    bool frame0;
  };
  const Case cases[] = {{3, 1, false}, {4, 1, false}, {5, 0, false}, {5, 1, true}, {5, 2, false}, {5, 7, true}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", coded " << c.numPicCoded);
    // A fresh fixture and a fresh message per case keep one case's values from satisfying the
    // next.
    SeiFixture f;
    f.cfg.setSEIFramePackingType(c.type);
    f.cfg.setSEIFramePackingId(9);
    // The option is an integer while the message holds a flag, so the 2 has to arrive as true.
    f.cfg.setSEIFramePackingQuincunx(2);
    f.cfg.setSEIFramePackingInterpretation(1);
    SEIFramePacking sei;
    f.encoder.fillFramePacking(&sei, c.numPicCoded);
    EXPECT_EQ(sei.m_arrangementType, c.type);
    EXPECT_EQ(sei.m_currentFrameIsFrame0Flag, c.frame0);
    EXPECT_EQ(sei.m_arrangementId, 9u);
    EXPECT_TRUE(sei.m_quincunxSamplingFlag);
    EXPECT_EQ(sei.m_contentInterpretationType, 1);
    EXPECT_TRUE(sei.m_arrangementPersistenceFlag);
    EXPECT_FALSE(sei.m_arrangementCancelFlag);
  }
  SeiFixture f;
  // Type 2 lies just below the accepted range, since the assertion demands a value greater than 2.
  // It pins the lower bound exactly, with type 3 passing in the table above.
  f.cfg.setSEIFramePackingType(2);
  SEIFramePacking sei;
  EXPECT_EXIT(f.encoder.fillFramePacking(&sei, 0), testing::ExitedWithCode(1), "m_arrangementType > 2");
}

TEST(TEncSEITest, SmallMessagesCopyTheirOptions)
{
  SeiFixture f;
  f.cfg.setSEISegmentedRectFramePackingCancel(true);
  f.cfg.setSEISegmentedRectFramePackingType(2);
  f.cfg.setSEISegmentedRectFramePackingPersistence(false);
  SEISegmentedRectFramePacking rect;
  // Starts out true while the option is false, so the later check fails if the fill skips this
  // field.
  rect.m_arrangementPersistenceFlag = true;
  f.encoder.fillSegmentedRectFramePacking(&rect);
  EXPECT_TRUE(rect.m_arrangementCancelFlag);
  EXPECT_EQ(rect.m_contentInterpretationType, 2);
  EXPECT_FALSE(rect.m_arrangementPersistenceFlag);

  f.cfg.setSEIDisplayOrientation(16384);
  SEIDisplayOrientation orientation;
  f.encoder.fillDisplayOrientation(&orientation);
  EXPECT_FALSE(orientation.m_cancelFlag); // constructed as cancelled
  EXPECT_EQ(orientation.m_anticlockwiseRotation, 16384u);
  EXPECT_FALSE(orientation.m_persistenceFlag);

  // The two slices differ in POC and NAL type: the IDR picture at POC 0 expects an exact match,
  // the CRA picture at POC 8 does not. One message serves both calls, so the second fill must
  // actively clear the flag set by the first.
  const TComSlice first = makeSlice(0, NAL_UNIT_CODED_SLICE_IDR_W_RADL, 0);
  const TComSlice later = makeSlice(8, NAL_UNIT_CODED_SLICE_CRA, 0);
  SEIRecoveryPoint recovery;
  f.encoder.fillRecoveryPoint(&recovery, &first);
  EXPECT_TRUE(recovery.m_exactMatchFlag);
  EXPECT_EQ(recovery.m_recoveryPocCnt, 0);
  f.encoder.fillRecoveryPoint(&recovery, &later);
  EXPECT_FALSE(recovery.m_exactMatchFlag);
  EXPECT_FALSE(recovery.m_brokenLinkFlag);
}

// The options of all models are set in every case, but the message may carry only those of the
// chosen model; the rest must keep their zero or empty defaults. A value leaking from one model
// into another therefore shows up as a non-zero field.
TEST(TEncSEITest, ToneMappingFillsOnlyTheFieldsOfItsModel)
{
  struct Case
  {
    int model;
    // False leaves the three table options unset. Models 2 and 3 then still have to produce lists
    // of full length, filled with zeros.
    bool withTables;
  };
  // The table needs one entry per target code value: a depth of 2 bits gives 1 << 2 = 4 entries.
  // Raising the target bit depth below means enlarging this array as well.
  const int interval[4] = {0, 10, 20, 30}; // target bit depth 2
  const int codedPivots[3] = {1, 2, 3};
  const int targetPivots[3] = {4, 5, 6};
  for (const Case c :
       {Case{0, false}, Case{1, false}, Case{2, false}, Case{2, true}, Case{3, false}, Case{3, true}, Case{4, false}})
  {
    SCOPED_TRACE(testing::Message() << "model " << c.model << (c.withTables ? " with tables" : ""));
    SeiFixture f;
    TEncCfg& cfg = f.cfg;
    cfg.setSEIToneMapId(7);
    cfg.setSEIToneMapCancelFlag(false);
    cfg.setSEIToneMapPersistenceFlag(true);
    cfg.setSEIToneMapCodedDataBitDepth(10);
    cfg.setSEIToneMapTargetBitDepth(2);
    cfg.setSEIToneMapModelId(c.model);
    cfg.setSEIToneMapMinValue(11);
    cfg.setSEIToneMapMaxValue(900);
    cfg.setSEIToneMapSigmoidMidpoint(300);
    cfg.setSEIToneMapSigmoidWidth(40);
    // Matches the length of both pivot arrays. It is set for every model, yet the message reports
    // 3 pivots for model 3 and 0 for the others.
    cfg.setSEIToneMapNumPivots(3);
    if (c.withTables)
    {
      cfg.setSEIToneMapStartOfCodedInterval(interval);
      cfg.setSEIToneMapCodedPivotValue(codedPivots);
      cfg.setSEIToneMapTargetPivotValue(targetPivots);
    }
    cfg.setSEIToneMapCameraIsoSpeedIdc(255);
    cfg.setSEIToneMapCameraIsoSpeedValue(400);
    cfg.setSEIToneMapExposureIndexIdc(3);
    cfg.setSEIToneMapExposureIndexValue(5);
    cfg.setSEIToneMapExposureCompensationValueSignFlag(true);
    cfg.setSEIToneMapExposureCompensationValueNumerator(2);
    cfg.setSEIToneMapExposureCompensationValueDenomIdc(3);
    cfg.setSEIToneMapRefScreenLuminanceWhite(350);
    cfg.setSEIToneMapExtendedRangeWhiteLevel(800);
    cfg.setSEIToneMapNominalBlackLevelLumaCodeValue(16);
    cfg.setSEIToneMapNominalWhiteLevelLumaCodeValue(235);
    cfg.setSEIToneMapExtendedWhiteLevelLumaCodeValue(300);

    SEIToneMappingInfo sei;
    f.encoder.fillToneMappingInfo(&sei);
    EXPECT_EQ(sei.m_toneMapId, 7u);
    EXPECT_TRUE(sei.m_toneMapPersistenceFlag);
    EXPECT_EQ(sei.m_codedDataBitDepth, 10);
    EXPECT_EQ(sei.m_targetBitDepth, 2);
    EXPECT_EQ(sei.m_modelId, uint32_t(c.model));
    // The same pattern runs through all checks below: the configured value for the model that owns
    // the field, otherwise the default.
    EXPECT_EQ(sei.m_minValue, c.model == 0 ? 11 : 0);
    EXPECT_EQ(sei.m_maxValue, c.model == 0 ? 900 : 0);
    EXPECT_EQ(sei.m_sigmoidMidpoint, c.model == 1 ? 300 : 0);
    EXPECT_EQ(sei.m_sigmoidWidth, c.model == 1 ? 40 : 0);
    using Ints = std::vector<int32_t>;
    // The parentheses matter: Ints(4, 0) is a vector of four zeros, while Ints{4, 0} would hold
    // the two values 4 and 0. Model 2 expects four entries with or without tables, and the other
    // models expect an empty list.
    const Ints expectedInterval = c.model != 2 ? Ints() : c.withTables ? Ints({0, 10, 20, 30}) : Ints(4, 0);
    // Both pivot lists belong to model 3 and have one entry per pivot, so without tables they are
    // three zeros each.
    const Ints expectedCoded = c.model != 3 ? Ints() : c.withTables ? Ints({1, 2, 3}) : Ints(3, 0);
    const Ints expectedTarget = c.model != 3 ? Ints() : c.withTables ? Ints({4, 5, 6}) : Ints(3, 0);
    EXPECT_EQ(sei.m_startOfCodedInterval, expectedInterval);
    EXPECT_EQ(sei.m_numPivots, c.model == 3 ? 3 : 0);
    EXPECT_EQ(sei.m_codedPivotValue, expectedCoded);
    EXPECT_EQ(sei.m_targetPivotValue, expectedTarget);
    // Model 4 owns all the camera, exposure and luminance fields that follow.
    const bool luminance = c.model == 4;
    EXPECT_EQ(sei.m_cameraIsoSpeedIdc, luminance ? 255 : 0);
    EXPECT_EQ(sei.m_cameraIsoSpeedValue, luminance ? 400 : 0);
    EXPECT_EQ(sei.m_exposureIndexIdc, luminance ? 3 : 0);
    EXPECT_EQ(sei.m_exposureIndexValue, luminance ? 5 : 0);
    EXPECT_EQ(sei.m_exposureCompensationValueSignFlag, luminance);
    EXPECT_EQ(sei.m_exposureCompensationValueNumerator, luminance ? 2 : 0);
    EXPECT_EQ(sei.m_exposureCompensationValueDenomIdc, luminance ? 3 : 0);
    EXPECT_EQ(sei.m_refScreenLuminanceWhite, luminance ? 350 : 0);
    EXPECT_EQ(sei.m_extendedRangeWhiteLevel, luminance ? 800 : 0);
    EXPECT_EQ(sei.m_nominalBlackLevelLumaCodeValue, luminance ? 16 : 0);
    EXPECT_EQ(sei.m_nominalWhiteLevelLumaCodeValue, luminance ? 235 : 0);
    EXPECT_EQ(sei.m_extendedWhiteLevelLumaCodeValue, luminance ? 300 : 0);
  }
}

// The asserts end the process, so each one needs its own EXPECT_EXIT. As the fill runs in a child
// process, sei in this process is not changed by the failing calls and can be used again.
TEST(TEncSEITest, ToneMappingAssertsItsRanges)
{
  SeiFixture f;
  f.cfg.setSEIToneMapCodedDataBitDepth(8);
  f.cfg.setSEIToneMapTargetBitDepth(255);
  SEIToneMappingInfo sei;
  EXPECT_EXIT(f.encoder.fillToneMappingInfo(&sei), testing::ExitedWithCode(1), "m_targetBitDepth <= 17");
  // Brings the bit depth back into range; otherwise the first assertion would fire again and hide
  // the one tested next.
  f.cfg.setSEIToneMapTargetBitDepth(8);
  f.cfg.setSEIToneMapModelId(4);
  // The ISO speed, exposure index and white level get values of their own so that the fill reaches
  // the comparison of the nominal levels.
  f.cfg.setSEIToneMapCameraIsoSpeedValue(1);
  f.cfg.setSEIToneMapExposureIndexValue(1);
  f.cfg.setSEIToneMapExtendedRangeWhiteLevel(100);
  f.cfg.setSEIToneMapNominalBlackLevelLumaCodeValue(64);
  // Equal levels are the boundary case: white has to be strictly greater than black, so 64 against
  // 64 is refused.
  f.cfg.setSEIToneMapNominalWhiteLevelLumaCodeValue(64);
  EXPECT_EXIT(f.encoder.fillToneMappingInfo(&sei), testing::ExitedWithCode(1),
              "m_nominalWhiteLevelLumaCodeValue > seiToneMappingInfo->m_nominalBlackLevelLumaCodeValue");
}

// A cancelled message carries its id and the cancel flag, and nothing after them. All options are
// set in both runs, so the zeros expected for the cancelled run show that the fill stopped early.
TEST(TEncSEITest, KneeFunctionStopsAfterTheCancelFlag)
{
  const int input[3] = {100, 400, 900};
  const int output[3] = {200, 500, 1000};
  for (const bool cancel : {true, false})
  {
    SCOPED_TRACE(cancel ? "cancelled" : "active");
    SeiFixture f;
    f.cfg.setSEIKneeFunctionId(4);
    f.cfg.setSEIKneeFunctionCancelFlag(cancel);
    f.cfg.setSEIKneeFunctionPersistenceFlag(true);
    f.cfg.setSEIKneeFunctionInputDrange(1000);
    f.cfg.setSEIKneeFunctionInputDispLuminance(100);
    f.cfg.setSEIKneeFunctionOutputDrange(4000);
    f.cfg.setSEIKneeFunctionOutputDispLuminance(800);
    // Stored minus one: 2 means three knee points, which is the length of the input and output
    // arrays.
    f.cfg.setSEIKneeFunctionNumKneePointsMinus1(2);
    f.cfg.setSEIKneeFunctionInputKneePoints(input);
    f.cfg.setSEIKneeFunctionOutputKneePoints(output);
    SEIKneeFunctionInfo sei;
    f.encoder.fillKneeFunctionInfo(&sei);
    EXPECT_EQ(sei.m_kneeFunctionId, 4);
    EXPECT_EQ(sei.m_kneeFunctionCancelFlag, cancel);
    // The option is true in both runs, so the flag ends up true when the message is active and
    // keeps its false default when it is cancelled.
    EXPECT_EQ(sei.m_kneeFunctionPersistenceFlag, !cancel);
    EXPECT_EQ(sei.m_inputDRange, cancel ? 0 : 1000);
    EXPECT_EQ(sei.m_inputDispLuminance, cancel ? 0 : 100);
    EXPECT_EQ(sei.m_outputDRange, cancel ? 0 : 4000);
    EXPECT_EQ(sei.m_outputDispLuminance, cancel ? 0 : 800);
    EXPECT_EQ(sei.m_numKneePointsMinus1, cancel ? 0 : 2);
    using Ints = std::vector<int32_t>;
    EXPECT_EQ(sei.m_inputKneePoint, cancel ? Ints() : Ints({100, 400, 900}));
    EXPECT_EQ(sei.m_outputKneePoint, cancel ? Ints() : Ints({200, 500, 1000}));
  }
}

// Each direction carries coefficients only if its own type is 1. The cases {1, 2} and {2, 1} show
// that the directions are decided separately: the first expects horizontal filters alone, the
// second vertical ones alone.
TEST(TEncSEITest, ChromaResamplingSendsFiltersOnlyForTypeOne)
{
  using Filters = std::vector<std::vector<int32_t>>;
  // The rows differ in length and scale: the first adds up to 64, the other two to 256 each. The
  // horizontal row adds up to 8. A changed coefficient that breaks such a sum alters the filter's
  // gain.
  const Filters vertical = {{-3, 13, 31, 23, 3, -3}, {-1, 25, 247, -15}, {-20, 186, 100, -10}};
  const Filters horizontal = {{1, 6, 1, 0}};
  struct Case
  {
    int hor;
    int ver;
  };
  for (const Case c : {Case{1, 1}, Case{0, 0}, Case{1, 2}, Case{2, 1}})
  {
    SCOPED_TRACE(testing::Message() << "hor " << c.hor << ", ver " << c.ver);
    SeiFixture f;
    SEIChromaResamplingFilterHint sei;
    // A leftover row from an earlier use. The fill has to replace it, giving exactly three rows
    // for type 1 and none for the other types, and must not append to it.
    sei.m_verFilterCoeff = {{9}};
    f.encoder.fillChromaResamplingFilterHint(&sei, c.hor, c.ver);
    EXPECT_EQ(sei.m_horChromaFilterIdc, c.hor);
    EXPECT_EQ(sei.m_verChromaFilterIdc, c.ver);
    // The field processing flag and the target format are expected to be the same in all four
    // cases, so they do not depend on the filter types.
    EXPECT_TRUE(sei.m_verFilteringFieldProcessingFlag);
    EXPECT_EQ(sei.m_targetFormatIdc, 3);
    EXPECT_EQ(sei.m_verFilterCoeff, c.ver == 1 ? vertical : Filters{});
    EXPECT_EQ(sei.m_horFilterCoeff, c.hor == 1 ? horizontal : Filters{});
  }
}

// Three sets are configured but only two are announced, which separates copying the first sets
// from copying all of them.
TEST(TEncSEITest, TimeCodeCopiesTheFirstSetsWhole)
{
  SeiFixture f;
  // Every member that is checked later gets a value of its own, so a field that is forgotten or
  // swapped in the copy is visible. The negative offset also checks that the sign survives.
  TimeCodeSet set;
  set.clockTimestampFlag = true;
  set.unitsFieldBasedFlag = true;
  set.countingType = 4;
  set.fullTimestampFlag = true;
  set.discontinuityFlag = true;
  set.cntDroppedFlag = true;
  set.nFrames = 29;
  set.secondsValue = 59;
  set.minutesValue = 58;
  set.hoursValue = 23;
  set.secondsFlag = true;
  set.minutesFlag = true;
  set.hoursFlag = true;
  set.timeOffsetLength = 5;
  set.timeOffsetValue = -3;
  f.cfg.setTimeCodeSet(0, set);
  TimeCodeSet second;
  second.nFrames = 7;
  f.cfg.setTimeCodeSet(1, second);
  TimeCodeSet third;
  // Must not reach the message, because the number of sets is 2. Entry 2 of the message is
  // therefore expected to keep nFrames 0 and not 11.
  third.nFrames = 11;
  f.cfg.setTimeCodeSet(2, third);
  f.cfg.setSEITimeCodeNumClockTs(2);
  SEITimeCode sei;
  f.encoder.fillTimeCode(&sei);
  EXPECT_EQ(sei.m_numClockTs, 2u);
  const TimeCodeSet& copy = sei.m_timeSetArray[0];
  // Eight flags are folded into one check, so a failure says that some flag was lost but not which
  // one.
  EXPECT_TRUE(copy.clockTimestampFlag && copy.unitsFieldBasedFlag && copy.fullTimestampFlag && copy.discontinuityFlag &&
              copy.cntDroppedFlag && copy.secondsFlag && copy.minutesFlag && copy.hoursFlag);
  EXPECT_EQ(copy.countingType, 4);
  EXPECT_EQ(copy.nFrames, 29);
  EXPECT_EQ(copy.secondsValue, 59);
  EXPECT_EQ(copy.minutesValue, 58);
  EXPECT_EQ(copy.hoursValue, 23);
  EXPECT_EQ(copy.timeOffsetLength, 5);
  EXPECT_EQ(copy.timeOffsetValue, -3);
  EXPECT_EQ(sei.m_timeSetArray[1].nFrames, 7);
  EXPECT_EQ(sei.m_timeSetArray[2].nFrames, 0);
}

// An IRAP picture sets the sub-layer index to 0 and advances the IRAP id; another picture of
// temporal layer 0 advances the index; higher layers change neither. The counters are updated
// before they are written, so the very first IDR picture already reports id 1.
TEST(TEncSEITest, TemporalLevel0IndexCountsSubLayerZeroAndIrapPictures)
{
  struct Step
  {
    NalUnitType type;
    uint32_t temporalId;
    uint32_t tl0Idx;
    uint32_t irapPicId;
  };
  // Traced: the IDR gives 0/1, three pictures of layers 2, 1 and 2 leave that as it is, and two
  // layer 0 pictures raise the index to 1 and 2. The CRA resets it to 0 and makes the id 2, the
  // BLA makes it 3, and the last picture raises the index to 1 again.
  const Step steps[] = {
      {NAL_UNIT_CODED_SLICE_IDR_W_RADL, 0, 0, 1}, {NAL_UNIT_CODED_SLICE_TRAIL_N, 2, 0, 1},
      {NAL_UNIT_CODED_SLICE_TSA_R, 1, 0, 1},      {NAL_UNIT_CODED_SLICE_TRAIL_N, 2, 0, 1},
      {NAL_UNIT_CODED_SLICE_TRAIL_R, 0, 1, 1},    {NAL_UNIT_CODED_SLICE_TRAIL_R, 0, 2, 1},
      {NAL_UNIT_CODED_SLICE_CRA, 0, 0, 2},        {NAL_UNIT_CODED_SLICE_BLA_W_LP, 0, 0, 3},
      {NAL_UNIT_CODED_SLICE_TRAIL_R, 0, 1, 3},
  };
  // Declared outside the loop on purpose: the counters live in the encoder and have to carry over
  // from picture to picture.
  SeiFixture f;
  for (size_t i = 0; i < std::size(steps); i++)
  {
    SCOPED_TRACE(testing::Message() << "picture " << i);
    const TComSlice slice = makeSlice(int(i), steps[i].type, steps[i].temporalId);
    // A new message for each picture, so the expected values can come only from the encoder's
    // counters.
    SEITemporalLevel0Index sei;
    f.encoder.fillTemporalLevel0Index(&sei, &slice);
    EXPECT_EQ(sei.m_temporalSubLayerZeroIdx, steps[i].tl0Idx);
    EXPECT_EQ(sei.m_irapPicId, steps[i].irapPicId);
  }
}

// The same slice is passed again and again, which works because the counters advance per call and
// not by POC. Both run from 0 to 255 and then return to 0.
TEST(TEncSEITest, TemporalLevel0IndexWrapsBothCountersAt256)
{
  SeiFixture f;
  SEITemporalLevel0Index sei;
  const TComSlice irap = makeSlice(0, NAL_UNIT_CODED_SLICE_IDR_N_LP, 0);
  for (int i = 0; i < 255; i++)
  {
    f.encoder.fillTemporalLevel0Index(&sei, &irap);
  }
  EXPECT_EQ(sei.m_irapPicId, 255u);
  f.encoder.fillTemporalLevel0Index(&sei, &irap);
  EXPECT_EQ(sei.m_irapPicId, 0u); // the 256th IRAP picture
  const TComSlice trailing = makeSlice(1, NAL_UNIT_CODED_SLICE_TRAIL_R, 0);
  // The IRAP calls above left the index at 0, so 255 layer 0 pictures bring it to 255 and one more
  // wraps it. The IRAP id stays at its wrapped 0 throughout.
  for (int i = 0; i < 255; i++)
  {
    f.encoder.fillTemporalLevel0Index(&sei, &trailing);
  }
  EXPECT_EQ(sei.m_temporalSubLayerZeroIdx, 255u);
  f.encoder.fillTemporalLevel0Index(&sei, &trailing);
  EXPECT_EQ(sei.m_temporalSubLayerZeroIdx, 0u);
  EXPECT_EQ(sei.m_irapPicId, 0u);
}

// The counts are stored minus one, so 2 and 1 mean 3 columns by 2 rows, hence six tiles and six
// sets.
TEST(TEncSEITest, MotionConstrainedTileSetsHoldOneSetPerTile)
{
  SeiFixture f;
  TComPPS pps;
  pps.setTilesEnabledFlag(true);
  pps.setNumTileColumnsMinus1(2);
  pps.setNumTileRowsMinus1(1);
  SEITempMotionConstrainedTileSets sei;
  sei.m_eachTileOneTileSetFlag = true;
  f.encoder.fillTempMotionConstrainedTileSets(&sei, &pps);
  EXPECT_FALSE(sei.m_eachTileOneTileSetFlag);
  // ASSERT stops the test here on a wrong size, since the loop below indexes six entries.
  ASSERT_EQ(sei.m_tileSetData.size(), 6u);
  for (int i = 0; i < 6; i++)
  {
    const MctsTileSet& set = sei.m_tileSetData[size_t(i)];
    EXPECT_EQ(set.m_mctsId, i);
    ASSERT_EQ(set.getNumberOfTileRects(), 1);
    // Top left and bottom right name the same tile, so each set's one rectangle covers exactly the
    // tile whose index is also the set's id.
    EXPECT_EQ(set.m_top_left_tile_index[0], i);
    EXPECT_EQ(set.m_bottom_right_tile_index[0], i);
  }
  // The column and row counts stay as they were; switching tiles off is enough to make the fill
  // refuse.
  pps.setTilesEnabledFlag(false);
  EXPECT_EXIT(f.encoder.fillTempMotionConstrainedTileSets(&sei, &pps), testing::ExitedWithCode(1),
              "Tile is not enabled");
}

// Ownership is the point here: the fill empties the nested list without deleting what it held,
// then stores the given pointers without copying the messages. Whoever deletes the nesting message
// also deletes those messages.
TEST(TEncSEITest, ScalableNestingRefersToTheGivenMessagesOnly)
{
  SeiFixture f;
  auto* nesting = new SEIScalableNesting;
  nesting->m_nestedSEIs.push_back(new SEINoDisplay); // a stale entry, not freed by the fill
  // Remembered before the fill drops it from the list; without this pointer the object could not
  // be deleted at the end.
  SEI* stale = nesting->m_nestedSEIs.front();
  // Holds plain pointers. After the fill the nesting message frees the same objects, so they must
  // not be deleted through this list too.
  SEIMessageList messages;
  messages.push_back(new SEIRecoveryPoint);
  messages.push_back(new SEINoDisplay);
  f.encoder.fillScalableNesting(nesting, messages);
  EXPECT_TRUE(nesting->m_bitstreamSubsetFlag);
  EXPECT_FALSE(nesting->m_nestingOpFlag);
  EXPECT_FALSE(nesting->m_allLayersFlag);
  EXPECT_EQ(nesting->m_nestingNoOpMaxTemporalIdPlus1, 7u);
  EXPECT_EQ(nesting->m_nestingNumLayersMinus1, 0u);
  ASSERT_EQ(nesting->m_nestedSEIs.size(), 2u);
  // Compares addresses, not contents: the nested entries have to be the very objects that were
  // passed in, in the same order.
  EXPECT_EQ(nesting->m_nestedSEIs.front(), messages.front());
  EXPECT_EQ(nesting->m_nestedSEIs.back(), messages.back());
  delete stale;
  delete nesting; // frees the two nested messages
}

// The description is built from the GOP entries, the number of frames to encode and the NAL unit
// types chosen by the GOP encoder, so this test binds a full TEncTop and a TEncGOP where the
// others need a configuration alone.
TEST(TEncSEITest, SopDescriptionListsTheCodedPicturesOfTheGroup)
{
  // A low-delay group of four whose first picture has POC 1, with 3 frames to encode: POCs 3
  // and 4 are not coded, and a skipped entry is not the base of the next delta.
  TEncTop top;
  GOPEntry gop[MAX_GOP];
  for (int i = 0; i < 4; i++)
  {
    gop[i].m_pocOffset = i + 1;
    // The last entry alone is in layer 0, which lets the final check tell that the fourth entry
    // was really listed.
    gop[i].m_temporalId = i == 3 ? 0 : 1;
    gop[i].m_sliceType = 'I';
  }
  top.assignGOPEntries(gop);
  top.setGOPSize(4);
  top.setFramesToBeEncoded(3);
  top.setIntraPeriod(1);
  top.setDecodingRefreshType(0);
  TEncGOP gopEncoder;
  gopEncoder.bindEncoder(&top);
  SEIEncoder encoder;
  // The encoder object is passed twice because it also serves as the configuration.
  encoder.bindEncoder(&top, &top, &gopEncoder);

  TComSPS sps;
  sps.setSPSId(2);
  TComPic pic;
  TComSlice slice = makeSlice(1, NAL_UNIT_CODED_SLICE_TRAIL_R, 1);
  slice.setSPS(&sps);
  slice.setPic(&pic);
  SEISOPDescription sei;
  encoder.fillSOPDescription(&sei, &slice, 0, 0, 4);
  EXPECT_EQ(sei.m_sopSeqParameterSetId, 2u);
  // The slice has POC 1 and the next entry POC 2, both below the 3 frames to encode, so two
  // entries are listed and the stored count is 1. The deltas are 0 for the first entry and 2 - 1 =
  // 1 for the second.
  ASSERT_EQ(sei.m_numEntriesInSopMinus1, 1u);
  EXPECT_EQ(sei.m_sopPocDelta[0], 0);
  EXPECT_EQ(sei.m_sopPocDelta[1], 1);
  EXPECT_EQ(sei.m_sopTemporalId[0], 1u);
  EXPECT_EQ(sei.m_sopShortTermRpsIdx[0], 0);
  EXPECT_EQ(sei.m_sopShortTermRpsIdx[1], 1);
  // The expected types come from the same function the encoder is bound to, so this checks that it
  // is asked about POCs 1 and 2, not which types it chooses.
  EXPECT_EQ(sei.m_sopVclNut[0], uint32_t(gopEncoder.chooseNalUnitType(1, 0, false)));
  EXPECT_EQ(sei.m_sopVclNut[1], uint32_t(gopEncoder.chooseNalUnitType(2, 0, false)));

  // From POC 0 with 8 frames every entry is listed, each delta from its predecessor.
  top.setFramesToBeEncoded(8);
  // Built inside a lambda so that the slice can be const. It stores the addresses of sps and pic,
  // which therefore have to outlive it.
  const TComSlice idr = [&]
  {
    TComSlice s = makeSlice(0, NAL_UNIT_CODED_SLICE_IDR_W_RADL, 0);
    s.setSPS(&sps);
    s.setPic(&pic);
    return s;
  }();
  encoder.fillSOPDescription(&sei, &idr, 0, 0, 4);
  // The message is reused, so the count must be overwritten from 1 to 3, meaning four entries.
  ASSERT_EQ(sei.m_numEntriesInSopMinus1, 3u);
  for (int i = 1; i < 4; i++)
  {
    EXPECT_EQ(sei.m_sopPocDelta[i], 1);
    EXPECT_EQ(sei.m_sopShortTermRpsIdx[i], i);
  }
  EXPECT_EQ(sei.m_sopTemporalId[3], 0u);
}
