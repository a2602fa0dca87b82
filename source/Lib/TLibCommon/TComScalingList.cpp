/*
 * Holds the quantisation matrices per size and list, fills them from built-in defaults or a text
 * file, and finds out which of them can be signalled by reference instead of value by value. All
 * loops address a matrix by sizeId and listId, with lists 0 to 2 intra and 3 to 5 inter. The DC
 * value is kept beside the coefficients and matters on its own only from 16x16 up. readFromFile
 * may leave a DC of 0, which stands for a request for the default matrix and is resolved by a
 * later call of fixZeroDcMatrices.
 */
#include "TComScalingList.h"

#include "TComAssert.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
// Flat matrix used for every 4x4 list, intra and inter alike.
constexpr int g_quantTSDefault4x4[16] = {
  16, 16, 16, 16,
  16, 16, 16, 16,
  16, 16, 16, 16,
  16, 16, 16, 16};

// H.265 Table 7-6, intra (matrixId 0..2), raster order.
constexpr int g_quantIntraDefault8x8[MAX_MATRIX_COEF_NUM] = {
  16, 16, 16, 16, 17, 18, 21, 24,
  16, 16, 16, 16, 17, 19, 22, 25,
  16, 16, 17, 18, 20, 22, 25, 29,
  16, 16, 18, 21, 24, 27, 31, 36,
  17, 17, 20, 24, 30, 35, 41, 47,
  18, 19, 22, 27, 35, 44, 54, 65,
  21, 22, 25, 31, 41, 54, 70, 88,
  24, 25, 29, 36, 47, 65, 88, 115};

// H.265 Table 7-6, inter (matrixId 3..5), raster order.
constexpr int g_quantInterDefault8x8[MAX_MATRIX_COEF_NUM] = {
  16, 16, 16, 16, 17, 18, 20, 24,
  16, 16, 16, 17, 18, 20, 24, 25,
  16, 16, 17, 18, 20, 24, 25, 28,
  16, 17, 18, 20, 24, 25, 28, 33,
  17, 18, 20, 24, 25, 28, 33, 41,
  18, 20, 24, 25, 28, 33, 41, 54,
  20, 24, 25, 28, 33, 41, 54, 71,
  24, 25, 28, 33, 41, 54, 71, 91};

// Search tokens of the file format as well as printed names, indexed by sizeId and listId. From
// 16x16 up the luma names, and the 16x16 chroma names, are prefixes of their DC names, which the
// lookup has to allow for.
constexpr const char* g_matrixNames[SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM] = {
  {"INTRA4X4_LUMA", "INTRA4X4_CHROMAU", "INTRA4X4_CHROMAV", "INTER4X4_LUMA", "INTER4X4_CHROMAU", "INTER4X4_CHROMAV"},
  {"INTRA8X8_LUMA", "INTRA8X8_CHROMAU", "INTRA8X8_CHROMAV", "INTER8X8_LUMA", "INTER8X8_CHROMAU", "INTER8X8_CHROMAV"},
  {"INTRA16X16_LUMA", "INTRA16X16_CHROMAU", "INTRA16X16_CHROMAV", "INTER16X16_LUMA", "INTER16X16_CHROMAU",
   "INTER16X16_CHROMAV"},
  {"INTRA32X32_LUMA", "INTRA32X32_CHROMAU_FROM16x16_CHROMAU", "INTRA32X32_CHROMAV_FROM16x16_CHROMAV", "INTER32X32_LUMA",
   "INTER32X32_CHROMAU_FROM16x16_CHROMAU", "INTER32X32_CHROMAV_FROM16x16_CHROMAV"},
};

// The two empty rows hold null pointers: 4x4 and 8x8 matrices have no DC entry in the file, and
// readFromFile passes that null on to findLine as "nothing excluded".
constexpr const char* g_dcNames[SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM] = {
  {},
  {},
  {"INTRA16X16_LUMA_DC", "INTRA16X16_CHROMAU_DC", "INTRA16X16_CHROMAV_DC", "INTER16X16_LUMA_DC",
   "INTER16X16_CHROMAU_DC", "INTER16X16_CHROMAV_DC"},
  {"INTRA32X32_LUMA_DC", "INTRA32X32_CHROMAU_DC_FROM16x16_CHROMAU", "INTRA32X32_CHROMAV_DC_FROM16x16_CHROMAV",
   "INTER32X32_LUMA_DC", "INTER32X32_CHROMAU_DC_FROM16x16_CHROMAU", "INTER32X32_CHROMAV_DC_FROM16x16_CHROMAV"},
};

// 32x32 chroma matrices are copies of the 16x16 ones: never read from a file nor printed.
constexpr bool isCopiedChroma32x32(uint32_t sizeId, uint32_t listId)
{
  // Lists 0 and 3 are luma; 1, 2, 4 and 5 are chroma.
  return sizeId == SCALING_LIST_32x32 && listId % 3 != 0;
}

constexpr size_t MAX_LINE_SIZE = 1024; // longer lines are read in pieces

struct FileCloser
{
  // unique_ptr calls this only for a non-null handle, so a failed fopen never reaches fclose,
  // while every early return of readFromFile closes the file.
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Reads the next value like the conversion "%d,": optional white space (line feeds included),
// a decimal integer, then a comma when one follows. Magnitudes saturate at INT_MAX so that an
// oversized number is reported as out of range rather than wrapping into range.
bool readValue(std::FILE* file, int& value)
{
  int c = std::fgetc(file);
  while (c != EOF && std::isspace(c))
  {
    c = std::fgetc(file);
  }
  bool negative = false;
  if (c == '+' || c == '-')
  {
    negative = c == '-';
    c = std::fgetc(file);
  }
  if (c == EOF || !std::isdigit(c))
  {
    if (c != EOF)
    {
      // The offending character stays unread, but a sign consumed before it does not come back.
      std::ungetc(c, file);
    }
    return false;
  }
  long long magnitude = 0;
  while (c != EOF && std::isdigit(c))
  {
    // The sum is formed in 64 bits, where even INT_MAX * 10 + 9 fits, and is then cut back to
    // INT_MAX, so any number of digits can follow without overflow.
    magnitude = std::min<long long>(magnitude * 10 + (c - '0'), INT_MAX);
    c = std::fgetc(file);
  }
  // Only a comma directly after the digits is swallowed. In "16 ,17" the space is put back, and
  // the next call skips it, meets the comma and fails.
  if (c != ',' && c != EOF)
  {
    std::ungetc(c, file);
  }
  value = static_cast<int>(negative ? -magnitude : magnitude);
  return true;
}

// Positions the file after the first line holding `name` but not `excluded` (when given).
bool findLine(std::FILE* file, const char* name, const char* excluded)
{
  // Each search starts at the top of the file, which is what lets the matrices appear in any
  // order.
  std::rewind(file);
  char line[MAX_LINE_SIZE];
  while (std::fgets(line, sizeof(line), file) != nullptr)
  {
    // The whole matching line has been consumed by now, so values are read from the following line
    // on; anything after the name is ignored.
    if (std::strstr(line, name) != nullptr && (excluded == nullptr || std::strstr(line, excluded) == nullptr))
    {
      return true;
    }
  }
  return false;
}
} // namespace

// Gives every matrix its full storage up front, since the copy and read methods write through
// plain pointers and never resize. The coefficients are zeros, not defaults, until one of the
// loading methods runs.
TComScalingList::TComScalingList()
{
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      m_scalingListCoef[sizeId][listId].assign(scalingListCoefCount(sizeId), 0);
    }
  }
}

// Sizes above 4x4 share the two 8x8 tables, because 16x16 and 32x32 matrices are also held as 8x8
// coefficients plus a DC value.
const int* TComScalingList::defaultMatrixFor(uint32_t sizeId, uint32_t listId)
{
  switch (sizeId)
  {
  case 0:
    return g_quantTSDefault4x4;
  case 1:
  case 2:
  case 3:
    return listId < SCALING_LIST_NUM / 2 ? g_quantIntraDefault8x8 : g_quantInterDefault8x8;
  default:
    break;
  }
  TCOM_ASSERT(0);
  return nullptr;
}

// A list that refers to itself means the default matrix; any other refListId copies that list of
// the same size. The DC value is not touched, so the caller has to set it.
void TComScalingList::xCopyReferenceMatrix(uint32_t sizeId, uint32_t listId, uint32_t refListId)
{
  const int* source = refListId == listId ? defaultMatrixFor(sizeId, refListId) : getScalingListAddress(sizeId, refListId);
  std::copy_n(source, scalingListCoefCount(sizeId), getScalingListAddress(sizeId, listId));
}

void TComScalingList::resetToDefaultMatrix(uint32_t sizeId, uint32_t listId)
{
  xCopyReferenceMatrix(sizeId, listId, listId);
  setScalingListDC(sizeId, listId, SCALING_LIST_DC);
}

void TComScalingList::loadDefaultMatrices()
{
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      resetToDefaultMatrix(sizeId, listId);
    }
  }
}

// Must run after readFromFile, which accepts a DC of 0 but does not replace the matrix itself. For
// 4x4 and 8x8 the DC is the first coefficient, so a file matrix starting with 0 ends up as the
// default here. A 32x32 chroma list copied from a 16x16 one with DC 0 carries the 0 along and is
// reset too.
void TComScalingList::fixZeroDcMatrices()
{
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      if (getScalingListDC(sizeId, listId) == 0)
      {
        resetToDefaultMatrix(sizeId, listId);
      }
    }
  }
}

bool TComScalingList::xMatchesDefault(uint32_t sizeId, uint32_t listId) const
{
  const int* coef = getScalingListAddress(sizeId, listId);
  // Below 16x16 the DC needs no check of its own, as it doubles as the first coefficient, which
  // std::equal has already compared.
  return std::equal(coef, coef + scalingListCoefCount(sizeId), defaultMatrixFor(sizeId, listId)) &&
         (sizeId < 2 || getScalingListDC(sizeId, listId) == SCALING_LIST_DC);
}

bool TComScalingList::usesNonDefaultMatrices() const
{
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      if (!xMatchesDefault(sizeId, listId))
      {
        return true;
      }
    }
  }
  return false;
}

// Tries the list itself first, meaning the default matrix, then lower lists from the nearest down.
// The first match is stored as reference and the prediction flag cleared; without a match the flag
// is set and the matrix has to be coded explicitly. Lists above listId are never considered, since
// a reference can only point to a matrix already coded.
void TComScalingList::findPredictingMatrix(uint32_t sizeId, uint32_t listId)
{
  // At 32x32 a list is compared only with the one of the same component: list 4 tries 4 and then
  // 1, whereas at 8x8 it tries 4, 3, 2, 1, 0.
  const int step = sizeId == SCALING_LIST_32x32 ? 3 : 1;
  const uint32_t count = scalingListCoefCount(sizeId);
  const int* coef = getScalingListAddress(sizeId, listId);
  // The counter is signed so that stepping below 0 ends the loop; an unsigned one would wrap
  // around.
  for (int candidate = static_cast<int>(listId); candidate >= 0; candidate -= step)
  {
    const uint32_t refListId = static_cast<uint32_t>(candidate);
    // Repeating the default implies the default DC (16); repeating another list copies its DC.
    const bool matches = refListId == listId
                           ? xMatchesDefault(sizeId, listId)
                           : std::equal(coef, coef + count, getScalingListAddress(sizeId, refListId)) &&
                               (sizeId < 2 || getScalingListDC(sizeId, refListId) == getScalingListDC(sizeId, listId));
    if (matches)
    {
      setRefMatrixId(sizeId, listId, refListId);
      setScalingListPredModeFlag(sizeId, listId, false);
      return;
    }
  }
  setScalingListPredModeFlag(sizeId, listId, true);
}

void TComScalingList::printFileFormatHelp()
{
  std::printf(
    "The scaling list file specifies all matrices and their DC values; none can be missing,\n"
    "but their order is arbitrary.\n\n"
    "The matrices are specified by:\n"
    "<matrix name><unchecked data>\n"
    "  <value>,<value>,<value>,....\n\n"
    "  Line-feeds can be added arbitrarily between values, and the number of values needs to be\n"
    "  at least the number of entries for the matrix (superfluous entries are ignored).\n"
    "  The <unchecked data> is text on the same line as the matrix that is not checked\n"
    "  except to ensure that the matrix name token is unique. It is recommended that it is ' ='\n"
    "  The values in the matrices are the absolute values (1-255), not the delta values as\n"
    "  exchanged between the encoder and decoder\n\n"
    "The DC values (for matrix sizes larger than 8x8) are specified by:\n"
    "<matrix name>_DC<unchecked data>\n"
    "  <value>\n");
  std::printf("The permitted matrix names are:\n");
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      if (!isCopiedChroma32x32(sizeId, listId))
      {
        std::printf("  %s\n", g_matrixNames[sizeId][listId]);
      }
    }
  }
}

// Writes the format that readFromFile parses: the name on a line of its own, values each followed
// by a comma, and a separate DC entry from 16x16 up. The output can therefore serve as a template
// for a scaling list file.
void TComScalingList::printMatrices() const
{
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    const uint32_t width = sizeId == 0 ? 4 : 8;
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      if (isCopiedChroma32x32(sizeId, listId))
      {
        continue;
      }
      std::printf("%s =\n  ", g_matrixNames[sizeId][listId]);
      const int* coef = getScalingListAddress(sizeId, listId);
      for (uint32_t y = 0; y < width; y++)
      {
        for (uint32_t x = 0; x < width; x++)
        {
          std::printf("%3d, ", coef[y * width + x]);
        }
        std::printf(y + 1 < width ? "\n  " : "\n");
      }
      if (sizeId >= 2)
      {
        std::printf("%s = \n  %3d\n", g_dcNames[sizeId][listId], getScalingListDC(sizeId, listId));
      }
      std::printf("\n");
    }
  }
}

// Returns true on failure and false on success. Matrices are overwritten as they are read, so
// after a failure the object holds a mix of new and previous values. A null or empty name does not
// return at all: help and the matrices currently held are printed and the process exits with
// status 1.
bool TComScalingList::readFromFile(const char* fileName)
{
  if (fileName == nullptr || fileName[0] == '\0')
  {
    std::fprintf(stderr, "Error: no scaling list file specified. Help on scaling lists being output\n");
    printFileFormatHelp();
    std::printf("\n\nExample scaling list file using default values:\n\n");
    printMatrices();
    std::exit(1);
  }

  const FileHandle file(std::fopen(fileName, "r"));
  if (!file)
  {
    std::fprintf(stderr, "Error: cannot open scaling list file %s for reading\n", fileName);
    return true;
  }
  std::FILE* fp = file.get();

  // Sizes must be visited in ascending order, because the 32x32 chroma lists are copied from 16x16
  // lists that have to be read by then.
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    const uint32_t count = scalingListCoefCount(sizeId);
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      int* coef = getScalingListAddress(sizeId, listId);
      if (isCopiedChroma32x32(sizeId, listId))
      {
        std::copy_n(getScalingListAddress(2, listId), count, coef);
        setScalingListDC(sizeId, listId, getScalingListDC(2, listId));
        continue;
      }

      const char* matrixName = g_matrixNames[sizeId][listId];
      const char* dcName = g_dcNames[sizeId][listId];
      // Excluding the DC name keeps a search for INTRA16X16_LUMA from stopping at a line with
      // INTRA16X16_LUMA_DC, which may come first in the file.
      if (!findLine(fp, matrixName, dcName))
      {
        std::fprintf(stderr, "Error: cannot find Matrix %s from scaling list file %s\n", matrixName, fileName);
        return true;
      }
      // Values beyond count are simply left unread; the next findLine rewinds past them.
      for (uint32_t i = 0; i < count; i++)
      {
        int value = 0;
        if (!readValue(fp, value))
        {
          std::fprintf(stderr, "Error: cannot read value #%u for Matrix %s from scaling list file %s at file position %ld\n",
                       i, matrixName, fileName, std::ftell(fp));
          return true;
        }
        // A coded value of 0 would divide by zero in the quantiser; only the first value of a 4x4
        // or 8x8 matrix, which doubles as its DC value, may be 0 to ask for the default matrix.
        const int minValue = (sizeId < 2 && i == 0) ? 0 : 1;
        // In an 8x8 matrix a 0 passes as entry 0 but is rejected as entry 5; in a 16x16 matrix it
        // is rejected everywhere, as the request for the default is made through the DC entry
        // there.
        if (value < minValue || value > 255)
        {
          std::fprintf(stderr,
                       "Error: QMatrix entry #%u of value %d for Matrix %s from scaling list file %s at file position "
                       "%ld is out of range (%d to 255)\n",
                       i, value, matrixName, fileName, std::ftell(fp), minValue);
          return true;
        }
        coef[i] = value;
      }
      // Final for 4x4 and 8x8; from 16x16 up the DC read below replaces it.
      setScalingListDC(sizeId, listId, coef[0]);

      if (sizeId >= 2)
      {
        if (!findLine(fp, dcName, nullptr))
        {
          std::fprintf(stderr, "Error: cannot find DC Matrix %s from scaling list file %s\n", dcName, fileName);
          return true;
        }
        int dc = 0;
        if (!readValue(fp, dc))
        {
          std::fprintf(stderr, "Error: cannot read DC %s from scaling list file %s at file position %ld\n", dcName,
                       fileName, std::ftell(fp));
          return true;
        }
        // Unlike the coefficients, a DC of 0 is accepted for these sizes, to be turned into the
        // default matrix by fixZeroDcMatrices.
        if (dc < 0 || dc > 255)
        {
          std::fprintf(stderr,
                       "Error: DC value %d for Matrix %s from scaling list file %s at file position %ld is out of "
                       "range (0 to 255)\n",
                       dc, matrixName, fileName, std::ftell(fp));
          return true;
        }
        setScalingListDC(sizeId, listId, dc);
      }
    }
  }
  return false;
}
