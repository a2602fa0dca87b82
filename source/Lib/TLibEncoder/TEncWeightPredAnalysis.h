// Explicit weighted-prediction analysis of a P or B slice: estimates a weight and an offset per
// reference and component from the source statistics of the picture and of its references,
// keeps the weighting only where it lowers the mismatch, and puts the table into the slice.
#pragma once

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComWpParam.h"
#include "TLibCommon/TypeDef.h"
#include "TLibEncoder/TEncCfgTypes.h"

class TComPic;
class TComSlice;

class WeightPredAnalysis
{
public:
  // Most weight flags one slice may switch on (H.265 7.4.7.3): a luma flag counts 1, a chroma
  // flag 2.
  static constexpr int MAX_SIGNALLED_WEIGHT_FLAGS = 24;

  WeightPredAnalysis();

  // AC (sum of absolute deviations from DC) and DC (rounded mean) of every component of the
  // slice's source picture, kept in the slice for this and later pictures.
  void computeAcDcOfSlice(TComSlice* slice);
  // Fills the table for the slice's references with the given method and copies it into the
  // slice. Afterwards at most MAX_SIGNALLED_WEIGHT_FLAGS flags are on: the flags are kept in the
  // order reference index 0, 1, ...; within an index list 0 before list 1; within a reference
  // luma before chroma; a flag that no longer fits is switched off.
  void estimateWpParams(TComSlice* slice, WeightedPredictionMethod method);
  // Switches the slice's weighting flags on when any record is present; otherwise resets the
  // table and copies it into the slice with both flags off.
  void commitWpToSlice(TComSlice* slice);

  // computeAcDcOfSlice and, with estimate, estimateWpParams for a slice of the picture; a later
  // slice of the same picture with the same references and method, or the same slice coded
  // again, takes the kept results instead of measuring the picture again.
  void analyseSliceOfPicture(TComSlice* slice, bool estimate, WeightedPredictionMethod method);
  // Drops the kept results; called when a new picture starts.
  void forgetPictureAnalysis() { m_kept = KeptAnalysis(); }

private:
  // What the estimation reads besides the pictures' samples and statistics, which stay fixed
  // while a picture is coded.
  struct EstimateKey
  {
    SliceType sliceType = I_SLICE;
    WeightedPredictionMethod method = WP_PER_PICTURE_WITH_SIMPLE_DC_COMBINED_COMPONENT;
    int numRefs[NUM_REF_PIC_LIST_01] = {};
    const TComPic* refs[NUM_REF_PIC_LIST_01][MAX_NUM_REF] = {};

    bool operator==(const EstimateKey&) const = default;
  };
  struct KeptAnalysis
  {
    const TComPic* pic = nullptr;
    TComWpAcDcParam acDc[MAX_NUM_COMPONENT];
    bool estimated = false;
    EstimateKey key;
    TComWpParam wp[NUM_REF_PIC_LIST_01][MAX_NUM_REF][MAX_NUM_COMPONENT];
  };
  static EstimateKey xEstimateKeyOf(const TComSlice& slice, WeightedPredictionMethod method);

  // False when a weight at this denominator cannot be coded.
  bool xDeriveWpFromAcDc(const TComSlice& slice, int log2Denom);
  void xSelectWpBySad(const TComSlice& slice, int log2Denom);
  void xSelectWpByHistogram(const TComSlice& slice, int log2Denom, bool extension, bool clip, bool histogram);
  void xLimitSignalledFlags(const TComSlice& slice);
  void xCopyTableInto(TComSlice* slice) const;

  TComWpParam m_wp[NUM_REF_PIC_LIST_01][MAX_NUM_REF][MAX_NUM_COMPONENT];
  KeptAnalysis m_kept;
};
