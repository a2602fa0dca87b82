// Encoder side of sample adaptive offset: per-CTU statistics of (source - reconstruction) by
// edge class and band, and the rate-distortion choice of each CTU's SAO parameters (off, new
// band or edge offsets, merge with the left or above CTU) with the picture's enable flags.
#pragma once

#include "TLibCommon/TComSampleAdaptiveOffset.h"
#include "TLibCommon/TComSaoKernels.h"
#include "TLibCommon/TComSaoParams.h"
#include "TLibCommon/TypeDef.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TComPic;
class TComPicYuv;
class TComSlice;
class TEncBinCABACCounter;
class TEncSbac;

// Sums of (source - reconstructed) and sample counts per class: edge class 0..4 for the edge
// types, band 0..31 for the band type.
struct SAOTypeStatistics
{
  int64_t sums[SAO_BAND_COUNT] = {};
  int64_t counts[SAO_BAND_COUNT] = {};

  void reset();
  SAOTypeStatistics& operator+=(const SAOTypeStatistics& other);
};

// Statistics of one CTU, by component and SAO type.
using SaoCtuStatistics = std::array<std::array<SAOTypeStatistics, SAO_TYPE_COUNT>, MAX_NUM_COMPONENT>;

enum SaoCoderSlot : int
{
  SAO_CODER_PICTURE_START = 0,
  SAO_CODER_CTU_START = 1,
  SAO_CODER_CTU_BEST = 2,
  SAO_CODER_AFTER_MERGE = 3,
  SAO_CODER_TRIAL_BEST = 4,
  SAO_CODER_SLOT_COUNT = 5
};

constexpr int SAO_MAX_GOP_DEPTH = 7; // GOP depths 0..6 of the disabled-rate record

// Offset of a mean difference at the bit depth, rounded half away from zero; above 8 bits x
// is the mean scaled by 1 << (bitDepth - 8).
int roundOffsetToBitDepth(int bitDepth, double x);

class TEncSampleAdaptiveOffset : public TComSampleAdaptiveOffset
{
public:
  TEncSampleAdaptiveOffset();
  ~TEncSampleAdaptiveOffset() override;

  // After the base's picture geometry has been set up.
  void createEncoderData(bool preDeblockStatistics);
  void destroyEncoderData();

  // Binds the working counting coder for the picture, resets it for the slice and keeps its
  // state as the picture start.
  void initRdoCoder(TEncSbac* rdGoOnCoder, const TComSlice* slice);

  // Fills the statistics of every CTU and component; recYuv is classified (its margins are
  // read only where a neighbouring CTU may be used).
  void collectStatistics(std::vector<SaoCtuStatistics>& statistics, const TComPicYuv* orgYuv, const TComPicYuv* recYuv,
                         const TComPic* pic, bool preDeblock);
  // Before deblocking: the strips at the right and bottom CTU edges that the decision's own
  // pass leaves out.
  void collectPreDeblockStatistics(TComPic* pic);

  // Decides the coded parameters of every CTU (into the picture's symbol store) and the
  // per-component slice enables, and filters the reconstruction accordingly. A picture
  // switched off keeps its deblocked samples.
  void decidePictureSao(TComPic* pic, bool sliceEnabled[MAX_NUM_COMPONENT], const double lambdas[MAX_NUM_COMPONENT],
                        bool testDisableAtPictureLevel, double saoEncodingRate, double saoEncodingRateChroma,
                        bool preDeblockStatistics);

  const std::vector<SaoCtuStatistics>& getStatistics() const { return m_statistics; }
  const std::vector<SaoCtuStatistics>& getPreDeblockStatistics() const { return m_preDeblockStatistics; }
  double getDisabledRate(ColourComponent compId, int depth) const { return m_disabledRate[compId][depth]; }
  int getSkipLinesRight(ColourComponent compId, int typeIdc) const { return m_skipLinesRight[compId][typeIdc]; }
  int getSkipLinesBottom(ColourComponent compId, int typeIdc) const { return m_skipLinesBottom[compId][typeIdc]; }

protected:
  // Statistics of one block of one component for all five types. avail: which neighbouring
  // CTUs may be read. The post-deblocking pass leaves out the skip-line strips at a right or
  // bottom neighbour; the pre-deblocking pass gathers exactly those.
  void xBlockStatistics(ColourComponent compId, int bitDepth, std::array<SAOTypeStatistics, SAO_TYPE_COUNT>& stats,
                        const Sample* rec, int recStride, const Sample* org, int orgStride, int width, int height,
                        const SaoNeighbourAvailability& avail, bool preDeblock);

  // Coded offsets (quantised, in units of 1 << offset bit shift) of one type from its
  // statistics; bandStart is the first of the four bands (0 for the edge types).
  void xDeriveOffsets(ColourComponent compId, int bitDepth, int typeIdc, const SAOTypeStatistics& stats,
                      int32_t offsets[SAO_BAND_COUNT], int& bandStart) const;
  // The coded offset between startOffset and 0 (0 excluded) of least distortion + lambda x
  // estimated bits, or 0 when none beats lambda; bestDist and bestCost are set only then.
  static int xSearchBestOffset(int typeIdc, double lambda, int startOffset, int64_t count, int64_t sum,
                               int distortionShift, int offsetBitShift, int64_t& bestDist, double& bestCost,
                               int maxOffset);
  // Change of the squared error when the sample offsets are applied, from the statistics.
  static int64_t xEstimateOffsetDistortion(int bitDepth, int typeIdc, int bandStart,
                                           const int32_t sampleOffsets[SAO_BAND_COUNT], const SAOTypeStatistics& stats);

private:
  void xAddPreDeblockStatistics(std::vector<SaoCtuStatistics>& statistics) const;
  void xDecidePictureEnable(bool enabled[MAX_NUM_COMPONENT], int depth, double rate, double chromaRate) const;
  void xDecideCtuParams(TComPic* pic, bool enabled[MAX_NUM_COMPONENT], const std::vector<SaoCtuStatistics>& statistics,
                        const TComPicYuv* deblocked, TComPicYuv* rec, SaoCtuParams* reconParams,
                        SaoCtuParams* codedParams, bool testDisableAtPictureLevel, double rate, double chromaRate);
  void xNewParamsRDO(const int bitDepths[NUM_CHANNEL_TYPES], SaoCtuParams* candidates[SAO_MERGE_CANDIDATE_COUNT],
                     const bool enabled[MAX_NUM_COMPONENT], const SaoCtuStatistics& stats, SaoCtuParams& params,
                     double& cost);
  void xMergeRDO(const int bitDepths[NUM_CHANNEL_TYPES], SaoCtuParams* candidates[SAO_MERGE_CANDIDATE_COUNT],
                 const bool enabled[MAX_NUM_COMPONENT], const SaoCtuStatistics& stats, SaoCtuParams& params,
                 double& cost);
  void xLoad(SaoCoderSlot slot);
  void xStore(SaoCoderSlot slot);
  uint32_t xCountedBits();

  std::unique_ptr<TEncSbac> m_rdCoderStates[SAO_CODER_SLOT_COUNT];
  TEncSbac* m_rdGoOnCoder = nullptr;
  std::unique_ptr<TEncBinCABACCounter> m_binCounters[SAO_CODER_SLOT_COUNT];
  double m_lambda[MAX_NUM_COMPONENT] = {};
  std::vector<SaoCtuStatistics> m_statistics;
  std::vector<SaoCtuStatistics> m_preDeblockStatistics; // only with the pre-deblocking option
  double m_disabledRate[MAX_NUM_COMPONENT][SAO_MAX_GOP_DEPTH] = {};
  int m_skipLinesRight[MAX_NUM_COMPONENT][SAO_TYPE_COUNT] = {};
  int m_skipLinesBottom[MAX_NUM_COMPONENT][SAO_TYPE_COUNT] = {};
};
