/*
 * Collects one record per CU while a CTU is being decided, then writes the records as labelled
 * training lines. beginCtu empties the store, recordCu creates or refreshes a record, and the
 * other record methods add results to a record that already exists, so they must follow recordCu
 * for the same depth and slot. writeCtu takes the labels from the finished CTU, which is why the
 * lines wait until the recursion is over, and then empties the store again. A file that cannot be
 * opened, or a write error seen in writeCtu, ends the program.
 */
#include "TEncSvmFeatureDump.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"

#include <algorithm>

#include <cstdlib>
#include <cstring>

namespace
{
constexpr uint32_t PARTS_PER_CTU = 256; // 4x4 partitions of a 64x64 CTU

// The CTU's final decision split the CU of this depth and slot (at depth 3: NxN).
bool isSplit(const TComDataCU& ctu, uint32_t depth, uint32_t slot)
{
  // First 4x4 partition of the CU: slot 5 at depth 2 starts at 5 * (256 >> 4) = 80.
  const uint32_t part = slot * (PARTS_PER_CTU >> (2 * depth));
  const uint32_t size = 64u >> depth;
  // An NxN CU keeps its width of 8, so at the deepest level the partition size has to tell the
  // split.
  if (depth == SVM_NUM_DEPTHS - 1)
    return ctu.getWidth(part) == size && ctu.getPartitionSize(part) == SIZE_NxN;
  return ctu.getWidth(part) < size;
}

void printCost(std::FILE* file, const char* name, double cost)
{
  if (cost >= MAX_DOUBLE)
    std::fprintf(file, " %s=inf", name);
  else
    std::fprintf(file, " %s=%.17g", name, cost);
}
} // namespace

TEncSvmFeatureDump::TEncSvmFeatureDump(const std::string& fileName) : m_fileName(fileName)
{
  m_file = std::fopen(fileName.c_str(), "w");
  if (m_file == nullptr)
  {
    std::fprintf(stderr, "Error: cannot open the SVM feature dump file %s\n", fileName.c_str());
    std::exit(1);
  }
  // Room for the 85 CUs of depths 0 to 3, so a CTU's records fit without reallocation.
  m_records.reserve(1 + 4 + 16 + 64);
}

TEncSvmFeatureDump::~TEncSvmFeatureDump()
{
  if (std::fclose(m_file) != 0)
  {
    std::fprintf(stderr, "Error: cannot write the SVM feature dump file %s\n", m_fileName.c_str());
  }
}

void TEncSvmFeatureDump::beginCtu()
{
  m_records.clear();
  std::memset(m_recordIndex, 0, sizeof(m_recordIndex));
}

void TEncSvmFeatureDump::recordCu(uint32_t depth, uint32_t slot)
{
  TCOM_ASSERT(depth < uint32_t(SVM_NUM_DEPTHS) && slot < (1u << (2 * depth)));
  int& index = m_recordIndex[depth][slot];
  // Zero means no record yet, so the position is stored plus one: the first record gets index 1
  // and sits in m_records[0].
  if (index == 0)
  {
    m_records.push_back(Record{depth, slot, {}});
    index = int(m_records.size());
  }
  std::memcpy(m_records[size_t(index - 1)].features, g_cuFeatures, sizeof(g_cuFeatures));
}

TEncSvmFeatureDump::Record* TEncSvmFeatureDump::xFind(uint32_t depth, uint32_t slot)
{
  TCOM_ASSERT(depth < uint32_t(SVM_NUM_DEPTHS) && slot < (1u << (2 * depth)));
  const int index = m_recordIndex[depth][slot];
  return index == 0 ? nullptr : &m_records[size_t(index - 1)];
}

void TEncSvmFeatureDump::recordLumaCoded(uint32_t depth, uint32_t slot, bool lumaCoded)
{
  Record* r = xFind(depth, slot);
  if (r != nullptr)
    r->lumaCoded = lumaCoded;
}

void TEncSvmFeatureDump::recordUnsplitCost(uint32_t depth, uint32_t slot, double cost)
{
  // A CU whose features were not recorded has no entry, and its cost is dropped.
  Record* r = xFind(depth, slot);
  if (r != nullptr)
    r->unsplitCost = std::min(r->unsplitCost, cost);
}

void TEncSvmFeatureDump::recordSplitCost(uint32_t depth, uint32_t slot, double cost)
{
  Record* r = xFind(depth, slot);
  if (r != nullptr)
    r->splitCost = std::min(r->splitCost, cost);
}

void TEncSvmFeatureDump::writeCtu(const TComDataCU& depth0BestCu)
{
  const int poc = depth0BestCu.getPic()->getPOC();
  for (const Record& r : m_records)
  {
    std::fprintf(m_file, "%s", isSplit(depth0BestCu, r.depth, r.slot) ? "+1" : "-1");
    const int n = svmOfflineFeatureCount(int(r.depth));
    for (int k = 0; k < n; k++)
    {
      std::fprintf(m_file, " %d:%.17g", k + 1, r.features[k]);
    }
    std::fprintf(m_file, " # depth=%u poc=%d ctu=%u slot=%u", r.depth, poc, depth0BestCu.getCtuRsAddr(), r.slot);
    printCost(m_file, "unsplit", r.unsplitCost);
    printCost(m_file, "split", r.splitCost);
    std::fprintf(m_file, " cbf=%d\n", r.lumaCoded ? 1 : 0);
  }
  if (std::ferror(m_file) != 0)
  {
    std::fprintf(stderr, "Error: cannot write the SVM feature dump file %s\n", m_fileName.c_str());
    std::exit(1);
  }
  beginCtu();
}
