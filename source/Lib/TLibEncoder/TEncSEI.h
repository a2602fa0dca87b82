// Fills the payload records of the SEI messages the encoder sends; so far the decoded picture
// hash, computed over the in-loop filtered reconstruction.
#pragma once

#include "TLibCommon/SEI.h"
#include "TLibCommon/TypeDef.h"

#include <string>

class TComPic;
class TEncCfg;

class SEIEncoder
{
public:
  SEIEncoder() = default;
  virtual ~SEIEncoder() = default;

  // Once, before any fill operation.
  void bindEncoder(const TEncCfg* cfg);

  // Hash of the configured kind (not none) over the picture's reconstruction; digestText
  // receives it as the picture log line shows it.
  void fillDecodedPictureHash(SEIDecodedPictureHash* decodedPictureHashSEI, const TComPic* pcPic,
                              std::string& digestText, const int bitDepths[NUM_CHANNEL_TYPES]) const;

private:
  const TEncCfg* m_pcCfg = nullptr;
  bool m_isInitialized = false;
};
