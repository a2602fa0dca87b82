// A P picture of 4x4 CTUs with one reference picture whose reconstruction is painted from a
// sample function, a CU covering one inner CTU, and a search object wired to counting coders,
// for the motion search and the inter residual tests.
#pragma once

#include "support/PictureFixture.h"
#include "SearchCoderStates.h"
#include "TEncSearchTestPeer.h"

#include "TLibCommon/ContextModel.h"
#include "TLibCommon/TComBitStream.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComTrQuant.h"
#include "TLibCommon/TComYuv.h"
#include "TLibEncoder/TEncBinCoderCABACCounter.h"
#include "TLibEncoder/TEncCfg.h"
#include "TLibEncoder/TEncEntropy.h"
#include "TLibEncoder/TEncSbac.h"
#include "TLibEncoder/TEncSearch.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace intertest
{
// Luma (and chroma) sample of the reference picture at (x, y) in component coordinates.
using SampleSource = std::function<int(ColourComponent c, int x, int y)>;

// The constructor reads these settings once. Later calls go to the rig's own copy, for ctuSize and
// transquantBypass, so changing the caller's struct after construction has no effect.
struct InterSetup
{
  // With totalDepth 2 the smallest unit is 16 >> 2 = 4 samples, and the picture is 4 * 16 = 64
  // samples wide and high.
  uint32_t ctuSize = 16;
  uint32_t totalDepth = 2;
  int qp = 22;
  int searchRange = 16;
  int fastSearch = 0;
  bool hadamardMe = false;
  FastInterSearchMode fen = FASTINTERSEARCH_DISABLED;
  bool transquantBypass = false;
  uint32_t maxInterTuDepth = 3;
  bool transformSkip = false; // 4x4 blocks
  uint32_t log2ParallelMergeLevelMinus2 = 0;
  // B_SLICE adds a list 1 with a second reference picture painted from reference1.
  SliceType sliceType = P_SLICE;
  bool mvdL1Zero = false;
};

// Build one rig per setup, shape the source block with sourceFromMotion or by writing org(), then
// run the search. The parts are wired together by address, so the members have to stay in place
// for the rig's lifetime.
class InterSearchRig
{
public:
  // In raster order 5 = 1 * 4 + 1, so with 16-sample CTUs the CU starts at (16, 16). That leaves
  // 16 picture samples to the left and above, and 32 to the right and below.
  static constexpr uint32_t CU_CTU = 5; // second CTU of the second row: room around it

  // reference1 may stay empty for a P slice. A B slice must pass it, because painting calls it per
  // sample and calling an empty std::function throws std::bad_function_call.
  InterSearchRig(const InterSetup& setup, const SampleSource& reference, const SampleSource& reference1 = nullptr)
      : m_setup(setup)
  {
    ContextModel::buildTransitionTable();
    PictureParams params;
    params.ctuSize = setup.ctuSize;
    params.totalDepth = setup.totalDepth;
    params.width = int(4 * setup.ctuSize);
    params.height = int(4 * setup.ctuSize);
    // Both parameter sets are edited completely before the fixture is built from them, since
    // xPaintReference later reads them back through the fixture.
    TComSPS sps = makeFixtureSps(params);
    TComPPS pps = makeFixturePps(params);
    pps.setTransquantBypassEnabledFlag(setup.transquantBypass);
    sps.setQuadtreeTUMaxDepthInter(setup.maxInterTuDepth);
    pps.setUseTransformSkip(setup.transformSkip);
    pps.setLog2ParallelMergeLevelMinus2(setup.log2ParallelMergeLevelMinus2);
    // The value is a log2: 1 << 2 = 4, which limits transform skip to 4x4 blocks.
    pps.getPpsRangeExtension().setLog2MaxTransformSkipBlockSize(2);
    m_fixture = std::make_unique<PictureFixture>(sps, pps);
    m_fixture->splitIntoSlices({{0, false}});
    // This has to follow the creation of m_fixture, which supplies the parameter sets for the
    // reference picture.
    xPaintReference(m_reference, reference);
    if (setup.sliceType == B_SLICE)
    {
      xPaintReference(m_reference1, reference1);
    }

    TComSlice& slice = *pic().getSlice(0);
    // Type, QP and table index are set before m_coderStates.create() below resets the coders for
    // this slice.
    slice.setSliceType(setup.sliceType);
    slice.setSliceQp(setup.qp);
    slice.setEncCABACTableIdx(setup.sliceType);
    slice.setNumRefIdx(REF_PIC_LIST_0, 1);
    slice.setRefPic(REF_PIC_LIST_0, 0, &m_reference);
    const bool bSlice = setup.sliceType == B_SLICE;
    // A P slice gets an empty list 1: no active entries and a null picture in slot 0.
    slice.setNumRefIdx(REF_PIC_LIST_1, bSlice ? 1 : 0);
    slice.setRefPic(REF_PIC_LIST_1, 0, bSlice ? &m_reference1 : nullptr);
    // The two references are separate pictures, so entry 0 of list 1 is given no counterpart in
    // list 0.
    slice.setList1IdxToList0Idx(0, -1);
    slice.setMvdL1ZeroFlag(setup.mvdL1Zero);
    // Without temporal vector prediction no collocated picture has to be set up.
    slice.setEnableTMVPFlag(false);
    slice.setMaxNumMergeCand(5);

    // Samples are 8 bits wide, so the painted sources must stay within 0 to 255.
    const int bitDepths[NUM_CHANNEL_TYPES] = {8, 8};
    const int maxRange[NUM_CHANNEL_TYPES] = {sps.getMaxLog2TrDynamicRange(CHANNEL_LUMA),
                                             sps.getMaxLog2TrDynamicRange(CHANNEL_CHROMA)};
    // Lambda doubles with every 3 QP steps. QP 12 gives 0.57, and the default QP 22 gives 0.57 *
    // 2^(10/3), about 5.75.
    m_lambda = 0.57 * std::pow(2.0, (setup.qp - 12) / 3.0);
    m_rdCost.setupDistortionKernels();
    m_rdCost.setLagrangeMultiplier(m_lambda, bitDepths);
    m_trQuant.configure(sps.getMaxTrSize(), false, false, false, true, false, false);
    m_trQuant.applyFlatScaling(maxRange, bitDepths);
    // Chroma gets the luma lambda, without a weight of its own.
    const double lambdas[MAX_NUM_COMPONENT] = {m_lambda, m_lambda, m_lambda};
    m_trQuant.setComponentLambdas(lambdas);

    m_cfg.setChromaFormatIdc(CHROMA_420);
    // The transform size limits are copied from the SPS so that the search and the picture agree
    // on them.
    m_cfg.setQuadtreeTULog2MaxSize(sps.getQuadtreeTULog2MaxSize());
    m_cfg.setQuadtreeTULog2MinSize(sps.getQuadtreeTULog2MinSize());
    m_cfg.setHadamardME(setup.hadamardMe);
    m_cfg.setFastInterSearchMode(setup.fen);
    m_cfg.setMaxNumMergeCand(5);

    // Depths 0 to totalDepth need totalDepth + 1 rows, three by default. This must come before the
    // next two calls: goOn() is null and rows() has no coders until create() has run.
    m_coderStates.create(setup.totalDepth + 1, &slice);
    m_entropy.setEntropyCoder(m_coderStates.goOn());
    m_search.init(&m_cfg, &m_trQuant, setup.searchRange, 4, setup.fastSearch, setup.ctuSize, setup.ctuSize,
                  setup.totalDepth, &m_entropy, &m_rdCost, m_coderStates.rows(), m_coderStates.goOn());

    // The last argument is the smallest unit size, 16 >> 2 = 4 by default.
    m_cu.create(CHROMA_420, pic().getNumPartitionsInCtu(), setup.ctuSize, setup.ctuSize, false,
                int(setup.ctuSize >> setup.totalDepth));
    for (TComYuv* yuv : {&m_org, &m_pred, &m_resi, &m_resiBest, &m_reco})
    {
      yuv->create(setup.ctuSize, setup.ctuSize, CHROMA_420);
      yuv->clear();
    }
    // Comes last because it needs the created CU and the finished picture and slice.
    resetCu(SIZE_2Nx2N);
  }

  // The explicit releases run in the destructor body, before the member destructors, while the
  // objects handed to the search still exist.
  ~InterSearchRig()
  {
    m_search.destroy();
    m_cu.destroy();
    m_reference.destroy();
    m_reference1.destroy();
    for (TComYuv* yuv : {&m_org, &m_pred, &m_resi, &m_resiBest, &m_reco})
    {
      yuv->destroy();
    }
  }
  // The slice, the search and the entropy coder were given addresses of this rig's members, which
  // a copy would not redirect.
  InterSearchRig(const InterSearchRig&) = delete;
  InterSearchRig& operator=(const InterSearchRig&) = delete;

  // The CU as the CU decision hands it to the inter search.
  void resetCu(PartitionSize partSize)
  {
    // The reset comes first so that the settings below are applied on top of it. Address 0 at
    // depth 0 makes each of them cover the whole CTU.
    m_cu.resetForCtu(&pic(), CU_CTU);
    m_cu.setPartSizeSubParts(partSize, 0, 0);
    m_cu.setPredModeSubParts(MODE_INTER, 0, 0);
    m_cu.setSkipFlagSubParts(false, 0, 0);
    // Relies on the partition size set above, from which the number of PUs and their geometry
    // follow: SIZE_2Nx2N has one PU, SIZE_2NxN has two.
    for (uint32_t pu = 0; pu < m_cu.countPredictionUnits(); pu++)
    {
      uint32_t partAddr = 0;
      int width = 0;
      int height = 0;
      m_cu.getPuGeometry(pu, partAddr, width, height);
      m_cu.setMergeFlagForPu(false, partAddr, 0, pu);
    }
    m_cu.setCUTransquantBypassSubParts(m_setup.transquantBypass, 0, 0);
    m_cu.setTrIdxSubParts(0, 0, 0);
  }

  // The source block is the motion-compensated prediction of the reference at mv.
  void sourceFromMotion(const TComMotionVector& mv)
  {
    // Overwrites m_org, so a source painted by hand is lost. The CU is borrowed to hold the vector
    // and is reset again at the end.
    resetCu(SIZE_2Nx2N);
    TComCuMotionField& field = m_cu.getCUMvField(REF_PIC_LIST_0);
    field.setMvForPu(field.getMvArray(), mv, SIZE_2Nx2N, 0, 0);
    field.setRefIdxForPu(0, SIZE_2Nx2N, 0, 0);
    // Reference index -1 marks list 1 as unused, so the prediction below comes from list 0 alone,
    // in a B slice too.
    m_cu.getCUMvField(REF_PIC_LIST_1).setRefIdxForPu(-1, SIZE_2Nx2N, 0, 0);
    // The prediction is written to m_org instead of m_pred, which gives the search a source with a
    // known match at mv.
    m_search.predictInter(&m_cu, &m_org, REF_PIC_LIST_BOTH, -1);
    // Drops the vector again, so the search does not start from a CU that already stores the
    // answer.
    resetCu(SIZE_2Nx2N);
  }

  // Motion estimation of PU 0 on reference 0 with the predictor; returns the vector.
  TComMotionVector estimate(const TComMotionVector& predictor, uint32_t* bits = nullptr, Distortion* cost = nullptr)
  {
    TComMotionVector mv;
    uint32_t b = 0;
    Distortion c = 0;
    // Runs on whatever m_org and m_cu hold now, so set both up first. The bit count and cost go to
    // locals, which lets callers pass null for results they don't need.
    TEncSearchTestPeer(m_search).xEstimateMotion(&m_cu, &m_org, 0, REF_PIC_LIST_0, predictor, 0, mv, b, c, false);
    if (bits != nullptr)
    {
      *bits = b;
    }
    if (cost != nullptr)
    {
      *cost = c;
    }
    return mv;
  }

  // CTU ctuAddr decided as one uni-predicted inter CU with the vector on reference 0.
  void paintInterCtu(uint32_t ctuAddr, const TComMotionVector& mv)
  {
    // Writes to the picture's own CTU record, not to m_cu, so the CU under test sees it as a
    // neighbour. For CU_CTU 5 the left neighbour is CTU 4 and the one above is CTU 1.
    TComDataCU& ctu = *pic().getCtu(ctuAddr);
    ctu.setDepthSubParts(0, 0);
    ctu.setSizeSubParts(m_setup.ctuSize, m_setup.ctuSize, 0, 0);
    ctu.setPartSizeSubParts(SIZE_2Nx2N, 0, 0);
    ctu.setPredModeSubParts(MODE_INTER, 0, 0);
    // Direction is a bit mask with bit 0 for list 0, so 1 means list 0 only. It has to agree with
    // the reference indices set below, 0 in list 0 and -1 in list 1.
    ctu.setInterDirForPu(1, 0, 0, 0);
    TComCuMotionField& field = ctu.getCUMvField(REF_PIC_LIST_0);
    field.setMvForPu(field.getMvArray(), mv, SIZE_2Nx2N, 0, 0);
    field.setRefIdxForPu(0, SIZE_2Nx2N, 0, 0);
    ctu.getCUMvField(REF_PIC_LIST_1).setRefIdxForPu(-1, SIZE_2Nx2N, 0, 0);
  }

  TComPic& pic() { return m_fixture->pic(); }
  TComPic& reference() { return m_reference; }
  TComDataCU& cu() { return m_cu; }
  TEncSearch& search() { return m_search; }
  TEncCfg& cfg() { return m_cfg; }
  TComRdCost& rdCost() { return m_rdCost; }
  TComTrQuant& trQuant() { return m_trQuant; }
  TEncEntropy& entropy() { return m_entropy; }
  TEncSbac& goOn() { return *m_coderStates.goOn(); }
  TEncSbac& state(uint32_t depth, CoderStateSlot slot) { return m_coderStates.state(depth, slot); }
  TComYuv& org() { return m_org; }
  TComYuv& pred() { return m_pred; }
  TComYuv& resi() { return m_resi; }
  TComYuv& resiBest() { return m_resiBest; }
  TComYuv& reco() { return m_reco; }
  double lambda() const { return m_lambda; }
  // Luma of the reference reconstruction at (x, y) relative to the CU's top-left sample.
  int refLuma(int x, int y) const
  {
    const TComPicYuv* rec = m_reference.getReconstructionYuv();
    // CTU 5 is at column 1 and row 1, so its origin is one CTU size in both directions. At size
    // 16, refLuma(0, 0) reads picture sample (16, 16) and refLuma(-1, 0) reads (15, 16).
    const int x0 = int(m_setup.ctuSize);
    const int y0 = int(m_setup.ctuSize);
    return rec->getPlaneOrigin(COMPONENT_Y)[(y0 + y) * rec->getStride(COMPONENT_Y) + x0 + x];
  }

private:
  void xPaintReference(TComPic& picture, const SampleSource& source)
  {
    // The reference is created from the same parameter sets as the current picture, so sizes and
    // formats match.
    picture.create(m_fixture->sps(), m_fixture->pps());
    TComPicYuv* rec = picture.getReconstructionYuv();
    for (uint32_t c = 0; c < 3; c++)
    {
      const ColourComponent compID = ColourComponent(c);
      for (int y = 0; y < rec->getHeight(compID); y++)
      {
        for (int x = 0; x < rec->getWidth(compID); x++)
        {
          // The cast does not clip, so the source has to return values in the sample range itself.
          rec->getPlaneOrigin(compID)[y * rec->getStride(compID) + x] = Sample(source(compID, x, y));
        }
      }
    }
    // Must follow the painting: it copies the edge samples into the margin, which vectors pointing
    // outside the picture read.
    rec->extendBorders();
  }

  InterSetup m_setup;
  std::unique_ptr<PictureFixture> m_fixture;
  TComPic m_reference;
  TComPic m_reference1;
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
  TComYuv m_resiBest;
  TComYuv m_reco;
  double m_lambda = 0.0;
};

// The syntax of a depth-0 CU as the CU writer codes it.
inline void writeCuSyntax(TEncEntropy& entropy, TComDataCU& cu)
{
  // The flag is present in the stream only when the PPS enables bypass, so writing it regardless
  // would add a bit to the count.
  if (cu.getSlice()->getPPS()->getTransquantBypassEnabledFlag())
  {
    entropy.encodeTransquantBypassFlag(&cu, 0);
  }
  entropy.encodeCuSkipFlag(&cu, 0);
  // A skipped CU ends after its merge index, with no prediction mode, partition or residual
  // syntax.
  if (cu.getSkipFlag(0))
  {
    entropy.encodePuMergeIdx(&cu, 0);
    return;
  }
  entropy.encodePredModeFlag(&cu, 0);
  entropy.encodePartMode(&cu, 0, 0);
  entropy.encodePredictionInfo(&cu, 0);
  // Both flags start false, so no delta QP or chroma QP adjustment is requested with the residual.
  bool codeDeltaQp = false;
  bool codeChromaQpAdj = false;
  entropy.encodeCuResidual(&cu, 0, 0, codeDeltaQp, codeChromaQpAdj);
}

// A smooth luma hill with a gentle slope: the SAD falls towards the true shift from every side,
// so the local searches converge. Chroma is flat.
inline int smoothHill(ColourComponent c, int x, int y)
{
  if (c != COMPONENT_Y)
  {
    return 128;
  }
  // The peak at (31, 27) lies inside the default CU, which covers 16 to 31 in both directions.
  const double dx = x - 31.0;
  const double dy = y - 27.0;
  // At the peak the value is 30 + 24.8 + 13.5 + 150 = 218.3, stored as 218. At (0, 0) the hill has
  // faded out and 30 remains. The slope keeps areas far from the hill from being flat.
  const double value = 30.0 + 0.8 * x + 0.5 * y + 150.0 * std::exp(-(dx * dx + dy * dy) / 180.0);
  return std::min(255, std::max(0, int(std::lround(value))));
}

// Hashed white noise: no two blocks alike.
inline int noise(ColourComponent, int x, int y)
{
  // Unsigned arithmetic wraps by definition, so the same coordinates give the same sample on every
  // run and platform.
  uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return int(h & 0xff);
}
} // namespace intertest
