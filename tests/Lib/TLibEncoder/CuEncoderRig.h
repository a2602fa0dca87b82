// A CU encoder with its tools (search, transform, RD cost, counting coder states) over a
// one-slice intra picture, with the slice loop of decision and writing reduced to what the CU
// encoder's tests need, and hand-made machines for the learned intra shortcut.
#pragma once

#include "support/PictureFixture.h"
#include "support/ScopedWorkDir.h"
#include "support/TestData.h"

#include "SvmTestModels.h"

#include "TLibCommon/ContextModel.h"
#include "TLibCommon/TComBitStream.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComTrQuant.h"
#include "TLibEncoder/TEncBinCoderCABAC.h"
#include "TLibEncoder/TEncBinCoderCABACCounter.h"
#include "TLibEncoder/TEncCfg.h"
#include "TLibEncoder/TEncChildProcess.h"
#include "TLibEncoder/TEncCu.h"
#include "TLibEncoder/TEncEntropy.h"
#include "TLibEncoder/TEncSbac.h"
#include "TLibEncoder/TEncSearch.h"
#include "TLibEncoder/TEncSvmModel.h"
#include "TLibEncoder/TEncSvmState.h"

#include <libsvm/svm.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cutest
{
struct CuRigParams
{
  int width = 64;
  int height = 64;
  int qp = 32;
  bool svmFastIntra = false;
  bool fastDeltaQp = false;
  // Log2 of the smallest transform side, so 2 means 4x4. It goes into both the SPS and the encoder
  // configuration, which have to agree.
  uint32_t log2MinTuSize = 2;
  bool usePcm = false;
  // Runs after the rig's own SPS and PPS settings and before the picture is built, so it can
  // override them. It does not reach the encoder configuration, which is filled from the other
  // fields.
  std::function<void(TComSPS&, TComPPS&)> tweak;
};

// The top-left width x height crop of the first frame of a 4:2:0 8-bit test sequence; empty when
// the sequence or xz is not there.
inline std::vector<uint8_t> readTestFrame(const std::string& name, int frameWidth, int frameHeight)
{
  const std::filesystem::path source = testSequencePath(name);
  std::vector<uint8_t> frame;
  if (!std::filesystem::exists(source))
  {
    return frame;
  }
  // Stays in scope until the decoded file has been read, because the output and the input below
  // use the same relative name.
  ScopedWorkDir work;
  if (runChildProcess({"xz", "-dc", source.string()}, "sequence.yuv"))
  {
    std::ifstream in("sequence.yuv", std::ios::binary);
    // Luma plus two quarter-size chroma planes, for example 4096 + 2048 = 6144 bytes for 64x64.
    frame.resize(size_t(frameWidth) * frameHeight * 3 / 2);
    in.read(reinterpret_cast<char*>(frame.data()), std::streamsize(frame.size()));
    // Shrinks to the bytes really read, so a sequence shorter than one frame gives a shorter
    // vector instead of zero padding.
    frame.resize(size_t(in.gcount()));
  }
  return frame;
}

// Use it in this order: construct, optionally replace the source, call decideAll(), then
// writeSliceData(), which writes the decisions left in the picture's CTUs.
class CuEncoderRig
{
public:
  explicit CuEncoderRig(const CuRigParams& params) : m_params(params)
  {
    ContextModel::buildTransitionTable();
    PictureParams picture;
    picture.width = params.width;
    picture.height = params.height;
    TComSPS sps = makeFixtureSps(picture);
    TComPPS pps = makeFixturePps(picture);
    sps.setQuadtreeTULog2MinSize(params.log2MinTuSize);
    sps.setUsePCM(params.usePcm);
    // PCM blocks may be 8x8 to 32x32 when enabled.
    sps.setPCMLog2MinSize(3);
    sps.setPCMLog2MaxSize(5);
    sps.setPCMBitDepth(CHANNEL_LUMA, 8);
    sps.setPCMBitDepth(CHANNEL_CHROMA, 8);
    if (params.tweak)
    {
      params.tweak(sps, pps);
    }
    m_fixture = std::make_unique<PictureFixture>(sps, pps);
    m_fixture->splitIntoSlices({{0}});
    TComSlice& slice = *m_fixture->pic().getSlice(0);
    slice.setSliceType(I_SLICE);
    slice.setSliceQp(params.qp);
    slice.setSliceQpBase(params.qp);
    slice.setEncCABACTableIdx(I_SLICE);
    // A default texture, so that a rig works without a loaded frame. The modulus keeps samples in
    // 8 bits: luma at (10, 20) is 30 + 40 + 25 = 95.
    fillSource([](int c, int x, int y) { return (x * (3 + c) + y * 2 + ((x * y) >> 3) % 37) % 256; });

    xConfigure();
    // Lambda doubles every 3 QP steps; QP 32 gives about 57.9. Slice, RD cost and quantiser all
    // receive this one value, so they weigh bits against distortion alike, with no separate chroma
    // weight.
    const double lambda = 0.57 * std::pow(2.0, (params.qp - 12) / 3.0);
    const int bitDepths[NUM_CHANNEL_TYPES] = {8, 8};
    m_rdCost.setLagrangeMultiplier(lambda, bitDepths);
    const double lambdas[MAX_NUM_COMPONENT] = {lambda, lambda, lambda};
    slice.setLambdas(lambdas);
    m_trQuant.configure(32, true, true, false, true, false, false);
    const int ranges[NUM_CHANNEL_TYPES] = {15, 15};
    m_trQuant.applyFlatScaling(ranges, bitDepths);
    m_trQuant.setComponentLambdas(lambdas);

    // One row of coder states for each of depths 0 to 4, that is, block sides from 64 down to 4.
    const uint32_t numDepths = 5;
    // Sized once here, because the search and the CU encoder are later given a pointer to its
    // storage; resizing it afterwards would leave them with a dangling pointer.
    m_states.assign(numDepths, CoderStateRow{});
    for (uint32_t d = 0; d < numDepths; d++)
    {
      for (int s = 0; s < NUM_CODER_STATE_SLOTS; s++)
      {
        // Each state slot gets its own counter, so that counting in one slot does not disturb
        // another. Heap allocation keeps the addresses stable while the vectors grow.
        m_counters.push_back(std::make_unique<TEncBinCABACCounter>());
        m_coders.push_back(std::make_unique<TEncSbac>());
        m_coders.back()->setBinIf(m_counters.back().get());
        m_states[d][s] = m_coders.back().get();
      }
    }
    m_goOn.setBinIf(&m_goOnCounter);
    m_search.init(&m_cfg, &m_trQuant, 64, 4, 0, 64, 64, 4, &m_entropy, &m_rdCost, m_states.data(), &m_goOn);
    m_cu.create(4, 64, 64, CHROMA_420);
    m_cu.init(&m_cfg, &m_search, &m_trQuant, &m_rdCost, &m_entropy, &m_realBin, m_states.data(), &m_goOn);
    m_cu.setFastDeltaQp(params.fastDeltaQp);
  }
  ~CuEncoderRig()
  {
    m_cu.destroy();
    m_search.destroy();
  }
  // The tools hold pointers to members of this object, so a copy would have tools working on the
  // first rig's state.
  CuEncoderRig(const CuEncoderRig&) = delete;
  CuEncoderRig& operator=(const CuEncoderRig&) = delete;

  TComPic& pic() { return m_fixture->pic(); }
  TComSlice& slice() { return *pic().getSlice(0); }
  TEncCu& cu() { return m_cu; }
  TEncCfg& cfg() { return m_cfg; }
  const CuRigParams& params() const { return m_params; }

  // value(component, x, y) in component samples.
  void fillSource(const std::function<int(int, int, int)>& value)
  {
    TComPicYuv& org = *pic().getOriginalYuv();
    for (int c = 0; c < 3; c++)
    {
      const ColourComponent comp = ColourComponent(c);
      for (int y = 0; y < org.getHeight(comp); y++)
      {
        for (int x = 0; x < org.getWidth(comp); x++)
        {
          org.getPlaneOrigin(comp)[y * org.getStride(comp) + x] = Sample(value(c, x, y));
        }
      }
    }
  }

  // The crop of a 4:2:0 frame of frameWidth x frameHeight starting at (x0, y0) (even).
  void loadSource(const std::vector<uint8_t>& frame, int frameWidth, int frameHeight, int x0, int y0)
  {
    fillSource(
        [&](int c, int x, int y)
        {
          const int shift = c == 0 ? 0 : 1;
          // The frame is planar: luma, then Cb, then Cr. For 416x240, Cb starts at 99840 and Cr at
          // 124800.
          const size_t planeOffset =
              c == 0 ? 0 : size_t(frameWidth * frameHeight) + (c - 1) * size_t(frameWidth * frameHeight / 4);
          // Offsets and row length are halved for chroma, which is why the crop origin must be
          // even. The crop must lie within the frame, as the index is used directly.
          return int(frame[planeOffset + size_t(((y0 >> shift) + y) * (frameWidth >> shift) + (x0 >> shift) + x)]);
        });
  }

  // Decides every CTU as the slice encoder does: the go-on coder from the running state, the
  // decision, then the CTU counted through the running state, which carries the contexts on.
  // Returns the counted bits of each CTU.
  std::vector<uint32_t> decideAll()
  {
    TEncSbac& running = *m_states[0][CODER_STATE_CU_BEST];
    // Reset once before the loop and not per CTU, so the contexts adapt across the whole slice.
    running.resetCodingState(&slice());
    TComBitCounter counter;
    std::vector<uint32_t> counted;
    for (uint32_t addr = 0; addr < pic().getNumberOfCtusInFrame(); addr++)
    {
      TComDataCU* ctu = pic().getCtu(addr);
      ctu->resetForCtu(&pic(), addr);
      m_entropy.setEntropyCoder(&m_goOn);
      m_goOn.bindBitstream(&counter);
      counter.resetBitCount();
      // The decision starts from the contexts reached after the previous CTU, but works on a
      // separate coder, so its trials do not alter the running state.
      m_goOn.loadFrom(running);
      m_cu.decideCtu(ctu);
      // From here the shared entropy coder must write through the running state; otherwise the
      // final pass would update the go-on coder and the next CTU would start from old contexts.
      m_entropy.setEntropyCoder(&running);
      running.bindBitstream(&counter);
      // Drops the bits counted so far, so that the value stored below belongs to this CTU alone.
      running.resetBitCount();
      m_cu.writeCtu(ctu);
      counted.push_back(running.getWrittenBitCount());
    }
    // The counter is local while both coders outlive this call, so they must not keep its address.
    running.bindBitstream(nullptr);
    m_goOn.bindBitstream(nullptr);
    return counted;
  }

  // slice_segment_data() of the decided picture with the real CABAC engine, ended with
  // end_of_slice_segment_flag, the flush and rbsp_slice_segment_trailing_bits.
  void writeSliceData(TComOutputBitstream& out)
  {
    TEncSbac sbac;
    sbac.setBinIf(&m_realBin);
    sbac.bindBitstream(&out);
    // The same starting contexts as in decideAll(), so coding the same CTUs in the same order
    // adapts them alike.
    sbac.resetCodingState(&slice());
    m_entropy.setEntropyCoder(&sbac);
    for (uint32_t addr = 0; addr < pic().getNumberOfCtusInFrame(); addr++)
    {
      m_cu.writeCtu(pic().getCtu(addr));
    }
    sbac.codeTerminatingFlag(1);
    sbac.finishSubstream();
    out.putBits(1, 1);
    out.padWithZeros();
  }

private:
  void xConfigure()
  {
    m_cfg.setSourceWidth(m_params.width);
    m_cfg.setSourceHeight(m_params.height);
    m_cfg.setChromaFormatIdc(CHROMA_420);
    m_cfg.setMaxCUWidth(64);
    m_cfg.setMaxCUHeight(64);
    m_cfg.setMaxTotalCUDepth(4);
    // 64 >> 3 makes 8x8 the smallest coding block; the total depth of 4 goes one halving further,
    // to 4x4.
    m_cfg.setLog2DiffMaxMinCodingBlockSize(3);
    m_cfg.setQuadtreeTULog2MaxSize(5);
    m_cfg.setQuadtreeTULog2MinSize(m_params.log2MinTuSize);
    m_cfg.setQP(m_params.qp);
    m_cfg.setRDOQ(true);
    m_cfg.setRDOQTS(true);
    m_cfg.setFastUDIUseMPMEnabled(true);
    m_cfg.setSVMFastIntra(m_params.svmFastIntra);
  }

  CuRigParams m_params;
  std::unique_ptr<PictureFixture> m_fixture;
  TEncCfg m_cfg;
  TComRdCost m_rdCost;
  TComTrQuant m_trQuant;
  TEncEntropy m_entropy;
  TEncBinCABAC m_realBin;
  std::vector<std::unique_ptr<TEncBinCABACCounter>> m_counters;
  std::vector<std::unique_ptr<TEncSbac>> m_coders;
  // Holds plain pointers to the coders owned by m_coders, whose bin counters are in turn owned by
  // m_counters.
  std::vector<CoderStateRow> m_states;
  TEncBinCABACCounter m_goOnCounter;
  TEncSbac m_goOn;
  TEncSearch m_search;
  TEncCu m_cu;
};

// Machine A and B of every depth from hand-made constant models; +1 votes split. The models
// are loaded into the process-wide state and released on destruction.
class ConstantMachines
{
public:
  // Only one instance should exist at a time, since a second would overwrite the global model
  // pointers that the first still has to free.
  ConstantMachines(int voteA, int voteB)
  {
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    for (int d = 0; d < SVM_NUM_DEPTHS; d++)
    {
      for (int m = 0; m < SVM_NUM_MACHINES; m++)
      {
        // The process id keeps test processes running side by side from sharing a file. One name
        // serves every model, because each file is loaded and removed before the next is written.
        const std::string file = (dir / ("kest-cu-model-" + std::to_string(getpid()) + ".txt")).string();
        svmtest::writeConstantModel(file, m == 0 ? voteA : voteB);
        g_offlineSvmModels[d][m] = loadValidSvmModel(file);
        std::filesystem::remove(file);
      }
      for (int f = 0; f < SVM_MAX_OFFLINE_FEATURES; f++)
      {
        // Gives every feature slot a range of non-zero width and marks it present, although the
        // constant models vote the same whatever the features are.
        g_offlineFeatureRange[d][f][0] = 0.0;
        g_offlineFeatureRange[d][f][1] = 1000.0;
        g_offlineFeaturePresent[d][f] = true;
      }
    }
  }
  ~ConstantMachines()
  {
    for (auto& depth : g_offlineSvmModels)
    {
      for (svm_model*& model : depth)
      {
        // The loop variable is a reference, so libsvm frees the model and sets the global slot
        // itself to null. The feature ranges and presence flags are left as they were set.
        svm_free_and_destroy_model(&model);
      }
    }
  }
  // A copy's destructor would free the global models while the other instance still relies on
  // them.
  ConstantMachines(const ConstantMachines&) = delete;
  ConstantMachines& operator=(const ConstantMachines&) = delete;
};
} // namespace cutest
