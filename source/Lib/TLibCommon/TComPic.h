// One picture of the encoder: its sample buffers, its CTU store with the slices, the SEI
// messages attached to it and the marks that reference management reads and writes.
#pragma once

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/SEI.h"
#include "TLibCommon/TComPicSym.h"
#include "TLibCommon/TComPicYuv.h"

#include <cstdint>

class TComPic
{
public:
  enum PicYuvType : int
  {
    PIC_YUV_ORG = 0,      // source
    PIC_YUV_REC = 1,      // reconstruction
    PIC_YUV_TRUE_ORG = 2, // the input as read, before any conversion
    NUM_PIC_YUV = 3
  };

  TComPic() = default;
  TComPic(const TComPic&) = delete;
  TComPic& operator=(const TComPic&) = delete;
  // Releases no buffers and no CTUs: owners call destroy first.
  virtual ~TComPic() = default;

  // Creates the CTU store from the parameter sets and the three owned sample buffers, drops
  // any SEI messages still attached and clears the used-by-current flag.
  void create(const TComSPS& sps, const TComPPS& pps);
  virtual void destroy();

  uint32_t getTLayer() const { return m_uiTLayer; }
  void setTLayer(uint32_t tLayer) { m_uiTLayer = tLayer; }
  // The picture is in the current picture's RPS subset used for reference.
  bool getUsedByCurr() const { return m_bUsedByCurr; }
  void setUsedByCurr(bool used) { m_bUsedByCurr = used; }
  bool getIsLongTerm() const { return m_bIsLongTerm; }
  void setIsLongTerm(bool longTerm) { m_bIsLongTerm = longTerm; }
  // The picture has been coded and reconstructed.
  bool getReconMark() const { return m_bReconstructed; }
  void setReconMark(bool reconstructed) { m_bReconstructed = reconstructed; }
  bool getCheckLTMSBPresent() const { return m_bCheckLTMSB; }
  void setCheckLTMSBPresent(bool check) { m_bCheckLTMSB = check; }
  bool isTopField() const { return m_isTop; }
  void setTopField(bool top) { m_isTop = top; }
  bool isField() const { return m_isField; }
  void setField(bool field) { m_isField = field; }

  TComPicSym* getSymbolStore() { return &m_picSym; }
  const TComPicSym* getSymbolStore() const { return &m_picSym; }
  const TComSPS& getSps() const { return m_picSym.getSps(); }
  const TComPPS& getPps() const { return m_picSym.getPps(); }

  // Slices: index without a range check; the POC is that of the current slice.
  TComSlice* getSlice(uint32_t i) { return m_picSym.getSlice(i); }
  const TComSlice* getSlice(uint32_t i) const { return m_picSym.getSlice(i); }
  uint32_t getNumAllocatedSlice() const { return m_picSym.getNumAllocatedSlice(); }
  int getCurrSliceIdx() const { return m_iCurrSliceIdx; }
  void setCurrSliceIdx(int sliceIdx) { m_iCurrSliceIdx = sliceIdx; }
  int getPOC() const;
  // The new slice belongs to this picture.
  void appendSlice();
  void deleteAllSlices() { m_picSym.deleteAllSlices(); }

  TComDataCU* getCtu(uint32_t ctuRsAddr) { return m_picSym.getCtu(ctuRsAddr); }
  const TComDataCU* getCtu(uint32_t ctuRsAddr) const { return m_picSym.getCtu(ctuRsAddr); }
  uint32_t getFrameWidthInCtus() const { return m_picSym.getWidthInCtus(); }
  uint32_t getFrameHeightInCtus() const { return m_picSym.getHeightInCtus(); }
  uint32_t getNumberOfCtusInFrame() const { return m_picSym.getNumCtus(); }
  uint32_t getMinCUWidth() const { return m_picSym.getMinCUWidth(); }
  uint32_t getMinCUHeight() const { return m_picSym.getMinCUHeight(); }
  uint32_t getNumPartitionsInCtu() const { return m_picSym.getPartsPerCtu(); }
  uint32_t getNumPartInCtuWidth() const { return m_picSym.getPartsPerCtuRow(); }
  uint32_t getNumPartInCtuHeight() const { return m_picSym.getPartsPerCtuColumn(); }
  uint32_t getTotalDepth() const { return m_picSym.getTotalDepth(); }
  ChromaFormatIdc getChromaFormat() const { return getSps().getChromaFormatIdc(); }
  uint32_t validComponentCount() const { return ::validComponentCount(getChromaFormat()); }
  int getBitDepth(ChannelKind kind) const { return getSps().getBitDepth(kind); }

  TComPicYuv* getOriginalYuv() { return m_apcPicYuv[PIC_YUV_ORG]; }
  TComPicYuv* getTrueOriginalYuv() { return m_apcPicYuv[PIC_YUV_TRUE_ORG]; }
  TComPicYuv* getReconstructionYuv() { return m_apcPicYuv[PIC_YUV_REC]; }
  const TComPicYuv* getReconstructionYuv() const { return m_apcPicYuv[PIC_YUV_REC]; }
  // Not owned: the slice encoder's picture-size buffers.
  TComPicYuv* getPredictionYuv() { return m_pcPicYuvPred; }
  void setPredictionYuv(TComPicYuv* buffer) { m_pcPicYuvPred = buffer; }
  TComPicYuv* getResidualYuv() { return m_pcPicYuvResi; }
  void setResidualYuv(TComPicYuv* buffer) { m_pcPicYuvResi = buffer; }
  // Stride of the reconstruction.
  int getStride(ColourComponent compId) const { return m_apcPicYuv[PIC_YUV_REC]->getStride(compId); }

  // Owned messages attached to the picture.
  SEIMessageList& getSEIs() { return m_SEIs; }
  const SEIMessageList& getSEIs() const { return m_SEIs; }

  // Reduces the stored motion of every CTU to 16x16 granularity (for collocated use).
  void subsampleMotionFields();

  // Substream holding the CTU at ctuAddr (raster when addressIsRaster, else tile scan): 0 with
  // one tile and no wavefronts, one per tile without wavefronts, one per CTU row of each tile
  // with wavefronts, numbered tile by tile.
  uint32_t substreamOfCtu(uint32_t ctuAddr, bool addressIsRaster, const TComSlice* slice) const;

  // SAO merge candidate (raster addresses): it lies at or after the start of the current
  // CTU's slice and in the same tile.
  bool getSaoMergeAvailability(uint32_t currAddr, uint32_t mergeAddr) const;

private:
  uint32_t m_uiTLayer = 0;
  bool m_bUsedByCurr = false;
  bool m_bIsLongTerm = false;
  TComPicSym m_picSym;
  TComPicYuv* m_apcPicYuv[NUM_PIC_YUV] = {};
  TComPicYuv* m_pcPicYuvPred = nullptr;
  TComPicYuv* m_pcPicYuvResi = nullptr;
  bool m_bReconstructed = false;
  int m_iCurrSliceIdx = 0;
  bool m_bCheckLTMSB = false;
  bool m_isTop = false;
  bool m_isField = false;
  SEIMessageList m_SEIs;
};
