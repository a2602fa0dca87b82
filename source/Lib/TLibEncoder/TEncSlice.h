// Slice encoder: prepares the first slice of a picture (type, depth in the picture group, QP
// and lambda, deblocking and size limits), decides the CTUs of a slice in tile-scan order with
// the size limits of slices and slice segments, and writes the decided CTUs into the picture's
// substreams with wavefront and slice-segment context carry-over.
#pragma once

#include "TEncSbac.h"
#include "TEncSearch.h"
#include "TEncWeightPredAnalysis.h"

#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TypeDef.h"

#include <cstdint>
#include <memory>
#include <vector>

class TComDataCU;
class TComOutputBitstream;
class TComPic;
class TComRdCost;
class TComSlice;
class TComTrQuant;
class TEncBinCABAC;
class TEncCfg;
class TEncCu;
class TEncEntropy;
class TEncRateCtrl;
class TEncSearch;
class TEncTop;

class TEncSlice : public WeightPredAnalysis
{
public:
  TEncSlice() = default;
  TEncSlice(const TEncSlice&) = delete;
  TEncSlice& operator=(const TEncSlice&) = delete;
  ~TEncSlice();

  // The picture-size prediction and residual buffers, made once.
  void create(int width, int height, ChromaFormatIdc chromaFormat, uint32_t maxCUWidth, uint32_t maxCUHeight,
              uint32_t maxTotalCUDepth);
  void destroy();
  // Borrows the coding objects of the encoder top; sizes the slice-QP candidates by DeltaQpRD.
  void init(TEncTop* encTop);

  // Set-up of slice 0 of pic for GOP entry gopId (TEncSlice.cpp).
  void setUpSlice(TComPic* pic, int pocLast, int pocCurr, int gopId, TComSlice*& rpcSlice, bool isField);
  // Lambda of the RD cost, the transform and the slice, with the chroma distortion weights.
  void setRdLambda(TComSlice* slice, double lambda, int qp);
  // Decides slice m_sliceIdx at every slice-QP candidate and keeps the cheapest.
  void chooseSliceQP(TComPic* pic);
  // Motion search range per reference, scaled by its POC distance.
  void setAdaptiveSearchRanges(TComSlice* slice);
  void resetSliceQp(TComPic* pic, int qp, double lambda);

  // CTU loop and slice writing (TEncSliceEncode.cpp).
  void decideSlice(TComPic* pic, bool compressEntireSlice, bool fastDeltaQp);
  // substreams: one per substream of the picture (TComPic::substreamOfCtu); binsCoded: the
  // bins of the written segment.
  void writeSlice(TComPic* pic, TComOutputBitstream* substreams, uint32_t& binsCoded);
  // The luma intra cost estimate of every CTU of the picture, and their total, into the rate
  // controller's current picture (I pictures under rate control).
  void computeIntraSliceCost(TComPic* pic);
  // Sets the slice and segment ends of slice m_sliceIdx; start and bounding of the segment.
  void computeSliceBounds(uint32_t& startCtuTsAddr, uint32_t& boundingCtuTsAddr, TComPic* pic);
  // End (exclusive, tile scan) of a slice or segment of the given mode starting at start.
  void xBoundingCtuForSliceMode(uint32_t startCtuTsAddr, uint32_t& boundingCtuTsAddr, bool& haveReachedTileBoundary,
                                TComPic* pic, int sliceMode, uint32_t sliceArgument) const;

  uint32_t getSliceIdx() const { return m_sliceIdx; }
  void setSliceIdx(uint32_t idx) { m_sliceIdx = idx; }
  SliceType getNextCabacInitType() const { return m_nextCabacInitType; }
  uint64_t getPicTotalBits() const { return m_picTotalBits; }
  uint64_t getPicDistortion() const { return m_picDistortion; }
  double getPicRdCost() const { return m_picRdCost; }
  // Slice-QP candidate k (0 .. 2 x DeltaQpRD): 0 is the nominal QP.
  double getCandLambda(uint32_t k) const { return m_candLambdas[k]; }
  double getCandQpValue(uint32_t k) const { return m_candQpValues[k]; }
  int getCandQp(uint32_t k) const { return m_candQps[k]; }
  TComPicYuv* getPredictionYuv() const { return m_apcPicYuvPred.get(); }
  TComPicYuv* getResidualYuv() const { return m_apcPicYuvResi.get(); }

private:
  // Depth of the POC in the picture group (0 for the first picture of a group).
  int xGopDepth(int poc, bool isField) const;
  // Lambda of a candidate QP before the temporal-layer modifier.
  double xCandidateLambda(double qp, int gopId, int depth, SliceType sliceType, bool isField) const;
  // Loads the segment-end contexts into coder when a dependent segment continues inside a tile.
  void xRestoreSliceSegmentContexts(TComPic* pic, const TComSlice* slice, uint32_t startCtuTsAddr, bool wavefronts,
                                    TEncSbac& coder);
  // Wavefront start of a CTU row: the contexts after the second CTU of the row above when the
  // above-right CTU lies in the same slice and tile.
  void xRestoreWppContexts(TComPic* pic, uint32_t ctuRsAddr, TEncSbac& coder);
  TEncSbac& xCuBestState() const;
  // Rate control before a CTU's decision: its QP for the CU decision and, at CTU level, its own
  // lambda in the RD cost and the transform.
  void xSetCtuRateControl(TComPic* pic, TComSlice* slice, TComDataCU* ctu);
  // Rate control after a CTU's decision; lambda is restored into the RD cost afterwards.
  void xRecordCtuRateControl(const TComSlice* slice, const TComDataCU* ctu, double lambda);

  TEncCfg* m_encCfg = nullptr;
  std::unique_ptr<TComPicYuv> m_apcPicYuvPred;
  std::unique_ptr<TComPicYuv> m_apcPicYuvResi;
  TEncCu* m_cuEncoder = nullptr;
  TEncSearch* m_predSearch = nullptr;
  TEncEntropy* m_entropyCoder = nullptr;
  TEncSbac* m_sbacCoder = nullptr;
  TEncBinCABAC* m_binCoderCabac = nullptr;
  TComTrQuant* m_trQuant = nullptr;
  TComRdCost* m_rdCost = nullptr;
  CoderStateRow* m_rdCoderStates = nullptr;
  TEncSbac* m_rdGoOnCoder = nullptr;
  TEncRateCtrl* m_rateCtrl = nullptr;
  uint64_t m_picTotalBits = 0;
  uint64_t m_picDistortion = 0;
  double m_picRdCost = 0.0;
  std::vector<double> m_candLambdas;
  std::vector<double> m_candQpValues;
  std::vector<int> m_candQps;
  uint32_t m_sliceIdx = 0;
  // Contexts only (no engine state) carried between slice segments and CTU rows.
  TEncSbac m_sliceSegmentEndState;
  TEncSbac m_wppSyncState;
  SliceType m_nextCabacInitType = I_SLICE;
};
