/*
 * Keeps reference picture sets in coding order, prints them, and guards access to the list
 * modification entries. orderDeltaPocs relies on the picture counts and entries having been set
 * beforehand.
 */
#include "TComReferencePictureSet.h"

#include "TComAssert.h"

#include <cstdio>
#include <utility>

// Moves only the delta POCs and used flags; the other per-picture arrays keep their order.
void TComReferencePictureSet::orderDeltaPocs()
{
  for (int j = 1; j < m_iNumberOfPictures; j++)
  {
    const int deltaPoc = m_aiDeltaPOC[j];
    const bool used = m_abUsed[j];
    for (int k = j - 1; k >= 0; k--)
    {
      if (deltaPoc < m_aiDeltaPOC[k])
      {
        m_aiDeltaPOC[k + 1] = m_aiDeltaPOC[k];
        m_abUsed[k + 1] = m_abUsed[k];
        m_aiDeltaPOC[k] = deltaPoc;
        m_abUsed[k] = used;
      }
    }
  }
  // The count must match the number of negative deltas, as they fill the front after sorting. With
  // two negatives, {4, -8, -2, 2} sorts to {-8, -2, 2, 4} and ends as {-2, -8, 2, 4}.
  const int numNegative = m_iNumberOfNegativePictures;
  for (int j = 0, k = numNegative - 1; j < numNegative / 2; j++, k--)
  {
    std::swap(m_aiDeltaPOC[j], m_aiDeltaPOC[k]);
    std::swap(m_abUsed[j], m_abUsed[k]);
  }
}

void TComReferencePictureSet::printDeltaPocs() const
{
  std::printf("DeltaPOC = { ");
  for (int j = 0; j < m_iNumberOfPictures; j++)
  {
    std::printf("%d%s ", m_aiDeltaPOC[j], m_abUsed[j] ? "*" : "");
  }
  if (m_bInterRPSPrediction)
  {
    std::printf("}, RefIdc = { ");
    for (int j = 0; j < m_iNumRefIdc; j++)
    {
      std::printf("%d ", m_aiRefIdc[j]);
    }
  }
  std::printf("}\n");
}

void TComRPSList::create(int numberOfSets)
{
  // Pointers obtained earlier from getReferencePictureSet become invalid here.
  m_referencePictureSets.assign(static_cast<size_t>(numberOfSets), TComReferencePictureSet());
}

uint32_t TComRefPicListModification::getRefPicSetIdxL0(uint32_t idx) const
{
  TCOM_ASSERT(idx<REF_PIC_LIST_NUM_IDX);
  return m_auiRefPicSetIdxL0[idx];
}

void TComRefPicListModification::setRefPicSetIdxL0(uint32_t idx, uint32_t refPicSetIdx)
{
  // Only the position is checked; refPicSetIdx is stored as given.
  TCOM_ASSERT(idx<REF_PIC_LIST_NUM_IDX);
  m_auiRefPicSetIdxL0[idx] = refPicSetIdx;
}

uint32_t TComRefPicListModification::getRefPicSetIdxL1(uint32_t idx) const
{
  TCOM_ASSERT(idx<REF_PIC_LIST_NUM_IDX);
  return m_auiRefPicSetIdxL1[idx];
}

void TComRefPicListModification::setRefPicSetIdxL1(uint32_t idx, uint32_t refPicSetIdx)
{
  TCOM_ASSERT(idx<REF_PIC_LIST_NUM_IDX);
  m_auiRefPicSetIdxL1[idx] = refPicSetIdx;
}
