// One picture of the configured GOP structure (options Frame1 to Frame64).
#pragma once

constexpr int MAX_GOP = 64;                            // GOP entries per configuration, extra entries included
constexpr int MAX_GOP_REF_PICS = 16;                   // reference deltas of one entry
constexpr int MAX_GOP_REF_IDCS = MAX_GOP_REF_PICS + 1; // ref idc values of an inter-predicted set

struct GOPEntry
{
  int m_pocOffset = -1; // display position within the GOP, from 1; -1: entry not given
  int m_qpOffset = 0;
  double m_qpFactor = 0.0;
  int m_tcOffsetDiv2 = 0;
  int m_betaOffsetDiv2 = 0;
  int m_temporalId = 0;
  bool m_isReference = false; // set by the GOP verification, not read from the option
  int m_numRefPicsActive = 0;
  char m_sliceType = 'P'; // 'I', 'P' or 'B'
  int m_numRefPics = 0;
  int m_refPicDeltas[MAX_GOP_REF_PICS] = {};
  int m_refPicUsed[MAX_GOP_REF_PICS] = {}; // set by the GOP verification
  int m_interRpsMode = 0;                  // 0 explicit set, 1 predicted with ref idcs, 2 predicted, delta index only
  int m_deltaRpsIdx = 0;
  int m_numRefIdc = 0;
  int m_refIdc[MAX_GOP_REF_IDCS] = {};
  bool m_isEncoded = false;
};
