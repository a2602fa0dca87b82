// Sample loops of intra prediction: reference smoothing (H.265 8.4.4.2.3), planar (8.4.4.2.4),
// DC (8.4.4.2.5) and angular (8.4.4.2.6) predictors with their boundary filters.
#include "TLibCommon/TComPrediction.h"

#include "TLibCommon/TComAssert.h"

#include <bit>
#include <cstdlib>
#include <type_traits>

namespace
{
// Sized for the longest reference line: a 2N-sample side plus the corner at index 0.
constexpr int MAX_REF_SIDE = 2 * MAX_CTU_SIZE + 1; // corner plus two block sides

// Equals the logarithm only for a power of two, as the count of trailing zero bits: 32 gives 5,
// but 12 would give 2.
int log2Of(uint32_t size)
{
  return std::countr_zero(size);
}
} // namespace

// Both buffers are grids of 2 * width + 1 samples a row, of which just the first row (above) and
// first column (left) are used, meeting at the corner in index 0. For width 8 the above samples
// are 1 to 16 and the left ones 17, 34 and so on. src and dst must be distinct, since the
// three-tap filter reads neighbours that in place would already be smoothed.
void TComPrediction::xFilterReferenceSamples(const Sample* src, Sample* dst, uint32_t width, uint32_t height,
                                             bool strong)
{
  const int stride = static_cast<int>(2 * width + 1);
  const int w2 = static_cast<int>(2 * width);
  const int h2 = static_cast<int>(2 * height);
  const int topLeft = src[0];
  const int topRight = src[w2];
  const int bottomLeft = src[h2 * stride];
  // The two far ends lack an outer neighbour and stay unfiltered in both modes. The corner copy
  // lasts only in the strong mode; the normal filter overwrites it below.
  dst[0] = src[0];
  dst[w2] = src[w2];
  dst[h2 * stride] = src[h2 * stride];

  if (strong)
  {
    // The two weights add up to the side length, so the division is a shift and half the length
    // rounds it. With height 32, j = 32 gives (32 * bottomLeft + 32 * topLeft + 32) >> 6, the
    // rounded mean of the ends.
    const int shiftLeft = log2Of(2 * height);
    const int shiftAbove = log2Of(2 * width);
    for (int j = 1; j < h2; j++)
    {
      dst[j * stride] =
          static_cast<Sample>((j * bottomLeft + (h2 - j) * topLeft + static_cast<int>(height)) >> shiftLeft);
    }
    for (int j = 1; j < w2; j++)
    {
      dst[j] = static_cast<Sample>(((w2 - j) * topLeft + j * topRight + static_cast<int>(width)) >> shiftAbove);
    }
    return;
  }

  // The corner's neighbours lie on different sides: the first left sample and the first above
  // sample.
  dst[0] = static_cast<Sample>((src[stride] + 2 * topLeft + src[1] + 2) >> 2);
  for (int j = 1; j < h2; j++)
  {
    dst[j * stride] =
        static_cast<Sample>((src[(j + 1) * stride] + 2 * src[j * stride] + src[(j - 1) * stride] + 2) >> 2);
  }
  for (int j = 1; j < w2; j++)
  {
    dst[j] = static_cast<Sample>((src[j - 1] + 2 * src[j] + src[j + 1] + 2) >> 2);
  }
}

// Tests whether both sides are close to straight lines by comparing the middle sample with the
// mean of the two ends. Expects the grid layout of xFilterReferenceSamples.
bool TComPrediction::xUseStrongSmoothing(const Sample* ref, uint32_t width, uint32_t height, int bitDepth)
{
  const int stride = static_cast<int>(2 * width + 1);
  // 8 at 8 bits and 32 at 10 bits. The comparison is strict, so a deviation equal to the threshold
  // already rejects strong smoothing.
  const int threshold = 1 << (bitDepth - 5);
  const int topLeft = ref[0];
  const int topRight = ref[2 * width];
  const int bottomLeft = ref[2 * height * stride];
  const int leftMiddle = ref[height * stride];
  const int aboveMiddle = ref[width];
  return std::abs(bottomLeft + topLeft - 2 * leftMiddle) < threshold &&
         std::abs(topLeft + topRight - 2 * aboveMiddle) < threshold;
}

namespace
{
// f(w) with the block width as a constant, so that the loops along a row have a fixed trip
// count and vectorise.
template <typename F>
void withBlockWidth(uint32_t width, F&& f)
{
  // The argument passed to f carries the width in its type, so a callee can use it as a template
  // argument. Widths other than these five have no instantiation.
  switch (width)
  {
  case 4: f(std::integral_constant<int, 4>{}); break;
  case 8: f(std::integral_constant<int, 8>{}); break;
  case 16: f(std::integral_constant<int, 16>{}); break;
  case 32: f(std::integral_constant<int, 32>{}); break;
  default: TCOM_ASSERT(width == 64); f(std::integral_constant<int, 64>{}); break;
  }
}

// Planar rows of one width: the horizontal term in closed form instead of summed along the row,
// and a fixed trip count, so that the rows vectorise.
template <int W>
void planarRows(const Sample* ref, int refStride, Sample* dst, int dstStride, int h)
{
  // The horizontal term (W - 1 - x) * left + (x + 1) * topRight is rewritten as W * left + (x + 1)
  // * (topRight - left). With W = h = 4, left 10, topRight 20, above[0] 12 and bottomLeft 16, the
  // first sample is (44 + 10 + 52) >> 3 = 13.
  constexpr int shiftH = std::countr_zero(unsigned(W));
  const int shiftV = log2Of(uint32_t(h));
  const Sample* above = ref - refStride;
  // ref points at the block's first sample, so this is the above neighbour just past the right
  // edge, and bottomLeft is the left neighbour just below the last row.
  const int topRight = above[W];
  const int bottomLeft = ref[h * refStride - 1];

  int top[W];
  int bottomDelta[W];
  for (int x = 0; x < W; x++)
  {
    top[x] = above[x] << shiftV;
    bottomDelta[x] = bottomLeft - above[x];
  }
  for (int y = 0; y < h; y++)
  {
    const int left = ref[y * refStride - 1];
    const int rightDelta = topRight - left;
    const int horizontal = (left << shiftH) + W;
    Sample* row = dst + y * dstStride;
    for (int x = 0; x < W; x++)
    {
      // After row y this holds h * above[x] + (y + 1) * bottomDelta[x], so the rows must run in
      // order from 0.
      top[x] += bottomDelta[x];
      row[x] = static_cast<Sample>((horizontal + (x + 1) * rightDelta + top[x]) >> (shiftH + 1));
    }
  }
}
} // namespace

void TComPrediction::xPlanarPrediction(const Sample* ref, int refStride, Sample* dst, int dstStride, uint32_t width,
                                       uint32_t height)
{
  TCOM_ASSERT(width <= height);
  withBlockWidth(width, [&](auto w) { planarRows<w>(ref, refStride, dst, dstStride, static_cast<int>(height)); });
}

// Averages the above and left neighbours. For a square block iWidth is half the divisor and rounds
// the mean: a 4x4 block with sums 40 and 50 gives (90 + 4) / 8 = 11.
Sample TComPrediction::dcPredictionValue(const Sample* ref, int refStride, uint32_t iWidth, uint32_t iHeight)
{
  TCOM_ASSERT(iWidth > 0 && iHeight > 0);
  int sum = 0;
  for (uint32_t x = 0; x < iWidth; x++)
  {
    // The cast keeps the index signed; unsigned arithmetic would wrap instead of reaching back to
    // the row above.
    sum += ref[static_cast<int>(x) - refStride];
  }
  for (uint32_t y = 0; y < iHeight; y++)
  {
    sum += ref[static_cast<int>(y) * refStride - 1];
  }
  return static_cast<Sample>((sum + static_cast<int>(iWidth)) / static_cast<int>(iWidth + iHeight));
}

// Handles DC and the angular modes; planar has its own method. Angular modes gather a linear main
// reference, extend it with projected side samples for negative angles, predict as if vertical,
// and transpose the result for horizontal modes.
void TComPrediction::xAngularPrediction(int bitDepth, const Sample* ref, int refStride, Sample* dst, int dstStride,
                                        uint32_t width, uint32_t height, ChannelKind channelType, uint32_t dirMode,
                                        bool enableEdgeFilters, const IntraKernelTable& kernels)
{
  TCOM_ASSERT(dirMode != PLANAR_IDX);
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  if (dirMode == INTRA_DC_IDX)
  {
    // A flat fill only: the edge smoothing of DC blocks is the separate step xSmoothDcEdges.
    const Sample dcValue = dcPredictionValue(ref, refStride, width, height);
    withBlockWidth(width,
                   [&](auto constantWidth)
                   {
                     for (int y = 0; y < h; y++)
                       std::fill_n(dst + y * dstStride, int(constantWidth), dcValue);
                   });
    return;
  }

  const int mode = static_cast<int>(dirMode);
  const bool isVertical = mode >= 18;
  // Signed distance from the pure direction. With the H.265 numbering (horizontal 10, vertical
  // 26), mode 2 gives 8, mode 17 gives -7 and mode 18 gives -8. The tables are indexed by its
  // magnitude and the sign is put back on the angle.
  const int distance = isVertical ? mode - static_cast<int>(INTRA_VER_IDX) : static_cast<int>(INTRA_HOR_IDX) - mode;
  const int absDistance = std::abs(distance);
  const int angle = distance < 0 ? -g_aiIntraAngle[absDistance] : g_aiIntraAngle[absDistance];
  const int invAngle = g_aiIntraInvAngle[absDistance];

  // The vertical frame: the main reference runs along the columns, the side one along the rows;
  // horizontal modes are predicted transposed.
  const int columns = isVertical ? w : h;
  const int rows = isVertical ? h : w;
  // A negative angle leans towards the corner and reads no main sample beyond the block's own
  // length; the others may need the second half of the side.
  const int aboveCount = angle < 0 ? w : 2 * w;
  const int leftCount = angle < 0 ? h : 2 * h;
  // The above samples from the corner on, or the left ones; the side reference is read only by
  // the projection of negative angles and the boundary filter of angle 0.
  const auto gather = [&](bool above, int count, Sample* out)
  {
    if (above)
    {
      // Starts at the corner, as k = 0 does in the left loop, so index 0 is the corner in both
      // references.
      std::copy_n(ref - 1 - refStride, count + 1, out);
      return;
    }
    for (int k = 0; k <= count; k++)
    {
      out[k] = ref[(k - 1) * refStride - 1];
    }
  };
  // Negative indices down to -(rows - 1) hold the projected side samples.
  Sample mainBuffer[MAX_CTU_SIZE + MAX_REF_SIDE];
  Sample* mainRef = mainBuffer + MAX_CTU_SIZE;
  Sample sideRef[MAX_REF_SIDE];
  gather(isVertical, isVertical ? aboveCount : leftCount, mainRef);
  if (angle <= 0)
  {
    gather(!isVertical, isVertical ? leftCount : aboveCount, sideRef);
  }
  if (angle < 0)
  {
    int invAngleSum = 128; // rounding of the 8-bit fraction
    // With 8 rows, angle -26 and inverse angle 315, the bound is -208 >> 5 = -7, so k runs from -1
    // to -6. The first three take sideRef[1], [2] and [4], from 443, 758 and 1073 shifted by 8.
    // Index -6 is the lowest the last row reads.
    for (int k = -1; k > (rows * angle) >> 5; k--)
    {
      invAngleSum += invAngle;
      mainRef[k] = sideRef[invAngleSum >> 8];
    }
  }

  Sample transposed[MAX_CTU_SIZE * MAX_CTU_SIZE];
  // Horizontal modes build the block in scratch memory, and dst is written only by the transpose
  // at the end.
  Sample* out = isVertical ? dst : transposed;
  const int outStride = isVertical ? dstStride : MAX_CTU_SIZE;
  if (angle == 0)
  {
    for (int y = 0; y < rows; y++)
    {
      std::copy_n(mainRef + 1, columns, out + y * outStride);
    }
    if (enableEdgeFilters && isLumaChannel(channelType) && w <= 16 && h <= 16)
    {
      const int maxValue = (1 << bitDepth) - 1;
      for (int y = 0; y < rows; y++)
      {
        Sample& first = out[y * outStride];
        // Adds half the change along the side reference to the first column: a step from 100 to
        // 110 turns 50 into 55. For horizontal modes this column becomes the block's top row after
        // the transpose.
        first = static_cast<Sample>(Clip3(0, maxValue, first + ((sideRef[y + 1] - sideRef[0]) >> 1)));
      }
    }
  }
  else
  {
    kernels.angularBlock(mainRef, out, outStride, columns, rows, angle);
  }

  if (!isVertical)
  {
    // w and h are the final block size; the scratch block has h columns and w rows.
    kernels.transpose(transposed, MAX_CTU_SIZE, dst, dstStride, w, h);
  }
}

void angularPredictionBlock(const Sample* mainRef, Sample* out, int outStride, int columns, int rows, int angle)
{
  for (int y = 0; y < rows; y++)
  {
    // The shift rounds down and the mask stays positive for negative angles too: -26 gives offset
    // -1 and fraction 6, so the weights are 26 and 6.
    const int position = (y + 1) * angle;
    const int offset = position >> 5;
    const int fraction = position & 31;
    const Sample* source = mainRef + offset + 1;
    Sample* row = out + y * outStride;
    if (fraction != 0)
    {
      for (int x = 0; x < columns; x++)
      {
        row[x] = static_cast<Sample>(((32 - fraction) * source[x] + fraction * source[x + 1] + 16) >> 5);
      }
    }
    else
    {
      // More than a shortcut: the blend would also read source[columns], which for a square block
      // at angle 32 lies one past the gathered reference in the last row.
      std::copy_n(source, columns, row);
    }
  }
}

// width and height describe dst, so src has width rows of height samples. The blocks must not
// overlap, since samples are overwritten while others are still to be read.
void transposeSamples(const Sample* src, int srcStride, Sample* dst, int dstStride, int width, int height)
{
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      dst[y * dstStride + x] = src[x * srcStride + y];
    }
  }
}

// Runs after the DC fill and rewrites only the first row and column. It recomputes the DC value,
// so ref must still hold the samples used for the fill.
void TComPrediction::xSmoothDcEdges(const Sample* ref, int refStride, Sample* dst, int dstStride, uint32_t width,
                                    uint32_t height, ChannelKind channelType)
{
  if (!isLumaChannel(channelType) || width > 16 || height > 16)
  {
    return;
  }
  const int dcValue = dcPredictionValue(ref, refStride, width, height);
  const Sample* above = ref - refStride;
  // The corner blends both neighbours with weights 1, 2, 1; the other edge samples use 3 to 1. A
  // DC value of 100 beside a neighbour of 60 becomes 362 >> 2 = 90.
  dst[0] = static_cast<Sample>((ref[-1] + 2 * dcValue + above[0] + 2) >> 2);
  for (uint32_t x = 1; x < width; x++)
  {
    dst[x] = static_cast<Sample>((3 * dcValue + above[x] + 2) >> 2);
  }
  for (uint32_t y = 1; y < height; y++)
  {
    dst[y * dstStride] = static_cast<Sample>((ref[static_cast<int>(y) * refStride - 1] + 3 * dcValue + 2) >> 2);
  }
}
