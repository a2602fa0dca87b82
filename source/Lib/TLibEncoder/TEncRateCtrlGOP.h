// GOP level of the R-lambda rate controller: the bit budget of one group of pictures, shared
// out over its positions by the sequence's bit ratios.
#pragma once

#include <vector>

class TEncRateCtrlSeq;

class TEncRateCtrlGOP
{
public:
  // The sequence's bit ratios may be recomputed first in the adaptive bit modes.
  void setUp(TEncRateCtrlSeq* encRCSeq, int numPic);
  void updateAfterPicture(int bits);

  TEncRateCtrlSeq* getSequence() const { return m_encRCSeq; }
  int getTargetBitInGOP(int i) const;
  int getNumPic() const { return m_numPic; }
  int getTargetBits() const { return m_targetBits; }
  int getPicLeft() const { return m_picLeft; }
  int getBitsLeft() const { return m_bitsLeft; }

  // lambda solving sum over i of eqA[i] x lambda^eqB[i] = targetBpp by bisection in
  // [0.1, 10000], at most 20 steps.
  static double solveGOPLambda(const std::vector<double>& eqA, const std::vector<double>& eqB, double targetBpp);

private:
  // Ratios of the positions from the last lambda (adaptive bit modes 1 and 2).
  void xRecomputeBitRatios(int targetBits);

  TEncRateCtrlSeq* m_encRCSeq = nullptr;
  std::vector<int> m_picTargetBitInGOP;
  int m_numPic = 0;
  int m_targetBits = 0;
  int m_picLeft = 0;
  int m_bitsLeft = 0;
};
