// Sequence level of the R-lambda rate controller: the run's bit budget, the relative weight and
// model level of every GOP position, and the R-lambda model (lambda = alpha x bpp^beta) of
// every level and, with the CTU-separate model, of every CTU of every level.
#pragma once

#include <cstdint>
#include <vector>

struct TEncRateCtrlAlphaBeta
{
  double m_alpha = 0.0;
  double m_beta = 0.0;
};

class TEncRateCtrlSeq
{
public:
  // frameRate > 0 and totalFrames > 0; numberOfLevel counts the intra level 0 as well.
  void setUp(int totalFrames, int targetBitrate, int frameRate, int gopSize, int picWidth, int picHeight, int ctuWidth,
             int ctuHeight, int numberOfLevel, bool useCtuSeparateModel, int adaptiveBitMode);
  // Level 0 (intra) and the inter levels start from fixed models.
  void setInitialAlphaBeta();
  void updateAfterPicture(int bits);
  // Ratio of position i = int(lambda^B_i x A_i x pixels) from the GOP lambda equation terms.
  void setBitRatiosFromLambda(double lambda, const std::vector<double>& eqA, const std::vector<double>& eqB);

  int getTotalFrames() const { return m_totalFrames; }
  int getTargetRate() const { return m_targetRate; }
  int getFrameRate() const { return m_frameRate; }
  int getGOPSize() const { return m_GOPSize; }
  int getPicWidth() const { return m_picWidth; }
  int getPicHeight() const { return m_picHeight; }
  int getCtuWidth() const { return m_ctuWidth; }
  int getCtuHeight() const { return m_ctuHeight; }
  int getNumberOfLevel() const { return m_numberOfLevel; }
  int getAverageBits() const { return m_averageBits; }
  int getNumPixel() const { return m_numberOfPixel; }
  int64_t getTargetBits() const { return m_targetBits; }
  int getNumberOfLCU() const { return m_numberOfLCU; }
  int getBitRatio(int idx) const;
  void setBitRatio(int idx, int ratio);
  int getGOPID2Level(int ID) const;
  void setGOPID2Level(int ID, int level);
  TEncRateCtrlAlphaBeta getPicPara(int level) const;
  void setPicPara(int level, TEncRateCtrlAlphaBeta para);
  TEncRateCtrlAlphaBeta getLCUPara(int level, int LCUIdx) const;
  void setLCUPara(int level, int LCUIdx, TEncRateCtrlAlphaBeta para);
  int getFramesLeft() const { return m_framesLeft; }
  int64_t getBitsLeft() const { return m_bitsLeft; }
  // Bits left per frame left (integer division).
  int getLeftAverageBits() const;
  double getBitsPerPixel() const { return m_targetBitsPerPixel; }
  double getAlphaUpdate() const { return m_alphaUpdate; }
  double getBetaUpdate() const { return m_betaUpdate; }
  bool getUseLCUSeparateModel() const { return m_useCtuSeparateModel; }
  int getAdaptiveBits() const { return m_adaptiveBitMode; }
  double getLastLambda() const { return m_lastLambda; }
  void setLastLambda(double lambda) { m_lastLambda = lambda; }

private:
  int m_totalFrames = 0;
  int m_targetRate = 0; // bits per second
  int m_frameRate = 0;
  int m_GOPSize = 0;
  int m_picWidth = 0;
  int m_picHeight = 0;
  int m_ctuWidth = 0;
  int m_ctuHeight = 0;
  int m_numberOfLevel = 0;
  int m_averageBits = 0;
  int m_numberOfPixel = 0;
  int64_t m_targetBits = 0;
  int m_numberOfLCU = 0;
  std::vector<int> m_bitRatio;
  std::vector<int> m_GOPID2Level;
  std::vector<TEncRateCtrlAlphaBeta> m_picPara;
  std::vector<std::vector<TEncRateCtrlAlphaBeta>> m_LCUPara; // [level][CTU], CTU-separate model only
  int m_framesLeft = 0;
  int64_t m_bitsLeft = 0;
  double m_targetBitsPerPixel = 0.0;
  double m_alphaUpdate = 0.0;
  double m_betaUpdate = 0.0;
  bool m_useCtuSeparateModel = false;
  int m_adaptiveBitMode = 0; // 0 none, 1 GOP of 4, 2 GOP of 8
  double m_lastLambda = 0.0; // smoothed lambda of the level-1 pictures
};
