// The application object: the parsed configuration; the encoder and the YUV files join it with
// the encode loop.
#pragma once

#include "KestCfg.h"

class KestTop : public KestCfg
{
public:
  KestTop() = default;
  ~KestTop() override = default;
};
