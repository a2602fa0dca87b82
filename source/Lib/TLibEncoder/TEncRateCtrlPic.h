// Picture and CTU levels of the R-lambda rate controller: the picture's bit budget, lambda and
// QP from its level's model, the budget of every CTU as the slice encoder reaches it, and the
// model update with what the picture actually spent.
#pragma once

#include "TEncRateCtrlSeq.h"

#include "TLibCommon/TypeDef.h"

#include <list>
#include <memory>
#include <vector>

class TEncRateCtrlGOP;
class TEncRateCtrlPic;

// Oldest first.
using TEncRateCtrlPicList = std::list<std::unique_ptr<TEncRateCtrlPic>>;

constexpr int RC_INVALID_QP_VALUE = -999;

struct TEncRateCtrlCtu
{
  int m_actualBits = 0;
  int m_QP = 0; // RC_INVALID_QP_VALUE: no valid QP
  int m_targetBits = 0;
  double m_lambda = 0.0;
  double m_bitWeight = 1.0;
  int m_numberOfPixel = 0;
  double m_costIntra = 0.0;
  int m_targetBitsLeft = 0; // I pictures: budget of this CTU and every CTU after it
};

class TEncRateCtrlPic
{
public:
  // The two levels are borrowed.
  void setUp(TEncRateCtrlSeq* encRCSeq, TEncRateCtrlGOP* encRCGOP, int frameLevel,
             const TEncRateCtrlPicList& listPreviousPictures);

  void setTargetBits(int bits)
  {
    m_targetBits = bits;
    m_bitsLeft = bits;
  }
  void setEstimatedQP(int qp) { m_estQP = qp; }
  void setTotalIntraCost(double cost) { m_totalCostIntra = cost; }
  int refineIntraTargetBits(int bits) const;
  void distributeIntraBits();
  double computeLambda(const TEncRateCtrlPicList& listPreviousPictures, SliceType sliceType);
  int computeQP(double lambda, const TEncRateCtrlPicList& listPreviousPictures) const;

  // The CTU operations work on the next CTU (getCtuIndex()), in coding order.
  double computeCtuBpp(SliceType sliceType);
  double computeCtuLambda(double bpp) const;
  int computeCtuQP(double lambda, int pictureQP) const;
  double computeCtuIntraLambdaAndQP(double bpp, int pictureQP, int& qp) const;
  void recordCtuResult(int ctuIdx, int bits, int qp, double lambda, bool updateModel);

  double meanCtuLambda() const;
  double meanCtuQP() const;
  void updateModelAfterPicture(int actualHeaderBits, int actualTotalBits, double averageQP, double averageLambda,
                               SliceType sliceType);

  // The R-lambda model step towards the measured point (bpp, inputLambda), with the sequence's
  // learning rates; degenerate is set when the point cannot be measured.
  static TEncRateCtrlAlphaBeta updateAlphaBeta(TEncRateCtrlAlphaBeta para, double bpp, double inputLambda,
                                               double alphaUpdate, double betaUpdate, bool& degenerate);
  // QP = int(4.2005 x ln(lambda) + 13.7122 + 0.5).
  static int lambdaToQP(double lambda);

  TEncRateCtrlSeq* getSequence() const { return m_encRCSeq; }
  TEncRateCtrlGOP* getGOP() const { return m_encRCGOP; }
  int getFrameLevel() const { return m_frameLevel; }
  int getNumberOfPixel() const { return m_numberOfPixel; }
  int getNumberOfLCU() const { return m_numberOfLCU; }
  int getTargetBits() const { return m_targetBits; }
  int getEstHeaderBits() const { return m_estHeaderBits; }
  int getEstQP() const { return m_estQP; }
  double getEstLambda() const { return m_estLambda; }
  int getLCULeft() const { return m_LCULeft; }
  int getBitsLeft() const { return m_bitsLeft; }
  int getPixelsLeft() const { return m_pixelsLeft; }
  int getCtuIndex() const { return m_numberOfLCU - m_LCULeft; }
  TEncRateCtrlCtu& getLCU(int LCUIdx);
  const TEncRateCtrlCtu& getLCU(int LCUIdx) const;
  int getPicActualHeaderBits() const { return m_picActualHeaderBits; }
  double getTotalCostIntra() const { return m_totalCostIntra; }
  double getRemainingCostIntra() const { return m_remainingCostIntra; }
  int getPicActualBits() const { return m_picActualBits; }
  int getPicActualQP() const { return m_picQP; }
  double getPicActualLambda() const { return m_picLambda; }

private:
  int xEstimateTargetBits() const;
  int xEstimateHeaderBits(const TEncRateCtrlPicList& listPreviousPictures) const;
  TEncRateCtrlAlphaBeta xCtuModel(int ctuIdx) const;
  void xUpdateIntraAlphaBeta(TEncRateCtrlAlphaBeta& para) const;
  // The nearest CTU before ctuIdx with a lambda above 0 (or a valid QP), or nullptr.
  const TEncRateCtrlCtu* xPreviousCtuWithLambda(int ctuIdx) const;
  const TEncRateCtrlCtu* xPreviousCtuWithQP(int ctuIdx) const;

  TEncRateCtrlSeq* m_encRCSeq = nullptr;
  TEncRateCtrlGOP* m_encRCGOP = nullptr;
  int m_frameLevel = 0;
  int m_numberOfPixel = 0;
  int m_numberOfLCU = 0;
  int m_targetBits = 0;
  int m_estHeaderBits = 0;
  int m_estQP = 0;
  double m_estLambda = 100.0;
  int m_LCULeft = 0;
  int m_bitsLeft = 0;
  int m_pixelsLeft = 0;
  std::vector<TEncRateCtrlCtu> m_LCUs;
  int m_picActualHeaderBits = 0;
  double m_totalCostIntra = 0.0;
  double m_remainingCostIntra = 0.0;
  int m_picActualBits = 0;
  int m_picQP = 0;
  double m_picLambda = 0.0;
};
