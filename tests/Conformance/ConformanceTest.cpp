// Conformance: the command-line encoder codes a few pictures, two independent decoders
// (libde265's dec265 and ffmpeg) decode the stream, both decoded files must equal our
// reconstruction byte for byte, and ffmpeg must verify every MD5 picture hash SEI. One row per
// tool configuration and QP, each also with the learned shortcut and the models shipped in models/.
#include "App/Kestrun/KestDecoderCheck.h"
#include "App/Kestrun/KestrunProcess.h"
#include "support/ScalingListFile.h"
#include "support/ScopedWorkDir.h"
#include "support/TestData.h"

#include "TLibEncoder/TEncChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using kestrun_test::Checkers;
using kestrun_test::readWholeFile;
using kestrun_test::runKestrun;
using kestrun_test::sourceDir;

// One row of encoder settings for the tables below. Rows are filled by position, so a new field
// belongs at the end with a default; inserted earlier, it would shift the values of every row. The
// test appends the options after all the common arguments, and the remaining fields decide how the
// output is checked.
struct Variant
{
  // Goes into the test name through caseName, so it is limited to letters, digits and underscores,
  // which is what GoogleTest accepts there.
  const char* name;
  std::vector<std::string> options;
  // Has to agree with the chroma format and bit depth set in the options, because the comparison
  // is byte for byte: 4:4:4 with --InternalBitDepth=10 needs yuv444p10le, 4:0:0 with 8 bits needs
  // gray.
  const char* pixelFormat; // of the reconstruction, for ffmpeg's output
  // ffmpeg does not implement high-precision weighted-prediction offsets: libde265 alone
  // decodes these rows and checks their hashes.
  bool highPrecisionOffsets = false;
  // Which decoders judge the row. Ignored when highPrecisionOffsets is set: the test then passes
  // Checkers::LIBDE265 whatever stands here.
  Checkers checkers = Checkers::BOTH;
  // Field coding, top field first: the decoders show each field as a picture of its own.
  bool fieldCoding = false;
};

// A 4:2:0 8-bit source, cropped to width x height from its top-left corner when smaller.
struct Sequence
{
  // Looked up with testSequencePath. The first three letters appear in the test name (cup, lad,
  // mea, vte), so files used in one suite should differ in them.
  const char* file;
  // The real picture size of the file. Every plane offset in cropPictures and the length the file
  // is cut to are computed from it, so a wrong value shifts all pictures after the first.
  int sourceWidth;
  int sourceHeight;
  // The coded size, at most the source size. Both values must be even, since the chroma planes are
  // written with half of each, rounded down.
  int width;
  int height;
  // Pictures taken from the start of the file. It must not exceed what the file holds: the test
  // resizes the decompressed file to this count, and growing it would append zero bytes instead of
  // pictures.
  int frames;
  // Null means no fade. Otherwise the text follows --gain= unchanged, as in "1:0.3", and the test
  // name gets "Fade".
  const char* fadeGain = nullptr; // faded by scripts/make-fade --gain FIRST:LAST after cropping
};

// Addressed by index in allCases: entry 0 carries every variant, entries 1 and 2 only the plain
// row. The 402x234 crop is there for its size: both sides leave 2 when divided by 8, which makes
// the test turn on the conformance window.
const Sequence SEQUENCES[] = {{"cup_416x240_30fps_16f.yuv.xz", 416, 240, 416, 240, 2},
                              {"ladybird_832x480_30fps_8f.yuv.xz", 832, 480, 832, 480, 1},
                              {"meadow_416x240_30fps_16f.yuv.xz", 416, 240, 402, 234, 2}};

// Intra rows, each run at two QPs with and without the shortcut, so one new row adds four cases.
// Entry 0 must stay the row without options, because allCases picks it by index for the other
// sequences. Rows that name a single checker are decoded by that one alone.
const Variant VARIANTS[] = {
    {"plain", {}, "yuv420p"},
    {"noLoopFilters", {"--SAO=0", "--LoopFilterDisable=1"}, "yuv420p"},
    {"deblockingOnly", {"--SAO=0"}, "yuv420p"},
    {"saoOnly", {"--LoopFilterDisable=1"}, "yuv420p"},
    {"slicesByCtus", {"--SliceMode=1", "--SliceArgument=3"}, "yuv420p"},
    {"slicesByBytes", {"--SliceMode=2", "--SliceArgument=1500"}, "yuv420p"},
    {"dependentSegments", {"--SliceSegmentMode=2", "--SliceSegmentArgument=600"}, "yuv420p"},
    {"tiles2x2", {"--NumTileColumnsMinus1=1", "--NumTileRowsMinus1=1", "--TileUniformSpacing=1"}, "yuv420p"},
    {"tilesNoCrossFilter",
     {"--NumTileColumnsMinus1=1", "--NumTileRowsMinus1=0", "--TileUniformSpacing=1", "--LFCrossTileBoundaryFlag=0"},
     "yuv420p"},
    {"wavefronts", {"--WaveFrontSynchro=1"}, "yuv420p"},
    {"transformSkip", {"--TransformSkip=1", "--TransformSkipFast=0"}, "yuv420p"},
    {"lossless", {"--TransquantBypassEnableFlag=1", "--CUTransquantBypassFlagForce=1"}, "yuv420p"},
    {"losslessImplicitRdpcm",
     {"--TransquantBypassEnableFlag=1", "--CUTransquantBypassFlagForce=1", "--Profile=main-RExt",
      "--ImplicitResidualDPCM=1"},
     "yuv420p", false, Checkers::LIBDE265},
    {"losslessByCostImplicitRdpcm",
     {"--TransquantBypassEnableFlag=1", "--CostMode=lossless", "--Profile=main-RExt", "--ImplicitResidualDPCM=1"},
     "yuv420p", false, Checkers::LIBDE265},
    {"pcm", {"--PCMEnabledFlag=1", "--PCMLog2MinSize=3", "--PCMLog2MaxSize=5"}, "yuv420p"},
    {"defaultScalingLists", {"--ScalingList=1"}, "yuv420p"},
    {"scalingListFile", {"--ScalingList=2", "--ScalingListFile=scaling.txt"}, "yuv420p"},
    {"signHidingOffRdoqOff", {"--SignHideFlag=0", "--RDOQ=0"}, "yuv420p"},
    {"deltaQp", {"--MaxDeltaQP=2", "--MaxCuDQPDepth=1"}, "yuv420p"},
    {"adaptiveQp", {"--AdaptiveQP=1", "--MaxQPAdaptationRange=6", "--MaxCuDQPDepth=1"}, "yuv420p"},
    {"deblockingMetric", {"--DeblockingFilterMetric=1", "--LoopFilterOffsetInPPS=0"}, "yuv420p"},
    {"rateControlPicture", {"--RateControl=1", "--TargetBitrate=800000", "--LCULevelRateControl=0"}, "yuv420p"},
    {"rateControlCtu", {"--RateControl=1", "--TargetBitrate=800000"}, "yuv420p"},
    {"rateControlCpb",
     {"--RateControl=1", "--TargetBitrate=500000", "--InitialQP=34", "--RCCpbSaturation=1", "--RCCpbSize=500000",
      "--RCInitialCpbFullness=0.8"},
     "yuv420p"},
    {"rateControlTiles",
     {"--RateControl=1", "--TargetBitrate=800000", "--NumTileColumnsMinus1=1", "--NumTileRowsMinus1=1",
      "--TileUniformSpacing=1"},
     "yuv420p"},
    {"seiSequenceStart",
     {"--SEIActiveParameterSets=1", "--SEIFramePacking=1", "--SEIFramePackingType=3", "--SEIDisplayOrientation=90",
      "--SEIToneMappingInfo=1", "--SEIToneMapModelId=3", "--SEITimeCodeEnabled=1", "--SEITimeCodeNumClockTs=1",
      "--SEIKneeFunctionInfo=1", "--SEIMasteringDisplayColourVolume=1", "--SEIChromaResamplingFilterHint=1",
      "--SEIChromaResamplingHorizontalFilterType=1", "--SEIChromaResamplingVerticalFilterType=1"},
     "yuv420p"},
    {"seiPerPicture",
     {"--SEISOPDescription=1", "--SEIRecoveryPoint=1", "--SEIGradualDecodingRefreshInfo=1",
      "--SEITemporalLevel0Index=1", "--SEIScalableNesting=1"},
     "yuv420p"},
    {"hrdTiming",
     {"--VuiParametersPresent=1", "--SEIBufferingPeriod=1", "--SEIPictureTiming=1", "--TargetBitrate=1000000",
      "--RCCpbSize=500000"},
     "yuv420p"},
    {"hrdSubPicture",
     {"--VuiParametersPresent=1", "--SEIBufferingPeriod=1", "--SEIPictureTiming=1", "--TargetBitrate=1000000",
      "--RCCpbSize=500000", "--SliceMode=1", "--SliceArgument=3"},
     "yuv420p"},
    {"hrdNested",
     {"--VuiParametersPresent=1", "--SEIBufferingPeriod=1", "--SEIPictureTiming=1", "--TargetBitrate=1000000",
      "--RCCpbSize=500000", "--SEIScalableNesting=1"},
     "yuv420p"},
    {"hrdRateControlCpb",
     {"--VuiParametersPresent=1", "--SEIBufferingPeriod=1", "--SEIPictureTiming=1", "--RateControl=1",
      "--TargetBitrate=800000", "--RCCpbSize=400000", "--RCCpbSaturation=1"},
     "yuv420p"},
    {"seiTileSets",
     {"--NumTileColumnsMinus1=1", "--NumTileRowsMinus1=1", "--TileUniformSpacing=1",
      "--SEITempMotionConstrainedTileSets=1", "--SEISegmentedRectFramePacking=1",
      "--SEISegmentedRectFramePackingType=2"},
     "yuv420p"},
    {"main10", {"--InternalBitDepth=10", "--Profile=main10"}, "yuv420p10le"},
    {"rext400", {"--ChromaFormatIDC=400", "--Profile=main-RExt"}, "gray"},
    {"rext422", {"--ChromaFormatIDC=422", "--Profile=main-RExt"}, "yuv422p"},
    {"rext444", {"--ChromaFormatIDC=444", "--Profile=main-RExt"}, "yuv444p"},
    {"rext444Bit10", {"--ChromaFormatIDC=444", "--Profile=main-RExt", "--InternalBitDepth=10"}, "yuv444p10le"},
    {"rext444DefaultScalingLists32",
     {"--ChromaFormatIDC=444", "--Profile=main-RExt", "--ScalingList=1", "--MaxCUSize=32", "--MaxPartitionDepth=3"},
     "yuv444p", false, Checkers::FFMPEG},
    {"rext444ScalingListFile",
     {"--ChromaFormatIDC=444", "--Profile=main-RExt", "--ScalingList=2", "--ScalingListFile=scaling.txt"}, "yuv444p",
     false, Checkers::FFMPEG},
};

// Low-delay P (cfg/encoder_lowdelay_P.cfg): at least 9 pictures, so that several reference
// pictures and the temporal candidate are used. The variants code 5 pictures of cup: its last
// one refers to all four before it.
const Sequence LOW_DELAY_SEQUENCES[] = {{"cup_416x240_30fps_16f.yuv.xz", 416, 240, 416, 240, 9},
                                        {"vtest_416x240_10fps_16f.yuv.xz", 416, 240, 416, 240, 9},
                                        {"ladybird_832x480_30fps_8f.yuv.xz", 832, 480, 832, 480, 8},
                                        {"cup_416x240_30fps_16f.yuv.xz", 416, 240, 416, 240, 5},
                                        {"cup_416x240_30fps_16f.yuv.xz", 416, 240, 416, 240, 12}};

// The random-access structure with P pictures: references on both sides, four temporal layers,
// non-reference pictures, and a CRA picture at POC 8 whose leading pictures are RASL pictures.
const Variant HIERARCHICAL_P = {
    "hierarchicalP",
    {"--GOPSize=8", "--IntraPeriod=8", "--DecodingRefreshType=1", "--Frame1=P 8 1 0.45 0 0 0 2 4 -8 -10 -12 -16 0",
     "--Frame2=P 4 2 0.36 0 0 1 2 3 -4 -6 4 0", "--Frame3=P 2 3 0.36 0 0 2 2 4 -2 -4 2 6 0",
     "--Frame4=P 1 4 0.65 0 0 3 2 4 -1 1 3 7 0", "--Frame5=P 3 4 0.65 0 0 3 2 4 -1 -3 1 5 0",
     "--Frame6=P 6 3 0.36 0 0 2 2 4 -2 -4 -6 2 0", "--Frame7=P 5 4 0.65 0 0 3 2 4 -1 -5 1 3 0",
     "--Frame8=P 7 4 0.65 0 0 3 2 4 -1 -3 -7 1 0"},
    "yuv420p"};

// The configuration searches with the diamond (FastSearch 1), AMP, FEN, TMVP, 5 merge
// candidates and IntraPeriod -1; the rows change one setting each.
const Variant LOW_DELAY_VARIANTS[] = {
    {"plain", {}, "yuv420p"},
    {"fullSearch", {"--FastSearch=0", "--SearchRange=8"}, "yuv420p"},
    {"selectiveSearch", {"--FastSearch=2"}, "yuv420p"},
    {"enhancedDiamond", {"--FastSearch=3"}, "yuv420p"},
    {"fenOff", {"--FEN=0"}, "yuv420p"},
    {"sadMotionCost", {"--HadamardME=0"}, "yuv420p"},
    {"ampOff", {"--AMP=0"}, "yuv420p"},
    {"tmvpOff", {"--TMVPMode=0"}, "yuv420p"},
    {"oneMergeCandidate", {"--MaxNumMergeCand=1"}, "yuv420p"},
    {"parallelMerge", {"--Log2ParallelMergeLevel=4"}, "yuv420p"},
    {"fastDecisions", {"--ESD=1", "--CFM=1", "--FDM=1", "--ECU=1"}, "yuv420p"},
    {"adaptiveSearchRange", {"--ASR=1"}, "yuv420p"},
    {"adaptiveQpSelection", {"--AdaptiveQpSelection=1"}, "yuv420p"},
    {"craWithoutIntraPeriod", {"--DecodingRefreshType=1"}, "yuv420p"},
    {"idrEvery8", {"--IntraPeriod=8", "--DecodingRefreshType=2"}, "yuv420p"},
    // IRAP fields every 8 fields, each coded ahead of the field before it.
    {"fieldsCraEvery8", {"--IntraPeriod=8", "--DecodingRefreshType=1"}, "yuv420p", false, Checkers::BOTH, true},
    {"fieldsIdrEvery8", {"--IntraPeriod=8", "--DecodingRefreshType=2"}, "yuv420p", false, Checkers::BOTH, true},
    {"fieldsGopOf2CraEvery4",
     {"--IntraPeriod=4", "--DecodingRefreshType=1", "--GOPSize=2", "--Frame1=P 1 1 0.4 0 0 0 2 2 -1 -2 0",
      "--Frame2=P 2 0 0.4 0 0 0 2 2 -1 -2 0"},
     "yuv420p",
     false,
     Checkers::BOTH,
     true},
    // Picture 2 before picture 1: a P slice with a later reference, so not low delay.
    {"laterReference",
     {"--GOPSize=2", "--Frame1=P 2 1 0.4 0 0 0 1 1 -2 0", "--Frame2=P 1 2 0.4 0 0 0 2 2 -1 1 0"},
     "yuv420p"},
    {"gopDeblockingOffsets",
     {"--LoopFilterOffsetInPPS=0", "--Frame1=P 1 3 0.4 2 -2 0 4 4 -1 -5 -9 -13 0",
      "--Frame2=P 2 2 0.4 -1 3 0 4 4 -1 -2 -6 -10 0", "--Frame3=P 3 3 0.4 1 1 0 4 4 -1 -3 -7 -11 0"},
     "yuv420p"},
    {"deblockingMetric", {"--DeblockingFilterMetric=1", "--LoopFilterOffsetInPPS=0"}, "yuv420p"},
    {"hrdTiming",
     {"--VuiParametersPresent=1", "--SEIBufferingPeriod=1", "--SEIPictureTiming=1", "--TargetBitrate=1000000",
      "--RCCpbSize=500000"},
     "yuv420p"},
    {"seiPerPicture",
     {"--SEISOPDescription=1", "--SEIRecoveryPoint=1", "--SEIGradualDecodingRefreshInfo=1",
      "--SEITemporalLevel0Index=1", "--SEIScalableNesting=1"},
     "yuv420p"},
    {"slicesByCtus", {"--SliceMode=1", "--SliceArgument=3"}, "yuv420p"},
    {"slicesByBytes", {"--SliceMode=2", "--SliceArgument=1500"}, "yuv420p"},
    {"dependentSegments", {"--SliceSegmentMode=2", "--SliceSegmentArgument=600"}, "yuv420p"},
    {"tiles2x2", {"--NumTileColumnsMinus1=1", "--NumTileRowsMinus1=1", "--TileUniformSpacing=1"}, "yuv420p"},
    {"wavefronts", {"--WaveFrontSynchro=1"}, "yuv420p"},
    {"pcm", {"--PCMEnabledFlag=1", "--PCMLog2MinSize=3", "--PCMLog2MaxSize=5"}, "yuv420p"},
    {"lossless", {"--TransquantBypassEnableFlag=1", "--CUTransquantBypassFlagForce=1"}, "yuv420p"},
    {"losslessExplicitRdpcm",
     {"--TransquantBypassEnableFlag=1", "--CUTransquantBypassFlagForce=1", "--Profile=main-RExt",
      "--ExplicitResidualDPCM=1"},
     "yuv420p"},
    {"losslessRdpcm",
     {"--TransquantBypassEnableFlag=1", "--CUTransquantBypassFlagForce=1", "--Profile=main-RExt",
      "--ImplicitResidualDPCM=1", "--ExplicitResidualDPCM=1"},
     "yuv420p", false, Checkers::LIBDE265},
    {"losslessByCostRdpcm",
     {"--TransquantBypassEnableFlag=1", "--CostMode=lossless", "--Profile=main-RExt", "--ImplicitResidualDPCM=1",
      "--ExplicitResidualDPCM=1"},
     "yuv420p", false, Checkers::LIBDE265},
    // The stream carries no cu_qp_delta: the configured delta QP range must leave every CU at the slice QP.
    {"losslessByCostDeltaQp",
     {"--TransquantBypassEnableFlag=1", "--CostMode=lossless", "--Profile=main-RExt", "--MaxDeltaQP=2",
      "--MaxCuDQPDepth=1"},
     "yuv420p"},
    {"transformSkipRdpcm",
     {"--TransformSkip=1", "--TransformSkipFast=0", "--Profile=main-RExt", "--ImplicitResidualDPCM=1",
      "--ExplicitResidualDPCM=1"},
     "yuv420p"},
    {"constrainedIntraPred",
     {"--ConstrainedIntraPred=1", "--MaxPartitionDepth=1", "--ConformanceWindowMode=1"},
     "yuv420p", false, Checkers::LIBDE265},
    {"scalingListFile", {"--ScalingList=2", "--ScalingListFile=scaling.txt"}, "yuv420p", false, Checkers::FFMPEG},
    {"transformSkip", {"--TransformSkip=1", "--TransformSkipFast=0"}, "yuv420p"},
    {"deltaQp", {"--MaxDeltaQP=1", "--MaxCuDQPDepth=1"}, "yuv420p"},
    {"adaptiveQp", {"--AdaptiveQP=1", "--MaxQPAdaptationRange=6", "--MaxCuDQPDepth=1"}, "yuv420p"},
    {"rateControlCtu", {"--RateControl=1", "--TargetBitrate=300000", "--KeepHierarchicalBit=0"}, "yuv420p"},
    {"main10", {"--InternalBitDepth=10", "--Profile=main10"}, "yuv420p10le"},
    {"rext400", {"--ChromaFormatIDC=400", "--Profile=main-RExt"}, "gray"},
    {"rext444", {"--ChromaFormatIDC=444", "--Profile=main-RExt"}, "yuv444p"},
};

// Weighted prediction on a fade to black (gain 1.0 to 0.3, made from cup by scripts/make-fade)
// and on sequences without one. The 208x120 crop with nine references reaches the limit of 24
// weight flags per slice. libde265 keeps weighting offsets in 8 bits: the high-precision rows
// code a gentler fade whose offsets fit.
const Sequence WEIGHTED_PREDICTION_SEQUENCES[] = {
    {"cup_416x240_30fps_16f.yuv.xz", 416, 240, 416, 240, 5, "1:0.3"},
    {"vtest_416x240_10fps_16f.yuv.xz", 416, 240, 416, 240, 5},
    {"cup_416x240_30fps_16f.yuv.xz", 416, 240, 208, 120, 12, "1:0.3"},
    {"cup_416x240_30fps_16f.yuv.xz", 416, 240, 416, 240, 5},
    {"meadow_416x240_30fps_16f.yuv.xz", 416, 240, 416, 240, 5, "1:0.85"},
    {"cup_416x240_30fps_16f.yuv.xz", 416, 240, 416, 240, 9, "1:0.3"}};

// Puts the two weighted-prediction switches in front of a row's own options, so that every row of
// the tables below has them: {"--WeightedPredMethod=0"} becomes P=1, B=1, Method=0, in that order.
// The vector is taken by value, so the caller's list stays as it was.
std::vector<std::string> withWeightedPrediction(std::vector<std::string> options)
{
  options.insert(options.begin(), {"--WeightedPredP=1", "--WeightedPredB=1"});
  return options;
}

// weightedPredictionCases selects rows here by number: 0 wpSad, 1 wpPerComponent, 4
// wpHistogramExtended, 5 wpMain10 and 9 wpRext444. Append new rows at the end; one inserted in the
// middle would silently move those selections to other settings.
const Variant WEIGHTED_PREDICTION_VARIANTS[] = {
    {"wpSad", withWeightedPrediction({"--WeightedPredMethod=0"}), "yuv420p"},
    {"wpPerComponent", withWeightedPrediction({"--WeightedPredMethod=1"}), "yuv420p"},
    {"wpHistogram", withWeightedPrediction({"--WeightedPredMethod=2"}), "yuv420p"},
    {"wpHistogramClip", withWeightedPrediction({"--WeightedPredMethod=3"}), "yuv420p"},
    {"wpHistogramExtended", withWeightedPrediction({"--WeightedPredMethod=4"}), "yuv420p"},
    {"wpMain10", withWeightedPrediction({"--InternalBitDepth=10", "--Profile=main10"}), "yuv420p10le"},
    {"wpMain12", withWeightedPrediction({"--InternalBitDepth=12", "--Profile=main12"}), "yuv420p12le"},
    {"wpMain12HighPrecision",
     withWeightedPrediction({"--InternalBitDepth=10", "--Profile=main12", "--HighPrecisionPredictionWeighting=1"}),
     "yuv420p10le", true},
    {"wpRext400", withWeightedPrediction({"--ChromaFormatIDC=400", "--Profile=main-RExt"}), "gray"},
    {"wpRext444", withWeightedPrediction({"--ChromaFormatIDC=444", "--Profile=main-RExt"}), "yuv444p"},
    {"wp444Bit10HighPrecision",
     withWeightedPrediction({"--ChromaFormatIDC=444", "--InternalBitDepth=10", "--Profile=main_444_10",
                             "--HighPrecisionPredictionWeighting=1", "--WeightedPredMethod=4"}),
     "yuv444p10le", true},
    {"wpSlicesByCtus", withWeightedPrediction({"--SliceMode=1", "--SliceArgument=3"}), "yuv420p"},
    {"wpWavefronts", withWeightedPrediction({"--WaveFrontSynchro=1", "--WeightedPredMethod=2"}), "yuv420p"},
};

// Weighted distortion over subsampled rows: the selective search's row phases, and the diamond
// search's every second row.
const Variant WEIGHTED_PREDICTION_SUBSAMPLED_SEARCHES[] = {
    {"wpSelectiveSearch", withWeightedPrediction({"--FastSearch=2", "--RestrictMESampling=0"}), "yuv420p"},
    {"wpSubsampledDiamond", withWeightedPrediction({"--FastSearch=1", "--FEN=1"}), "yuv420p"},
};

// The reference deltas run from -1 to -9, so a picture needs nine coded pictures before it to use
// them all. With the 12 pictures of its sequence that holds for pictures 9, 10 and 11; a sequence
// of nine pictures or fewer would never reach the full list.
const Variant WEIGHTED_PREDICTION_MANY_REFERENCES = {
    "wpNineReferences",
    withWeightedPrediction({"--GOPSize=1", "--Frame1=P 1 0 0.4 0 0 0 9 9 -1 -2 -3 -4 -5 -6 -7 -8 -9 0"}),
    "yuv420p"};
// B pictures: low delay (cfg/encoder_lowdelay_B.cfg) and random access with the hierarchical
// GOP of 8 (cfg/encoder_randomaccess.cfg), on the whole sequences. The random-access variants
// code 9 pictures (two groups after the first picture), the last variants 11 (a short last GOP).
const Sequence B_SEQUENCES[] = {{"cup_416x240_30fps_16f.yuv.xz", 416, 240, 416, 240, 16},
                                {"vtest_416x240_10fps_16f.yuv.xz", 416, 240, 416, 240, 16},
                                {"ladybird_832x480_30fps_8f.yuv.xz", 832, 480, 832, 480, 8},
                                {"cup_416x240_30fps_16f.yuv.xz", 416, 240, 416, 240, 9},
                                {"vtest_416x240_10fps_16f.yuv.xz", 416, 240, 416, 240, 11}};

// A CRA picture every 8 pictures: the one at POC 8 comes with its RASL pictures. Coded with a
// length that is no multiple of 8, the last GOP is short.
const Variant CRA_EVERY_8 = {"craEvery8", {"--IntraPeriod=8"}, "yuv420p"};
// The options equal those of CRA_EVERY_8; what makes the last GOP short is the 11-picture sequence
// it is paired with. It needs a name of its own because test names leave out the picture count:
// both rows run on vtest at QP 22 without the shortcut, and would otherwise be called the same.
const Variant SHORT_LAST_GOP = {"shortLastGop", {"--IntraPeriod=8"}, "yuv420p"};

// The cfg file's IntraPeriod (32) and the rows that change one setting each.
const Variant RANDOM_ACCESS_VARIANTS[] = {
    {"plain", {}, "yuv420p"},
    {"idrWithLeadingPictures",
     {"--GOPSize=4", "--IntraPeriod=8", "--DecodingRefreshType=2", "--Frame1=B 4 1 0.45 0 0 0 2 3 -4 -6 -8 0",
      "--Frame2=B 2 2 0.36 0 0 1 2 2 -2 2 0", "--Frame3=B 1 3 0.65 0 0 2 2 3 -1 1 3 0",
      "--Frame4=B 3 3 0.65 0 0 2 2 3 -1 -3 1 0"},
     "yuv420p"},
    {"oneRandomAccessPoint", {"--IntraPeriod=-1"}, "yuv420p"},
    {"fieldsCraEvery16", {"--IntraPeriod=16", "--DecodingRefreshType=1"}, "yuv420p", false, Checkers::BOTH, true},
    {"fieldsIdrEvery16", {"--IntraPeriod=16", "--DecodingRefreshType=2"}, "yuv420p", false, Checkers::BOTH, true},
    {"tmvpNotInFirstEntry", {"--TMVPMode=2", "--IntraPeriod=8"}, "yuv420p"},
    {"rateControlHierarchical", {"--RateControl=1", "--TargetBitrate=300000", "--KeepHierarchicalBit=2"}, "yuv420p"},
    {"hrdTiming",
     {"--IntraPeriod=8", "--VuiParametersPresent=1", "--SEIBufferingPeriod=1", "--SEIPictureTiming=1",
      "--TargetBitrate=1000000", "--RCCpbSize=1000000"},
     "yuv420p"},
    {"deltaQp", {"--MaxDeltaQP=2", "--MaxCuDQPDepth=1"}, "yuv420p"},
    {"adaptiveQp", {"--AdaptiveQP=1", "--MaxQPAdaptationRange=6", "--MaxCuDQPDepth=1"}, "yuv420p"},
};

// Low delay with B pictures and rows of its own.
const Variant LOW_DELAY_B_VARIANTS[] = {
    {"rateControlHierarchical", {"--RateControl=1", "--TargetBitrate=300000", "--KeepHierarchicalBit=2"}, "yuv420p"},
    {"asrAndAdaptiveQpSelection", {"--ASR=1", "--AdaptiveQpSelection=1"}, "yuv420p"},
    {"scalingListFile", {"--ScalingList=2", "--ScalingListFile=scaling.txt"}, "yuv420p", false, Checkers::FFMPEG},
};

// The top-left width x height of every picture of a 4:2:0 8-bit file.
void cropPictures(const std::string& from, const Sequence& s, const std::string& to)
{
  // Loads the file at once; the caller has already cut it to the pictures wanted, so nothing
  // surplus is read.
  const std::string all = readWholeFile(from);
  std::ofstream out(to, std::ios::binary);
  // One factor is widened first so that the product and the offsets built from it are computed in
  // size_t, not int. For 416x240 this is 99840 bytes of luma.
  const size_t lumaSize = size_t(s.sourceWidth) * s.sourceHeight;
  for (int f = 0; f < s.frames; f++)
  {
    // A 4:2:0 picture takes one and a half luma planes. Multiplying before halving keeps the
    // offset exact: for 416x240, picture 1 starts at 1 * 99840 * 3 / 2 = 149760.
    const char* picture = all.data() + f * lumaSize * 3 / 2;
    // Reading steps by the source width while writing takes only the cropped width: for the
    // 402-wide crop, 402 of every 416 bytes are kept. When both sizes agree the result is a plain
    // copy.
    for (int y = 0; y < s.height; y++)
      out.write(picture + y * s.sourceWidth, s.width);
    // The two chroma planes follow the luma, each a quarter of its size.
    for (int c = 0; c < 2; c++)
    {
      // For 416x240 the planes start at 99840 and 124800 within the picture. The 402x234 crop then
      // takes 201 bytes from each of the first 117 rows, which are 208 bytes apart.
      const char* plane = picture + lumaSize + c * lumaSize / 4;
      for (int y = 0; y < s.height / 2; y++)
        out.write(plane + y * (s.sourceWidth / 2), s.width / 2);
    }
  }
}

// One test: a variant on a sequence, at one QP, under one cfg file. It points into the constant
// tables above and owns nothing, so those entries must have static storage; a pointer to a local
// Variant or Sequence would dangle by the time the test runs.
struct Case
{
  const Variant* variant;
  const Sequence* sequence;
  int qp;
  bool shortcut;
  const char* configuration = "encoder_intra.cfg"; // in cfg/
};

// Cases for the intra configuration, which Case supplies by default. The full product of variants,
// QPs and shortcut settings runs on the small cup sequence only; the other sequences get the plain
// row, which limits the run time.
std::vector<Case> allCases()
{
  std::vector<Case> cases;
  for (bool shortcut : {false, true})
    for (const Variant& v : VARIANTS)
      for (int qp : {22, 37})
        cases.push_back({&v, &SEQUENCES[0], qp, shortcut});
  // The larger picture and the crop that is no multiple of 8, at a QP between the two used above.
  for (bool shortcut : {false, true})
    for (int sequence : {1, 2})
      cases.push_back({&VARIANTS[0], &SEQUENCES[sequence], 32, shortcut});
  return cases;
}

// Builds the P-picture table in three blocks: the plain row on three sequences, the single-setting
// variants on a short one, and the hierarchical structure.
std::vector<Case> lowDelayCases()
{
  // The plain rows at both QPs; each variant once without the shortcut (QP 22) and once with it
  // (QP 37), which keeps the table within the test budget.
  std::vector<Case> cases;
  // Three sequences, two QPs and both shortcut settings make twelve cases.
  for (bool shortcut : {false, true})
    for (int sequence : {0, 1, 2})
      for (int qp : {22, 37})
        cases.push_back(
            {&LOW_DELAY_VARIANTS[0], &LOW_DELAY_SEQUENCES[sequence], qp, shortcut, "encoder_lowdelay_P.cfg"});
  // Starts at 1 because row 0 has run above. Including it would also break the names: the
  // five-picture and the nine-picture cup look alike in caseName, so plain at QP 22 without the
  // shortcut would appear twice in the suite.
  for (bool shortcut : {false, true})
    for (size_t v = 1; v < std::size(LOW_DELAY_VARIANTS); v++)
      cases.push_back(
          {&LOW_DELAY_VARIANTS[v], &LOW_DELAY_SEQUENCES[3], shortcut ? 37 : 22, shortcut, "encoder_lowdelay_P.cfg"});
  // Twelve pictures reach past the CRA picture at POC 8, so pictures that follow it in output
  // order are coded too.
  for (bool shortcut : {false, true})
    cases.push_back({&HIERARCHICAL_P, &LOW_DELAY_SEQUENCES[4], shortcut ? 37 : 22, shortcut, "encoder_lowdelay_P.cfg"});
  return cases;
}

// Spreads weighted prediction over three cfg files: low-delay P first, then random access and
// low-delay B, where B slices come in. Sequences and rows are chosen by index, so the order of
// those tables matters here.
std::vector<Case> weightedPredictionCases()
{
  // Every variant on the fade once without the shortcut (QP 22) and once with it (QP 37); two
  // of them also on sequences without a fade, where the analysis mostly keeps weighting off.
  const char* cfg = "encoder_lowdelay_P.cfg";
  std::vector<Case> cases;
  // The high-precision rows take entry 4, the fade that ends at gain 0.85; all others take entry
  // 0, which falls to 0.3. Giving the high-precision rows the steep fade would produce offsets
  // beyond what libde265, their only checker, can hold.
  for (bool shortcut : {false, true})
    for (const Variant& v : WEIGHTED_PREDICTION_VARIANTS)
      cases.push_back({&v, &WEIGHTED_PREDICTION_SEQUENCES[v.highPrecisionOffsets ? 4 : 0], shortcut ? 37 : 22,
                       shortcut, cfg});
  // Entries 1 and 3 are vtest and cup without a fade. Their names lack "Fade", which keeps wpSad
  // on the unfaded cup apart from wpSad on the faded one above.
  for (bool shortcut : {false, true})
    for (size_t v : {0, 4})
      for (size_t sequence : {1, 3})
        cases.push_back({&WEIGHTED_PREDICTION_VARIANTS[v], &WEIGHTED_PREDICTION_SEQUENCES[sequence],
                         shortcut ? 37 : 22, shortcut, cfg});
  // A single case: it is about the length of the reference list, which neither a second QP nor the
  // shortcut changes.
  cases.push_back({&WEIGHTED_PREDICTION_MANY_REFERENCES, &WEIGHTED_PREDICTION_SEQUENCES[2], 32, false, cfg});
  for (bool shortcut : {false, true})
  {
    const int qp = shortcut ? 37 : 22;
    // Pairs one search with each shortcut setting: the selective search runs without the shortcut,
    // the subsampled diamond with it.
    cases.push_back({&WEIGHTED_PREDICTION_SUBSAMPLED_SEARCHES[shortcut ? 1 : 0], &WEIGHTED_PREDICTION_SEQUENCES[0], qp,
                     shortcut, cfg});
    // The selective search again, now with the random-access cfg file, on the small 208x120 crop
    // of the fade.
    cases.push_back({&WEIGHTED_PREDICTION_SUBSAMPLED_SEARCHES[0], &WEIGHTED_PREDICTION_SEQUENCES[2], qp, shortcut,
                     "encoder_randomaccess.cfg"});
  }
  // B slices: weighted bi-prediction in random access and low-delay B, on the fade and without one.
  for (bool shortcut : {false, true})
  {
    const int qp = shortcut ? 37 : 22;
    // Two analysis methods in 8 bits, then 10-bit and 4:4:4 coding, each on the nine-picture fade.
    for (size_t v : {0, 4, 5, 9})
      cases.push_back({&WEIGHTED_PREDICTION_VARIANTS[v], &WEIGHTED_PREDICTION_SEQUENCES[5], qp, shortcut,
                       "encoder_randomaccess.cfg"});
    // Only the first two methods are repeated for low-delay B; the cfg file gives these names
    // another prefix than the random-access cases above.
    for (size_t v : {0, 1})
      cases.push_back({&WEIGHTED_PREDICTION_VARIANTS[v], &WEIGHTED_PREDICTION_SEQUENCES[5], qp, shortcut,
                       "encoder_lowdelay_B.cfg"});
    // Entry 3 of B_SEQUENCES is cup at the same size and length but without the fade, so this case
    // differs from the first one of the loop in the content alone.
    cases.push_back({&WEIGHTED_PREDICTION_VARIANTS[0], &B_SEQUENCES[3], qp, shortcut, "encoder_randomaccess.cfg"});
  }
  return cases;
}

// Covers both B structures. The cfg file chooses between low delay and random access, so a variant
// without options can serve under either, whatever table it comes from.
std::vector<Case> bPictureCases()
{
  // The plain rows at both QPs; each variant once without the shortcut (QP 22) and once with it
  // (QP 37).
  std::vector<Case> cases;
  for (bool shortcut : {false, true})
    for (int sequence : {0, 1, 2})
      for (int qp : {22, 37})
      {
        // RANDOM_ACCESS_VARIANTS[0] is used here merely as an empty option list; the cfg file
        // makes this a low-delay case, named lowDelayB_plain_...
        cases.push_back({&RANDOM_ACCESS_VARIANTS[0], &B_SEQUENCES[sequence], qp, shortcut, "encoder_lowdelay_B.cfg"});
        // Entries 0 and 1 have 16 pictures and the ladybird one 8. Counted from POC 0, only the
        // 16-picture sequences reach the CRA picture at POC 8.
        cases.push_back({&CRA_EVERY_8, &B_SEQUENCES[sequence], qp, shortcut, "encoder_randomaccess.cfg"});
      }
  for (bool shortcut : {false, true})
  {
    const int qp = shortcut ? 37 : 22;
    // Keeps the intra period of 32 from the cfg file, which is longer than the 16 pictures coded,
    // so the period brings in no second intra picture.
    cases.push_back({&RANDOM_ACCESS_VARIANTS[0], &B_SEQUENCES[0], qp, shortcut, "encoder_randomaccess.cfg"});
    // Eleven pictures are the first one, a full group of 8 and 2 left over for the short group.
    cases.push_back({&SHORT_LAST_GOP, &B_SEQUENCES[4], qp, shortcut, "encoder_randomaccess.cfg"});
    // Row 0 is left out because it ran just above on cup. The picture count is not part of the
    // name, so the nine-picture run would get the same name as the sixteen-picture one.
    for (size_t v = 1; v < std::size(RANDOM_ACCESS_VARIANTS); v++)
      cases.push_back({&RANDOM_ACCESS_VARIANTS[v], &B_SEQUENCES[3], qp, shortcut, "encoder_randomaccess.cfg"});
    // rateControlHierarchical occurs in this table and in the random-access one, on the same
    // sequence and QPs. Only the prefix that caseName derives from the cfg file tells the two
    // apart.
    for (const Variant& v : LOW_DELAY_B_VARIANTS)
      cases.push_back({&v, &B_SEQUENCES[3], qp, shortcut, "encoder_lowdelay_B.cfg"});
  }
  return cases;
}

// True only if the whole set is there: for each d from 0 to 3 one scale-para file and two model
// files, twelve in all. Only existence is tested, not the content.
bool haveShippedModels(const std::filesystem::path& models)
{
  for (int d = 0; d < 4; d++)
  {
    // The digits are joined without a separator: d = 3 asks for scale-para3.txt, model30.txt and
    // model31.txt.
    if (!std::filesystem::exists(models / ("scale-para" + std::to_string(d) + ".txt")))
      return false;
    for (int m = 0; m < 2; m++)
      if (!std::filesystem::exists(models / ("model" + std::to_string(d) + std::to_string(m) + ".txt")))
        return false;
  }
  return true;
}

// Also the test name: stable from build to build.
std::string caseName(const Case& c)
{
  // Copied into a std::string so that the comparisons below look at the text; comparing the const
  // char pointers would compare addresses.
  const std::string configuration = c.configuration;
  // The intra and low-delay P cfg files both get an empty prefix. That is enough because the two
  // never meet within one suite.
  const std::string structure = configuration == "encoder_lowdelay_B.cfg"     ? "lowDelayB_"
                                : configuration == "encoder_randomaccess.cfg" ? "randomAccess_"
                                                                              : "";
  // For example lowDelayB_wpSad_cupFade416_q22_full. GoogleTest demands distinct names within a
  // suite, and this one leaves out the height, the picture count and the fade's gain range, so two
  // cases that differ only in those need variants with different names.
  return structure + std::string(c.variant->name) + "_" + std::string(c.sequence->file).substr(0, 3) +
         (c.sequence->fadeGain != nullptr ? "Fade" : "") + std::to_string(c.sequence->width) + "_q" + std::to_string(c.qp) + (c.shortcut ? "_svm" : "_full");
}

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// Case. Without it a failing case would be printed as raw bytes, pointers included, which say
// nothing to a reader and change between runs.
void PrintTo(const Case& c, std::ostream* os)
{
  *os << caseName(c);
}

// Has no state; it exists to bind the parameter type to the test name used by TEST_P and the four
// instantiations.
class ConformanceTest : public testing::TestWithParam<Case>
{
};
} // namespace

// Prepares input.yuv from the compressed source (unpack, cut, crop, fade if asked), encodes it in
// a child process to out.265 and rec.yuv, and hands both to the decoders. Each preparation step
// reads the file left by the one before it, so the order is fixed, and a failed child process ends
// the case at once.
TEST_P(ConformanceTest, DecodersReproduceTheReconstructionAndVerifyTheHashes)
{
  const Case& c = GetParam();
  const std::filesystem::path source = testSequencePath(c.sequence->file);
  const std::filesystem::path models = sourceDir() / "models";
  // Both requirements are tested before the work directory is created or any process is started.
  KEST_REQUIRE(std::filesystem::exists(source), "test sequence " << source);
  KEST_REQUIRE(kestrun_test::haveDecoderTools(), "xz, libde265-dec265 or ffmpeg on PATH");
  if (c.shortcut)
  {
    // An incomplete model set fails the case here, with the directory in the message, before any
    // time goes into preparing the input.
    ASSERT_TRUE(haveShippedModels(models)) << "no shipped SVM models in " << models;
  }

  // The files below are named relative to this directory, which the encoder is also given to run
  // in. The object must therefore exist before the first file is written and live until the
  // decoders have finished.
  ScopedWorkDir work;
  ASSERT_TRUE(runChildProcess({"xz", "-dc", source.string()}, "all.yuv"));
  // Bytes of one 4:2:0 8-bit picture at the source size, before cropping: 149760 for 416x240.
  const size_t sourcePictureBytes = size_t(c.sequence->sourceWidth) * c.sequence->sourceHeight * 3 / 2;
  // Drops the pictures that the case does not use; two pictures of 416x240 leave 299520 bytes.
  std::filesystem::resize_file("all.yuv", sourcePictureBytes * c.sequence->frames);
  const bool fade = c.sequence->fadeGain != nullptr;
  // Whichever way is taken, the encoder's source ends up in input.yuv. With a fade the crop needs
  // another name, because make-fade reads one file and writes the other.
  cropPictures("all.yuv", *c.sequence, fade ? "unfaded.yuv" : "input.yuv");
  if (fade)
  {
    // The script works on the cropped pictures, so it is told the coded size and not the source
    // size.
    ASSERT_TRUE(runChildProcess({(sourceDir() / "scripts" / "make-fade").string(), "unfaded.yuv",
                                 std::to_string(c.sequence->width), std::to_string(c.sequence->height),
                                 std::to_string(c.sequence->frames), "input.yuv",
                                 std::string("--gain=") + c.sequence->fadeGain}));
  }
  // Written for every case, though only rows with --ScalingList=2 refer to it. The name has to
  // match the --ScalingListFile option in the tables.
  writeScalingListFile("scaling.txt");

  std::vector<std::string> args = kestrun_test::intraEncodeArgs("input.yuv", c.sequence->width, c.sequence->height,
                                                                c.sequence->frames, c.qp, "out.265", "rec.yuv");
  // Replaces the cfg path that intraEncodeArgs puts at index 1. This depends on the argument order
  // of that helper; if it changed, another argument would be overwritten.
  args[1] = (sourceDir() / "cfg" / c.configuration).string();
  // The hash SEI is what lets the decoders check each picture by themselves. The shortcut is set
  // explicitly both ways, so the result does not hang on the default in a cfg file.
  args.insert(args.end(), {"--SEIDecodedPictureHash=1", c.shortcut ? "--SVMFastIntra=1" : "--SVMFastIntra=0"});
  if (c.shortcut)
    args.push_back("--SVMModelDir=" + models.string());
  // Of the sizes in the tables only 402x234 gets here: 402 % 8 and 234 % 8 are both 2, while
  // 416x240, 832x480 and 208x120 divide evenly.
  if (c.sequence->width % 8 != 0 || c.sequence->height % 8 != 0)
    args.push_back("--ConformanceWindowMode=1"); // pad to the minimum CU size, crop in the SPS
  if (c.variant->fieldCoding)
    args.insert(args.end(), {"--FieldCoding=1", "--TopFieldFirst=1"});
  // The row's own options come last, behind the cfg file and everything added above.
  args.insert(args.end(), c.variant->options.begin(), c.variant->options.end());
  const kestrun_test::ProcessResult run = runKestrun(args, work.path());
  // The encoder's output is attached to the failure, since the work directory is only temporary.
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;

  std::string reconstruction = "rec.yuv";
  if (c.variant->fieldCoding)
  {
    // rec.yuv holds whole frames, while the decoders put out one picture per field. The fields are
    // pulled apart into output order first, or the byte comparison could not match; the final true
    // stands for top field first and must agree with --TopFieldFirst=1 above.
    reconstruction = "recfields.yuv";
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before the checkers open it.
    std::ofstream(reconstruction, std::ios::binary)
        << kestrun_test::fieldsInOutputOrder(readWholeFile("rec.yuv"), c.sequence->width, c.sequence->height, true);
  }
  // Compares what the chosen decoders make of out.265 with the reconstruction. A high-precision
  // row is narrowed to libde265 here, so its table entry need not name a checker.
  kestrun_test::expectCheckersReproduce(c.variant->highPrecisionOffsets ? Checkers::LIBDE265 : c.variant->checkers,
                                        "out.265", reconstruction, c.variant->pixelFormat);
}

// The first argument becomes part of the full test name and separates equal case names:
// plain_cup416_q22_full occurs both here and under LowDelayP. The lambda replaces GoogleTest's
// running numbers with caseName, so adding a row does not rename the others.
INSTANTIATE_TEST_SUITE_P(Intra, ConformanceTest, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<Case>& info) { return caseName(info.param); });
INSTANTIATE_TEST_SUITE_P(LowDelayP, ConformanceTest, testing::ValuesIn(lowDelayCases()),
                         [](const testing::TestParamInfo<Case>& info) { return caseName(info.param); });
// Kept as a suite of its own, so weighted prediction can be selected with a test filter on the
// prefix.
INSTANTIATE_TEST_SUITE_P(WeightedPrediction, ConformanceTest, testing::ValuesIn(weightedPredictionCases()),
                         [](const testing::TestParamInfo<Case>& info) { return caseName(info.param); });
// Every case in this suite carries a lowDelayB_ or randomAccess_ prefix, since bPictureCases uses
// just those two cfg files.
INSTANTIATE_TEST_SUITE_P(BPictures, ConformanceTest, testing::ValuesIn(bPictureCases()),
                         [](const testing::TestParamInfo<Case>& info) { return caseName(info.param); });
