// Walker over the residual quadtree of a CU. A chroma block of 4:2:0 or 4:2:2 that would be
// smaller than 4x4 is not split but handled once with one of the four luma sections, and a
// 4:2:2 chroma block is reached as two stacked squares through a vertical split.
#pragma once

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TypeDef.h"

#include <algorithm>
#include <cstdint>

class TComDataCU;

enum TuSplitMode : int
{
  TU_NO_SPLIT = 0,       // one section
  TU_VERTICAL_SPLIT = 1, // two sections stacked vertically (the squares of 4:2:2 chroma)
  TU_QUAD_SPLIT = 2,     // four sections in z-order
  NUMBER_OF_TU_SPLIT_MODES = 3
};

constexpr uint32_t RExt__GOLOMB_RICE_ADAPTATION_STATISTICS_SETS = 4;

class TComTU
{
public:
  // Root over the CU at z-order index cuPartIdx of the CTU, sized for depth cuDepth.
  TComTU(TComDataCU* pcCU, uint32_t cuPartIdx, uint32_t cuDepth);
  // Section 0 of a split of parent. A component not split with luma at this level is handled
  // with the last section when processLastOfLevel is set, else with the first. keepDepth leaves
  // the transform depths unchanged (the 4:2:2 square pair); sourceComp is the component whose
  // partition index the child starts from.
  TComTU(const TComTU& parent, bool processLastOfLevel, TuSplitMode splitMode = TU_QUAD_SPLIT, bool keepDepth = false,
         ColourComponent sourceComp = COMPONENT_Y);

  const TComRect& getComponentRect(ColourComponent compId) const { return mRect[compId]; }
  // The component has samples in the current section.
  bool ProcessComponentSection(ColourComponent compId) const { return mRect[compId].width != 0; }
  // The component is split together with luma at this level.
  bool coversAllSections(ColourComponent compId) const { return m_abCodeAll[compId]; }

  uint32_t getCuPartIdx() const { return m_uiCuPartIdx; }
  uint32_t getTuRelPartIdx(ColourComponent compId) const
  {
    return m_abCodeAll[compId] ? m_uiTuPartIdx : m_uiTuPartIdx & ~3u;
  }
  // Z-order index in the CTU where the data of the component for this node live.
  uint32_t getTuAbsPartIdx(ColourComponent compId) const { return m_uiCuPartIdx + getTuRelPartIdx(compId); }
  uint32_t getPartIdxStep() const { return m_uiPartIdxStep; }
  // Partitions the component's block covers: one not split with luma spans every section.
  uint32_t getComponentPartCount(ColourComponent compId) const
  {
    return m_abCodeAll[compId] ? m_uiPartIdxStep : m_uiPartIdxStep * getSectionCount();
  }

  TComDataCU* getCu() const { return m_pcCU; }
  const TComTU* getParent() const { return m_pcParent; }
  ChromaFormatIdc getChromaFormat() const { return m_chromaFormat; }
  uint32_t getCuDepth() const { return m_uiCuDepth; }
  uint32_t getSection() const { return m_uiSection; }
  uint32_t getSectionCount() const { return 1u << m_splitMode; }
  TuSplitMode getSplitMode() const { return m_splitMode; }
  bool processesLastOfLevel() const { return m_bProcessLastOfLevel; }

  // Real splits of the component from the CU to this node, and the same counted from the CTU.
  uint32_t getTransformDepth(ColourComponent compId) const { return m_auiTransformDepth[compId]; }
  uint32_t getTransformDepthTotal(ColourComponent compId) const { return m_uiCuDepth + m_auiTransformDepth[compId]; }
  // Start of the component's coefficients in the CTU's coefficient buffer of that component.
  uint32_t getCoeffOffset(ColourComponent compId) const { return m_auiCoeffOffset[compId]; }
  int getLog2LumaSize() const { return m_iLog2LumaSize; }
  int getEquivalentLog2Size(ColourComponent compId) const;

  // Luma of an intra CU; callers add the 4x4 condition for the DST.
  bool usesDst(ColourComponent compId) const;
  bool isResidualRotated(ColourComponent compId) const;
  // Golomb-Rice statistics set 0..3: 2 for chroma, plus 1 for transform skip or bypass.
  uint32_t riceStatisticsSet(ColourComponent compId) const;

protected:
  // Cr walks exactly as Cb (same scaling, same splits): the walker steps Cb and copies it.
  void xMirrorCbToCr();

  ChromaFormatIdc m_chromaFormat = CHROMA_420;
  bool m_bProcessLastOfLevel = true;
  uint32_t m_uiCuDepth = 0;
  uint32_t m_auiTransformDepth[MAX_NUM_COMPONENT] = {};
  uint32_t m_uiSection = 0;
  TuSplitMode m_splitMode = TU_NO_SPLIT;
  TComRect mRect[MAX_NUM_COMPONENT];
  bool m_abCodeAll[MAX_NUM_COMPONENT] = {true, true, true};
  uint32_t m_auiSavedWidth[MAX_NUM_COMPONENT] = {};
  uint32_t m_auiCoeffOffset[MAX_NUM_COMPONENT] = {};
  uint32_t m_uiCuPartIdx = 0;
  uint32_t m_uiTuPartIdx = 0;
  uint32_t m_uiPartIdxStep = 0;
  TComDataCU* m_pcCU = nullptr;
  int m_iLog2LumaSize = 0;
  const TComTU* m_pcParent = nullptr;
};

// Walks the sections of one split level: construct a child of the parent, process it, and
// call advance while it returns true.
class TComTUIterator : public TComTU
{
public:
  // Root over the CU at its stored depth.
  TComTUIterator(TComDataCU* pcCU, uint32_t cuPartIdx);
  TComTUIterator(const TComTU& parent, bool processLastOfLevel, TuSplitMode splitMode = TU_QUAD_SPLIT,
                 bool keepDepth = false, ColourComponent sourceComp = COMPONENT_Y)
      : TComTU(parent, processLastOfLevel, splitMode, keepDepth, sourceComp)
  {
  }

  // Moves to the next section of parent; false once every section has been visited.
  bool advance(const TComTU& parent);
};

// Inline: the residual searches build and step these for every trial.
inline TComTU::TComTU(const TComTU& parent, bool processLastOfLevel, TuSplitMode splitMode, bool keepDepth,
                      ColourComponent sourceComp)
    : m_chromaFormat(parent.m_chromaFormat), m_bProcessLastOfLevel(processLastOfLevel), m_uiCuDepth(parent.m_uiCuDepth),
      m_splitMode(splitMode), m_uiCuPartIdx(parent.m_uiCuPartIdx), m_pcCU(parent.m_pcCU),
      m_iLog2LumaSize(parent.m_iLog2LumaSize - (splitMode == TU_QUAD_SPLIT ? 1 : 0)), m_pcParent(&parent)
{
  const bool parentCodesSource = parent.m_abCodeAll[sourceComp];
  m_uiTuPartIdx = parent.getTuRelPartIdx(sourceComp);
  const uint32_t baseStep =
      parentCodesSource ? parent.m_uiPartIdxStep : parent.getSectionCount() * parent.m_uiPartIdxStep;
  m_uiPartIdxStep = std::max(1u, baseStep >> uint32_t(splitMode));

  const uint32_t depthIncrement = (keepDepth || splitMode == TU_NO_SPLIT) ? 0 : 1;
  for (uint32_t c = COMPONENT_Y; c <= COMPONENT_Cb; c++)
  {
    const TComRect& parentRect = parent.mRect[c];
    TComRect& rect = mRect[c];
    rect = parentRect;
    m_auiTransformDepth[c] = parent.m_auiTransformDepth[c] + depthIncrement;
    m_auiCoeffOffset[c] = parent.m_auiCoeffOffset[c];
    m_abCodeAll[c] = true;

    if (splitMode == TU_VERTICAL_SPLIT)
    {
      rect.height = parentRect.height / 2;
    }
    else if (splitMode == TU_QUAD_SPLIT)
    {
      const uint32_t halfWidth = parentRect.width / 2;
      const uint32_t halfHeight = parentRect.height / 2;
      if ((halfWidth >= 4 && halfHeight >= 4) || halfWidth == 0)
      {
        rect.width = halfWidth;
        rect.height = halfHeight;
      }
      else if (halfWidth * halfHeight < 16)
      {
        // Too small to split: the block stays whole and is handled with one section.
        m_abCodeAll[c] = false;
        m_auiTransformDepth[c]--;
      }
      else
      {
        const uint32_t longSide = halfWidth * halfHeight / 4;
        rect.width = halfWidth < halfHeight ? 4 : longSide;
        rect.height = halfWidth < halfHeight ? longSide : 4;
      }
    }

    m_auiSavedWidth[c] = rect.width;
    if (!m_abCodeAll[c] && processLastOfLevel)
    {
      rect.width = 0;
    }
  }
  xMirrorCbToCr();
}

inline void TComTU::xMirrorCbToCr()
{
  mRect[COMPONENT_Cr] = mRect[COMPONENT_Cb];
  m_auiTransformDepth[COMPONENT_Cr] = m_auiTransformDepth[COMPONENT_Cb];
  m_auiCoeffOffset[COMPONENT_Cr] = m_auiCoeffOffset[COMPONENT_Cb];
  m_abCodeAll[COMPONENT_Cr] = m_abCodeAll[COMPONENT_Cb];
  m_auiSavedWidth[COMPONENT_Cr] = m_auiSavedWidth[COMPONENT_Cb];
}

inline bool TComTUIterator::advance(const TComTU& parent)
{
  for (uint32_t c = COMPONENT_Y; c <= COMPONENT_Cb; c++)
  {
    TComRect& rect = mRect[c];
    m_auiCoeffOffset[c] += rect.width * rect.height;
    if (m_bProcessLastOfLevel)
    {
      rect.width = m_auiSavedWidth[c];
    }
    if (m_abCodeAll[c])
    {
      const TComRect& parentRect = parent.getComponentRect(ColourComponent(c));
      rect.x0 += rect.width;
      if (rect.x0 >= parentRect.x0 + parentRect.width)
      {
        rect.x0 = parentRect.x0;
        rect.y0 += rect.height;
      }
    }
    else if (!m_bProcessLastOfLevel || m_uiSection != 2)
    {
      // A block handled with one section keeps the parent's position and has no samples in
      // the other sections.
      rect.width = 0;
    }
  }
  xMirrorCbToCr();
  m_uiSection++;
  m_uiTuPartIdx += m_uiPartIdxStep;
  return m_uiSection < getSectionCount();
}
