// The intra, residual and reconstruction kernels of the SIMD levels, part of TComKernelsSimd.h:
// included only from there, inside the namespace of one CPU level.

// ---- Intra ------------------------------------------------------------------------------------

// Sample pairs (source[x], source[x + 1]) times (32 - fraction, fraction) in 16-bit lanes: each
// sum is at most 32 x 2^15 in magnitude, and a weighted mean of two samples packs back unchanged.
// A fraction of 0 gives (32 x source[x] + 16) >> 5, the copy.
KEST_SIMD_INLINE __m128i angularWeights(int fraction)
{
  // The low word weights source[x] and the high word source[x + 1], the order in which unpacking
  // (a, b) lays the pairs out. For fraction 5 every pair is weighted (27, 5). The fraction must be
  // in 0 to 31: a negative one would set the bits of the high word and spoil both weights.
  return _mm_set1_epi32((fraction << 16) | (32 - fraction));
}

// Adding 16, half of 32, before the shift by 5 rounds to nearest. Samples 100 and 200 at fraction
// 8 give 24 x 100 + 8 x 200 + 16 = 4016, and 4016 >> 5 = 125.
KEST_SIMD_INLINE __m128i angularMean(__m128i pairs, __m128i weights)
{
  return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weights), _mm_set1_epi32(16)), 5);
}

#ifdef KEST_SIMD_OPS_256
// The means of 16 pairs (a[x], b[x]), each 128-bit lane with its own weights.
KEST_SIMD_INLINE __m256i angularMeans(__m256i a, __m256i b, __m256i weights)
{
  const __m256i add = _mm256_set1_epi32(16);
  const __m256i lo =
      _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), weights), add), 5);
  const __m256i hi =
      _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), weights), add), 5);
  return _mm256_packs_epi32(lo, hi);
}
#endif

// Reads source[0] to source[width], one sample more than it writes, even at fraction 0. Each loop
// takes up where the wider one stopped, so a width of 28 is done as 16 + 8 + 4 with 256-bit
// operations and as 8 + 8 + 8 + 4 without.
KEST_SIMD_INLINE void angularRow(const Sample* source, Sample* row, int width, int fraction)
{
  const __m128i weights = angularWeights(fraction);
  int x = 0;
#ifdef KEST_SIMD_OPS_256
  const __m256i weights256 = _mm256_broadcastsi128_si256(weights);
  for (; x + 16 <= width; x += 16)
  {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x + 1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), angularMeans(a, b, weights256));
  }
#endif
  for (; x + 8 <= width; x += 8)
  {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x + 1));
    const __m128i lo = angularMean(_mm_unpacklo_epi16(a, b), weights);
    const __m128i hi = angularMean(_mm_unpackhi_epi16(a, b), weights);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_packs_epi32(lo, hi));
  }
  for (; x + 4 <= width; x += 4)
  {
    // Loads of 8 bytes keep this step within source[x + 4]; a full 16-byte load could run past the
    // end of the reference.
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + x));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + x + 1));
    const __m128i lo = angularMean(_mm_unpacklo_epi16(a, b), weights);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + x), _mm_packs_epi32(lo, lo));
  }
  for (; x < width; x++)
  {
    // The same weights, rounding and shift as the vector lanes, so a sample does not depend on
    // which loop produced it.
    row[x] = static_cast<Sample>(((32 - fraction) * source[x] + fraction * source[x + 1] + 16) >> 5);
  }
}

// Rows y and y + 1 of a block 4 samples wide in one register.
KEST_SIMD_INLINE void angularRowPair4(const Sample* mainRef, Sample* out, int outStride, int y, int angle)
{
  // Displacement of row y along the reference in 1/32 samples; row y + 1 lies one angle further.
  // The shift rounds down and the mask stays in 0 to 31, so negative angles work too: -26 splits
  // into -1 whole sample and fraction 6, since -32 + 6 = -26. Such rows start at or before
  // mainRef[0], so the reference must be readable there.
  const int position = (y + 1) * angle;
  const Sample* first = mainRef + (position >> 5) + 1;
  const Sample* second = mainRef + ((position + angle) >> 5) + 1;
  const __m128i a = Words16x8::loadHalves(first, second);
  const __m128i b = Words16x8::loadHalves(first + 1, second + 1);
  // Each half of a and b belongs to one row, so the low unpack holds only pairs of row y and the
  // high one only pairs of row y + 1. That lets the two rows use different fractions.
  const __m128i lo = angularMean(_mm_unpacklo_epi16(a, b), angularWeights(position & 31));
  const __m128i hi = angularMean(_mm_unpackhi_epi16(a, b), angularWeights((position + angle) & 31));
  const __m128i rows = _mm_packs_epi32(lo, hi);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + y * outStride), rows);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (y + 1) * outStride), _mm_unpackhi_epi64(rows, rows));
}

#ifdef KEST_SIMD_OPS_256
// Rows y and y + 1 of a block 8 samples wide, one per 128-bit lane.
KEST_SIMD_INLINE void angularRowPair8(const Sample* mainRef, Sample* out, int outStride, int y, int angle)
{
  // At angle 26 and y = 0 the positions are 26 and 52: row 0 starts at mainRef[1] with fraction
  // 26, row 1 at mainRef[2] with fraction 20.
  const int position = (y + 1) * angle;
  const Sample* first = mainRef + (position >> 5) + 1;
  const Sample* second = mainRef + ((position + angle) >> 5) + 1;
  const __m256i a = Words16x16::loadHalves(first, second);
  const __m256i b = Words16x16::loadHalves(first + 1, second + 1);
  // The lanes of the weights must follow those of a and b: row y low, row y + 1 high.
  const __m256i weights = _mm256_inserti128_si256(_mm256_castsi128_si256(angularWeights(position & 31)),
                                                  angularWeights((position + angle) & 31), 1);
  const __m256i rows = angularMeans(a, b, weights);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + y * outStride), _mm256_castsi256_si128(rows));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (y + 1) * outStride), _mm256_extracti128_si256(rows, 1));
}
#endif

// Every row is computed from mainRef alone, never from a row above, so row pairs and single rows
// can be mixed freely.
inline void angularBlock(const Sample* mainRef, Sample* out, int outStride, int columns, int rows, int angle)
{
  if ((angle & 31) == 0)
  {
    // Whole-sample steps copy every row; the means would read one sample past the reference.
    for (int y = 0; y < rows; y++)
    {
      // Angle 0 repeats mainRef[1] onwards in every row; angle -32 starts row y at mainRef[-y],
      // one sample earlier per row.
      std::copy_n(mainRef + (((y + 1) * angle) >> 5) + 1, columns, out + y * outStride);
    }
    return;
  }
  int y = 0;
  if (columns == 4)
  {
    for (; y + 2 <= rows; y += 2)
    {
      angularRowPair4(mainRef, out, outStride, y, angle);
    }
  }
#ifdef KEST_SIMD_OPS_256
  else if (columns == 8)
  {
    for (; y + 2 <= rows; y += 2)
    {
      angularRowPair8(mainRef, out, outStride, y, angle);
    }
  }
#endif
  // Takes the widths without a pair form, and the last row when a paired width has an odd number
  // of rows.
  for (; y < rows; y++)
  {
    const int position = (y + 1) * angle;
    angularRow(mainRef + (position >> 5) + 1, out + y * outStride, columns, position & 31);
  }
}

// 4x4 tiles of 16-bit samples; other sizes take the plain loop.
inline void transposeTiles(const Sample* src, int srcStride, Sample* dst, int dstStride, int width, int height)
{
  if (width % 4 != 0 || height % 4 != 0)
  {
    transposeSamples(src, srcStride, dst, dstStride, width, height);
    return;
  }
  // Width and height are those of the destination, so the source is read as width rows of height
  // samples.
  for (int x0 = 0; x0 < width; x0 += 4)
  {
    for (int y0 = 0; y0 < height; y0 += 4)
    {
      __m128i r[4];
      for (int k = 0; k < 4; k++)
      {
        r[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + (x0 + k) * srcStride + y0));
      }
      // Interleaving words and then double words gathers sample 0 of r[0] to r[3] in the low half
      // of a and sample 1 in its high half; b holds samples 2 and 3 likewise. Each half is one
      // destination row of the tile.
      const __m128i t0 = _mm_unpacklo_epi16(r[0], r[1]);
      const __m128i t1 = _mm_unpacklo_epi16(r[2], r[3]);
      const __m128i a = _mm_unpacklo_epi32(t0, t1);
      const __m128i b = _mm_unpackhi_epi32(t0, t1);
      Sample* d = dst + y0 * dstStride + x0;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d), a);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d + dstStride), _mm_srli_si128(a, 8));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 2 * dstStride), b);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 3 * dstStride), _mm_srli_si128(b, 8));
    }
  }
}

// Rows of any width: whole vectors, then the rest one by one.
template <class O> void widenRows(const Sample* residual, int stride, int32_t* block, int width, int height)
{
  // The block is packed, its rows width values apart, while the residual keeps its own stride.
  for (int y = 0; y < height; y++)
  {
    int x = 0;
    for (; x + O::LANES <= width; x += O::LANES)
    {
      O::store(block + y * width + x, O::loadSamples(residual + y * stride + x));
    }
    for (; x < width; x++)
    {
      block[y * width + x] = residual[y * stride + x];
    }
  }
}

// The inverse of widenRows: a packed block goes back into rows that are stride samples apart.
template <class O> void narrowRows(const int32_t* block, Sample* residual, int stride, int width, int height)
{
  for (int y = 0; y < height; y++)
  {
    int x = 0;
    for (; x + O::LANES <= width; x += O::LANES)
    {
      O::storeSamples(residual + y * stride + x, O::load(block + y * width + x));
    }
    for (; x < width; x++)
    {
      // The cast keeps the low 16 bits and does not clip: 70000 would become 4464.
      residual[y * stride + x] = Sample(block[y * width + x]);
    }
  }
}

// ---- Residual and reconstruction --------------------------------------------------------------

template <class O>
void subtractRows(const Sample* src, int srcStride, const Sample* pred, int predStride, Sample* dst, int dstStride,
                  int width, int height)
{
  // Both inputs of a position are read before it is written, so dst may be the same block as src
  // or pred if the strides match too.
  for (int y = 0; y < height; y++)
  {
    int x = 0;
    for (; x + O::LANES <= width; x += O::LANES)
    {
      O::storeSamples(dst + y * dstStride + x,
                      O::sub(O::loadSamples(src + y * srcStride + x), O::loadSamples(pred + y * predStride + x)));
    }
    for (; x < width; x++)
    {
      dst[y * dstStride + x] = static_cast<Sample>(src[y * srcStride + x] - pred[y * predStride + x]);
    }
  }
}

// The sum is clipped before it is narrowed to a sample. With maxValue 1023, 1000 + 100 is stored
// as 1023 and 20 - 50 as 0.
template <class O>
void addClipRows(const Sample* pred, int predStride, const Sample* resi, int resiStride, Sample* dst, int dstStride,
                 int width, int height, int maxValue)
{
  const typename O::V lo = O::set1(0);
  const typename O::V hi = O::set1(maxValue);
  for (int y = 0; y < height; y++)
  {
    int x = 0;
    for (; x + O::LANES <= width; x += O::LANES)
    {
      const typename O::V sum =
          O::add(O::loadSamples(pred + y * predStride + x), O::loadSamples(resi + y * resiStride + x));
      O::storeSamples(dst + y * dstStride + x, O::max(lo, O::min(hi, sum)));
    }
    for (; x < width; x++)
    {
      const int sum = pred[y * predStride + x] + resi[y * resiStride + x];
      dst[y * dstStride + x] = static_cast<Sample>(sum < 0 ? 0 : sum > maxValue ? maxValue : sum);
    }
  }
}

// Keeps a running maximum per lane and then folds the lanes into one. Magnitudes are compared as
// unsigned because that of INT32_MIN, 2147483648, does not fit int32_t and would count as negative
// in a signed comparison. A count of 0 returns 0.
template <class O> uint32_t largestMagnitudeOf(const int32_t* values, int count)
{
  typename O::V largest = O::set1(0);
  int i = 0;
  for (; i + O::LANES <= count; i += O::LANES)
  {
    largest = O::maxUnsigned(largest, O::abs(O::load(values + i)));
  }
  // With fewer values than lanes the vector loop never runs, these are all zero, and the last loop
  // alone decides.
  alignas(32) uint32_t lanes[O::LANES];
  O::store(reinterpret_cast<int32_t*>(lanes), largest);
  uint32_t result = 0;
  for (int l = 0; l < O::LANES; l++)
  {
    result = lanes[l] > result ? lanes[l] : result;
  }
  for (; i < count; i++)
  {
    // Negating after the conversion to unsigned avoids the signed overflow that -INT32_MIN would
    // be.
    const uint32_t magnitude = values[i] < 0 ? 0u - uint32_t(values[i]) : uint32_t(values[i]);
    result = magnitude > result ? magnitude : result;
  }
  return result;
}
