// Seeded random inter encodes for the fuzz test: GOP entries with explicit, signalled-predicted
// and derived reference sets, temporal ids and QP offsets; field coding with IRAP pictures; rate
// control; weighted prediction (the input is a fade); the search options; lossless CUs and
// residual DPCM; coding tree sizes, slices, tiles and filters. Each area is drawn on its own, so a run often combines several.
#pragma once

#include "KestDecoderCheck.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace kestrun_test
{
struct FuzzRun
{
  std::string configuration; // in cfg/
  std::vector<std::string> options;
  int frames = 2;
  bool comparable = true; // the reconstruction has the decoded pictures' format
  bool fields = false;    // the decoders output each field as a picture of its own
  bool topFieldFirst = false;
  Checkers checkers = Checkers::BOTH; // the decoders that decode the run's tools as H.265 defines them
};

namespace interfuzz
{
inline int pick(std::mt19937& random, const std::vector<int>& values)
{
  return values[random() % values.size()];
}

inline bool chance(std::mt19937& random, int percent)
{
  return int(random() % 100) < percent;
}

// Mostly small offsets; now and then one far outside any QP range.
inline int qpOffset(std::mt19937& random)
{
  return chance(random, 90) ? int(random() % 7) - 1 : pick(random, {-60, 52, 1000, 2000000000});
}

// The POCs of a hierarchical GOP in coding order: the last picture, then each half's middle.
inline void hierarchicalOrder(int first, int last, std::vector<int>& order)
{
  if (last - first < 2)
  {
    return;
  }
  const int middle = (first + last) / 2;
  order.push_back(middle);
  hierarchicalOrder(first, middle, order);
  hierarchicalOrder(middle, last, order);
}

struct Entry
{
  char type = 'P';
  int poc = 1;
  int temporalId = 0;
  std::vector<int> deltas;
};

// References among the pictures coded before this entry: earlier entries of the GOP and the
// pictures of the GOP before, now and then a picture the GOP never codes.
inline std::vector<int> referenceDeltas(std::mt19937& random, int poc, const std::vector<int>& codedPocs, int gopSize)
{
  std::vector<int> candidates;
  for (int coded : codedPocs)
  {
    if (coded != poc)
    {
      candidates.push_back(coded - poc);
    }
  }
  for (int back = 0; back < gopSize && back < 4; back++)
  {
    candidates.push_back(-back - poc);
  }
  if (chance(random, 5))
  {
    candidates.push_back(pick(random, {gopSize + 1, -3 * gopSize - 1, 0}));
  }
  std::shuffle(candidates.begin(), candidates.end(), random);
  const size_t count = std::min<size_t>(candidates.size(), 1 + random() % 4);
  std::vector<int> deltas(candidates.begin(), candidates.begin() + long(count));
  std::sort(deltas.begin(), deltas.end(), [](int a, int b) { return (a < 0) != (b < 0) ? a < b : std::abs(a) < std::abs(b); });
  deltas.erase(std::unique(deltas.begin(), deltas.end()), deltas.end());
  return deltas;
}

// One --FrameN option. The set is given explicitly, predicted from the entry before with
// signalled reference idcs, or predicted with the idcs derived from the explicit set.
inline std::string frameOption(std::mt19937& random, int index, const Entry& entry, const Entry* previous)
{
  std::string text = "--Frame" + std::to_string(index) + "=" + entry.type + " " + std::to_string(entry.poc) + " " +
                     std::to_string(qpOffset(random)) + " " + (chance(random, 50) ? "0.4" : "0.65") + " 0 0 " +
                     std::to_string(entry.temporalId);
  const int refs = int(entry.deltas.size());
  const int active = chance(random, 85) ? std::max(1, refs - int(random() % 2)) : int(random() % 5);
  text += " " + std::to_string(active) + " " + std::to_string(refs);
  for (int delta : entry.deltas)
  {
    text += " " + std::to_string(delta);
  }
  const int mode = previous == nullptr || chance(random, 50) ? 0 : chance(random, 50) ? 1 : 2;
  text += " " + std::to_string(mode);
  if (mode == 1)
  {
    const int deltaRps = previous->poc - entry.poc;
    const int idcs = int(previous->deltas.size()) + 1;
    text += " " + std::to_string(deltaRps) + " " + std::to_string(idcs);
    for (int i = 0; i < idcs; i++)
    {
      text += " " + std::to_string(random() % 3);
    }
  }
  else if (mode == 2)
  {
    text += " " + std::to_string(previous->poc - entry.poc);
  }
  return text;
}

// GOP entries in the options: low delay (POCs in order, references behind) or random access
// (hierarchical order, references on both sides, temporal ids by level).
// Returns the GOP size.
inline int addGop(std::mt19937& random, bool randomAccess, char sliceType, FuzzRun& run)
{
  const int gopSize = randomAccess ? pick(random, {2, 4, 8}) : pick(random, {1, 2, 4});
  std::vector<int> order;
  if (randomAccess)
  {
    order.push_back(gopSize);
    hierarchicalOrder(0, gopSize, order);
  }
  else
  {
    for (int poc = 1; poc <= gopSize; poc++)
    {
      order.push_back(poc);
    }
  }
  run.options.push_back("--GOPSize=" + std::to_string(gopSize));
  // Low delay with the nearest pictures behind: every set keeps what the next one needs.
  const int nearest = !randomAccess && chance(random, 50) ? 1 + int(random() % 4) : 0;
  std::vector<Entry> entries;
  std::vector<int> coded;
  for (int poc : order)
  {
    Entry entry;
    entry.type = sliceType;
    entry.poc = poc;
    int level = 0;
    for (int step = gopSize; poc % step != 0; step /= 2)
    {
      level++;
    }
    entry.temporalId = chance(random, 92) ? (randomAccess ? level : 0) : int(random() % 4);
    entry.deltas = referenceDeltas(random, poc, coded, gopSize);
    if (nearest > 0)
    {
      entry.deltas.clear();
      for (int delta = -1; delta >= -nearest; delta--)
      {
        entry.deltas.push_back(delta);
      }
    }
    coded.push_back(poc);
    entries.push_back(entry);
  }
  for (size_t i = 0; i < entries.size(); i++)
  {
    run.options.push_back(frameOption(random, int(i) + 1, entries[i], i == 0 ? nullptr : &entries[i - 1]));
  }
  return gopSize;
}

inline void addFieldCoding(std::mt19937& random, FuzzRun& run)
{
  run.fields = true;
  run.topFieldFirst = chance(random, 50);
  run.options.push_back(std::string("--FieldCoding=1"));
  run.options.push_back(run.topFieldFirst ? "--TopFieldFirst=1" : "--TopFieldFirst=0");
  if (chance(random, 30))
  {
    run.options.push_back("--EfficientFieldIRAPEnabled=0");
  }
  if (chance(random, 30))
  {
    run.options.push_back("--HarmonizeGopFirstFieldCoupleEnabled=0");
  }
}

// Mostly periods the GOP allows; recovery point SEI messages with refresh type 3.
inline void addIntraPictures(std::mt19937& random, int gopSize, FuzzRun& run)
{
  const int period = chance(random, 85) ? std::max(-1, pick(random, {-1, 1, 2, 4}) * gopSize)
                                         : pick(random, {1, 2, 3, 5, 16});
  const int refreshType = int(random() % 4);
  run.options.push_back("--IntraPeriod=" + std::to_string(period));
  run.options.push_back("--DecodingRefreshType=" + std::to_string(refreshType));
  if (refreshType == 3 && chance(random, 90))
  {
    run.options.push_back("--SEIRecoveryPoint=1");
  }
}

inline void addRateControl(std::mt19937& random, FuzzRun& run)
{
  run.options.push_back("--RateControl=1");
  run.options.push_back("--TargetBitrate=" +
                        std::to_string(pick(random, {1, 1000, 10000, 100000, 1000000, 20000000, 2147483647})));
  run.options.push_back("--LCULevelRateControl=" + std::to_string(random() % 2));
  run.options.push_back("--KeepHierarchicalBit=" + std::to_string(random() % 3));
  run.options.push_back("--RCLCUSeparateModel=" + std::to_string(random() % 2));
  if (chance(random, 50))
  {
    run.options.push_back("--InitialQP=" + std::to_string(pick(random, {0, 10, 32, 51})));
  }
  if (chance(random, 30))
  {
    run.options.push_back("--RCForceIntraQP=1");
  }
}

inline void addWeightedPrediction(std::mt19937& random, FuzzRun& run)
{
  run.options.push_back("--WeightedPredP=" + std::to_string(chance(random, 80) ? 1 : 0));
  run.options.push_back("--WeightedPredB=" + std::to_string(chance(random, 80) ? 1 : 0));
  run.options.push_back("--WeightedPredMethod=" + std::to_string(random() % 5));
}

inline void addSearchOptions(std::mt19937& random, FuzzRun& run)
{
  run.options.push_back("--FastSearch=" + std::to_string(random() % 4));
  run.options.push_back("--SearchRange=" + std::to_string(pick(random, {0, 1, 4, 16, 64})));
  run.options.push_back("--BipredSearchRange=" + std::to_string(pick(random, {0, 1, 4, 16})));
  run.options.push_back("--RestrictMESampling=" + std::to_string(random() % 2));
  run.options.push_back("--FEN=" + std::to_string(random() % 4));
  run.options.push_back("--HadamardME=" + std::to_string(random() % 2));
  run.options.push_back("--ASR=" + std::to_string(random() % 2));
  run.options.push_back("--FastMEAssumingSmootherMVEnabled=" + std::to_string(random() % 2));
  run.options.push_back("--ClipForBiPredMEEnabled=" + std::to_string(random() % 2));
  run.options.push_back("--TMVPMode=" + std::to_string(random() % 3));
  run.options.push_back("--MaxNumMergeCand=" + std::to_string(1 + random() % 5));
  run.options.push_back("--AMP=" + std::to_string(random() % 2));
  run.options.push_back("--FDM=" + std::to_string(random() % 2));
  run.options.push_back("--ECU=" + std::to_string(random() % 2));
  run.options.push_back("--CFM=" + std::to_string(random() % 2));
  run.options.push_back("--ESD=" + std::to_string(random() % 2));
}

inline void addLosslessAndRdpcm(std::mt19937& random, FuzzRun& run)
{
  run.options.push_back("--Profile=main-RExt");
  const bool bypass = chance(random, 70);
  if (bypass)
  {
    run.options.push_back("--TransquantBypassEnableFlag=1");
    run.options.push_back("--CUTransquantBypassFlagForce=" + std::to_string(random() % 2));
    run.options.push_back("--CostMode=" + std::string(chance(random, 50) ? "lossless" : "mixed_lossless_lossy"));
  }
  const bool implicitRdpcm = random() % 2 == 1;
  run.options.push_back("--ImplicitResidualDPCM=" + std::to_string(int(implicitRdpcm)));
  if (bypass && implicitRdpcm)
  {
    run.checkers = Checkers::LIBDE265;
  }
  run.options.push_back("--ExplicitResidualDPCM=" + std::to_string(random() % 2));
  if (chance(random, 50))
  {
    run.options.push_back("--TransformSkip=1");
    run.options.push_back("--TransformSkipLog2MaxSize=" + std::to_string(2 + random() % 4));
  }
}
// Coding tree sizes, delta QPs, slices, tiles, wavefronts and loop filters under inter coding.
inline void addCodingStructure(std::mt19937& random, FuzzRun& run)
{
  const int ctuSize = pick(random, {16, 32, 64});
  run.options.push_back("--MaxCUSize=" + std::to_string(ctuSize));
  run.options.push_back("--MaxPartitionDepth=" + std::to_string(1 + random() % (ctuSize == 16 ? 2 : ctuSize == 32 ? 3 : 4)));
  run.options.push_back("--QuadtreeTUMaxDepthInter=" + std::to_string(1 + random() % 3));
  if (chance(random, 40))
  {
    run.options.push_back("--AdaptiveQP=1");
    run.options.push_back("--MaxDeltaQP=" + std::to_string(random() % 8));
    run.options.push_back("--MaxCuDQPDepth=" + std::to_string(random() % 3));
  }
  if (chance(random, 40))
  {
    run.options.push_back("--SliceMode=" + std::to_string(1 + random() % 2));
    run.options.push_back("--SliceArgument=" + std::to_string(pick(random, {1, 2, 3, 200, 1500})));
  }
  if (chance(random, 30))
  {
    run.options.push_back("--NumTileColumnsMinus1=" + std::to_string(random() % 2));
    run.options.push_back("--NumTileRowsMinus1=" + std::to_string(random() % 2));
  }
  if (chance(random, 30))
  {
    run.options.push_back("--WaveFrontSynchro=1");
  }
  run.options.push_back("--LoopFilterDisable=" + std::to_string(random() % 2));
  run.options.push_back("--SAO=" + std::to_string(random() % 2));
}
} // namespace interfuzz

// The input holds maxFrames frames.
inline FuzzRun drawInterRun(std::mt19937& random, int maxFrames)
{
  using namespace interfuzz;
  static const char* const CONFIGURATIONS[] = {"encoder_lowdelay_P.cfg", "encoder_lowdelay_B.cfg",
                                               "encoder_randomaccess.cfg"};
  FuzzRun run;
  const int configuration = int(random() % 3);
  run.configuration = CONFIGURATIONS[configuration];
  run.frames = 2 + int(random() % unsigned(maxFrames - 1));
  run.options.push_back("--QP=" + std::to_string(pick(random, {22, 32, 37, 45})));
  int gopSize = configuration == 2 ? 8 : 4;
  if (chance(random, 50))
  {
    gopSize = addGop(random, configuration == 2, configuration == 0 ? 'P' : 'B', run);
  }
  if (chance(random, 25))
  {
    addFieldCoding(random, run);
  }
  if (run.fields || chance(random, 35))
  {
    addIntraPictures(random, gopSize, run);
  }
  // Rate control refuses field coding.
  if (chance(random, run.fields ? 3 : 30))
  {
    addRateControl(random, run);
  }
  if (chance(random, 40))
  {
    addWeightedPrediction(random, run);
  }
  if (chance(random, 40))
  {
    addSearchOptions(random, run);
  }
  if (chance(random, 20))
  {
    addLosslessAndRdpcm(random, run);
  }
  if (chance(random, 20))
  {
    addCodingStructure(random, run);
  }
  return run;
}
} // namespace kestrun_test
