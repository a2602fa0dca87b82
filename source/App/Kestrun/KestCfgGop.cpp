#include "KestCfg.h"
#include "KestCfgChecks.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{
std::string frameName(int entry)
{
  return "Frame" + std::to_string(entry + 1);
}

// A reference picture set codes its negative deltas, then its positive ones, each as steps away
// from the current picture.
bool rpsDeltasInCodedOrder(const GOPEntry& entry)
{
  int previous = 0;
  for (int k = 0; k < entry.m_numRefPics; k++)
  {
    const int delta = entry.m_refPicDeltas[k];
    const bool inOrder = delta < 0 ? previous <= 0 && delta < previous : delta > 0 && delta > previous;
    if (!inOrder)
    {
      return false;
    }
    previous = delta;
  }
  return true;
}

// Counts and indices of the configured entries must fit the entry arrays and the temporal
// layers before the coding order is simulated.
bool checkEntryBounds(const GOPEntry* gopList, int gopSize)
{
  bool failed = false;
  const auto check = [&failed](bool condition, const std::string& message)
  { failed |= reportCheckFailure(condition, message); };
  for (int i = 0; i < gopSize; i++)
  {
    const GOPEntry& entry = gopList[i];
    const std::string name = frameName(i);
    check(entry.m_temporalId < 0 || entry.m_temporalId >= MAX_TLAYER,
          name + ": temporal ID " + std::to_string(entry.m_temporalId) + " must be in the range 0 to " +
              std::to_string(MAX_TLAYER - 1));
    check(entry.m_numRefPics < 0 || entry.m_numRefPics > MAX_GOP_REF_PICS,
          name + ": the number of reference pictures (" + std::to_string(entry.m_numRefPics) +
              ") must be in the range 0 to " + std::to_string(MAX_GOP_REF_PICS));
    check(entry.m_numRefPicsActive < 0 || entry.m_numRefPicsActive > MAX_NUM_REF,
          name + ": the number of active reference pictures (" + std::to_string(entry.m_numRefPicsActive) +
              ") must be in the range 0 to " + std::to_string(MAX_NUM_REF));
    if (entry.m_numRefPics > 0 && entry.m_numRefPics <= MAX_GOP_REF_PICS)
    {
      check(!rpsDeltasInCodedOrder(entry),
            name + ": the reference picture deltas must list the negative ones first, nearest first, then the "
                   "positive ones, nearest first, none 0 and none repeated");
    }
    check(entry.m_interRpsMode < 0 || entry.m_interRpsMode > 2,
          name + ": the inter RPS mode (" + std::to_string(entry.m_interRpsMode) + ") must be 0, 1 or 2");
    // An inter RPS is predicted from the set of the entry before it.
    check(i == 0 && entry.m_interRpsMode != 0,
          name + ": inter RPS prediction needs an earlier GOP entry to predict from (inter RPS mode must be 0)");
    if (i > 0 && entry.m_interRpsMode == 1)
    {
      const int idcs = std::clamp(entry.m_numRefIdc, 0, MAX_GOP_REF_IDCS);
      check(std::any_of(entry.m_refIdc, entry.m_refIdc + idcs, [](int idc) { return idc < 0 || idc > 2; }),
            name + ": ref idc values must be 0, 1 or 2");
    }
    // The group codes each of its positions once.
    const int poc = entry.m_pocOffset;
    check(poc != -1 && (poc < 1 || poc > gopSize), name + ": the POC (" + std::to_string(poc) +
                                                       ") must be in the range 1 to GOPSize (" +
                                                       std::to_string(gopSize) + ")");
    for (int j = 0; j < i && poc != -1; j++)
    {
      check(gopList[j].m_pocOffset == poc,
            name + ": POC " + std::to_string(poc) + " is given by " + frameName(j) + " as well");
    }
  }
  return failed;
}

// delta_rps codes 1 to 2^15 steps either way.
constexpr int MAX_DELTA_RPS = 1 << 15;

std::string deltaList(const GOPEntry& entry)
{
  std::string list;
  for (int k = 0; k < entry.m_numRefPics; k++)
  {
    list += " " + std::to_string(entry.m_refPicDeltas[k]);
  }
  return list;
}

// The set an entry with ref idcs codes, as a decoder derives it: each idc other than 0 keeps
// a picture of the previous entry's coded set, or that entry's own picture (the last idc),
// moved by the delta RPS; idc 1 marks it used by the picture. The derived set replaces the
// explicit one, so that every later check sees what is coded. True when it cannot be coded.
bool resolvePredictedSet(GOPEntry& entry, const GOPEntry& previous, const std::string& name,
                         const std::string& previousName)
{
  bool failed = false;
  const auto check = [&failed](bool condition, const std::string& message)
  { failed |= reportCheckFailure(condition, message); };
  const int deltaRps = entry.m_deltaRpsIdx;
  // A decoder reads one idc for each picture of the previous set and one for its owner.
  check(entry.m_numRefIdc != previous.m_numRefPics + 1,
        name + ": the number of ref idcs (" + std::to_string(entry.m_numRefIdc) + ") must be " +
            std::to_string(previous.m_numRefPics + 1) + " (the reference pictures of " + previousName + " plus 1)");
  check(deltaRps == 0 || deltaRps < -MAX_DELTA_RPS || deltaRps > MAX_DELTA_RPS,
        name + ": the delta RPS (" + std::to_string(deltaRps) + ") must be in the range -" +
            std::to_string(MAX_DELTA_RPS) + " to " + std::to_string(MAX_DELTA_RPS) + " and not 0");
  if (failed)
  {
    return true;
  }
  std::vector<std::pair<int, int>> predicted; // delta POC, used
  for (int j = 0; j < entry.m_numRefIdc; j++)
  {
    if (entry.m_refIdc[j] == 0)
    {
      continue;
    }
    const int delta = deltaRps + (j < previous.m_numRefPics ? previous.m_refPicDeltas[j] : 0);
    // A decoder drops a predicted delta of 0 from the set.
    check(delta == 0, name + ": ref idc " + std::to_string(j) + " predicts the picture itself (delta POC 0)");
    predicted.emplace_back(delta, entry.m_refIdc[j] == 1 ? 1 : 0);
  }
  check(predicted.size() > size_t{MAX_GOP_REF_PICS},
        name + ": the ref idcs predict more than " + std::to_string(MAX_GOP_REF_PICS) + " reference pictures");
  if (failed)
  {
    return true;
  }
  // Negative deltas nearest first, then positive ones nearest first.
  std::sort(predicted.begin(), predicted.end(),
            [](const auto& a, const auto& b)
            { return (a.first < 0) != (b.first < 0) ? a.first < 0 : std::abs(a.first) < std::abs(b.first); });
  GOPEntry coded = entry;
  coded.m_numRefPics = static_cast<int>(predicted.size());
  for (int k = 0; k < coded.m_numRefPics; k++)
  {
    coded.m_refPicDeltas[k] = predicted[size_t(k)].first;
    coded.m_refPicUsed[k] = predicted[size_t(k)].second;
  }
  if (deltaList(coded) != deltaList(entry))
  {
    std::printf("Warning: %s: the ref idcs code the reference pictures%s in place of%s\n", name.c_str(),
                deltaList(coded).c_str(), deltaList(entry).c_str());
  }
  entry = coded;
  return false;
}

// The VUI hint: how many pictures' worth of luma samples the largest independently decodable
// segment (tile, wavefront row or fixed-size slice) covers, as 4 x W x H / segment - 4.
int minSpatialSegmentationIdc(const KestCfg& cfg)
{
  if (!cfg.m_bVuiParametersPresent || !cfg.m_bBitstreamRestriction)
  {
    return 0;
  }
  const int64_t width = cfg.m_iSourceWidth;
  const int64_t height = cfg.m_iSourceHeight;
  const int64_t ctuWidth = cfg.m_uiMaxCUWidth;
  const int64_t ctuHeight = cfg.m_uiMaxCUHeight;
  const int64_t area = 4 * width * height;
  int64_t segment = 0;
  if ((cfg.m_iNumTileColumnsMinus1 > 0 || cfg.m_iNumTileRowsMinus1 > 0) && ctuWidth > 0 && ctuHeight > 0)
  {
    const int64_t widthInCtus = (width + ctuWidth - 1) / ctuWidth;
    const int64_t heightInCtus = (height + ctuHeight - 1) / ctuHeight;
    int64_t maxTileWidth = width;
    int64_t maxTileHeight = height;
    if (cfg.m_bTileUniformSpacing)
    {
      const int64_t columns = cfg.m_iNumTileColumnsMinus1 + 1;
      const int64_t rows = cfg.m_iNumTileRowsMinus1 + 1;
      maxTileWidth = ctuWidth * ((widthInCtus + columns - 1) / columns);
      maxTileHeight = ctuHeight * ((heightInCtus + rows - 1) / rows);
      if ((widthInCtus - 1) % columns == 0)
      {
        maxTileWidth -= ctuWidth - width % ctuWidth;
      }
      if ((heightInCtus - 1) % rows == 0)
      {
        maxTileHeight -= ctuHeight - height % ctuHeight;
      }
    }
    else
    {
      const auto largestTile = [](const std::vector<int>& sizes, int64_t total)
      {
        int64_t sum = 0;
        int64_t largest = 0;
        for (int size : sizes)
        {
          sum += size;
          largest = std::max<int64_t>(largest, size);
        }
        return std::max(largest, total - sum);
      };
      if (cfg.m_iNumTileColumnsMinus1 > 0)
      {
        maxTileWidth = ctuWidth * largestTile(cfg.m_tileColumnWidths, widthInCtus);
      }
      if (cfg.m_iNumTileRowsMinus1 > 0)
      {
        maxTileHeight = ctuHeight * largestTile(cfg.m_tileRowHeights, heightInCtus);
      }
    }
    segment = maxTileWidth * maxTileHeight;
  }
  else if (cfg.m_bWaveFrontSynchro)
  {
    segment = (width + 2 * height) * ctuHeight;
  }
  else if (cfg.m_sliceMode == FIXED_NUMBER_OF_CTU)
  {
    segment = int64_t{cfg.m_iSliceArgument} * ctuHeight * ctuWidth;
  }
  else
  {
    return 0;
  }
  // min_spatial_segmentation_idc codes 0 to 4095; segments larger than a quarter picture give 0.
  return segment > 0 ? static_cast<int>(std::clamp<int64_t>(area / segment - 4, 0, 4095)) : 0;
}

// Pictures of entry i's temporal layer or below that are coded before it but shown after it,
// counted over the entries up to the last one not shown after it.
int reorderedAhead(const GOPEntry* gopList, int gopSize, int i)
{
  const GOPEntry& entry = gopList[i];
  int highest = 0;
  for (int j = 0; j < gopSize; j++)
  {
    if (gopList[j].m_pocOffset <= entry.m_pocOffset)
    {
      highest = j;
    }
  }
  int reorder = 0;
  for (int j = 0; j < highest; j++)
  {
    reorder += gopList[j].m_temporalId <= entry.m_temporalId && gopList[j].m_pocOffset > entry.m_pocOffset;
  }
  return reorder;
}

// Entries that field coding codes right after the field of the next POC. An IRAP field falls on
// an entry whose POC is a multiple of the GOP size; with a GOP size of 1 or even, the intra period
// is too, so the IRAP field has an odd POC and is coded ahead of the entry before it when that
// entry is its partner field.
std::vector<int> fieldsCodedAfterTheirIrapPartner(const GOPEntry* gopList, int gopSize)
{
  std::vector<int> entries;
  for (int i = 1; i < gopSize; i++)
  {
    const int poc = gopList[i].m_pocOffset;
    if (poc % gopSize == 0 && gopList[i - 1].m_pocOffset == poc - 1)
    {
      entries.push_back(i - 1);
    }
  }
  return entries;
}

bool contains(const std::vector<int>& list, int value)
{
  return std::find(list.begin(), list.end(), value) != list.end();
}
} // namespace

bool KestCfg::xCheckGopStructure()
{
  bool failed = false;
  const auto check = [&failed](bool condition, const std::string& message)
  { failed |= reportCheckFailure(condition, message); };
  const int gopSize = m_iGOPSize;

  if (m_iIntraPeriod == 1 && m_gopList[0].m_pocOffset == -1)
  {
    m_gopList[0] = GOPEntry();
    m_gopList[0].m_qpFactor = 1.0;
    m_gopList[0].m_betaOffsetDiv2 = 0;
    m_gopList[0].m_tcOffsetDiv2 = 0;
    m_gopList[0].m_pocOffset = 1;
    m_gopList[0].m_numRefPicsActive = 4;
  }
  else
  {
    check(m_bIntraConstraintFlag, "IntraConstraintFlag cannot be 1 for inter sequences");
  }

  m_extraRPSs = 0;
  if (gopSize < 1)
  {
    return failed; // reported with the GOP size checks
  }
  if (reportCheckFailure(gopSize > MAX_GOP,
                         "GOP Size must not exceed " + std::to_string(MAX_GOP) + ", got " + std::to_string(gopSize)))
  {
    return true;
  }

  std::vector<int> available = {0};
  if (m_bFieldCoding)
  {
    available.push_back(1);
  }
  check(m_iIntraPeriod >= 0 && m_iIntraPeriod % gopSize != 0, "Intra period must be a multiple of GOPSize, or -1");
  for (int i = 0; i < gopSize; i++)
  {
    check(m_gopList[i].m_pocOffset == gopSize && m_gopList[i].m_temporalId != 0,
          "The last frame in each GOP must have temporal ID = 0 ");
  }
  if (m_iIntraPeriod != 1 && !m_bLoopFilterOffsetInPPS && !m_bLoopFilterDisable)
  {
    for (int i = 0; i < gopSize; i++)
    {
      const int beta = m_gopList[i].m_betaOffsetDiv2 + m_iLoopFilterBetaOffset_div2;
      const int tc = m_gopList[i].m_tcOffsetDiv2 + m_iLoopFilterTcOffset_div2;
      check(beta < -6 || beta > 6,
            "Loop Filter Beta Offset div. 2 for one of the GOP entries exceeds supported range (-6 to 6)");
      check(tc < -6 || tc > 6,
            "Loop Filter Tc Offset div. 2 for one of the GOP entries exceeds supported range (-6 to 6)");
    }
  }
  if (checkEntryBounds(m_gopList, gopSize))
  {
    return true;
  }
  for (int i = 1; i < gopSize; i++)
  {
    if (m_gopList[i].m_interRpsMode == 1 &&
        resolvePredictedSet(m_gopList[i], m_gopList[i - 1], frameName(i), frameName(i - 1)))
    {
      return true;
    }
  }

  // Simulate coding order from the first intra picture until every entry has been coded with
  // all its references available. Fields code the first frame's two fields on their own, so a
  // group of fields starts one picture later than a group of frames.
  const int groupStart = m_bFieldCoding && gopSize > 1 ? 1 : 0;
  // Reference k of entry cur names the picture at a position within a group: the entry coded
  // there becomes a reference of its own sub-layer, and the picture is used when its sub-layer
  // is not above cur's. False when ref idcs mark a picture used that cannot be.
  const auto markReference = [this, gopSize](int cur, int k, int position)
  {
    GOPEntry& current = m_gopList[cur];
    bool codable = true;
    for (int j = 0; j < gopSize; j++)
    {
      if (m_gopList[j].m_pocOffset % gopSize != position % gopSize)
      {
        continue;
      }
      if (m_gopList[j].m_temporalId == current.m_temporalId)
      {
        m_gopList[j].m_isReference = true;
      }
      const bool lowerLayer = m_gopList[j].m_temporalId <= current.m_temporalId;
      if (current.m_interRpsMode != 1)
      {
        current.m_refPicUsed[k] = lowerLayer;
      }
      else if (current.m_refPicUsed[k] && !lowerLayer)
      {
        std::printf("\nError: ref pic %d of GOP frame %d is marked used by its ref idcs but lies in a higher "
                    "temporal layer\n",
                    current.m_refPicDeltas[k], cur + 1);
        codable = false;
      }
    }
    return codable;
  };
  bool verified = false;
  bool error = false;
  bool done[MAX_GOP] = {};
  int numDone = 0;
  for (int c = 0; !verified && !error; c++)
  {
    const int cur = c % gopSize;
    GOPEntry& current = m_gopList[cur];
    const int curPOC = (c / gopSize) * gopSize + current.m_pocOffset + groupStart;
    bool beforeIntra = false;
    if (current.m_pocOffset < 0)
    {
      std::printf("\nError: found fewer Reference Picture Sets than GOPSize\n");
      error = true;
    }
    else
    {
      for (int k = 0; k < current.m_numRefPics; k++)
      {
        const int absPOC = curPOC + current.m_refPicDeltas[k];
        if (absPOC < 0)
        {
          beforeIntra = true;
          continue;
        }
        if (!contains(available, absPOC))
        {
          std::printf("\nError: ref pic %d is not available for GOP frame %d\n", current.m_refPicDeltas[k], cur + 1);
          error = true;
          continue;
        }
        // Both fields of the first frame stand where the intra picture of frames does.
        error |= !markReference(cur, k, std::max(absPOC - groupStart, 0));
      }
    }
    if (error)
    {
      break;
    }

    const GOPEntry* used = &current;
    if (!beforeIntra)
    {
      if (!done[cur])
      {
        done[cur] = true;
        numDone++;
        verified = numDone == gopSize;
      }
    }
    else
    {
      // The pictures right after the intra picture get a set of their own: the references that
      // exist, topped up with earlier pictures.
      const int extraIndex = gopSize + m_extraRPSs;
      if (reportCheckFailure(extraIndex >= MAX_GOP, "GOPSize plus the extra reference picture sets the GOP needs "
                                                    "after an intra picture must not exceed " +
                                                        std::to_string(MAX_GOP)))
      {
        return true;
      }
      GOPEntry& extra = m_gopList[extraIndex];
      extra = current;
      int n = 0;
      for (int k = 0; k < current.m_numRefPics; k++)
      {
        if (curPOC + current.m_refPicDeltas[k] >= 0)
        {
          extra.m_refPicDeltas[n] = current.m_refPicDeltas[k];
          extra.m_refPicUsed[n] = current.m_refPicUsed[k];
          n++;
        }
      }
      for (int offset = -1; c + offset >= 0 && n < MAX_GOP_REF_PICS; offset--)
      {
        const int o = (c + offset) % gopSize;
        GOPEntry& earlier = m_gopList[o];
        const int oPOC = ((c + offset) / gopSize) * gopSize + earlier.m_pocOffset + groupStart;
        if (oPOC >= 0 && earlier.m_temporalId <= current.m_temporalId)
        {
          const int delta = oPOC - curPOC;
          const bool isNew = contains(available, oPOC) && std::find(extra.m_refPicDeltas, extra.m_refPicDeltas + n,
                                                                    delta) == extra.m_refPicDeltas + n;
          if (isNew)
          {
            if (earlier.m_temporalId == current.m_temporalId)
            {
              earlier.m_isReference = true;
            }
            int insertAt = n;
            for (int j = 0; j < n; j++)
            {
              if (extra.m_refPicDeltas[j] < delta || extra.m_refPicDeltas[j] > 0)
              {
                insertAt = j;
                break;
              }
            }
            std::copy_backward(extra.m_refPicDeltas + insertAt, extra.m_refPicDeltas + n, extra.m_refPicDeltas + n + 1);
            std::copy_backward(extra.m_refPicUsed + insertAt, extra.m_refPicUsed + n, extra.m_refPicUsed + n + 1);
            extra.m_refPicDeltas[insertAt] = delta;
            extra.m_refPicUsed[insertAt] = earlier.m_temporalId <= current.m_temporalId;
            n++;
          }
        }
        if (n >= current.m_numRefPicsActive)
        {
          break;
        }
      }
      extra.m_numRefPics = n;
      extra.m_pocOffset = curPOC;
      if (m_extraRPSs == 0)
      {
        extra.m_interRpsMode = 0;
        extra.m_numRefIdc = 0;
      }
      else
      {
        // Predict from the previous extra entry: ref idc 1 for a used picture, 2 for a kept one.
        const GOPEntry& previous = m_gopList[extraIndex - 1];
        for (int i = 0; i <= previous.m_numRefPics; i++)
        {
          const int d = i < previous.m_numRefPics ? previous.m_refPicDeltas[i] : 0;
          int idc = 0;
          for (int j = 0; j < n; j++)
          {
            if (extra.m_refPicDeltas[j] == previous.m_pocOffset + d - curPOC)
            {
              idc = extra.m_refPicUsed[j] ? 1 : 2;
            }
          }
          extra.m_refIdc[i] = idc;
        }
        // A set the previous one cannot predict whole is coded explicitly.
        const bool predictsAll = std::count_if(extra.m_refIdc, extra.m_refIdc + previous.m_numRefPics + 1,
                                               [](int idc) { return idc != 0; }) == n;
        extra.m_interRpsMode = predictsAll ? 1 : 0;
        extra.m_numRefIdc = predictsAll ? previous.m_numRefPics + 1 : 0;
        extra.m_deltaRpsIdx = predictsAll ? previous.m_pocOffset - curPOC : 0;
      }
      used = &extra;
      m_extraRPSs++;
    }

    std::vector<int> next;
    for (int k = 0; k < used->m_numRefPics; k++)
    {
      if (curPOC + used->m_refPicDeltas[k] >= 0)
      {
        next.push_back(curPOC + used->m_refPicDeltas[k]);
      }
    }
    next.push_back(curPOC);
    available = std::move(next);
  }
  // Later groups refer across their start alike, which the first groups (cut short by the
  // intra picture, or in fields by the first frame) need not have shown.
  for (int i = 0; i < gopSize && !error; i++)
  {
    const GOPEntry& entry = m_gopList[i];
    for (int k = 0; k < entry.m_numRefPics; k++)
    {
      error |= !markReference(i, k, ((entry.m_pocOffset + entry.m_refPicDeltas[k]) % gopSize + gopSize) % gopSize);
    }
  }
  check(error, "Invalid GOP structure given");
  if (!error && m_iIntraPeriod != 1)
  {
    for (int i = 0; i < gopSize; i++)
    {
      const GOPEntry& entry = m_gopList[i];
      if (entry.m_sliceType != 'P' && entry.m_sliceType != 'B')
      {
        continue;
      }
      check(entry.m_numRefPicsActive < 1,
            frameName(i) + ": a P or B entry needs at least one active reference picture");
      check(
          std::none_of(entry.m_refPicUsed, entry.m_refPicUsed + entry.m_numRefPics, [](int used) { return used != 0; }),
          frameName(i) + ": a P or B entry needs a reference picture of its own or a lower temporal layer");
    }
  }

  m_maxTempLayer = 1;
  for (int i = 0; i < gopSize; i++)
  {
    m_maxTempLayer = std::max(m_maxTempLayer, m_gopList[i].m_temporalId + 1);
    const char type = m_gopList[i].m_sliceType;
    check(type != 'B' && type != 'P' && type != 'I', "Slice type must be equal to B or P or I");
  }

  std::fill(std::begin(m_numReorderPics), std::end(m_numReorderPics), 0);
  std::fill(std::begin(m_maxDecPicBuffering), std::end(m_maxDecPicBuffering), 1);
  for (int i = 0; i < gopSize; i++)
  {
    const GOPEntry& entry = m_gopList[i];
    const int t = entry.m_temporalId;
    m_maxDecPicBuffering[t] = std::max(m_maxDecPicBuffering[t], entry.m_numRefPics + 1);
    m_numReorderPics[t] = std::max(m_numReorderPics[t], reorderedAhead(m_gopList, gopSize, i));
  }
  if (m_bFieldCoding && m_bEfficientFieldIRAPEnabled && m_iIntraPeriod > 0 &&
      (m_iDecodingRefreshType == 1 || m_iDecodingRefreshType == 2))
  {
    for (const int later : fieldsCodedAfterTheirIrapPartner(m_gopList, gopSize))
    {
      const int t = m_gopList[later].m_temporalId;
      m_numReorderPics[t] = std::max(m_numReorderPics[t], reorderedAhead(m_gopList, gopSize, later) + 1);
    }
  }
  for (int i = 0; i < MAX_TLAYER - 1; i++)
  {
    m_numReorderPics[i + 1] = std::max(m_numReorderPics[i + 1], m_numReorderPics[i]);
    if (m_numReorderPics[i] > m_maxDecPicBuffering[i] - 1)
    {
      m_maxDecPicBuffering[i] = m_numReorderPics[i] + 1;
    }
    m_maxDecPicBuffering[i + 1] = std::max(m_maxDecPicBuffering[i + 1], m_maxDecPicBuffering[i]);
  }
  if (m_numReorderPics[MAX_TLAYER - 1] > m_maxDecPicBuffering[MAX_TLAYER - 1] - 1)
  {
    m_maxDecPicBuffering[MAX_TLAYER - 1] = m_numReorderPics[MAX_TLAYER - 1] + 1;
  }

  m_minSpatialSegmentationIdc = minSpatialSegmentationIdc(*this);
  return failed;
}
