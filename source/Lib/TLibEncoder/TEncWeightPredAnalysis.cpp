// Weight and offset estimation from AC/DC statistics, refined by picture SADs or by a search on
// sample histograms.
#include "TLibEncoder/TEncWeightPredAnalysis.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace
{
// A weighting is kept only below this share of the unweighted SAD: 989 against 1000 passes, 990
// does not.
constexpr double SAD_RATIO_THRESHOLD = 0.99;
constexpr double MIN_WEIGHT_RATIO = -16.0;
constexpr double MAX_WEIGHT_RATIO = 15.0;
constexpr int HISTOGRAM_WEIGHT_WINDOW = 10;
constexpr int HISTOGRAM_OFFSET_WINDOW = 10;
// delta_luma_weight and delta_chroma_weight lie in [-128, 127], with high-precision offsets too.
constexpr int WEIGHT_DELTA_RANGE = 128;

// Everything that depends on bit depth and offset precision for one component. Luma and chroma
// each take the bit depth of their own channel.
struct ComponentScale
{
  int bitDepth;
  int range;       // offsets lie in [-range, range - 1]
  int offsetShift; // of a coded offset against the samples
  bool highPrecision;
};

ComponentScale scaleOf(const TComSPS& sps, ColourComponent comp)
{
  const int bitDepth = sps.getBitDepth(toChannelKind(comp));
  const bool highPrecision = sps.getSpsRangeExtension().getHighPrecisionOffsetsEnabledFlag();
  // At 10 bits without high precision the range is 128 and the shift 2, so a coded offset of 5
  // moves samples by 20. With high precision the range is 512 and the shift 0, so offsets count in
  // sample units.
  return {bitDepth, highPrecision ? (1 << bitDepth) / 2 : 128, highPrecision ? 0 : bitDepth - 8, highPrecision};
}

// A chroma offset is coded against a prediction from the weight (H.265 7-56); the difference
// lies in [-4 x range, 4 x range - 1].
int chromaOffset(int range, int weight, int log2Denom, int64_t offset)
{
  // Example with range 128, denominator 6 and weight 80: the prediction is 128 - 160 = -32. An
  // offset of 10 needs a difference of 42, which fits, and comes back unchanged. The result
  // differs from the input only where the difference or the offset itself leaves its limits.
  const int pred = range - ((range * weight) >> log2Denom);
  return Clip3(-range, range - 1, pred + static_cast<int>(Clip3<int64_t>(-4 * range, 4 * range - 1, offset - pred)));
}

// Chroma weights for which some offset in [-range, range - 1] can be coded at all.
int minCodableChromaWeight(int log2Denom)
{
  // At denominator 6 this is -255. There the offset prediction is 638, and the lowest difference,
  // -512, brings it to 126, still inside the range. At -256 the lowest reachable offset would be
  // 128, one too high.
  return 1 - 4 * (1 << log2Denom);
}
int maxCodableChromaWeight(int log2Denom)
{
  // At denominator 6 this is 383: the prediction is -638 and the highest difference, 511, gives
  // -127. At 384 the highest reachable offset would be -129, below the range.
  return 6 * (1 << log2Denom) - 1;
}

void setRecord(TComWpParam& wp, bool present, int log2Denom, int weight, int offset)
{
  wp.bPresentFlag = present;
  wp.uiLog2WeightDenom = static_cast<uint32_t>(log2Denom);
  wp.iWeight = weight;
  wp.iOffset = offset;
}

void setNotPresent(TComWpParam& wp, int log2Denom)
{
  // The record stays neutral rather than zero, for example weight 64 at denominator 6. This
  // matters when selectReferenceByHistogram later switches a chroma flag back on for the sake of
  // the other chroma component.
  setRecord(wp, false, log2Denom, 1 << log2Denom, 0);
}

// One component of the source picture and of a reference reconstruction.
struct PlanePair
{
  // The pointers are borrowed from the picture buffers. Width and height come from the source
  // picture, so the reference plane must be at least as large.
  const Sample* org;
  const Sample* ref;
  int width;
  int height;
  int orgStride;
  int refStride;
};

PlanePair planesOf(const TComPicYuv& org, const TComPicYuv& ref, ColourComponent comp)
{
  return {org.getPlaneOrigin(comp), ref.getPlaneOrigin(comp), org.getWidth(comp),
          org.getHeight(comp),      org.getStride(comp),      ref.getStride(comp)};
}

// Sum of |(s << d) - w x r - (o << (d + offset shift))|: the mismatch at the weighted scale.
int64_t xWeightedSad(const PlanePair& planes, const ComponentScale& scale, int log2Denom, int weight, int offset)
{
  // Staying at the weighted scale avoids rounding and clipping. With 8 bits, denominator 6, source
  // 100, reference 90, weight 64 and offset 10, the term is 6400 - 5760 - 640 = 0. The sum grows
  // with the denominator, so it can be compared only with sums taken at the same one.
  const int64_t scaledOffset = int64_t(offset) * (int64_t(1) << (log2Denom + scale.offsetShift));
  int64_t sum = 0;
  for (int y = 0; y < planes.height; y++)
  {
    const Sample* org = planes.org + y * planes.orgStride;
    const Sample* ref = planes.ref + y * planes.refStride;
    for (int x = 0; x < planes.width; x++)
    {
      sum += std::abs((int64_t(org[x]) << log2Denom) - int64_t(weight) * ref[x] - scaledOffset);
    }
  }
  return sum;
}

// With clip, the mismatch against the weighted prediction as a decoder forms it.
int64_t xWeightedSadWithClip(const PlanePair& planes, const ComponentScale& scale, int log2Denom, int weight,
                             int offset, bool clip)
{
  if (!clip)
  {
    return xWeightedSad(planes, scale, log2Denom, weight, offset);
  }
  // Half a unit of the denominator rounds the shift below to nearest; at denominator 0 nothing is
  // shifted out, so nothing is added.
  const int64_t round = log2Denom > 0 ? int64_t(1) << (log2Denom - 1) : 0;
  const int64_t scaledOffset = int64_t(offset) * (int64_t(1) << scale.offsetShift);
  const int64_t maxValue = (int64_t(1) << scale.bitDepth) - 1;
  int64_t sum = 0;
  for (int y = 0; y < planes.height; y++)
  {
    const Sample* org = planes.org + y * planes.orgStride;
    const Sample* ref = planes.ref + y * planes.refStride;
    for (int x = 0; x < planes.width; x++)
    {
      // Example at 8 bits: reference 250 with weight 80 at denominator 6 gives 313, which is
      // clipped to 255 before the difference is taken.
      const int64_t pred =
          Clip3<int64_t>(0, maxValue, ((int64_t(weight) * ref[x] + round) >> log2Denom) + scaledOffset);
      sum += std::abs(int64_t(org[x]) - pred);
    }
  }
  return sum;
}

std::vector<int> histogramOf(const Sample* plane, int width, int height, int stride, int bitDepth)
{
  std::vector<int> histogram(size_t(1) << bitDepth, 0);
  const int lastBin = static_cast<int>(histogram.size()) - 1;
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      // Samples outside the bit depth are counted in the first or last bin, which keeps the index
      // inside the vector.
      histogram[size_t(Clip3(0, lastBin, int(plane[y * stride + x])))]++;
    }
  }
  return histogram;
}

void scaleHistogram(const std::vector<int>& histogramInput, std::vector<int>& histogramOutput, int bitDepth,
                    int log2Denom, int weight, int offset, bool highPrecision)
{
  // The output is cleared before the input is read, so one vector in both roles would lose its
  // counts.
  TCOM_ASSERT(&histogramInput != &histogramOutput);
  const int offsetShift = highPrecision ? 0 : bitDepth - 8;
  const int round = log2Denom > 0 ? 1 << (log2Denom - 1) : 0;
  const int lastBin = static_cast<int>(histogramInput.size()) - 1;
  histogramOutput.assign(histogramInput.size(), 0);
  for (int i = 0; i <= lastBin; i++)
  {
    // Whole bins are moved instead of samples, so the cost depends on the bit depth and not on the
    // picture size. Bins may merge: weight 32 at denominator 6 sends both 99 and 100 to 50.
    // Clipped values gather in the end bins, so the total count is preserved.
    const int j = Clip3(0, lastBin, ((weight * i + round) >> log2Denom) + offset * (1 << offsetShift));
    histogramOutput[size_t(j)] += histogramInput[size_t(i)];
  }
}

int64_t histogramSad(const std::vector<int>& histogram0, const std::vector<int>& histogram1)
{
  TCOM_ASSERT(histogram0.size() == histogram1.size());
  int64_t sum = 0;
  for (size_t i = 0; i < histogram0.size(); i++)
  {
    // Compares how often each value occurs, not where. Two pictures with the same values in
    // different places give 0, which is why the caller measures the found pair on the samples
    // afterwards.
    sum += std::abs(int64_t(histogram0[i]) - histogram1[i]);
  }
  return sum;
}

// Searches weights and offsets around (weight, offset) for the scaled reference histogram
// closest to the source histogram; (weight, offset) become the best pair.
void searchHistogramWeightOffset(const std::vector<int>& histogramSource, const std::vector<int>& histogramReference,
                                 std::vector<int>& histogramOutput, int bitDepth, int log2Denom, int& weight,
                                 int& offset, bool highPrecision, ColourComponent comp)
{
  const int range = highPrecision ? 1 << (bitDepth - 1) : 128;
  const int unitWeight = 1 << log2Denom;
  // The window is cut to weights whose delta can be coded. At denominator 6 a start weight of 64
  // gives 54 to 74, and a start weight of 185 stops at 191. weightEnd is exclusive.
  int weightBegin = std::max(weight - HISTOGRAM_WEIGHT_WINDOW, unitWeight - WEIGHT_DELTA_RANGE);
  int weightEnd = std::min(weight + HISTOGRAM_WEIGHT_WINDOW + 1, unitWeight + WEIGHT_DELTA_RANGE);
  if (comp != COMPONENT_Y)
  {
    // This limit is the tighter one at denominators up to 4. At denominator 0 it leaves only -3 to
    // 5.
    weightBegin = std::max(weightBegin, minCodableChromaWeight(log2Denom));
    weightEnd = std::min(weightEnd, maxCodableChromaWeight(log2Denom) + 1);
  }
  int bestWeight = weight;
  int bestOffset = offset;
  // The start pair is measured first and replaced only by a strictly smaller sum, so a tie keeps
  // the pair found earlier.
  scaleHistogram(histogramReference, histogramOutput, bitDepth, log2Denom, weight, offset, highPrecision);
  int64_t bestSad = histogramSad(histogramSource, histogramOutput);
  for (int w = weightBegin; w < weightEnd; w++)
  {
    // Luma offsets are cut to the range here. Chroma needs no cut, since chromaOffset brings each
    // tested value to one that can be coded with that weight; several values of o may then test
    // the same offset.
    const int offsetBegin =
        comp == COMPONENT_Y ? std::max(-range, offset - HISTOGRAM_OFFSET_WINDOW) : offset - HISTOGRAM_OFFSET_WINDOW;
    const int offsetLast =
        comp == COMPONENT_Y ? std::min(range - 1, offset + HISTOGRAM_OFFSET_WINDOW) : offset + HISTOGRAM_OFFSET_WINDOW;
    for (int o = offsetBegin; o <= offsetLast; o++)
    {
      const int tested = comp == COMPONENT_Y ? o : chromaOffset(range, w, log2Denom, o);
      scaleHistogram(histogramReference, histogramOutput, bitDepth, log2Denom, w, tested, highPrecision);
      const int64_t sad = histogramSad(histogramSource, histogramOutput);
      if (sad < bestSad)
      {
        bestSad = sad;
        bestWeight = w;
        bestOffset = tested;
      }
    }
  }
  // The output still holds the last pair tested, so it is built again for the best one.
  scaleHistogram(histogramReference, histogramOutput, bitDepth, log2Denom, bestWeight, bestOffset, highPrecision);
  weight = bestWeight;
  offset = bestOffset;
}

int numListsOf(const TComSlice& slice)
{
  return slice.isInterB() ? 2 : 1;
}

// Calls visit(list, reference index, reference picture) for the slice's references, list 0 first,
// while it returns true; false when a call returned false.
template <typename Visit> bool visitReferences(const TComSlice& slice, Visit&& visit)
{
  for (int list = 0; list < numListsOf(slice); list++)
  {
    const RefPicList refList = static_cast<RefPicList>(list);
    for (int ref = 0; ref < slice.getNumRefIdx(refList); ref++)
    {
      if (!visit(list, ref, *slice.getRefPic(refList, ref)))
      {
        return false;
      }
    }
  }
  return true;
}

// Weight and offset of every component of one reference from the AC/DC statistics; false when a
// weight does not fit the coded range at this denominator.
bool deriveReferenceFromAcDc(const TComSlice& slice, const TComPic& refPic, TComWpParam* wp, int log2Denom)
{
  const TComWpAcDcParam* current = slice.getWpAcDcParam();
  // Reads the statistics of the reference's first slice, so they must have been computed when that
  // picture was coded.
  const TComWpAcDcParam* reference = refPic.getSlice(0)->getWpAcDcParam();
  for (uint32_t c = 0; c < slice.getPic()->validComponentCount(); c++)
  {
    const ColourComponent comp = static_cast<ColourComponent>(c);
    const ComponentScale scale = scaleOf(*slice.getSPS(), comp);
    // A flat reference has AC 0 and would divide by zero; ratio 1 leaves the whole brightness
    // change to the offset.
    const double ratio = reference[c].iAC == 0 ? 1.0
                                               : Clip3(MIN_WEIGHT_RATIO, MAX_WEIGHT_RATIO,
                                                       double(current[c].iAC) / double(reference[c].iAC));
    // An AC of 3000 against 2400 gives ratio 1.25 and, at denominator 6, weight 80.
    int weight = static_cast<int>(0.5 + ratio * double(1 << log2Denom));
    if (comp != COMPONENT_Y)
    {
      // Must come before the offset is derived: outside these bounds chromaOffset could not return
      // an offset that can be coded.
      weight = Clip3(minCodableChromaWeight(log2Denom), maxCodableChromaWeight(log2Denom), weight);
    }
    const int shift = log2Denom + scale.offsetShift;
    const int64_t round = shift > 0 ? int64_t(1) << (shift - 1) : 0;
    // The offset covers what the weight leaves of the DC difference. At 8 bits and denominator 6,
    // with DC 120 against 90 and weight 80, it is (7680 - 7200 + 32) >> 6 = 8.
    const int64_t rawOffset = ((current[c].iDC << log2Denom) - int64_t(weight) * reference[c].iDC + round) >> shift;
    const int offset = comp == COMPONENT_Y ? static_cast<int>(Clip3<int64_t>(-scale.range, scale.range - 1, rawOffset))
                                           : chromaOffset(scale.range, weight, log2Denom, rawOffset);
    const int deltaWeight = weight - (1 << log2Denom);
    // Ratio 3 at denominator 6 gives weight 192 and delta 128, one too many; at denominator 5 it
    // gives 96 and delta 64, which fits. Records already written for this reference are
    // overwritten when the caller tries again with a lower denominator.
    if (deltaWeight >= WEIGHT_DELTA_RANGE || deltaWeight < -WEIGHT_DELTA_RANGE)
    {
      return false;
    }
    setRecord(wp[c], true, log2Denom, weight, offset);
  }
  return true;
}

// Keeps the weighting of all components of one reference only when it lowers the summed SAD.
void selectReferenceBySad(const TComSlice& slice, const TComPic& refPic, TComWpParam* wp, int log2Denom)
{
  const TComPicYuv& org = *slice.getPic()->getOriginalYuv();
  const TComPicYuv& rec = *refPic.getReconstructionYuv();
  const uint32_t numComp = slice.getPic()->validComponentCount();
  int64_t weightedSad = 0;
  int64_t unweightedSad = 0;
  for (uint32_t c = 0; c < numComp; c++)
  {
    const ColourComponent comp = static_cast<ColourComponent>(c);
    const PlanePair planes = planesOf(org, rec, comp);
    const ComponentScale scale = scaleOf(*slice.getSPS(), comp);
    weightedSad += xWeightedSad(planes, scale, log2Denom, wp[c].iWeight, wp[c].iOffset);
    unweightedSad += xWeightedSad(planes, scale, log2Denom, 1 << log2Denom, 0);
  }
  // An unweighted sum of 0 means the reference already matches exactly, so there is nothing to
  // gain, and testing it first also avoids the division by zero. A rejection switches off all
  // components together, even one that would have gained alone.
  if (!(unweightedSad > 0 && double(weightedSad) / double(unweightedSad) < SAD_RATIO_THRESHOLD))
  {
    for (uint32_t c = 0; c < numComp; c++)
    {
      setNotPresent(wp[c], log2Denom);
    }
  }
}

struct HistogramSelection
{
  // Takes effect only together with histogram.
  bool extension; // also search from unit weight and no offset
  bool clip;      // measure against the clipped weighted prediction
  bool histogram; // search around the derived pair on sample histograms
};

// Per component of one reference: the derived, the searched or the extended pair, whichever
// lowers the SAD most, or no weighting; the two chroma components share their flag.
void selectReferenceByHistogram(const TComSlice& slice, const TComPic& refPic, TComWpParam* wp, int log2Denom,
                                HistogramSelection how)
{
  const TComPicYuv& org = *slice.getPic()->getOriginalYuv();
  const TComPicYuv& rec = *refPic.getReconstructionYuv();
  const uint32_t numComp = slice.getPic()->validComponentCount();
  bool chromaUsed = false;
  for (uint32_t c = 0; c < numComp; c++)
  {
    const ColourComponent comp = static_cast<ColourComponent>(c);
    const PlanePair planes = planesOf(org, rec, comp);
    const ComponentScale scale = scaleOf(*slice.getSPS(), comp);
    const int64_t unweightedSad = xWeightedSadWithClip(planes, scale, log2Denom, 1 << log2Denom, 0, how.clip);
    // This component already matches the reference exactly. It also must not become the divisor of
    // the ratios below.
    if (unweightedSad <= 0)
    {
      setNotPresent(wp[c], log2Denom);
      continue;
    }
    const double sad0 = double(unweightedSad);
    const double derivedRatio =
        double(xWeightedSadWithClip(planes, scale, log2Denom, wp[c].iWeight, wp[c].iOffset, how.clip)) / sad0;
    // Stays at the maximum when a search is not run, so that candidate can never win.
    double searchedRatio = std::numeric_limits<double>::max();
    double extendedRatio = std::numeric_limits<double>::max();
    int searchedWeight = wp[c].iWeight;
    int searchedOffset = wp[c].iOffset;
    // The second search starts from the neutral pair, since the first one covers only a window of
    // 10 on either side of the derived pair.
    int extendedWeight = 1 << log2Denom;
    int extendedOffset = 0;
    if (how.histogram)
    {
      const std::vector<int> sourceHistogram =
          histogramOf(planes.org, planes.width, planes.height, planes.orgStride, scale.bitDepth);
      const std::vector<int> referenceHistogram =
          histogramOf(planes.ref, planes.width, planes.height, planes.refStride, scale.bitDepth);
      std::vector<int> scaledHistogram;
      searchHistogramWeightOffset(sourceHistogram, referenceHistogram, scaledHistogram, scale.bitDepth, log2Denom,
                                  searchedWeight, searchedOffset, scale.highPrecision, comp);
      searchedRatio = double(xWeightedSad(planes, scale, log2Denom, searchedWeight, searchedOffset)) / sad0;
      if (how.extension)
      {
        searchHistogramWeightOffset(sourceHistogram, referenceHistogram, scaledHistogram, scale.bitDepth, log2Denom,
                                    extendedWeight, extendedOffset, scale.highPrecision, comp);
        extendedRatio = double(xWeightedSad(planes, scale, log2Denom, extendedWeight, extendedOffset)) / sad0;
      }
    }
    if (std::min({derivedRatio, searchedRatio, extendedRatio}) >= SAD_RATIO_THRESHOLD)
    {
      setNotPresent(wp[c], log2Denom);
      continue;
    }
    // One chroma component with a gain is enough to switch both on. The other then has the neutral
    // record from setNotPresent, so its prediction does not change.
    chromaUsed |= comp != COMPONENT_Y;
    // Ties go to the derived pair first, then to the searched one. The derived pair is already in
    // wp[c], so no branch is needed for it.
    if (extendedRatio < searchedRatio && extendedRatio < derivedRatio)
    {
      setRecord(wp[c], true, log2Denom, extendedWeight, extendedOffset);
    }
    else if (searchedRatio < derivedRatio)
    {
      setRecord(wp[c], true, log2Denom, searchedWeight, searchedOffset);
    }
  }
  if (numComp > 1)
  {
    wp[COMPONENT_Cb].bPresentFlag = chromaUsed;
    wp[COMPONENT_Cr].bPresentFlag = chromaUsed;
  }
}
} // namespace

WeightPredAnalysis::WeightPredAnalysis()
{
  for (auto& list : m_wp)
  {
    for (auto& ref : list)
    {
      for (TComWpParam& wp : ref)
      {
        // Weight 1 at denominator 0 is the neutral weighting, so the table is usable before any
        // estimation.
        setRecord(wp, false, 0, 1, 0);
      }
    }
  }
}

// Takes two passes per component because the deviations need the finished mean. Samples 10, 20 and
// 31 give DC (61 + 1) / 3 = 20 and AC 10 + 0 + 11 = 21. AC is a sum, not a mean, so the AC ratio
// of two pictures is meaningful only when they have the same size.
void WeightPredAnalysis::computeAcDcOfSlice(TComSlice* slice)
{
  const TComPicYuv& org = *slice->getPic()->getOriginalYuv();
  TComWpAcDcParam* acDc = slice->getWpAcDcParam();
  for (uint32_t c = 0; c < org.getNumberValidComponents(); c++)
  {
    const ColourComponent comp = static_cast<ColourComponent>(c);
    const Sample* plane = org.getPlaneOrigin(comp);
    const int width = org.getWidth(comp);
    const int height = org.getHeight(comp);
    const int stride = org.getStride(comp);
    int64_t sum = 0;
    for (int y = 0; y < height; y++)
    {
      for (int x = 0; x < width; x++)
      {
        sum += plane[y * stride + x];
      }
    }
    const int64_t count = int64_t(width) * height;
    const int64_t dc = (sum + count / 2) / count;
    int64_t ac = 0;
    for (int y = 0; y < height; y++)
    {
      for (int x = 0; x < width; x++)
      {
        ac += std::abs(plane[y * stride + x] - dc);
      }
    }
    acDc[c].iAC = ac;
    acDc[c].iDC = dc;
  }
}

void WeightPredAnalysis::estimateWpParams(TComSlice* slice, WeightedPredictionMethod method)
{
  // Denominator 7 gives finer weights but a smaller span: the largest weight is 255/128, just
  // under 2, against 191/64, just under 3, at denominator 6.
  int log2Denom = slice->getNumRefIdx(REF_PIC_LIST_0) > 3 ? 7 : 6;
  // At denominator 0 every weight the ratio clip allows can be coded.
  while (!xDeriveWpFromAcDc(*slice, log2Denom))
  {
    // All references share one denominator, so a single weight that does not fit lowers it for all
    // of them and every record is derived again.
    log2Denom--;
    TCOM_ASSERT(log2Denom >= 0);
  }
  switch (method)
  {
  case WP_PER_PICTURE_WITH_SIMPLE_DC_COMBINED_COMPONENT: xSelectWpBySad(*slice, log2Denom); break;
  // Without a search the choice per component is just between the derived pair and no weighting.
  case WP_PER_PICTURE_WITH_SIMPLE_DC_PER_COMPONENT: xSelectWpByHistogram(*slice, log2Denom, false, false, false); break;
  case WP_PER_PICTURE_WITH_HISTOGRAM_AND_PER_COMPONENT:
    xSelectWpByHistogram(*slice, log2Denom, false, false, true);
    break;
  case WP_PER_PICTURE_WITH_HISTOGRAM_AND_PER_COMPONENT_AND_CLIPPING:
    xSelectWpByHistogram(*slice, log2Denom, false, true, true);
    break;
  case WP_PER_PICTURE_WITH_HISTOGRAM_AND_PER_COMPONENT_AND_CLIPPING_AND_EXTENSION:
    xSelectWpByHistogram(*slice, log2Denom, true, true, true);
    break;
  default: TCOM_ASSERT(0);
  }
  // Runs after the selection, so that rejected weightings do not use up the flag budget, and
  // before the copy, so that the slice gets the limited flags.
  xLimitSignalledFlags(*slice);
  xCopyTableInto(slice);
}

void WeightPredAnalysis::analyseSliceOfPicture(TComSlice* slice, bool estimate, WeightedPredictionMethod method)
{
  const TComPic* pic = slice->getPic();
  // The picture is recognised by its address. If the same object is filled with new samples,
  // forgetPictureAnalysis has to be called first, or the old results would be taken.
  if (m_kept.pic != pic)
  {
    computeAcDcOfSlice(slice);
    // Also clears the estimated flag, so no estimate of the previous picture can be taken for this
    // one.
    m_kept = KeptAnalysis();
    m_kept.pic = pic;
    std::copy_n(slice->getWpAcDcParam(), MAX_NUM_COMPONENT, m_kept.acDc);
  }
  else
  {
    // Every slice gets its own copy, because deriveReferenceFromAcDc reads the statistics from a
    // slice and not from here.
    std::copy_n(m_kept.acDc, MAX_NUM_COMPONENT, slice->getWpAcDcParam());
  }
  // The statistics are stored even when no estimate is wanted, since later pictures may refer to
  // this one.
  if (!estimate)
  {
    return;
  }
  const EstimateKey key = xEstimateKeyOf(*slice, method);
  if (m_kept.estimated && m_kept.key == key)
  {
    // The estimation writes every record of the references it visits and no other.
    visitReferences(*slice,
                    [&](int list, int ref, const TComPic&)
                    {
                      // Restores the working table, which commitWpToSlice may have reset since the
                      // estimate was made.
                      std::copy_n(m_kept.wp[list][ref], MAX_NUM_COMPONENT, m_wp[list][ref]);
                      return true;
                    });
    xCopyTableInto(slice);
    return;
  }
  estimateWpParams(slice, method);
  m_kept.estimated = true;
  m_kept.key = key;
  // Kept after estimateWpParams has limited the flags, so a later slice needs no further
  // selection. Only the latest estimate is kept: slices that alternate between two reference lists
  // are estimated each time.
  std::copy_n(&m_wp[0][0][0], NUM_REF_PIC_LIST_01 * MAX_NUM_REF * MAX_NUM_COMPONENT, &m_kept.wp[0][0][0]);
}

WeightPredAnalysis::EstimateKey WeightPredAnalysis::xEstimateKeyOf(const TComSlice& slice,
                                                                   WeightedPredictionMethod method)
{
  EstimateKey key;
  key.sliceType = slice.getSliceType();
  key.method = method;
  for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
  {
    const RefPicList refList = static_cast<RefPicList>(list);
    key.numRefs[list] = slice.getNumRefIdx(refList);
    // Entries past the count keep their null default. The comparison of keys covers the whole
    // array, so leftover values there would make equal keys differ.
    for (int ref = 0; ref < key.numRefs[list]; ref++)
    {
      key.refs[list][ref] = slice.getRefPic(refList, ref);
    }
  }
  return key;
}

void WeightPredAnalysis::commitWpToSlice(TComSlice* slice)
{
  const uint32_t numComp = slice->getPic()->validComponentCount();
  bool anyPresent = false;
  for (const auto& list : m_wp)
  {
    for (const auto& ref : list)
    {
      for (uint32_t comp = 0; comp < numComp; comp++)
      {
        anyPresent |= ref[comp].bPresentFlag;
      }
    }
  }
  if (anyPresent)
  {
    // A present record is not sufficient: the PPS flags still decide whether weighting applies to
    // each kind of prediction.
    slice->setApplyWeightedPred(slice->getPPS()->getUseWP());
    slice->setApplyWeightedBiPred(slice->getPPS()->getWPBiPred());
    return;
  }
  slice->setApplyWeightedPred(false);
  slice->setApplyWeightedBiPred(false);
  for (auto& list : m_wp)
  {
    for (auto& ref : list)
    {
      for (TComWpParam& wp : ref)
      {
        // Also takes back the denominator that the estimation left in records without a flag, and
        // the copy below passes that on to the slice.
        setRecord(wp, false, 0, 1, 0);
      }
    }
  }
  xCopyTableInto(slice);
}

bool WeightPredAnalysis::xDeriveWpFromAcDc(const TComSlice& slice, int log2Denom)
{
  // Stops at the first weight that does not fit. The references after it then hold records from
  // before this pass, so the table must not be used until a pass returns true.
  return visitReferences(slice, [&](int list, int ref, const TComPic& refPic)
                         { return deriveReferenceFromAcDc(slice, refPic, m_wp[list][ref], log2Denom); });
}

void WeightPredAnalysis::xSelectWpBySad(const TComSlice& slice, int log2Denom)
{
  visitReferences(slice,
                  [&](int list, int ref, const TComPic& refPic)
                  {
                    selectReferenceBySad(slice, refPic, m_wp[list][ref], log2Denom);
                    return true;
                  });
}

void WeightPredAnalysis::xSelectWpByHistogram(const TComSlice& slice, int log2Denom, bool extension, bool clip,
                                              bool histogram)
{
  visitReferences(slice,
                  [&](int list, int ref, const TComPic& refPic)
                  {
                    selectReferenceByHistogram(slice, refPic, m_wp[list][ref], log2Denom, {extension, clip, histogram});
                    return true;
                  });
}

void WeightPredAnalysis::xLimitSignalledFlags(const TComSlice& slice)
{
  const bool chroma = slice.getPic()->validComponentCount() > 1;
  int signalled = 0;
  // The reference index is the outer loop, so both lists lose their high indices first. With four
  // references per list, each with luma and chroma on, the cost is 8 x 3 = 24 and everything fits;
  // a fifth reference in list 0 would lose its flags.
  for (int ref = 0; ref < MAX_NUM_REF; ref++)
  {
    for (int list = 0; list < numListsOf(slice); list++)
    {
      if (ref >= slice.getNumRefIdx(static_cast<RefPicList>(list)))
      {
        continue;
      }
      TComWpParam* wp = m_wp[list][ref];
      if (wp[COMPONENT_Y].bPresentFlag)
      {
        // A chroma pair refused at a count of 23 does not end the loop: a later luma flag can
        // still take the last place.
        if (signalled + 1 <= MAX_SIGNALLED_WEIGHT_FLAGS)
        {
          signalled += 1;
        }
        else
        {
          setNotPresent(wp[COMPONENT_Y], int(wp[COMPONENT_Y].uiLog2WeightDenom));
        }
      }
      // Testing Cb is enough, because the selection steps leave the Cb and Cr flags equal. They
      // have to be switched off together for the same reason.
      if (chroma && wp[COMPONENT_Cb].bPresentFlag)
      {
        if (signalled + 2 <= MAX_SIGNALLED_WEIGHT_FLAGS)
        {
          signalled += 2;
        }
        else
        {
          setNotPresent(wp[COMPONENT_Cb], int(wp[COMPONENT_Cb].uiLog2WeightDenom));
          setNotPresent(wp[COMPONENT_Cr], int(wp[COMPONENT_Cr].uiLog2WeightDenom));
        }
      }
    }
  }
}

void WeightPredAnalysis::xCopyTableInto(TComSlice* slice) const
{
  for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
  {
    for (int ref = 0; ref < MAX_NUM_REF; ref++)
    {
      // Copies the whole table, including records past the slice's reference counts, so the
      // slice's table matches m_wp in full.
      std::copy(std::begin(m_wp[list][ref]), std::end(m_wp[list][ref]),
                slice->getWpScaling(static_cast<RefPicList>(list), ref));
    }
  }
}
