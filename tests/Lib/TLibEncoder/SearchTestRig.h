// A picture of 2x2 CTUs whose first three CTUs are decided and reconstructed, the CU under
// test covering the fourth, and a search object wired to counting coders, for the intra search
// tests. Also an independent reconstruction of a decided intra CU from its stored modes and
// coefficients, as a decoder would make it.
#pragma once

#include "support/PictureFixture.h"
#include "SearchCoderStates.h"

#include "TLibCommon/ContextModel.h"
#include "TLibCommon/TComBitStream.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPrediction.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComTU.h"
#include "TLibCommon/TComTrQuant.h"
#include "TLibCommon/TComYuv.h"
#include "TLibEncoder/TEncBinCoderCABAC.h"
#include "TLibEncoder/TEncBinCoderCABACCounter.h"
#include "TLibEncoder/TEncCfg.h"
#include "TLibEncoder/TEncEntropy.h"
#include "TLibEncoder/TEncSbac.h"
#include "TLibEncoder/TEncSearch.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace searchtest
{
// In a 2x2 picture, CTU 3 has decided neighbours to the left (2), above (1) and above left (0).
// Above right and below left lie outside the picture.
constexpr uint32_t CU_CTU = 3; // the CU under test is the bottom-right CTU

// Sample of component c at (x, y) in the component's own coordinates of the picture.
using SampleSource = std::function<int(ColourComponent c, int x, int y)>;

// Read mostly by the constructor. The rig keeps a copy, from which resetCu takes lossless and
// searchIntra takes chromaFormat.
struct SearchSetup
{
  ChromaFormatIdc chromaFormat = CHROMA_420;
  uint32_t ctuSize = 16;
  uint32_t totalDepth = 2;
  int qp = 27;
  SliceType sliceType = I_SLICE;
  bool rdoq = false;
  bool transformSkip = false;
  bool crossComponent = false;
  bool fastUdiUseMpm = true;
  int rdPenalty = 0;
  bool pcm = false;
  // Applies to luma and chroma alike.
  int pcmBitDepth = 8;
  int log2MaxTuSize = 5; // capped by the CTU size
  bool lossless = false; // transquant bypass enabled in the PPS and set in the CU
  bool implicitRdpcm = false;
};

// Construction leaves a CU ready to search, with decided neighbours and its source block loaded.
// searchIntra runs the full decision, after which the CU holds the modes and the buffers hold the
// samples.
class SearchRig
{
public:
  SearchRig(const SearchSetup& setup, const SampleSource& source) : m_setup(setup), m_source(source)
  {
    ContextModel::buildTransitionTable();
    PictureParams params;
    params.chromaFormat = setup.chromaFormat;
    params.ctuSize = setup.ctuSize;
    params.totalDepth = setup.totalDepth;
    params.width = int(2 * setup.ctuSize);
    params.height = int(2 * setup.ctuSize);
    TComSPS sps = makeFixtureSps(params);
    TComPPS pps = makeFixturePps(params);
    const uint32_t log2Ctu = uint32_t(std::log2(setup.ctuSize));
    // With the defaults this is min(5, log2 16) = 4, so the largest transform is 16x16. ctuSize
    // has to be a power of two, since the cast drops any fraction.
    sps.setQuadtreeTULog2MaxSize(std::min<uint32_t>(uint32_t(setup.log2MaxTuSize), log2Ctu));
    // Kept in step with the log2 limit above; m_trQuant is configured from this value further
    // down.
    sps.setMaxTrSize(1u << sps.getQuadtreeTULog2MaxSize());
    sps.setUsePCM(setup.pcm);
    // PCM sizes are log2 values, so PCM is allowed for CUs from 8x8 to 32x32.
    sps.setPCMLog2MinSize(3);
    sps.setPCMLog2MaxSize(5);
    sps.setPCMBitDepth(CHANNEL_LUMA, setup.pcmBitDepth);
    sps.setPCMBitDepth(CHANNEL_CHROMA, setup.pcmBitDepth);
    pps.setUseTransformSkip(setup.transformSkip);
    pps.setTransquantBypassEnabledFlag(setup.lossless);
    sps.getSpsRangeExtension().setImplicitRdpcmEnabledFlag(setup.implicitRdpcm);
    pps.getPpsRangeExtension().setLog2MaxTransformSkipBlockSize(2);
    // H.265 allows this tool for 4:4:4 only, so a test that turns it on also has to choose
    // CHROMA_444.
    pps.getPpsRangeExtension().setCrossComponentPredictionEnabledFlag(setup.crossComponent);
    // The parameter sets are finished at this point; the picture is created from them.
    m_fixture = std::make_unique<PictureFixture>(sps, pps);
    m_fixture->splitIntoSlices({{0, false}});
    TComSlice& slice = *pic().getSlice(0);
    slice.setSliceType(setup.sliceType);
    slice.setSliceQp(setup.qp);
    slice.setEncCABACTableIdx(setup.sliceType);

    // Needs the fixture's picture, and takes its samples from m_source.
    xPaintNeighbours();

    const int bitDepths[NUM_CHANNEL_TYPES] = {8, 8};
    const int maxRange[NUM_CHANNEL_TYPES] = {sps.getMaxLog2TrDynamicRange(CHANNEL_LUMA),
                                             sps.getMaxLog2TrDynamicRange(CHANNEL_CHROMA)};
    // Lambda doubles with every 3 QP steps: the default QP 27 gives 0.57 * 2^5 = 18.24.
    m_lambda = 0.57 * std::pow(2.0, (setup.qp - 12) / 3.0);
    m_rdCost.setupDistortionKernels();
    m_rdCost.setLagrangeMultiplier(m_lambda, bitDepths);
    // The RDOQ setting is passed here and set again in m_cfg below, so that the quantiser and the
    // search configuration agree.
    m_trQuant.configure(sps.getMaxTrSize(), setup.rdoq, setup.rdoq, false, true, false, false);
    m_trQuant.applyFlatScaling(maxRange, bitDepths);
    const double lambdas[MAX_NUM_COMPONENT] = {m_lambda, m_lambda, m_lambda};
    m_trQuant.setComponentLambdas(lambdas);

    m_cfg.setChromaFormatIdc(setup.chromaFormat);
    m_cfg.setQuadtreeTULog2MaxSize(sps.getQuadtreeTULog2MaxSize());
    m_cfg.setQuadtreeTULog2MinSize(sps.getQuadtreeTULog2MinSize());
    m_cfg.setRDOQ(setup.rdoq);
    m_cfg.setRDOQTS(setup.rdoq);
    m_cfg.setFastUDIUseMPMEnabled(setup.fastUdiUseMpm);
    m_cfg.setRDpenalty(setup.rdPenalty);

    // Must run after the slice is set up, because the coders are reset for it, and before goOn()
    // and rows() are handed out below.
    m_coderStates.create(setup.totalDepth + 1, &slice);
    m_entropy.setEntropyCoder(m_coderStates.goOn());
    m_search.init(&m_cfg, &m_trQuant, 64, 4, 0, setup.ctuSize, setup.ctuSize, setup.totalDepth, &m_entropy, &m_rdCost,
                  m_coderStates.rows(), m_coderStates.goOn());

    m_cu.create(setup.chromaFormat, pic().getNumPartitionsInCtu(), setup.ctuSize, setup.ctuSize, false,
                int(setup.ctuSize >> setup.totalDepth));
    for (TComYuv* yuv : {&m_org, &m_pred, &m_resi, &m_reco})
    {
      yuv->create(setup.ctuSize, setup.ctuSize, setup.chromaFormat);
      yuv->clear();
    }
    // Loads the source block of the CU. A 4:0:0 picture has one component, so its chroma planes
    // are not touched.
    for (uint32_t c = 0; c < validComponentCount(setup.chromaFormat); c++)
    {
      const ColourComponent compID = ColourComponent(c);
      // Origin of CTU 3 in component samples: (16, 16) for luma and (8, 8) for 4:2:0 chroma with
      // the default CTU size.
      const int x0 = int(setup.ctuSize >> componentScaleX(compID, setup.chromaFormat));
      const int y0 = int(setup.ctuSize >> componentScaleY(compID, setup.chromaFormat));
      for (uint32_t y = 0; y < m_org.getHeight(compID); y++)
      {
        for (uint32_t x = 0; x < m_org.getWidth(compID); x++)
        {
          // The offset gives the source function picture coordinates, so the block continues the
          // pattern painted into the neighbours.
          m_org.getSampleAddr(compID, x, y)[0] = Sample(source(compID, x0 + int(x), y0 + int(y)));
        }
      }
    }
    resetCu(SIZE_2Nx2N);
  }

  // The releases run before the member destructors, while the objects the search was given are
  // still alive.
  ~SearchRig()
  {
    m_search.destroy();
    m_cu.destroy();
    for (TComYuv* yuv : {&m_org, &m_pred, &m_resi, &m_reco})
    {
      yuv->destroy();
    }
  }
  SearchRig(const SearchRig&) = delete;
  SearchRig& operator=(const SearchRig&) = delete;

  // The CU as the CU decision hands it to the intra search.
  void resetCu(PartitionSize partSize)
  {
    // Clears what an earlier search left in the CU, so one rig can try several partition sizes in
    // turn. The settings below must come after it.
    m_cu.resetForCtu(&pic(), CU_CTU);
    m_cu.setPartSizeSubParts(partSize, 0, 0);
    m_cu.setPredModeSubParts(MODE_INTRA, 0, 0);
    m_cu.setSkipFlagSubParts(false, 0, 0);
    m_cu.setCUTransquantBypassSubParts(m_setup.lossless, 0, 0);
    m_cu.setTrIdxSubParts(0, 0, 0);
  }

  // The whole intra decision of the CU: luma search, luma into the picture, chroma search.
  void searchIntra(PartitionSize partSize)
  {
    // Luma has to go first: its search is given m_resiLuma, which the chroma search then takes as
    // input.
    resetCu(partSize);
    m_search.searchIntraLumaModes(&m_cu, &m_org, &m_pred, &m_resi, &m_reco, m_resiLuma);
    // Puts the chosen luma into the picture at partition 0 of CTU 3 before chroma is searched.
    // Chroma is not copied here and has to be read from m_reco.
    m_reco.storeToPicture(COMPONENT_Y, pic().getReconstructionYuv(), int(CU_CTU), 0);
    // A 4:0:0 picture has no chroma to search.
    if (m_setup.chromaFormat != CHROMA_400)
    {
      m_search.searchIntraChromaModes(&m_cu, &m_org, &m_pred, &m_resi, &m_reco, m_resiLuma);
    }
  }

  TComPic& pic() { return m_fixture->pic(); }
  const TComSPS& sps() const { return m_fixture->sps(); }
  TComDataCU& cu() { return m_cu; }
  TEncSearch& search() { return m_search; }
  TEncSbac& goOn() { return *m_coderStates.goOn(); }
  TEncSbac& state(uint32_t depth, CoderStateSlot slot) { return m_coderStates.state(depth, slot); }
  TEncEntropy& entropy() { return m_entropy; }
  TComTrQuant& trQuant() { return m_trQuant; }
  TComYuv& org() { return m_org; }
  TComYuv& pred() { return m_pred; }
  TComYuv& resi() { return m_resi; }
  TComYuv& reco() { return m_reco; }
  LumaResidualStore& resiLuma() { return m_resiLuma; }
  double lambda() const { return m_lambda; }

private:
  // CTUs 0 to 2: decided intra DC CUs whose reconstruction is the source; the CU's area is 0.
  void xPaintNeighbours()
  {
    TComPicYuv* rec = pic().getReconstructionYuv();
    // CTUs 0 to 2 come before the CU in coding order. Their records must say intra and carry a
    // size, or the CU would see undecided neighbours.
    for (uint32_t ctu = 0; ctu < CU_CTU; ctu++)
    {
      TComDataCU& record = *pic().getCtu(ctu);
      record.setDepthSubParts(0, 0);
      record.setSizeSubParts(m_setup.ctuSize, m_setup.ctuSize, 0, 0);
      record.setPartSizeSubParts(SIZE_2Nx2N, 0, 0);
      record.setPredModeSubParts(MODE_INTRA, 0, 0);
      // With DC to the left and above, the most probable luma modes by the H.265 rule are planar,
      // DC and vertical (26).
      record.setIntraDirSubParts(CHANNEL_LUMA, INTRA_DC_IDX, 0, 0);
      record.setIntraDirSubParts(CHANNEL_CHROMA, INTRA_DC_IDX, 0, 0);
    }
    for (uint32_t c = 0; c < validComponentCount(m_setup.chromaFormat); c++)
    {
      const ColourComponent compID = ColourComponent(c);
      for (int y = 0; y < rec->getHeight(compID); y++)
      {
        for (int x = 0; x < rec->getWidth(compID); x++)
        {
          // The bottom-right quarter is the CU's own area: from (16, 16) in a 32x32 luma plane, or
          // (8, 8) in 4:2:0 chroma. Zeros there keep the source from reaching the search through
          // the reconstruction.
          const bool inCu = x >= rec->getWidth(compID) / 2 && y >= rec->getHeight(compID) / 2;
          rec->getPlaneOrigin(compID)[y * rec->getStride(compID) + x] = Sample(inCu ? 0 : m_source(compID, x, y));
        }
      }
    }
  }

  SearchSetup m_setup;
  // Kept as a member because xPaintNeighbours reads it; the constructor paints the CU's own block
  // from its parameter.
  SampleSource m_source;
  std::unique_ptr<PictureFixture> m_fixture;
  TEncCfg m_cfg;
  TComRdCost m_rdCost;
  TComTrQuant m_trQuant;
  SearchCoderStates m_coderStates;
  TEncEntropy m_entropy;
  TEncSearch m_search;
  TComDataCU m_cu;
  TComYuv m_org;
  TComYuv m_pred;
  TComYuv m_resi;
  TComYuv m_reco;
  // Carries luma residual data from the luma search to the chroma search, so it belongs to the
  // last luma search run.
  LumaResidualStore m_resiLuma;
  double m_lambda = 0.0;
};
} // namespace searchtest
