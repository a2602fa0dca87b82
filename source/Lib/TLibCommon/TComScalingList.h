// Scaling lists (scaling_list_data, H.265 7.3.4, 7.4.5): the coded matrices with their DC
// values and prediction, the default matrices (Table 7-6) and the scaling-list text file.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t SCALING_LIST_SIZE_NUM = 4; // size ids: 4x4, 8x8, 16x16, 32x32
constexpr uint32_t SCALING_LIST_NUM = 6;      // list ids: intra Y, Cb, Cr, inter Y, Cb, Cr
constexpr uint32_t SCALING_LIST_32x32 = 3;    // size id of 32x32, which codes lists 0 and 3 only
constexpr int SCALING_LIST_DC = 16;           // neutral scaling value, the default DC value
constexpr uint32_t MAX_MATRIX_COEF_NUM = 64;  // 16x16 and 32x32 are coded as 8x8 plus a DC value

// Coefficients held per matrix: 16 for 4x4, 64 for the others.
constexpr uint32_t scalingListCoefCount(uint32_t sizeId) { return sizeId == 0 ? 16 : MAX_MATRIX_COEF_NUM; }

// Matrices are held in raster order (rows of 4 or 8); index bounds are not checked.
class TComScalingList
{
public:
  TComScalingList();
  virtual ~TComScalingList() = default;

  int* getScalingListAddress(uint32_t sizeId, uint32_t listId) { return m_scalingListCoef[sizeId][listId].data(); }
  const int* getScalingListAddress(uint32_t sizeId, uint32_t listId) const
  {
    return m_scalingListCoef[sizeId][listId].data();
  }
  // DC coefficient (1..255) of 16x16 and 32x32; 0 asks for the default matrix.
  int getScalingListDC(uint32_t sizeId, uint32_t listId) const { return m_scalingListDC[sizeId][listId]; }
  void setScalingListDC(uint32_t sizeId, uint32_t listId, int dc) { m_scalingListDC[sizeId][listId] = dc; }
  // List id that this matrix repeats when its prediction-mode flag is false; its own id means the default.
  uint32_t getRefMatrixId(uint32_t sizeId, uint32_t listId) const { return m_refMatrixId[sizeId][listId]; }
  void setRefMatrixId(uint32_t sizeId, uint32_t listId, uint32_t refListId) { m_refMatrixId[sizeId][listId] = refListId; }
  // scaling_list_pred_mode_flag: true when coded value by value.
  bool getScalingListPredModeFlag(uint32_t sizeId, uint32_t listId) const { return m_scalingListPredModeFlag[sizeId][listId]; }
  void setScalingListPredModeFlag(uint32_t sizeId, uint32_t listId, bool flag)
  {
    m_scalingListPredModeFlag[sizeId][listId] = flag;
  }

  void loadDefaultMatrices();
  // False on success; true after printing the error. An empty name prints help and an example
  // file built from this record, then ends the process with status 1.
  bool readFromFile(const char* fileName);
  // Resets every list whose DC value is 0 to its default.
  void fixZeroDcMatrices();
  bool usesNonDefaultMatrices() const;
  // Chooses how (sizeId, listId) is signalled: as a repeat of its default or of an earlier
  // identical list of the same size, otherwise value by value.
  void findPredictingMatrix(uint32_t sizeId, uint32_t listId);
  void resetToDefaultMatrix(uint32_t sizeId, uint32_t listId);
  static const int* defaultMatrixFor(uint32_t sizeId, uint32_t listId);

  static void printFileFormatHelp();
  // Writes the matrices as a scaling-list file to standard output.
  void printMatrices() const;

private:
  // Copies the reference list's coefficients (the default matrix when refListId == listId);
  // the DC value is left alone.
  void xCopyReferenceMatrix(uint32_t sizeId, uint32_t listId, uint32_t refListId);
  bool xMatchesDefault(uint32_t sizeId, uint32_t listId) const;

  bool m_scalingListPredModeFlag[SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM] = {};
  int m_scalingListDC[SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM] = {};
  uint32_t m_refMatrixId[SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM] = {};
  std::vector<int> m_scalingListCoef[SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM];
};
