#include "TEncSEI.h"

#include "TEncCfg.h"
#include "TEncPictureHash.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPic.h"

#include <vector>

void SEIEncoder::bindEncoder(const TEncCfg* cfg)
{
  TCOM_ASSERT(cfg != nullptr);
  m_pcCfg = cfg;
  m_isInitialized = true;
}

void SEIEncoder::fillDecodedPictureHash(SEIDecodedPictureHash* decodedPictureHashSEI, const TComPic* pcPic,
                                        std::string& digestText, const int bitDepths[NUM_CHANNEL_TYPES]) const
{
  TCOM_ASSERT(m_isInitialized);
  TCOM_ASSERT(decodedPictureHashSEI != NULL);
  TCOM_ASSERT(pcPic != NULL);
  const HashType method = m_pcCfg->getPictureHashMethod();
  TCOM_ASSERT(method != HASHTYPE_NONE);

  const TComPicYuv& recon = *pcPic->getReconstructionYuv();
  std::vector<uint8_t>& digest = decodedPictureHashSEI->m_digest;
  int bytesPerPlane = 0;
  switch (method)
  {
  case HASHTYPE_MD5: bytesPerPlane = computePictureMD5(recon, digest, bitDepths); break;
  case HASHTYPE_CRC: bytesPerPlane = computePictureCRC(recon, digest, bitDepths); break;
  default: bytesPerPlane = computePictureChecksum(recon, digest, bitDepths); break;
  }
  decodedPictureHashSEI->m_hashType = method;
  digestText = digestToHexString(digest, bytesPerPlane);
}
