// A CTU of a one-slice picture whose root CU is coded as one TU (or its first quarter), for
// the transform and quantisation tests.
#pragma once

#include "support/PictureFixture.h"

#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComTU.h"
#include "TLibCommon/TComTrQuant.h"

#include <functional>
#include <memory>

struct TrQuantSetup
{
  ChromaFormatIdc chromaFormat = CHROMA_420;
  int bitDepth = 8;
  uint32_t cuSize = 8; // CTU = CU size, 8 to 32
  bool intra = true;
  SliceType sliceType = I_SLICE;
  std::function<void(TComSPS&, TComPPS&)> tweak;
};

class TrQuantFixture
{
public:
  explicit TrQuantFixture(const TrQuantSetup& setup)
  {
    PictureParams params;
    params.width = 64;
    params.height = 64;
    params.chromaFormat = setup.chromaFormat;
    params.bitDepth = setup.bitDepth;
    params.ctuSize = setup.cuSize;
    params.totalDepth = setup.cuSize == 8 ? 1 : (setup.cuSize == 16 ? 2 : 3);
    TComSPS sps = makeFixtureSps(params);
    TComPPS pps = makeFixturePps(params);
    if (setup.tweak)
    {
      setup.tweak(sps, pps);
    }
    m_fixture = std::make_unique<PictureFixture>(sps, pps);
    m_fixture->splitIntoSlices({{0, false}});
    m_cu = m_fixture->pic().getCtu(0);
    m_cu->getSlice()->setSliceType(setup.sliceType);
    m_cu->setPredModeSubParts(setup.intra ? MODE_INTRA : MODE_INTER, 0, 0);
    m_cu->setTrIdxSubParts(0, 0, 0);

    const int maxRange[NUM_CHANNEL_TYPES] = {sps.getMaxLog2TrDynamicRange(CHANNEL_LUMA),
                                             sps.getMaxLog2TrDynamicRange(CHANNEL_CHROMA)};
    const int bitDepths[NUM_CHANNEL_TYPES] = {sps.getBitDepth(CHANNEL_LUMA), sps.getBitDepth(CHANNEL_CHROMA)};
    m_trQuant.configure(32, false, false, false, true, false, false);
    m_trQuant.applyFlatScaling(maxRange, bitDepths);
  }

  TComDataCU& cu() { return *m_cu; }
  TComTrQuant& trQuant() { return m_trQuant; }
  const TComSPS& sps() const { return m_fixture->sps(); }

  // Uses scaling lists from list (the SPS's own flag is left alone).
  void useScalingList(const TComScalingList& list)
  {
    const int maxRange[NUM_CHANNEL_TYPES] = {sps().getMaxLog2TrDynamicRange(CHANNEL_LUMA),
                                             sps().getMaxLog2TrDynamicRange(CHANNEL_CHROMA)};
    const int bitDepths[NUM_CHANNEL_TYPES] = {sps().getBitDepth(CHANNEL_LUMA), sps().getBitDepth(CHANNEL_CHROMA)};
    m_trQuant.enableScalingLists(true);
    m_trQuant.applyScalingLists(list, maxRange, bitDepths);
  }

  // Runs body with the root TU, or with the first quarter of it when quarter is set.
  void withTu(bool quarter, const std::function<void(TComTU&)>& body)
  {
    TComTUIterator root(m_cu, 0);
    if (!quarter)
    {
      body(root);
      return;
    }
    m_cu->setTrIdxSubParts(1, 0, 0);
    TComTUIterator child(root, false);
    body(child);
  }

private:
  std::unique_ptr<PictureFixture> m_fixture;
  TComDataCU* m_cu = nullptr;
  TComTrQuant m_trQuant;
};
