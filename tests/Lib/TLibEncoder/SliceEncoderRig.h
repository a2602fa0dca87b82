// An encoder top configured for small intra pictures, with hand-set parameter sets, and a
// picture of it filled with a smooth test pattern, for the slice encoder's tests.
#pragma once

#include "support/PictureFixture.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"
#include "TLibEncoder/TEncTop.h"

#include <cstdint>
#include <vector>

// The defaults describe one intra picture coded as a single slice at QP 32, with wavefronts, the
// SVM shortcut and CTU-level QP deltas switched off.
struct SliceRigParams
{
  // Its own wavefronts flag has no effect, because the constructor overwrites it with the
  // wavefronts field below.
  PictureParams picture;
  int qp = 32;
  int gopSize = 1;
  int intraPeriod = 1;
  uint32_t deltaQpRd = 0;
  bool wavefronts = false;
  bool dependentSliceSegments = false;
  SliceConstraint sliceMode = NO_SLICES;
  int sliceArgument = 0;
  SliceConstraint sliceSegmentMode = NO_SLICES;
  int sliceSegmentArgument = 0;
  bool svmFastIntra = false;
  bool useDQP = false; // cu_qp_delta at CTU level, as rate control needs
};

// Owns the encoder top and one picture. After construction the source holds the test pattern; a
// test may replace it with loadSource(), and calls setUpIntraSlice() to get a slice for the work
// it does through slicer().
class SliceEncoderRig
{
public:
  explicit SliceEncoderRig(const SliceRigParams& params = SliceRigParams()) : m_params(params)
  {
    // A local copy, so that the wavefront choice reaches the SPS and PPS builders as well as the
    // top.
    PictureParams pictureParams = params.picture;
    pictureParams.wavefronts = params.wavefronts;
    const PictureParams& p = pictureParams;
    TEncTop& top = m_top;
    top.setSourceWidth(p.width);
    top.setSourceHeight(p.height);
    top.setChromaFormatIdc(p.chromaFormat);
    top.setInternalBitDepth(CHANNEL_LUMA, p.bitDepth);
    top.setInternalBitDepth(CHANNEL_CHROMA, p.bitDepth);
    top.setMaxCUWidth(p.ctuSize);
    top.setMaxCUHeight(p.ctuSize);
    top.setMaxTotalCUDepth(p.totalDepth);
    // Transform blocks range from 4x4 (log2 2) to 32x32 (log2 5).
    top.setQuadtreeTULog2MaxSize(5);
    top.setQuadtreeTULog2MinSize(2);
    top.setQuadtreeTUMaxDepthInter(3);
    top.setQuadtreeTUMaxDepthIntra(3);
    top.setQP(params.qp);
    top.setGOPSize(params.gopSize);
    top.setIntraPeriod(params.intraPeriod);
    top.setDeltaQpRD(params.deltaQpRd);
    top.setIQPFactor(-1.0);
    top.setSearchRange(64);
    top.setBipredSearchRange(4);
    top.setMaxNumMergeCand(5);
    top.setWaveFrontSynchro(params.wavefronts);
    top.setSVMFastIntra(params.svmFastIntra);
    top.setSliceMode(params.sliceMode);
    top.setSliceArgument(params.sliceArgument);
    top.setSliceSegmentMode(params.sliceSegmentMode);
    top.setSliceSegmentArgument(params.sliceSegmentArgument);
    for (int layer = 0; layer < MAX_TLAYER; layer++)
    {
      top.setLambdaModifier(layer, 1.0);
    }
    // The whole array is filled, whatever gopSize is. Offsets rise by one per entry, so coding
    // order equals output order.
    GOPEntry gop[MAX_GOP];
    for (int i = 0; i < MAX_GOP; i++)
    {
      gop[i].m_pocOffset = i + 1;
      gop[i].m_qpFactor = 0.4624;
      gop[i].m_sliceType = 'B';
      gop[i].m_isReference = true;
    }
    top.assignGOPEntries(gop);

    TComSPS sps = makeFixtureSps(p);
    TComPtlEntry* general = sps.getPTL().getGeneralPTL();
    // Main profile sets a minimum tile size that small test pictures do not reach.
    const bool tiles = p.tileColumns > 1 || p.tileRows > 1;
    const Profile::Name profile = tiles ? Profile::MAINREXT : Profile::MAIN;
    general->setProfileIdc(profile);
    general->setProfileCompatibilityFlag(int(profile), true);
    general->setLevelIdc(Level::LEVEL3_1);
    general->setProgressiveSourceFlag(true);
    general->setFrameOnlyConstraintFlag(true);
    sps.setDpbSizeForLayer(0, 1);
    sps.setTemporalIdNestingFlag(true);
    // Derived from the SPS built above, so the top and the SPS agree on the smallest coding block.
    top.setLog2DiffMaxMinCodingBlockSize(uint32_t(sps.getLog2DiffMaxMinCodingBlockSize()));
    top.allocateTools();
    *top.getSPS() = sps;
    *top.getPPS() = makeFixturePps(p);
    // A reference to the top's own PPS: the edits below must land there, since initCodingObjects()
    // and the picture are given that object and not a local copy.
    TComPPS& pps = *top.getPPS();
    pps.setDependentSliceSegmentsEnabledFlag(params.dependentSliceSegments);
    if (params.useDQP)
    {
      pps.setUseDQP(true);
      // Depth 0 makes the quantization group a whole CTU, so a QP delta is sent at most once per
      // CTU.
      pps.setMaxCuDQPDepth(0);
    }
    // No in-loop filters: the reconstruction is what a decoder outputs.
    pps.setDeblockingFilterControlPresentFlag(true);
    // The PPS syntax carries this flag only when the control-present flag is set, hence the pair.
    pps.setPPSDeblockingFilterDisabledFlag(true);
    top.initCodingObjects();
    const int dynamicRange[NUM_CHANNEL_TYPES] = {15, 15};
    const int bitDepths[NUM_CHANNEL_TYPES] = {p.bitDepth, p.bitDepth};
    top.getTrQuant()->applyFlatScaling(dynamicRange, bitDepths);

    // Created last, from the finished parameter sets.
    m_pic.create(*top.getSPS(), *top.getPPS());
    fillPattern();
  }
  ~SliceEncoderRig() { m_pic.destroy(); }
  SliceEncoderRig(const SliceEncoderRig&) = delete;
  SliceEncoderRig& operator=(const SliceEncoderRig&) = delete;

  TEncTop& top() { return m_top; }
  TEncSlice& slicer() { return *m_top.getSliceEncoder(); }
  TComPic& pic() { return m_pic; }

  // Slice 0 of an intra picture with POC poc, set up as the picture-group encoder does.
  TComSlice* setUpIntraSlice(int poc = 0)
  {
    // setUpSlice() takes this pointer by reference and sets it, so it is dereferenced only after
    // that call.
    TComSlice* slice = nullptr;
    m_pic.setCurrSliceIdx(0);
    slicer().setSliceIdx(0);
    slicer().setUpSlice(&m_pic, poc, poc, 0, slice, false);
    // Both the slice and its first segment start at CTU 0 in tile scan order.
    slice->setSliceCurStartCtuTsAddr(0);
    slice->setSliceSegmentCurStartCtuTsAddr(0);
    slice->setNalUnitType(NAL_UNIT_CODED_SLICE_IDR_W_RADL);
    return slice;
  }

  // Replaces the source by samples read from a planar 8-bit YUV 4:2:0 frame (the top-left
  // crop of a frame of frameWidth x frameHeight).
  void loadSource(const std::vector<uint8_t>& frame, int frameWidth, int frameHeight)
  {
    TComPicYuv& org = *m_pic.getOriginalYuv();
    // Walks through the Y, Cb and Cr planes in turn. The frame must hold all of them and be at
    // least as large as the picture, as nothing is checked here. Samples are copied without
    // scaling to the internal bit depth.
    const uint8_t* plane = frame.data();
    for (int comp = 0; comp < int(m_pic.validComponentCount()); comp++)
    {
      const ColourComponent c = ColourComponent(comp);
      const int shift = comp == 0 ? 0 : 1;
      for (int y = 0; y < org.getHeight(c); y++)
      {
        for (int x = 0; x < org.getWidth(c); x++)
        {
          org.getPlaneOrigin(c)[y * org.getStride(c) + x] = plane[y * (frameWidth >> shift) + x];
        }
      }
      // Skips the full plane and not just the crop: for a 416x240 frame 99840 luma bytes, then
      // 24960 for each chroma plane.
      plane += (frameWidth >> shift) * (frameHeight >> shift);
    }
  }

private:
  void fillPattern()
  {
    TComPicYuv& org = *m_pic.getOriginalYuv();
    for (int comp = 0; comp < int(m_pic.validComponentCount()); comp++)
    {
      const ColourComponent c = ColourComponent(comp);
      for (int y = 0; y < org.getHeight(c); y++)
      {
        for (int x = 0; x < org.getWidth(c); x++)
        {
          // Gradients with a texture that differs from CTU to CTU.
          const int v = (x * (3 + comp) + y * 2 + ((x * y) >> 3) % 37 + ((x / 7) ^ (y / 5)) * 11) % 256;
          // The terms are non-negative, so v stays within 0 to 255 and fits an 8-bit picture. Luma
          // at x = 8, y = 5 gives 24 + 10 + 5 + 0 = 39.
          org.getPlaneOrigin(c)[y * org.getStride(c) + x] = Sample(v);
        }
      }
    }
  }

  SliceRigParams m_params;
  TEncTop m_top;
  TComPic m_pic;
};
