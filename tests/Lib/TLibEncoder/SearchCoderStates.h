// The counting coders a search object works with in the tests: one row of coder states per CU
// depth and the go-on coder, all counting into one bit counter and reset for the slice.
#pragma once

#include "TLibCommon/TComBitStream.h"
#include "TLibCommon/TComSlice.h"
#include "TLibEncoder/TEncBinCoderCABACCounter.h"
#include "TLibEncoder/TEncSbac.h"
#include "TLibEncoder/TEncSearch.h"

#include <cstdint>
#include <memory>
#include <vector>

class SearchCoderStates
{
public:
  void create(uint32_t depths, const TComSlice* slice)
  {
    m_rows.resize(depths);
    for (auto& row : m_rows)
    {
      for (TEncSbac*& state : row)
      {
        state = xNewCounter();
      }
    }
    m_goOn = xNewCounter();
    m_goOn->resetCodingState(slice);
    for (auto& row : m_rows)
    {
      for (TEncSbac* state : row)
      {
        state->copyStateFrom(*m_goOn);
      }
    }
  }

  CoderStateRow* rows() { return m_rows.data(); }
  TEncSbac* goOn() { return m_goOn; }
  TEncSbac& state(uint32_t depth, CoderStateSlot slot) { return *m_rows[depth][slot]; }

private:
  TEncSbac* xNewCounter()
  {
    m_bins.push_back(std::make_unique<TEncBinCABACCounter>());
    m_coders.push_back(std::make_unique<TEncSbac>());
    TEncSbac* coder = m_coders.back().get();
    coder->setBinIf(m_bins.back().get());
    coder->bindBitstream(&m_bitCounter);
    return coder;
  }

  TComBitCounter m_bitCounter;
  std::vector<std::unique_ptr<TEncBinCABACCounter>> m_bins;
  std::vector<std::unique_ptr<TEncSbac>> m_coders;
  std::vector<CoderStateRow> m_rows;
  TEncSbac* m_goOn = nullptr;
};
