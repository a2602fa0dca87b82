// Checks every kernel table entry of every SIMD level this machine has against the plain entry:
// seeded random blocks and worst cases (extreme samples of every bit depth 8 to 16, maximal
// differences, every block size), with guard words around every output. A mismatch prints the
// entry, the block size, the inputs and a map of the differing outputs. Levels the CPU lacks are
// reported as not available. With --bench it times each entry at each level against plain.
#include "TLibCommon/TComInterpolationFilter.h"
#include "TLibCommon/TComKernels.h"
#include "TLibCommon/TComScalingTables.h"
#include "TLibCommon/TComTransform.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int32_t GUARD = 0x5a5a5a5a;
constexpr int GUARD_WORDS = 16;

struct Checker
{
  int passed = 0;
  int failed = 0;
  std::string level;
};

// Output buffers with guard words on both sides.
template <typename T> struct Guarded
{
  explicit Guarded(size_t size) : data(size + 2 * GUARD_WORDS, T(GUARD)), count(size) {}
  T* out() { return data.data() + GUARD_WORDS; }
  bool guardsIntact() const
  {
    for (int k = 0; k < GUARD_WORDS; k++)
    {
      if (data[size_t(k)] != T(GUARD) || data[count + GUARD_WORDS + size_t(k)] != T(GUARD))
        return false;
    }
    return true;
  }
  std::vector<T> data;
  size_t count;
};

template <typename T> void printBlock(const char* name, const T* values, int width, int height, int stride)
{
  std::printf("  %s (%dx%d):\n", name, width, height);
  for (int y = 0; y < height && y < 32; y++)
  {
    std::printf("   ");
    for (int x = 0; x < width && x < 32; x++)
      std::printf(" %lld", static_cast<long long>(values[y * stride + x]));
    std::printf("\n");
  }
}

// Compares two guarded outputs of width x height values; on a mismatch prints the case, the
// inputs and the diff map.
template <typename T>
void compareOutputs(Checker& c, const std::string& what, Guarded<T>& simd, Guarded<T>& plain, int width, int height,
                    int stride, const std::function<void()>& printInputs)
{
  bool same = simd.guardsIntact() && plain.guardsIntact() &&
              std::memcmp(simd.data.data(), plain.data.data(), simd.data.size() * sizeof(T)) == 0;
  if (same)
  {
    c.passed++;
    return;
  }
  c.failed++;
  std::printf("MISMATCH %s at %s, block %dx%d%s\n", what.c_str(), c.level.c_str(), width, height,
              simd.guardsIntact() ? "" : " (guard words overwritten)");
  printInputs();
  std::printf("  diff map (X differs):\n");
  for (int y = 0; y < height && y < 64; y++)
  {
    std::printf("   ");
    for (int x = 0; x < width && x < 64; x++)
      std::printf("%c", simd.out()[y * stride + x] == plain.out()[y * stride + x] ? '.' : 'X');
    std::printf("\n");
  }
}

void compareValues(Checker& c, const std::string& what, uint64_t simd, uint64_t plain,
                   const std::function<void()>& printInputs)
{
  if (simd == plain)
  {
    c.passed++;
    return;
  }
  c.failed++;
  std::printf("MISMATCH %s at %s: %llu, plain %llu\n", what.c_str(), c.level.c_str(),
              static_cast<unsigned long long>(simd), static_cast<unsigned long long>(plain));
  printInputs();
}

// Sample patterns: random in range, all extremes apart (maximal differences), checkerboards of
// the extremes (largest transform coefficients) and random extremes.
enum Pattern
{
  PATTERN_RANDOM,
  PATTERN_MAX_MIN,
  PATTERN_CHECKER,
  PATTERN_RANDOM_EXTREMES,
  PATTERN_COUNT
};

void fillSamples(std::vector<Sample>& v, int pattern, int lo, int hi, bool second, std::mt19937& rng)
{
  std::uniform_int_distribution<int> any(lo, hi);
  std::bernoulli_distribution coin(0.5);
  for (size_t i = 0; i < v.size(); i++)
  {
    int value = 0;
    switch (pattern)
    {
    case PATTERN_RANDOM: value = any(rng); break;
    case PATTERN_MAX_MIN: value = second ? lo : hi; break;
    case PATTERN_CHECKER: value = ((i + i / 64) % 2 == 0) != second ? hi : lo; break;
    default: value = coin(rng) ? hi : lo; break;
    }
    v[i] = Sample(value);
  }
}

// Sample range of a bit depth; at 16 bits the samples are the whole 16-bit word.
void sampleRange(int bitDepth, int& lo, int& hi)
{
  lo = bitDepth == 16 ? -32768 : 0;
  hi = bitDepth == 16 ? 32767 : (1 << bitDepth) - 1;
}

// ---- distortion -------------------------------------------------------------------------------

struct DistortionSlot
{
  const char* name;
  int slot;
  std::vector<int> widths;
  bool subsampled; // SAD kernels that visit every (1 << iSubShift)-th row
};

std::vector<DistortionSlot> distortionSlots()
{
  std::vector<DistortionSlot> slots;
  const int sizes[] = {4, 8, 16, 32, 64};
  for (int k = 0; k < 5; k++)
  {
    const int w = sizes[k];
    slots.push_back({"SSE", DIST_SSE + k + 1, {w}, false});
    slots.push_back({"SAD", DIST_SAD + k + 1, {w}, true});
    slots.push_back({"SADS", DIST_SADS + k + 1, {w}, true});
  }
  slots.push_back({"SSE", DIST_SSE + DIST_SLOT_W16_MULTIPLE, {16, 32, 48, 64}, false});
  slots.push_back({"SAD", DIST_SAD + DIST_SLOT_W16_MULTIPLE, {16, 32, 48, 64}, true});
  slots.push_back({"SADS", DIST_SADS + DIST_SLOT_W16_MULTIPLE, {16, 32, 48, 64}, true});
  slots.push_back({"SAD", DIST_SAD12, {12}, true});
  slots.push_back({"SAD", DIST_SAD24, {24}, true});
  slots.push_back({"SAD", DIST_SAD48, {48}, true});
  slots.push_back({"SADS", DIST_SADS12, {12}, true});
  slots.push_back({"SADS", DIST_SADS24, {24}, true});
  slots.push_back({"SADS", DIST_SADS48, {48}, true});
  for (int k = 0; k <= DIST_SLOT_W16_MULTIPLE; k++)
    slots.push_back({"HADS", DIST_HADS + k, {4, 8, 12, 16, 24, 32, 48, 64}, false});
  return slots;
}

// The distortion record of the width x height blocks at the start of org and cand.
DtParam blockParam(const std::vector<Sample>& org, const std::vector<Sample>& cand, int stride, int width, int height,
                   int bitDepth)
{
  DtParam p;
  p.pOrgBlk = org.data();
  p.pCandBlk = cand.data();
  p.iOrgStride = stride;
  p.iCandStride = stride;
  p.iCols = width;
  p.iRows = height;
  p.iBitDepth = bitDepth;
  return p;
}

void checkDistortion(Checker& c, const TComKernelTable& table, const TComKernelTable& plain, std::mt19937& rng)
{
  constexpr int STRIDE = 80;
  std::vector<Sample> org(STRIDE * 64), cand(STRIDE * 64);
  for (const DistortionSlot& s : distortionSlots())
  {
    if (table.distortion.kernels[s.slot] == nullptr)
      continue;
    for (int width : s.widths)
    {
      for (int height : {4, 8, 12, 16, 24, 32, 64})
      {
        for (int bitDepth = 8; bitDepth <= 16; bitDepth++)
        {
          for (int pattern = 0; pattern < PATTERN_COUNT; pattern++)
          {
            int lo = 0, hi = 0;
            sampleRange(bitDepth, lo, hi);
            fillSamples(org, pattern, lo, hi, false, rng);
            fillSamples(cand, pattern, lo, hi, true, rng);
            for (int subShift = 0; subShift <= (s.subsampled ? 2 : 0); subShift++)
            {
              DtParam p = blockParam(org, cand, STRIDE, width, height, bitDepth);
              p.iSubShift = subShift;
              const uint64_t simd = table.distortion.kernels[s.slot](&p);
              const uint64_t reference = plain.distortion.kernels[s.slot](&p);
              compareValues(c, std::string(s.name) + " slot " + std::to_string(s.slot), simd, reference,
                            [&]
                            {
                              std::printf("  block %dx%d, bit depth %d, sub-shift %d\n", width, height, bitDepth,
                                          subShift);
                              printBlock("org", org.data(), width, height, STRIDE);
                              printBlock("cand", cand.data(), width, height, STRIDE);
                            });
            }
          }
        }
      }
    }
  }
  // Exit limits below, at and above the Hadamard cost: each kernel stops after tiles of its own
  // choosing, so only the cap can match; 12-bit samples keep every partial sum exact.
  for (const auto& [width, height] : {std::pair{8, 8}, {8, 16}, {16, 8}, {24, 16}, {64, 64}, {4, 8}, {12, 4}, {32, 12}})
  {
    for (int bitDepth : {8, 10, 12})
    {
      for (int pattern = 0; pattern < PATTERN_COUNT; pattern++)
      {
        int lo = 0, hi = 0;
        sampleRange(bitDepth, lo, hi);
        fillSamples(org, pattern, lo, hi, false, rng);
        fillSamples(cand, pattern, lo, hi, true, rng);
        DtParam p = blockParam(org, cand, STRIDE, width, height, bitDepth);
        const DistortionKernel kernel = table.distortion.kernels[DIST_HADS];
        const Distortion full = plain.distortion.kernels[DIST_HADS](&p);
        for (Distortion limit : {Distortion(0), Distortion(full / 5), Distortion(full / 2), Distortion(full - 1),
                                 Distortion(full), Distortion(full + 1)})
        {
          p.uiEarlyExitLimit = limit;
          compareValues(c, "HADS with an exit limit", kernel(&p), plain.distortion.kernels[DIST_HADS](&p),
                        [&]
                        {
                          std::printf("  block %dx%d, bit depth %d, limit %u\n", width, height, bitDepth, limit);
                          printBlock("org", org.data(), width, height, STRIDE);
                          printBlock("cand", cand.data(), width, height, STRIDE);
                        });
        }
      }
    }
  }
  // One sample just above what the 16-bit Hadamard lanes take (4095 for 4x4 tiles, 1023 for 8x8),
  // or one of a 16-bit extreme, at every position of an otherwise small block, in the source
  // and in the candidate.
  for (const auto& [limit, sizes] :
       {std::pair{4095, std::vector<std::pair<int, int>>{{4, 4}, {8, 4}, {12, 8}, {4, 12}}},
        std::pair{1023, std::vector<std::pair<int, int>>{{8, 8}, {16, 8}, {24, 16}}}})
  {
    for (const auto& [width, height] : sizes)
    {
      for (int position = 0; position < 4 * width * height; position++)
      {
        const bool extreme = position >= 2 * width * height;
        fillSamples(org, PATTERN_RANDOM, 0, limit, false, rng);
        fillSamples(cand, PATTERN_RANDOM, 0, limit, true, rng);
        const int inBlock = position % (width * height);
        const bool inOrg = position % (2 * width * height) < width * height;
        (inOrg ? org : cand)[size_t(inBlock / width * STRIDE + inBlock % width)] =
            Sample(extreme ? (inOrg ? 32767 : -32768) : limit + 1);
        DtParam p = blockParam(org, cand, STRIDE, width, height, 12);
        compareValues(
            c, "HADS with one large sample", table.distortion.kernels[DIST_HADS](&p),
            plain.distortion.kernels[DIST_HADS](&p),
            [&] { std::printf("  block %dx%d, sample %d of %s\n", width, height, inBlock, inOrg ? "org" : "cand"); });
      }
    }
  }
  // The tiles on their own.
  for (int size : {4, 8})
  {
    const DistortionKernels::TileCost tile = size == 4 ? table.distortion.hadamard4x4 : table.distortion.hadamard8x8;
    const DistortionKernels::TileCost reference =
        size == 4 ? plain.distortion.hadamard4x4 : plain.distortion.hadamard8x8;
    for (int bitDepth = 8; bitDepth <= 16; bitDepth++)
    {
      for (int pattern = 0; pattern < PATTERN_COUNT; pattern++)
      {
        for (int trial = 0; trial < 20; trial++)
        {
          int lo = 0, hi = 0;
          sampleRange(bitDepth, lo, hi);
          fillSamples(org, pattern, lo, hi, false, rng);
          fillSamples(cand, pattern, lo, hi, true, rng);
          compareValues(c, "Hadamard " + std::to_string(size) + "x" + std::to_string(size),
                        tile(org.data(), cand.data(), STRIDE, STRIDE, 1),
                        reference(org.data(), cand.data(), STRIDE, STRIDE, 1),
                        [&]
                        {
                          std::printf("  bit depth %d\n", bitDepth);
                          printBlock("org", org.data(), size, size, STRIDE);
                          printBlock("cand", cand.data(), size, size, STRIDE);
                        });
        }
      }
    }
  }
}

// ---- transforms -------------------------------------------------------------------------------

void fillValues(std::vector<int32_t>& v, int pattern, int64_t m, std::mt19937& rng)
{
  std::uniform_int_distribution<int64_t> any(-m, m);
  std::bernoulli_distribution coin(0.5);
  for (size_t i = 0; i < v.size(); i++)
  {
    switch (pattern)
    {
    case PATTERN_RANDOM: v[i] = int32_t(any(rng)); break;
    case PATTERN_MAX_MIN: v[i] = int32_t(i % 2 == 0 ? m : -m); break;
    case PATTERN_CHECKER: v[i] = int32_t(((i + i / 32) % 2 == 0) ? m : -m); break;
    default: v[i] = int32_t(coin(rng) ? m : -m); break;
    }
  }
}

// The patterns of fillValues, then the two constant blocks, whose sums grow the most through
// the butterfly stages.
constexpr int TRANSFORM_PATTERN_COUNT = PATTERN_COUNT + 2;

void fillTransformInputs(std::vector<int32_t>& v, int pattern, int64_t m, std::mt19937& rng)
{
  if (pattern < PATTERN_COUNT)
    fillValues(v, pattern, m, rng);
  else
    std::fill(v.begin(), v.end(), int32_t(pattern == PATTERN_COUNT ? m : -m));
}

const char* transformName(int k)
{
  static const char* names[] = {"DST4", "DCT4", "DCT8", "DCT16", "DCT32"};
  return names[k];
}

void checkTransforms(Checker& c, const TComKernelTable& table, const TComKernelTable& plain, std::mt19937& rng)
{
  // The 1-D 32-bit kernels and their word forms at the largest inputs their bounds allow; the
  // inverse words also at -32768.
  struct Form
  {
    const char* name;
    const ForwardTransformKernel* forward;
    const InverseTransformKernel* inverse;
    int64_t forwardLimit, inverseLimit;
  };
  const Form forms[] = {
    {"", table.transform.forwardNarrow, table.transform.inverseNarrow, INT32_MAX, INT32_MAX},
    {" words", table.transform.forwardWords, table.transform.inverseWords, FORWARD_WORDS_LIMIT, INVERSE_WORDS_LIMIT}};
  for (const Form& form : forms)
  {
    for (int k = 0; k < TRANSFORM_KERNEL_COUNT; k++)
    {
      const int n = k == 0 ? 4 : 4 << (k - 1);
      for (int line : {4, 8, 16, 32})
      {
        if (k == 0 && line != 4)
          continue;
        for (int shift : {0, 1, 5, 7, 12})
        {
          const int64_t bound = (INT32_MAX - (shift > 0 ? int64_t(1) << (shift - 1) : 0)) / (int64_t(n) * 90);
          for (int pattern = 0; pattern < TRANSFORM_PATTERN_COUNT; pattern++)
          {
            std::vector<int32_t> src(static_cast<size_t>(n * line));
            fillTransformInputs(src, pattern, std::min(bound, form.forwardLimit), rng);
            Guarded<int32_t> a(src.size()), b(src.size());
            form.forward[k](src.data(), a.out(), shift, line);
            plain.transform.forward[k](src.data(), b.out(), shift, line);
            const auto inputs = [&]
            {
              std::printf("  line %d, shift %d\n", line, shift);
              printBlock("src", src.data(), n, line, n);
            };
            const std::string name = transformName(k) + std::string(form.name);
            compareOutputs(c, "forward " + name, a, b, line, n, line, inputs);
            fillTransformInputs(src, pattern, std::min(bound, form.inverseLimit), rng);
            if (form.inverseLimit == INVERSE_WORDS_LIMIT)
              std::replace(src.begin(), src.end(), -int32_t(INVERSE_WORDS_LIMIT), -int32_t(INVERSE_WORDS_LIMIT) - 1);
            Guarded<int32_t> d(src.size()), e(src.size());
            form.inverse[k](src.data(), d.out(), shift, line, -32768 * 2, 32767 * 2);
            plain.transform.inverse[k](src.data(), e.out(), shift, line, -32768 * 2, 32767 * 2);
            compareOutputs(c, "inverse " + name, d, e, n, line, n, inputs);
          }
        }
      }
    }
  }
  // The 2-D drivers, which pick the 32-bit kernels only where their bound holds.
  for (int bitDepth = 8; bitDepth <= 16; bitDepth++)
  {
    for (bool extended : {false, true})
    {
      const int range = extended ? std::max(15, bitDepth + 6) : 15;
      for (int w : {4, 8, 16, 32})
      {
        for (int h : {4, 8, 16, 32})
        {
          for (bool dst : {false, true})
          {
            if (dst && (w != 4 || h != 4))
              continue;
            for (int pattern = 0; pattern < PATTERN_COUNT; pattern++)
            {
              std::vector<int32_t> residual(static_cast<size_t>(w * h));
              fillValues(residual, pattern, std::min<int64_t>((int64_t(1) << bitDepth) - 1, 32767), rng);
              Guarded<int32_t> a(residual.size()), b(residual.size());
              forwardTransform2D(table, bitDepth, residual.data(), a.out(), w, h, dst, range);
              forwardTransform2D(plain, bitDepth, residual.data(), b.out(), w, h, dst, range);
              const std::string name = std::string(dst ? "DST" : "DCT") + " 2-D, bit depth " +
                                       std::to_string(bitDepth) + (extended ? " extended" : "");
              compareOutputs(c, "forward " + name, a, b, w, h, w,
                             [&] { printBlock("residual", residual.data(), w, h, w); });
              std::vector<int32_t> coeff(static_cast<size_t>(w * h));
              fillValues(coeff, pattern, (int64_t(1) << range) - 1, rng);
              Guarded<int32_t> d(coeff.size()), e(coeff.size());
              inverseTransform2D(table, bitDepth, coeff.data(), d.out(), w, h, dst, range);
              inverseTransform2D(plain, bitDepth, coeff.data(), e.out(), w, h, dst, range);
              compareOutputs(c, "inverse " + name, d, e, w, h, w, [&] { printBlock("coeff", coeff.data(), w, h, w); });
            }
          }
        }
      }
    }
  }
}

// ---- quantisation -----------------------------------------------------------------------------

void checkQuant(Checker& c, const TComKernelTable& table, const TComKernelTable& plain, std::mt19937& rng)
{
  for (int count : {0, 1, 3, 4, 7, 16, 64, 255, 256, 1024})
  {
    for (int pattern = 0; pattern < PATTERN_COUNT; pattern++)
    {
      std::vector<int32_t> v(static_cast<size_t>(count));
      fillValues(v, pattern, INT32_MAX, rng);
      if (count > 2)
        v[size_t(count / 2)] = INT32_MIN;
      compareValues(c, "largest magnitude of " + std::to_string(count), table.quant.largestMagnitude(v.data(), count),
                    plain.quant.largestMagnitude(v.data(), count), [] {});
    }
  }
  // Flat dequantisation wherever the encoder uses the 32-bit kernel.
  for (int range = 15; range <= 22; range++)
  {
    for (int rem = 0; rem < 6; rem++)
    {
      for (int rightShift = -8; rightShift <= 12; rightShift++)
      {
        const int32_t factor = g_aiDequantScale[rem];
        if (((int64_t(factor) << range) << std::max(0, -rightShift)) >= (int64_t(1) << 30))
          continue;
        for (int pattern = 0; pattern < PATTERN_COUNT; pattern++)
        {
          const int count = 1024 - 3;
          std::vector<int32_t> levels(static_cast<size_t>(count));
          fillValues(levels, pattern, pattern == PATTERN_RANDOM ? (int64_t(1) << range) + 5 : INT32_MAX, rng);
          Guarded<int32_t> a{size_t(count)}, b{size_t(count)};
          table.quant.dequantiseNarrow(levels.data(), a.out(), uint32_t(count), nullptr, factor, rightShift, range);
          plain.quant.dequantise(levels.data(), b.out(), uint32_t(count), nullptr, factor, rightShift, range);
          compareOutputs(c, "dequantise", a, b, 32, count / 32 + 1, 32,
                         [&]
                         {
                           std::printf("  range %d, factor %d, right shift %d\n", range, factor, rightShift);
                           printBlock("levels", levels.data(), 32, 4, 32);
                         });
        }
      }
    }
  }
}

// ---- SAO statistics ---------------------------------------------------------------------------

// Edge class statistics of every direction on blocks of every width class, as tall as several
// partial-sum flushes, over full and narrow sample ranges (the latter with many equal
// neighbours); the sums start from nonzero values to show that the kernel adds to them.
void checkSaoStatistics(Checker& c, const TComKernelTable& table, const TComKernelTable& plain, std::mt19937& rng)
{
  constexpr int STRIDE = 80;
  constexpr int ROWS = 602;
  std::vector<Sample> rec(STRIDE * ROWS), org(STRIDE * ROWS);
  const int directions[4][2] = {{-1, 0}, {0, -1}, {-1, -1}, {1, -1}};
  for (int bitDepth = 8; bitDepth <= 16; bitDepth++)
  {
    for (bool narrow : {false, true})
    {
      int lo = 0, hi = 0;
      sampleRange(bitDepth, lo, hi);
      for (int pattern = 0; pattern < PATTERN_COUNT; pattern++)
      {
        fillSamples(rec, pattern, lo, narrow ? lo + 2 : hi, false, rng);
        fillSamples(org, pattern, lo, hi, true, rng);
        for (int width : {1, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 48, 63, 64})
        {
          for (int height : {1, 2, 5, 64, ROWS - 2})
          {
            for (const auto& direction : directions)
            {
              Guarded<int64_t> simdOut{2 * SaoKernels::EDGE_CLASS_COUNT}, plainOut{2 * SaoKernels::EDGE_CLASS_COUNT};
              const auto run = [&](SaoStatisticsKernel kernel, Guarded<int64_t>& out)
              {
                kernel(rec.data() + STRIDE + 1, STRIDE, org.data() + STRIDE + 1, STRIDE, width, height, direction[0],
                       direction[1], out.out(), out.out() + SaoKernels::EDGE_CLASS_COUNT);
              };
              run(table.sao.edgeStatistics, simdOut);
              run(plain.sao.edgeStatistics, plainOut);
              compareOutputs(c, "SAO edge statistics", simdOut, plainOut, SaoKernels::EDGE_CLASS_COUNT, 2,
                             SaoKernels::EDGE_CLASS_COUNT,
                             [&]
                             {
                               std::printf("  bit depth %d, %dx%d, neighbour (%d, %d)\n", bitDepth, width, height,
                                           direction[0], direction[1]);
                               printBlock("rec from (-1, -1)", rec.data(), width + 2, height + 2, STRIDE);
                               printBlock("org", org.data() + STRIDE + 1, width, height, STRIDE);
                             });
            }
          }
        }
      }
    }
  }
}

// ---- residual, reconstruction and intra rows --------------------------------------------------

void checkSampleLoops(Checker& c, const TComKernelTable& table, const TComKernelTable& plain, std::mt19937& rng)
{
  constexpr int STRIDE = 72;
  std::vector<Sample> a(STRIDE * 64 + 64), b(STRIDE * 64 + 64);
  for (int bitDepth = 8; bitDepth <= 16; bitDepth++)
  {
    int lo = 0, hi = 0;
    sampleRange(bitDepth, lo, hi);
    const int maxValue = (1 << bitDepth) - 1;
    for (int width : {1, 2, 3, 4, 5, 8, 12, 16, 20, 32, 64})
    {
      for (int height : {1, 4, 7, 32, 64})
      {
        for (int pattern = 0; pattern < PATTERN_COUNT; pattern++)
        {
          fillSamples(a, pattern, lo, hi, false, rng);
          fillSamples(b, pattern, bitDepth == 16 ? lo : -hi, hi, true, rng);
          const auto inputs = [&]
          {
            std::printf("  bit depth %d\n", bitDepth);
            printBlock("first", a.data(), width, height, STRIDE);
            printBlock("second", b.data(), width, height, STRIDE);
          };
          Guarded<Sample> x(size_t(STRIDE * height)), y(size_t(STRIDE * height));
          table.residual.subtract(a.data(), STRIDE, b.data(), STRIDE, x.out(), STRIDE, width, height);
          plain.residual.subtract(a.data(), STRIDE, b.data(), STRIDE, y.out(), STRIDE, width, height);
          compareOutputs(c, "subtract", x, y, width, height, STRIDE, inputs);
          Guarded<Sample> u(size_t(STRIDE * height)), v(size_t(STRIDE * height));
          table.residual.addClip(a.data(), STRIDE, b.data(), STRIDE, u.out(), STRIDE, width, height, maxValue);
          plain.residual.addClip(a.data(), STRIDE, b.data(), STRIDE, v.out(), STRIDE, width, height, maxValue);
          compareOutputs(c, "add and clip", u, v, width, height, STRIDE, inputs);
          Guarded<int32_t> wide{size_t(width * height)}, widePlain{size_t(width * height)};
          table.transform.widen(a.data(), STRIDE, wide.out(), width, height);
          plain.transform.widen(a.data(), STRIDE, widePlain.out(), width, height);
          compareOutputs(c, "widen", wide, widePlain, width, height, width, inputs);
          std::vector<int32_t> values(size_t(width * height));
          fillValues(values, pattern, INT32_MAX, rng);
          Guarded<Sample> n(size_t(STRIDE * height)), m(size_t(STRIDE * height));
          table.transform.narrow(values.data(), n.out(), STRIDE, width, height);
          plain.transform.narrow(values.data(), m.out(), STRIDE, width, height);
          compareOutputs(c, "narrow", n, m, width, height, STRIDE,
                         [&] { printBlock("block", values.data(), width, height, width); });
        }
      }
    }
  }
  // Angular blocks of every angle, size and bit depth, and transpositions. The main reference
  // spans exactly -rows..rows + columns, so the sanitizers see a kernel reading past it.
  constexpr int OUT = 64;
  for (int bitDepth = 8; bitDepth <= 16; bitDepth++)
  {
    int lo = 0, hi = 0;
    sampleRange(bitDepth, lo, hi);
    for (int size : {4, 8, 16, 32})
    {
      for (int angle : {-32, -26, -21, -17, -13, -9, -5, -2, 2, 5, 9, 13, 17, 21, 26, 32})
      {
        // Also an odd number of rows, for the kernels that predict two rows at a time.
        for (const auto& [columns, rows] :
             {std::pair{size, size}, std::pair{size == 4 ? 8 : size / 2, size}, std::pair{size, size - 1}})
        {
          std::vector<Sample> mainBuffer(size_t(2 * rows + columns + 1));
          const Sample* mainRef = mainBuffer.data() + rows;
          fillSamples(mainBuffer, (angle + 32) % PATTERN_COUNT, lo, hi, false, rng);
          Guarded<Sample> x{size_t(OUT * size)}, y{size_t(OUT * size)};
          table.intra.angularBlock(mainRef, x.out(), OUT, columns, rows, angle);
          plain.intra.angularBlock(mainRef, y.out(), OUT, columns, rows, angle);
          compareOutputs(c, "angular block, angle " + std::to_string(angle), x, y, columns, rows, OUT,
                         [&]
                         {
                           std::printf("  bit depth %d\n", bitDepth);
                           printBlock("main reference from -rows", mainBuffer.data(), int(mainBuffer.size()), 1, 0);
                         });
        }
      }
    }
    for (int width : {1, 3, 4, 8, 12, 16, 32})
    {
      for (int height : {2, 4, 8, 16, 32})
      {
        fillSamples(a, PATTERN_RANDOM, lo, hi, false, rng);
        Guarded<Sample> x{size_t(STRIDE * height)}, y{size_t(STRIDE * height)};
        table.intra.transpose(a.data(), STRIDE, x.out(), STRIDE, width, height);
        plain.intra.transpose(a.data(), STRIDE, y.out(), STRIDE, width, height);
        compareOutputs(c, "transpose", x, y, width, height, STRIDE,
                       [&] { printBlock("source", a.data(), height, width, STRIDE); });
      }
    }
  }
}

// ---- interpolation and averaging --------------------------------------------------------------

// Every pass of both filters at every fraction, the copy stages, the average, the bi-prediction
// search's target and both weightings, at every bit depth and PU-like size (odd widths as the
// fractional search uses). Stages that read the intermediate form get any 16-bit input.
void checkInterpolation(Checker& c, const TComKernelTable& table, const TComKernelTable& plain, std::mt19937& rng)
{
  constexpr int STRIDE = 80;
  constexpr int BEFORE = 3 * STRIDE + 3; // rows and columns an 8-tap pass reads before the block
  std::vector<Sample> a(STRIDE * 72 + 2 * BEFORE), b(a.size());
  const Sample* first = a.data() + BEFORE;
  const Sample* second = b.data() + BEFORE;
  const int widths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 16, 17, 24, 31, 32, 33, 48, 64, 65};
  const int heights[] = {1, 2, 4, 7, 8, 16, 24, 64};
  const InterpolationKernelTable& simd = table.interpolation;
  const InterpolationKernelTable& ref = plain.interpolation;
  for (int bitDepth = 8; bitDepth <= 16; bitDepth++)
  {
    int lo = 0, hi = 0;
    sampleRange(bitDepth, lo, hi);
    const auto fill = [&](std::vector<Sample>& v, bool intermediate, int pattern, bool isSecond)
    { fillSamples(v, pattern, intermediate ? -32768 : lo, intermediate ? 32767 : hi, isSecond, rng); };
    const auto sizes =
        [&](const std::string& what, const std::function<void(const InterpolationKernelTable&, Sample*, int, int)>& run)
    {
      for (int width : widths)
      {
        for (int height : heights)
        {
          Guarded<Sample> x(size_t(STRIDE * height)), y(size_t(STRIDE * height));
          run(simd, x.out(), width, height);
          run(ref, y.out(), width, height);
          compareOutputs(c, what, x, y, width, height, STRIDE,
                         [&]
                         {
                           std::printf("  bit depth %d\n", bitDepth);
                           printBlock("first input", first, width + 7, height + 7, STRIDE);
                         });
        }
      }
    };
    for (int s = 0; s < INTERPOLATION_STAGE_COUNT; s++)
    {
      const InterpolationStage stage = InterpolationStage(s);
      const bool fromIntermediate = stage == STAGE_INTER_TO_PEL || stage == STAGE_INTER_TO_INTER;
      const std::string stageName = " stage " + std::to_string(s);
      for (int taps : {4, 8})
      {
        for (bool vertical : {false, true})
        {
          for (int frac = 1; frac < (taps == 8 ? 4 : 8); frac++)
          {
            fill(a, fromIntermediate, (frac + s) % PATTERN_COUNT, false);
            const int16_t* coefficients = taps == 8 ? g_asLumaInterpTaps[frac] : g_asChromaInterpTaps[frac];
            sizes(std::to_string(taps) + "-tap " + (vertical ? "vertical" : "horizontal") + stageName + " fraction " +
                      std::to_string(frac),
                  [&](const InterpolationKernelTable& t, Sample* out, int width, int height) {
                    t.filter(taps, vertical, stage)(bitDepth, first, STRIDE, out, STRIDE, width, height, coefficients);
                  });
          }
        }
      }
      fill(a, fromIntermediate, s % PATTERN_COUNT, false);
      sizes("copy" + stageName, [&](const InterpolationKernelTable& t, Sample* out, int width, int height)
            { t.copy[stage](bitDepth, first, STRIDE, out, STRIDE, width, height); });
    }
    fill(a, true, bitDepth % PATTERN_COUNT, false);
    fill(b, true, bitDepth % PATTERN_COUNT, true);
    sizes("average", [&](const InterpolationKernelTable& t, Sample* out, int width, int height)
          { t.average(first, STRIDE, second, STRIDE, out, STRIDE, width, height, bitDepth); });
    for (bool clip : {false, true})
    {
      sizes(std::string("remove high frequency") + (clip ? ", clipped" : ""),
            [&](const InterpolationKernelTable& t, Sample* out, int width, int height)
            {
              for (int y = 0; y < height; y++)
                std::copy(first + y * STRIDE, first + y * STRIDE + width, out + y * STRIDE);
              t.removeHighFrequency(second, STRIDE, out, STRIDE, width, height, bitDepth, clip);
            });
    }
    std::uniform_int_distribution<int> weight(-128, 255), denominator(0, 7),
        offset(-(1 << (bitDepth - 1)), (1 << (bitDepth - 1)) - 1);
    for (int trial = 0; trial < 4; trial++)
    {
      const int w0 = trial == 0 ? 255 : weight(rng);
      const int w1 = trial == 0 ? -128 : weight(rng);
      const int o = offset(rng);
      const int shift = interpolationHeadRoom(bitDepth) + denominator(rng);
      const std::string params = " w " + std::to_string(w0) + ", " + std::to_string(w1) + " offset " +
                                 std::to_string(o) + " shift " + std::to_string(shift);
      sizes("weighted uni" + params, [&](const InterpolationKernelTable& t, Sample* out, int width, int height)
            { t.weightedUni(first, STRIDE, out, STRIDE, width, height, w0, 1 << (shift - 1), shift, o, bitDepth); });
      sizes("weighted bi" + params,
            [&](const InterpolationKernelTable& t, Sample* out, int width, int height)
            {
              t.weightedBi(first, STRIDE, second, STRIDE, out, STRIDE, width, height, w0, w1, 1 << shift, shift + 1, o,
                           bitDepth);
            });
    }
  }
}

// ---- bench ------------------------------------------------------------------------------------

double secondsPerCall(const std::function<void()>& call)
{
  using Clock = std::chrono::steady_clock;
  int calls = 16;
  for (;;)
  {
    const auto start = Clock::now();
    for (int k = 0; k < calls; k++)
      call();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (seconds > 0.05)
      return seconds / calls;
    calls *= 4;
  }
}

void bench(const std::vector<CpuLevel>& levels)
{
  std::mt19937 rng(1);
  constexpr int STRIDE = 64;
  std::vector<Sample> org(STRIDE * 64), cand(STRIDE * 64), out(STRIDE * 64);
  fillSamples(org, PATTERN_RANDOM, 0, 255, false, rng);
  fillSamples(cand, PATTERN_RANDOM, 0, 255, true, rng);
  std::vector<int32_t> block(32 * 32), coeff(32 * 32);
  fillValues(block, PATTERN_RANDOM, 255, rng);

  struct Case
  {
    std::string name;
    std::function<void(const TComKernelTable&)> run;
  };
  std::vector<Case> cases;
  for (int size : {4, 8, 16, 32, 64})
  {
    for (const auto& [kind, label] : {std::pair{DIST_HADS, "Hadamard"}, {DIST_SAD, "SAD"}, {DIST_SSE, "SSE"}})
    {
      cases.push_back({std::string(label) + " " + std::to_string(size) + "x" + std::to_string(size),
                       [&, size, kind = kind](const TComKernelTable& t)
                       {
                         DtParam p;
                         p.pOrgBlk = org.data();
                         p.pCandBlk = cand.data();
                         p.iOrgStride = p.iCandStride = STRIDE;
                         p.iCols = p.iRows = size;
                         volatile Distortion d = t.distortion.kernels[distortionSlotForWidth(kind, size)](&p);
                         (void)d;
                       }});
    }
  }
  for (int size : {4, 8, 16, 32})
  {
    cases.push_back({"forward DCT " + std::to_string(size) + "x" + std::to_string(size),
                     [&, size](const TComKernelTable& t)
                     { forwardTransform2D(t, 8, block.data(), coeff.data(), size, size, false, 15); }});
    cases.push_back({"inverse DCT " + std::to_string(size) + "x" + std::to_string(size),
                     [&, size](const TComKernelTable& t)
                     { inverseTransform2D(t, 8, block.data(), coeff.data(), size, size, false, 15); }});
  }
  cases.push_back({"forward DST 4x4", [&](const TComKernelTable& t)
                   { forwardTransform2D(t, 8, block.data(), coeff.data(), 4, 4, true, 15); }});
  cases.push_back({"dequantise 32x32", [&](const TComKernelTable& t)
                   { t.quant.dequantiseNarrow(block.data(), coeff.data(), 1024, nullptr, 51, 3, 15); }});
  cases.push_back({"largest magnitude 32x32", [&](const TComKernelTable& t)
                   {
                     volatile uint32_t m = t.quant.largestMagnitude(block.data(), 1024);
                     (void)m;
                   }});
  for (int size : {8, 32})
  {
    cases.push_back(
        {"subtract " + std::to_string(size) + "x" + std::to_string(size), [&, size](const TComKernelTable& t)
         { t.residual.subtract(org.data(), STRIDE, cand.data(), STRIDE, out.data(), STRIDE, size, size); }});
    cases.push_back(
        {"add and clip " + std::to_string(size) + "x" + std::to_string(size), [&, size](const TComKernelTable& t)
         { t.residual.addClip(org.data(), STRIDE, cand.data(), STRIDE, out.data(), STRIDE, size, size, 255); }});
    cases.push_back({"angular block " + std::to_string(size) + "x" + std::to_string(size),
                     [&, size](const TComKernelTable& t)
                     { t.intra.angularBlock(org.data() + 64, out.data(), STRIDE, size, size, -13); }});
    cases.push_back({"transpose " + std::to_string(size) + "x" + std::to_string(size),
                     [&, size](const TComKernelTable& t)
                     { t.intra.transpose(org.data(), STRIDE, out.data(), STRIDE, size, size); }});
  }

  for (int size : {8, 16, 64})
  {
    const std::string block = " " + std::to_string(size) + "x" + std::to_string(size);
    const Sample* src = org.data() + 3 * STRIDE + 3;
    const int rows = std::min(size, 56);
    cases.push_back({"8-tap hor. to inter" + block, [&, size, src, rows](const TComKernelTable& t)
                     {
                       t.interpolation.filter(8, false, STAGE_PEL_TO_INTER)(8, src, STRIDE, out.data(), STRIDE, size,
                                                                            rows, g_asLumaInterpTaps[1]);
                     }});
    cases.push_back({"8-tap ver. inter to pel" + block, [&, size, src, rows](const TComKernelTable& t)
                     {
                       t.interpolation.filter(8, true, STAGE_INTER_TO_PEL)(8, src, STRIDE, out.data(), STRIDE, size,
                                                                           rows, g_asLumaInterpTaps[2]);
                     }});
    cases.push_back({"bi average" + block, [&, size](const TComKernelTable& t) {
                       t.interpolation.average(org.data(), STRIDE, cand.data(), STRIDE, out.data(), STRIDE, size, size,
                                               8);
                     }});
  }

  std::printf("%-26s", "ns per call");
  for (CpuLevel level : levels)
    std::printf(" %10s", cpuLevelName(level));
  std::printf("   speed-up of the best\n");
  for (const Case& k : cases)
  {
    std::printf("%-26s", k.name.c_str());
    double plainTime = 0;
    double bestTime = 0;
    for (CpuLevel level : levels)
    {
      TComKernelTable table;
      fillKernelTable(table, level);
      const double t = secondsPerCall([&] { k.run(table); });
      if (level == CpuLevel::PLAIN)
        plainTime = t;
      bestTime = t;
      std::printf(" %10.1f", t * 1e9);
    }
    std::printf("   %.2fx\n", plainTime / bestTime);
  }
}
} // namespace

int main(int argc, char** argv)
{
  const bool benchMode = argc > 1 && std::strcmp(argv[1], "--bench") == 0;
  const CpuLevel detected = detectCpuLevel();
  std::vector<CpuLevel> available;
  for (int k = 0; k < CPU_LEVEL_COUNT; k++)
  {
    const CpuLevel level = CpuLevel(k);
    if (int(level) <= int(detected))
      available.push_back(level);
    else
      std::printf("%s: not available on this CPU\n", cpuLevelName(level));
  }
  if (benchMode)
  {
    bench(available);
    return 0;
  }

  TComKernelTable plain;
  fillKernelTable(plain, CpuLevel::PLAIN);
  Checker total;
  for (CpuLevel level : available)
  {
    if (level == CpuLevel::PLAIN)
    {
      continue;
    }
    Checker c;
    c.level = cpuLevelName(level);
    TComKernelTable table;
    fillKernelTable(table, level);
    std::mt19937 rng(20261229u + unsigned(level));
    checkDistortion(c, table, plain, rng);
    checkTransforms(c, table, plain, rng);
    checkQuant(c, table, plain, rng);
    checkSampleLoops(c, table, plain, rng);
    checkInterpolation(c, table, plain, rng);
    checkSaoStatistics(c, table, plain, rng);
    // Families without SIMD versions yet must hold the plain entries at every level.
    const bool plainOnly = table.deblock.filterLumaLine == plain.deblock.filterLumaLine &&
                           table.deblock.filterChromaLine == plain.deblock.filterChromaLine &&
                           table.sao.applyOffsets == plain.sao.applyOffsets;
    compareValues(c, "plain-only families (deblocking, SAO)", plainOnly, true, [] {});
    std::printf("%s: %d checks passed, %d failed\n", c.level.c_str(), c.passed, c.failed);
    total.passed += c.passed;
    total.failed += c.failed;
  }
  std::printf("%d passed, %d failed\n", total.passed, total.failed);
  return total.failed == 0 ? 0 : 1;
}
