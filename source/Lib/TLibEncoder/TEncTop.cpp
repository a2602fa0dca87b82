/*
 * Builds, connects and releases the encoder's coding objects. The constructor prepares what needs
 * no configuration, allocateTools creates what depends on picture and CTU size, and
 * initCodingObjects then passes the objects pointers to each other and to the coder states.
 * freeTools undoes allocateTools and also runs from the destructor.
 */
#include "TEncTop.h"

#include "TLibCommon/ContextModel.h"
#include "TLibCommon/TComRom.h"

TEncTop::TEncTop()
{
  ContextModel::buildTransitionTable();
  fillKernelTable(m_cKernelTable, effectiveCpuLevel());
  // Each CABAC coder needs a bin engine behind it: the real coder gets the one that writes bins,
  // the rate-distortion coder a counting one.
  m_cSbacCoder.setBinIf(&m_cBinCoderCABAC);
  m_rdGoOnCoder.setBinIf(&m_rdGoOnBinCounter);
}

TEncTop::~TEncTop()
{
  freeTools();
}

void TEncTop::allocateTools()
{
  buildScanTables();
  initCtuTables(int(m_uiMaxCUWidth), int(m_uiMaxCUHeight), int(m_uiMaxTotalCUDepth));

  m_cSliceEncoder.create(m_iSourceWidth, m_iSourceHeight, m_chromaFormatIdc, m_uiMaxCUWidth, m_uiMaxCUHeight,
                         m_uiMaxTotalCUDepth);
  m_cCuEncoder.create(m_uiMaxTotalCUDepth, m_uiMaxCUWidth, m_uiMaxCUHeight, m_chromaFormatIdc);
  if (m_bSAO)
  {
    m_cEncSAO.setupPictureGeometry(m_iSourceWidth, m_iSourceHeight, m_chromaFormatIdc, int(m_uiMaxCUWidth),
                                   int(m_uiMaxCUHeight), int(m_uiMaxTotalCUDepth), m_aiLog2SaoOffsetScale[CHANNEL_LUMA],
                                   m_aiLog2SaoOffsetScale[CHANNEL_CHROMA]);
    m_cEncSAO.createEncoderData(m_bSAOLcuBoundary);
  }
  if (m_bAdaptiveQpSelection)
  {
    m_cTrQuant.resetAdaptiveQpDeltas();
  }
  m_cLoopFilter.allocateEdgeMaps(m_uiMaxTotalCUDepth);
  if (m_bRateControl)
  {
    m_cRateCtrl.setUp(m_iFramesToBeEncoded, m_iTargetBitrate, m_iFrameRate, m_iGOPSize, m_iSourceWidth, m_iSourceHeight,
                      int(m_uiMaxCUWidth), int(m_uiMaxCUHeight), m_iKeepHierarchicalBit, m_bRCLCUSeparateModel,
                      m_GOPList);
  }

  // Depths run from 0 to the maximum inclusive, so a maximum depth of 4 needs 5 rows.
  const size_t numDepths = size_t(m_uiMaxTotalCUDepth) + 1;
  m_rdCoderStates.assign(numDepths, CoderStateRow{});
  m_rdCoderStateStore.resize(numDepths);
  m_rdBinCounters.resize(numDepths);
  for (size_t depth = 0; depth < numDepths; depth++)
  {
    for (int slot = 0; slot < NUM_CODER_STATE_SLOTS; slot++)
    {
      m_rdBinCounters[depth][slot] = std::make_unique<TEncBinCABACCounter>();
      m_rdCoderStateStore[depth][slot] = std::make_unique<TEncSbac>();
      m_rdCoderStateStore[depth][slot]->setBinIf(m_rdBinCounters[depth][slot].get());
      // The rows hold plain pointers for the coding objects, while m_rdCoderStateStore keeps
      // ownership.
      m_rdCoderStates[depth][slot] = m_rdCoderStateStore[depth][slot].get();
    }
  }
  m_toolsAllocated = true;
}

void TEncTop::initCodingObjects()
{
  m_cRdCost.setCostMode(m_costMode);
  m_cRdCost.setKernelTable(m_cKernelTable);
  m_cTrQuant.setKernelTable(m_cKernelTable);
  m_cSearch.setKernelTable(m_cKernelTable);
  m_cLoopFilter.setKernelTable(m_cKernelTable);
  m_cEncSAO.setKernelTable(m_cKernelTable);
  m_cSliceEncoder.init(this);
  // The row pointer comes from a vector that allocateTools sizes, so a later reallocation there
  // would require binding again.
  m_cCuEncoder.init(this, &m_cSearch, &m_cTrQuant, &m_cRdCost, &m_cEntropyCoder, &m_cBinCoderCABAC,
                    m_rdCoderStates.data(), &m_rdGoOnCoder);
  // The setting is a base-2 logarithm: 5 gives a largest transform size of 1 << 5 = 32.
  m_cTrQuant.configure(1u << m_uiQuadtreeTULog2MaxSize, m_bRDOQ, m_bRDOQTS, m_bSelectiveRDOQ, true,
                       m_bTransformSkipFast, m_bAdaptiveQpSelection);
  m_cSearch.init(this, &m_cTrQuant, m_iSearchRange, m_iBipredSearchRange, m_motionEstimationSearchMethod,
                 m_uiMaxCUWidth, m_uiMaxCUHeight, m_uiMaxTotalCUDepth, &m_cEntropyCoder, &m_cRdCost,
                 m_rdCoderStates.data(), &m_rdGoOnCoder);
}

void TEncTop::freeTools()
{
  // Makes a second call harmless, as well as destruction of an encoder that never allocated its
  // tools.
  if (!m_toolsAllocated)
  {
    return;
  }
  m_cSliceEncoder.destroy();
  m_cCuEncoder.destroy();
  m_cEncSAO.destroyEncoderData();
  m_cEncSAO.releaseTemporaryPicture();
  m_cLoopFilter.releaseEdgeMaps();
  m_cRateCtrl.release();
  // The search is set up in initCodingObjects, not in allocateTools, so it may not be initialised
  // yet.
  if (m_cSearch.isInitialized())
  {
    m_cSearch.destroy();
  }
  // Users go before what they point to: first the plain pointers, then the coders, then the
  // counters those coders are bound to.
  m_rdCoderStates.clear();
  m_rdCoderStateStore.clear();
  m_rdBinCounters.clear();
  freeScanTables();
  m_toolsAllocated = false;
}
