// A scaling-list file for encodes with custom quantisation matrices.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

// A scaling-list file with a matrix of its own for every list, DC values included.
inline void writeScalingListFile(const std::string& fileName)
{
  const char* sizes[] = {"4X4", "8X8", "16X16", "32X32"};
  const char* lists[] = {"INTRA%s_LUMA", "INTRA%s_CHROMAU", "INTRA%s_CHROMAV",
                         "INTER%s_LUMA", "INTER%s_CHROMAU", "INTER%s_CHROMAV"};
  std::ofstream out(fileName);
  for (int sizeId = 0; sizeId < 4; sizeId++)
  {
    for (int listId = 0; listId < 6; listId++)
    {
      if (sizeId == 3 && listId % 3 != 0)
        continue; // 32x32 chroma matrices repeat the 16x16 ones
      char name[64];
      std::snprintf(name, sizeof(name), lists[listId], sizes[sizeId]);
      out << name << " =\n";
      const int count = sizeId == 0 ? 16 : 64;
      for (int i = 0; i < count; i++)
        out << 8 + (i * 7 + listId * 3 + sizeId) % 40 << (i % 8 == 7 ? ",\n" : ", ");
      out << "\n";
      if (sizeId >= 2)
        out << name << "_DC =\n" << 12 + listId << "\n\n";
    }
  }
}
