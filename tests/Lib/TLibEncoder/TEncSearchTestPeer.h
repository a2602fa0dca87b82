// Test access to the private helpers of the search object the tests check on their own.
#pragma once

#include "TLibEncoder/TEncSearch.h"

#include <utility>

// Forwards each call, arguments unchanged, to the member of the same name on TEncSearch and adds
// no logic of its own. With auto&& parameters and std::forward an lvalue stays an lvalue and an
// rvalue stays an rvalue, and decltype(auto) keeps the exact return type, so a returned reference
// isn't turned into a copy.
class TEncSearchTestPeer
{
public:
  // Keeps a reference and no copy, so the search object must outlive the peer, and calls made
  // through the peer change that same object.
  explicit TEncSearchTestPeer(TEncSearch& search) : m_search(search) {}

  // Motion search.
  decltype(auto) xEstimateMotion(auto&&... args)
  {
    // These members are templates, so a changed signature in TEncSearch shows up only where a test
    // calls the wrapper. A braced list can't be passed, because auto&& doesn't deduce one.
    return m_search.xEstimateMotion(std::forward<decltype(args)>(args)...);
  }
  decltype(auto) xComputeSearchWindow(auto&&... args)
  {
    return m_search.xComputeSearchWindow(std::forward<decltype(args)>(args)...);
  }
  decltype(auto) xStartPointSearch(auto&&... args)
  {
    return m_search.xStartPointSearch(std::forward<decltype(args)>(args)...);
  }
  decltype(auto) xCheckSearchPoint(auto&&... args)
  {
    return m_search.xCheckSearchPoint(std::forward<decltype(args)>(args)...);
  }
  decltype(auto) xDiamondRing(auto&&... args) { return m_search.xDiamondRing(std::forward<decltype(args)>(args)...); }
  decltype(auto) xFullSearch(auto&&... args) { return m_search.xFullSearch(std::forward<decltype(args)>(args)...); }
  decltype(auto) xFractionalSearch(auto&&... args)
  {
    return m_search.xFractionalSearch(std::forward<decltype(args)>(args)...);
  }

  // Inter prediction search.
  decltype(auto) xEstimateMerge(auto&&... args)
  {
    return m_search.xEstimateMerge(std::forward<decltype(args)>(args)...);
  }
  // Called on the class and not on m_search, so a test needs no search object; this holds only as
  // long as the target stays static.
  static decltype(auto) xLimitBiPredMerge(auto&&... args)
  {
    return TEncSearch::xLimitBiPredMerge(std::forward<decltype(args)>(args)...);
  }
  static decltype(auto) xPuOverheadBits(auto&&... args)
  {
    return TEncSearch::xPuOverheadBits(std::forward<decltype(args)>(args)...);
  }

  // Intra search and the syntax writers of its bit estimates.
  decltype(auto) xWriteIntraHeader(auto&&... args)
  {
    return m_search.xWriteIntraHeader(std::forward<decltype(args)>(args)...);
  }
  decltype(auto) xWriteTransformFlags(auto&&... args)
  {
    return m_search.xWriteTransformFlags(std::forward<decltype(args)>(args)...);
  }
  decltype(auto) xWriteCoefficients(auto&&... args)
  {
    return m_search.xWriteCoefficients(std::forward<decltype(args)>(args)...);
  }
  decltype(auto) xStoreIntraLumaResult(auto&&... args)
  {
    return m_search.xStoreIntraLumaResult(std::forward<decltype(args)>(args)...);
  }
  decltype(auto) xCrossComponentAlpha(auto&&... args)
  {
    return m_search.xCrossComponentAlpha(std::forward<decltype(args)>(args)...);
  }
  decltype(auto) xIntraLumaTreeRD(auto&&... args)
  {
    return m_search.xIntraLumaTreeRD(std::forward<decltype(args)>(args)...);
  }
  decltype(auto) xIntraModeBits(auto&&... args)
  {
    return m_search.xIntraModeBits(std::forward<decltype(args)>(args)...);
  }
  static decltype(auto) xInsertSortedCandidate(auto&&... args)
  {
    return TEncSearch::xInsertSortedCandidate(std::forward<decltype(args)>(args)...);
  }

private:
  // Not owned; a reference member also means that a peer can't be reassigned to another search.
  TEncSearch& m_search;
};
