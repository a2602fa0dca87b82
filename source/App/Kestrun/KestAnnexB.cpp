/*
 * Puts the NAL units of an access unit behind start codes of 3 or 4 bytes and reports the size of
 * each.
 */
#include "KestAnnexB.h"

namespace
{
constexpr char START_CODE[4] = {0, 0, 0, 1};

bool isParameterSet(NalUnitType type)
{
  return type == NAL_UNIT_VPS || type == NAL_UNIT_SPS || type == NAL_UNIT_PPS;
}
} // namespace

std::vector<uint32_t> writeByteStreamAccessUnit(std::ostream& out, const AccessUnitNalList& accessUnit)
{
  std::vector<uint32_t> sizes;
  sizes.reserve(accessUnit.size());
  bool first = true;
  for (const auto& nalu : accessUnit)
  {
    const bool longStartCode = first || isParameterSet(nalu->m_nalUnitType);
    const int startCodeLength = longStartCode ? 4 : 3;
    // A 3-byte code skips the leading zero of START_CODE: offset 4 - 3 = 1 leaves 0, 0, 1.
    out.write(START_CODE + (4 - startCodeLength), startCodeLength);
    const std::string bytes = nalu->m_nalUnitData.str();
    out.write(bytes.data(), std::streamsize(bytes.size()));
    sizes.push_back(uint32_t(startCodeLength + bytes.size()));
    first = false;
  }
  return sizes;
}
