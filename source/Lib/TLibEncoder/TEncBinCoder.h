// Interface of the bin coders: the real CABAC engine and its counting twin.
#pragma once

#include "TLibCommon/ContextModel.h"
#include "TLibCommon/TComBitStream.h"

#include <cstdint>

class TEncBinCABAC;

class TEncBinIf
{
public:
  virtual void bindBitstream(TComBitIf* bitstream) = 0;
  virtual void unbindBitstream() = 0;
  virtual void startCoding() = 0;
  virtual void finishCoding() = 0;
  virtual void copyCoderState(const TEncBinIf& src) = 0;
  virtual void flushWithStopBit() = 0;
  virtual void restartCoding() = 0;
  virtual void alignForPcm() = 0;
  virtual void putPcmCode(uint32_t code, uint32_t length) = 0;
  virtual void resetBitCount() = 0;
  virtual uint32_t getWrittenBitCount() const = 0;
  virtual void codeBin(uint32_t bin, ContextModel& ctx) = 0;
  virtual void codeBypassBin(uint32_t bin) = 0;
  // The first bin is the most significant of numBins.
  virtual void codeBypassBins(uint32_t bins, uint32_t numBins) = 0;
  virtual void codeTerminatingBin(uint32_t bin) = 0;
  virtual void alignBypassRange() = 0;
  virtual TEncBinCABAC* asCabacCoder() { return nullptr; }
  virtual const TEncBinCABAC* asCabacCoder() const { return nullptr; }
  virtual ~TEncBinIf() = default;
};
