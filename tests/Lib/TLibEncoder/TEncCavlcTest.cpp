// Bit patterns of the ue/se-coded structures of the CAVLC writer, read back with the parsing
// rules of H.265 and the values reconstructed with the standard's derivations.
#include "RbspReader.h"

#include "support/PictureFixture.h"
#include "TLibCommon/TComHRD.h"
#include "TLibCommon/TComSaoParams.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComVPS.h"
#include "TLibEncoder/TEncCavlc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// One picture of an explicitly coded reference picture set. deltaPoc is its distance from the
// current picture in output order, negative for an earlier picture, and used tells whether the
// current picture itself may reference it.
struct RpsEntry
{
  int deltaPoc;
  bool used;
};

// Numbers the entries consecutively, negatives first and positives after them, so {-1, -3} and {2,
// 6} land at indices 0 to 3. Each half has to be listed from the nearest picture outward, because
// the syntax codes the distance between neighbours minus 1 and has no way to express a step of
// zero or backwards. Other state of the set, such as its inter prediction flag, is left as it was.
void fillExplicitRps(TComReferencePictureSet& rps, const std::vector<RpsEntry>& negatives,
                     const std::vector<RpsEntry>& positives)
{
  int i = 0;
  for (const std::vector<RpsEntry>* half : {&negatives, &positives})
  {
    for (const RpsEntry& entry : *half)
    {
      rps.setDeltaPOC(i, entry.deltaPoc);
      rps.setUsed(i, entry.used);
      i++;
    }
  }
  rps.setNumberOfNegativePictures(int(negatives.size()));
  rps.setNumberOfPositivePictures(int(positives.size()));
  // After both halves i equals the sum of the two counts, so the total cannot disagree with them.
  rps.setNumberOfPictures(i);
}

// The CTU-free slice of a small P picture: one SPS RPS, nothing optional enabled.
struct SliceFixture
{
  // Static and separate from the constructor so that a test can still change the returned SPS, for
  // example to allow long-term references, before the picture is built from it.
  static TComSPS makeSps(const PictureParams& params)
  {
    TComSPS sps = makeFixtureSps(params);
    sps.createRPSList(1);
    fillExplicitRps(*sps.getRPSList().getReferencePictureSet(0), {{-1, true}, {-2, true}}, {});
    return sps;
  }

  explicit SliceFixture(const PictureParams& params, const TComSPS& sps, const TComPPS& pps)
      : picture(sps, pps), slice(*picture.pic().getSlice(0))
  {
    // A trailing picture rather than an IDR one: only then does the slice header carry the POC
    // bits and the reference picture set that the long-term test reads back.
    slice.setNalUnitType(NAL_UNIT_CODED_SLICE_TRAIL_R);
    slice.setSliceType(P_SLICE);
    slice.setPOC(5);
    slice.setLastIDR(0);
    slice.setRPSidx(0);
    // The set is fetched through the slice's own SPS, not through the sps argument, so that the
    // index 0 set above and this pointer name the same entry.
    slice.setRPS(slice.getSPS()->getRPSList().getReferencePictureSet(0));
    // Two active references match the two pictures of the SPS set, and they are the two references
    // the weight table test fills and reads.
    slice.setNumRefIdx(REF_PIC_LIST_0, 2);
    slice.setNumRefIdx(REF_PIC_LIST_1, 0);
    slice.setMaxNumMergeCand(5);
    slice.setSliceQp(32);
    (void)params;
  }

  // Has to stay declared before slice: members are initialised in declaration order, and the
  // reference is obtained from this picture.
  PictureFixture picture;
  TComSlice& slice;
};

// A 64x64 picture is a single 64x64 CTU, so its only slice starts the picture and no slice address
// is needed.
PictureParams smallPicture(ChromaFormatIdc chromaFormat = CHROMA_420)
{
  PictureParams params;
  params.width = 64;
  params.height = 64;
  params.chromaFormat = chromaFormat;
  return params;
}
} // namespace

// The coded steps are traced by accumulation. Deltas -1 and -3 are written as 0 and 1, because -1
// - (1 + 1) = -3, and deltas 2 and 6 are written as 1 and 3, because 2 + (3 + 1) = 6.
TEST(TEncCavlcStRefPicSet, ExplicitSetCodesDeltaStepsFromTheCurrentPicture)
{
  TComReferencePictureSet rps;
  fillExplicitRps(rps, {{-1, true}, {-3, false}}, {{2, true}, {6, false}});
  TComRPSList list;
  TComOutputBitstream bs;
  TEncCavlc cavlc;
  cavlc.bindBitstream(&bs);
  // With set index 0 there is nothing to predict from, so no prediction flag is written and the
  // first element read back is already a count.
  cavlc.codeStRefPicSet(&rps, false, 0, list);

  RbspReader r(bs);
  EXPECT_EQ(r.ue(), 2u); // num_negative_pics
  EXPECT_EQ(r.ue(), 2u); // num_positive_pics
  // DeltaPocS0[i] = DeltaPocS0[i - 1] - (delta_poc_s0_minus1 + 1), H.265 7-63.
  int poc = 0;
  for (const RpsEntry expected : {RpsEntry{-1, true}, RpsEntry{-3, false}})
  {
    poc -= int(r.ue()) + 1;
    EXPECT_EQ(poc, expected.deltaPoc);
    EXPECT_EQ(r.flag(), expected.used);
  }
  // The positive half starts again from the current picture instead of continuing from the last
  // negative delta.
  poc = 0;
  for (const RpsEntry expected : {RpsEntry{2, true}, RpsEntry{6, false}})
  {
    poc += int(r.ue()) + 1;
    EXPECT_EQ(poc, expected.deltaPoc);
    EXPECT_EQ(r.flag(), expected.used);
  }
  EXPECT_EQ(r.remaining(), 0u);
}

// Codes a predicted set twice, once as a slice header set and once as an SPS set. The slice header
// may name any earlier set and therefore codes the distance to it; the SPS form leaves that
// element out.
TEST(TEncCavlcStRefPicSet, InterPredictionCodesDeltaIndexOnlyInTheSliceHeader)
{
  TComRPSList list;
  list.create(2);
  // The two candidate sets differ in size on purpose: set 0 with three pictures calls for four idc
  // values, set 1 with one picture for two, so the four values below only fit when set 0 is the
  // reference.
  fillExplicitRps(*list.getReferencePictureSet(0), {{-1, true}, {-2, true}, {-4, true}}, {});
  fillExplicitRps(*list.getReferencePictureSet(1), {{-2, true}}, {});

  TComReferencePictureSet predicted;
  predicted.setInterRPSPrediction(true);
  // The reference index is 2 - (1 + 1) = 0.
  predicted.setDeltaRIdxMinus1(1); // refers to set 0 from the slice header (index 2)
  predicted.setDeltaRPS(-2);
  // One value per picture of the reference set plus one for the reference picture itself. Value 1
  // is written as the single bit 1, 0 as the bits 00 and 2 as the bits 01, so all three forms
  // occur.
  const std::vector<int> idcs = {1, 0, 2, 1};
  predicted.setNumRefIdc(int(idcs.size()));
  for (size_t j = 0; j < idcs.size(); j++)
  {
    predicted.setRefIdc(int(j), idcs[j]);
  }

  TComOutputBitstream bs;
  TEncCavlc cavlc;
  cavlc.bindBitstream(&bs);
  cavlc.codeStRefPicSet(&predicted, true, 2, list);

  RbspReader r(bs);
  EXPECT_TRUE(r.flag()); // inter_ref_pic_set_prediction_flag
  EXPECT_EQ(r.ue(), 1u); // delta_idx_minus1
  // The sign has its own statement because it precedes the magnitude in the stream. For -2 the
  // sign bit is 1 and the magnitude is coded as 1, giving (1 - 2) * (1 + 1) = -2.
  const bool sign = r.flag();
  const int deltaRps = (1 - 2 * int(sign)) * int(r.ue() + 1); // H.265 7-60
  EXPECT_EQ(deltaRps, -2);
  for (const int idc : idcs)
  {
    const bool usedByCurr = r.flag();
    // The second flag exists only when the first is 0; reading it unconditionally would shift
    // everything after it.
    const bool useDelta = usedByCurr ? true : r.flag(); // inferred 1 when absent
    EXPECT_EQ(usedByCurr ? 1 : (useDelta ? 2 : 0), idc);
  }
  EXPECT_EQ(r.remaining(), 0u);

  // Inside the SPS the reference is always the preceding set and delta_idx_minus1 is absent.
  TComReferencePictureSet fromSps = predicted;
  fromSps.setDeltaRIdxMinus1(0);
  fromSps.setNumRefIdc(2); // set 1 holds one picture
  TComOutputBitstream spsBits;
  // Binding a new bitstream lets the same writer continue without adding to the bits that were
  // checked above.
  cavlc.bindBitstream(&spsBits);
  // The list is built in place and lives until the call returns. Only set 1 is filled, as it is
  // the one that set 2 refers to.
  cavlc.codeStRefPicSet(&fromSps, false, 2,
                        []
                        {
                          TComRPSList three;
                          three.create(3);
                          fillExplicitRps(*three.getReferencePictureSet(1), {{-2, true}}, {});
                          return three;
                        }());
  RbspReader s(spsBits);
  EXPECT_TRUE(s.flag());
  EXPECT_TRUE(s.flag()); // delta_rps_sign follows at once
  EXPECT_EQ(s.ue(), 1u);
}

// The reference set holds one picture, so a decoder expects 1 + 1 = 2 idc entries. Three would
// leave it out of step with the stream, and the writer has to stop instead of coding them.
TEST(TEncCavlcStRefPicSetDeathTest, InterPredictionWithWrongIdcCountIsFatal)
{
  TComRPSList list;
  list.create(1);
  fillExplicitRps(*list.getReferencePictureSet(0), {{-1, true}}, {});
  TComReferencePictureSet predicted;
  predicted.setInterRPSPrediction(true);
  predicted.setDeltaRPS(-1);
  predicted.setNumRefIdc(3); // a decoder reads 2
  TComOutputBitstream bs;
  TEncCavlc cavlc;
  cavlc.bindBitstream(&bs);
  EXPECT_DEATH(cavlc.codeStRefPicSet(&predicted, false, 1, list), "Assertion failed");
}

// The field width comes from the largest size itself, while each offset is written as size minus
// 1. A largest size of 300 takes nine bits, so the length is coded as 8; 256 also takes nine bits,
// and 255 takes eight and gives 7. Sizes of 1 still get a one-bit field, coded as 0.
TEST(TEncCavlcEntryPoints, OffsetLengthFollowsTheLargestSize)
{
  struct Case
  {
    std::vector<uint32_t> sizes;
    uint32_t offsetLenMinus1;
  };
  const Case cases[] = {{{100, 300}, 8}, {{256}, 8}, {{255}, 7}, {{1, 1, 1}, 0}};
  for (const Case& c : cases)
  {
    PictureParams params = smallPicture();
    // Entry points are part of the header only with tiles or wavefronts, so one of the two has to
    // be on.
    params.wavefronts = true;
    PictureFixture picture(params);
    TComSlice* slice = picture.pic().getSlice(0);
    for (const uint32_t size : c.sizes)
    {
      // The sizes are recorded by hand. The coded count follows this list and not the picture,
      // which has a single CTU row even in the three-entry case.
      slice->addSubstreamSize(size);
    }
    TComOutputBitstream bs;
    TEncCavlc cavlc;
    cavlc.bindBitstream(&bs);
    cavlc.codeEntryPointOffsets(slice);

    RbspReader r(bs);
    EXPECT_EQ(r.ue(), c.sizes.size());
    const uint32_t offsetLenMinus1 = r.ue();
    EXPECT_EQ(offsetLenMinus1, c.offsetLenMinus1);
    for (const uint32_t size : c.sizes)
    {
      // All offsets share one width. In the first case 100 is stored as 99 in nine bits, although
      // seven would hold it.
      EXPECT_EQ(r.u(offsetLenMinus1 + 1) + 1, size);
    }
    EXPECT_EQ(r.remaining(), 0u);
  }
}

// The recorded substream size must be ignored when neither tiles nor wavefronts are on. The only
// output is then the extension length 0, and the final check on remaining bits shows that no entry
// point count came before or after it.
TEST(TEncCavlcEntryPoints, NothingWithoutTilesOrWavefrontsButTheExtensionLength)
{
  PictureParams params = smallPicture();
  TComPPS pps = makeFixturePps(params);
  pps.setSliceHeaderExtensionPresentFlag(true);
  PictureFixture picture(makeFixtureSps(params), pps);
  TComSlice* slice = picture.pic().getSlice(0);
  slice->addSubstreamSize(10);
  TComOutputBitstream bs;
  TEncCavlc cavlc;
  cavlc.bindBitstream(&bs);
  cavlc.codeEntryPointOffsets(slice);
  RbspReader r(bs);
  EXPECT_EQ(r.ue(), 0u); // slice_segment_header_extension_length
  EXPECT_EQ(r.remaining(), 0u);
}

// Covers both offset ranges: a half range of 128 for normal precision and 1 << (10 - 1) = 512 for
// high precision at 10 bits. The chroma offset is coded as a difference from a prediction that
// depends on the weight, so the weight must be decoded first.
TEST(TEncCavlcPredWeightTable, WeightsAndOffsetsReconstructByTheStandardFormulas)
{
  struct Case
  {
    int chromaBitDepth;
    bool highPrecision;
  };
  for (const Case c : {Case{8, false}, Case{10, true}})
  {
    PictureParams params = smallPicture();
    params.bitDepth = c.chromaBitDepth;
    TComSPS sps = SliceFixture::makeSps(params);
    // Set before the fixture is constructed, since the picture is built from this SPS.
    sps.getSpsRangeExtension().setHighPrecisionOffsetsEnabledFlag(c.highPrecision);
    TComPPS pps = makeFixturePps(params);
    pps.setUseWP(true);
    SliceFixture f(params, sps, pps);

    const uint32_t lumaDenom = 6;
    const uint32_t chromaDenom = 4;
    for (int ref = 0; ref < 2; ref++)
    {
      TComWpParam* wp = f.slice.getWpScaling(REF_PIC_LIST_0, ref);
      wp[COMPONENT_Y] = {};
      wp[COMPONENT_Y].bPresentFlag = true;
      wp[COMPONENT_Y].uiLog2WeightDenom = lumaDenom;
      wp[COMPONENT_Y].iWeight = ref == 0 ? 64 : 70;
      wp[COMPONENT_Y].iOffset = ref == 0 ? -3 : 5;
      for (int comp = COMPONENT_Cb; comp <= COMPONENT_Cr; comp++)
      {
        wp[comp] = {};
        // Reference 0 gets chroma weights but no chroma flag, so its values must not show up in
        // the stream; reference 1 codes them.
        wp[comp].bPresentFlag = ref == 1;
        wp[comp].uiLog2WeightDenom = chromaDenom;
        wp[comp].iWeight = comp == COMPONENT_Cb ? 20 : 12;
        wp[comp].iOffset = comp == COMPONENT_Cb ? 7 : -9;
      }
    }

    TComOutputBitstream bs;
    TEncCavlc cavlc;
    cavlc.bindBitstream(&bs);
    cavlc.codePredWeightTable(&f.slice);

    RbspReader r(bs);
    const uint32_t lumaLog2WeightDenom = r.ue();
    EXPECT_EQ(lumaLog2WeightDenom, lumaDenom);
    // The chroma denominator is coded relative to luma: 4 - 6 = -2, hence the signed read.
    const int chromaLog2WeightDenom = int(lumaLog2WeightDenom) + r.se(); // H.265 7-55
    EXPECT_EQ(chromaLog2WeightDenom, int(chromaDenom));
    // Braced initialisers are evaluated from left to right, so these reads follow stream order.
    // The flags of both luma entries come before the flags of both chroma entries.
    const bool lumaFlags[2] = {r.flag(), r.flag()};
    const bool chromaFlags[2] = {r.flag(), r.flag()};
    EXPECT_TRUE(lumaFlags[0] && lumaFlags[1]);
    EXPECT_FALSE(chromaFlags[0]);
    EXPECT_TRUE(chromaFlags[1]);
    // wpOffsetHalfRangeC, H.265 7-56.
    const int halfRange = 1 << (c.highPrecision ? c.chromaBitDepth - 1 : 7);
    for (int ref = 0; ref < 2; ref++)
    {
      const TComWpParam* wp = f.slice.getWpScaling(REF_PIC_LIST_0, ref);
      EXPECT_EQ((1 << lumaLog2WeightDenom) + r.se(), wp[COMPONENT_Y].iWeight); // LumaWeightL0
      EXPECT_EQ(r.se(), wp[COMPONENT_Y].iOffset);                              // luma_offset_l0
      if (chromaFlags[ref])
      {
        for (int comp = COMPONENT_Cb; comp <= COMPONENT_Cr; comp++)
        {
          const int weight = (1 << chromaLog2WeightDenom) + r.se();
          EXPECT_EQ(weight, wp[comp].iWeight);
          const int deltaOffset = r.se();
          // Example for Cb with a half range of 128, weight 20 and denominator 4: (128 * 20) >> 4
          // = 160, so offset 7 is coded as 39 and comes back as 128 + 39 - 160 = 7. For Cr with
          // weight 12 the product term is 96, and offset -9 is coded as -41.
          const int offset = std::clamp(halfRange + deltaOffset - ((halfRange * weight) >> chromaLog2WeightDenom),
                                        -halfRange, halfRange - 1); // H.265 7-56
          EXPECT_EQ(offset, wp[comp].iOffset);
        }
      }
    }
    EXPECT_EQ(r.remaining(), 0u);
  }
}

// P slice of one RPS from the SPS, then the long-term pictures of the header.
TEST(TEncCavlcSliceHeader, LongTermMsbCyclesAccumulateAsADecoderAddsThem)
{
  PictureParams params = smallPicture();
  TComSPS sps = SliceFixture::makeSps(params);
  sps.setLongTermRefsPresent(true);
  SliceFixture f(params, sps, makeFixturePps(params));

  // Two short-term pictures, then three long-term ones in the slice's own set.
  TComReferencePictureSet* rps = f.slice.getLocalRPS();
  *rps = *f.slice.getRPS();
  struct Lt
  {
    int lsb;
    bool msbPresent;
    int msbCycle;
  };
  // The MSB cycles are absolute here but coded as increments in this order. Cycle 1 is coded as 1,
  // the entry without MSB codes nothing and adds 0, and cycle 3 is coded as 3 - 1 = 2.
  const Lt lts[] = {{40, true, 1}, {10, false, 0}, {200, true, 3}}; // from the last entry down
  rps->setNumberOfLongtermPictures(3);
  // Two short-term pictures at indices 0 and 1 plus three long-term ones at indices 2 to 4.
  rps->setNumberOfPictures(5);
  for (int n = 0; n < 3; n++)
  {
    // The header walks the long-term pictures from the highest index down, so lts[0] goes to index
    // 4 and lts[2] to index 2.
    const int k = 4 - n;
    rps->setPocLSBLT(k, lts[n].lsb);
    rps->setPOC(k, lts[n].lsb);
    rps->setUsed(k, false);
    rps->setDeltaPocMSBPresentFlag(k, lts[n].msbPresent);
    rps->setDeltaPocMSBCycleLT(k, lts[n].msbCycle);
  }
  // The slice now uses its local set, but the RPS index is still 0, so the short-term part is
  // expected to be signalled by the SPS flag and not coded again.
  f.slice.setRPS(rps);

  TComOutputBitstream bs;
  TEncCavlc cavlc;
  cavlc.bindBitstream(&bs);
  cavlc.codeSliceSegmentHeader(&f.slice);

  RbspReader r(bs);
  EXPECT_TRUE(r.flag());      // first_slice_segment_in_pic_flag
  EXPECT_EQ(r.ue(), 0u);      // slice_pic_parameter_set_id
  EXPECT_EQ(r.ue(), 1u);      // slice_type P
  EXPECT_EQ(r.u(8), 5u);      // slice_pic_order_cnt_lsb
  EXPECT_TRUE(r.flag());      // short_term_ref_pic_set_sps_flag; a single set has no index
  EXPECT_EQ(r.ue(), 3u);      // num_long_term_pics
  int deltaPocMsbCycleLt = 0; // H.265 7-52
  for (int n = 0; n < 3; n++)
  {
    EXPECT_EQ(int(r.u(8)), lts[n].lsb);
    // The used flag of the long-term picture, false for all three entries.
    EXPECT_FALSE(r.flag());
    const bool present = r.flag();
    EXPECT_EQ(present, lts[n].msbPresent);
    const int coded = present ? int(r.ue()) : 0;
    // The sum is carried through an entry without MSB bits; restarting there would make the third
    // entry come out as 2 instead of 3.
    deltaPocMsbCycleLt = n == 0 ? coded : coded + deltaPocMsbCycleLt;
    if (present)
    {
      EXPECT_EQ(deltaPocMsbCycleLt, lts[n].msbCycle) << "entry " << n;
    }
  }
}

// The two chroma offsets depend on the PPS flag alone and not on the chroma format. Leaving them
// out for 4:0:0 would make a decoder take the following bits for them.
TEST(TEncCavlcSliceHeader, MonochromeSliceWritesBothChromaQpOffsets)
{
  PictureParams params = smallPicture(CHROMA_400);
  TComPPS pps = makeFixturePps(params);
  pps.setSliceChromaQpFlag(true);
  PictureFixture picture(makeFixtureSps(params), pps);
  TComSlice& slice = *picture.pic().getSlice(0);
  // An IDR slice has neither POC bits nor reference picture sets, so the QP delta comes soon after
  // the slice type.
  slice.setNalUnitType(NAL_UNIT_CODED_SLICE_IDR_W_RADL);
  slice.setSliceType(I_SLICE);
  slice.setSliceQp(30);
  slice.setSliceChromaQpDelta(COMPONENT_Cb, 2);
  slice.setSliceChromaQpDelta(COMPONENT_Cr, -1);

  TComOutputBitstream bs;
  TEncCavlc cavlc;
  cavlc.bindBitstream(&bs);
  cavlc.codeSliceSegmentHeader(&slice);

  RbspReader r(bs);
  EXPECT_TRUE(r.flag());  // first_slice_segment_in_pic_flag
  EXPECT_FALSE(r.flag()); // no_output_of_prior_pics_flag
  EXPECT_EQ(r.ue(), 0u);  // slice_pic_parameter_set_id
  EXPECT_EQ(r.ue(), 2u);  // slice_type I
  // The delta is relative to the initial QP of the PPS, here 30 - 26 = 4.
  EXPECT_EQ(r.se(), 4);   // slice_qp_delta
  EXPECT_EQ(r.se(), 2);   // slice_cb_qp_offset
  EXPECT_EQ(r.se(), -1);  // slice_cr_qp_offset
  EXPECT_EQ(r.remaining(), 0u);
}

// The address field has Ceil(Log2(number of CTUs)) bits. 64 CTUs have addresses 0 to 63 and need
// six bits; one more CTU makes it seven.
TEST(TEncCavlcSliceHeader, SliceSegmentAddressBitsCoverThePicture)
{
  struct Case
  {
    int width;
    int height;
    uint32_t bits;
  };
  // 64x64 CTUs: 1, 40 (8x5), 64 (8x8) and 65 (13x5) CTUs.
  for (const Case c : {Case{64, 64, 0}, Case{512, 320, 6}, Case{512, 512, 6}, Case{832, 320, 7}})
  {
    PictureParams params;
    params.width = c.width;
    params.height = c.height;
    PictureFixture picture(params);
    // A one-CTU picture has no room for a second slice, so this case can only check that the first
    // slice announces itself as first.
    if (c.bits == 0)
    {
      TComSlice& slice = *picture.pic().getSlice(0);
      slice.setSliceType(I_SLICE);
      TComOutputBitstream bs;
      TEncCavlc cavlc;
      cavlc.bindBitstream(&bs);
      cavlc.codeSliceSegmentHeader(&slice);
      RbspReader r(bs);
      EXPECT_TRUE(r.flag());
      continue;
    }
    // The second slice starts at CTU 3, which is the address expected below. A field of the wrong
    // width would not read back as 3: seven bits holding 3, read as six, give 1.
    picture.splitIntoSlices({{0, false}, {3, false}});
    TComSlice& second = *picture.pic().getSlice(1);
    second.setSliceType(I_SLICE);
    TComOutputBitstream bs;
    TEncCavlc cavlc;
    cavlc.bindBitstream(&bs);
    cavlc.codeSliceSegmentHeader(&second);
    RbspReader r(bs);
    EXPECT_FALSE(r.flag()); // first_slice_segment_in_pic_flag
    EXPECT_FALSE(r.flag()); // no_output_of_prior_pics_flag (IDR)
    EXPECT_EQ(r.ue(), 0u);  // slice_pic_parameter_set_id
    EXPECT_EQ(r.u(c.bits), 3u) << c.width << "x" << c.height;
  }
}

TEST(TEncCavlcPps, LoopFilterAcrossTilesFlagIsPresentWheneverTilesAreEnabled)
{
  PictureParams params = smallPicture();
  TComPPS pps = makeFixturePps(params);
  pps.setTilesEnabledFlag(true); // a single tile: both minus1 values 0
  pps.setTileUniformSpacingFlag(true);
  // The two loop filter flags get opposite values, so if the tiles flag were missing, the slices
  // flag would be read in its place and the check would fail.
  pps.setLoopFilterAcrossTilesEnabledFlag(false);
  pps.setLoopFilterAcrossSlicesEnabledFlag(true);

  TComOutputBitstream bs;
  TEncCavlc cavlc;
  cavlc.bindBitstream(&bs);
  cavlc.codePicParameterSet(&pps);

  RbspReader r(bs);
  // The elements up to the tiles flag are read only to advance the reader. Their order and widths
  // have to match the PPS syntax exactly, or each later check looks at the wrong bits.
  r.ue();                 // pps_pic_parameter_set_id
  r.ue();                 // pps_seq_parameter_set_id
  r.u(2);                 // dependent_slice_segments_enabled_flag, output_flag_present_flag
  r.u(3);                 // num_extra_slice_header_bits
  r.u(2);                 // sign_data_hiding_enabled_flag, cabac_init_present_flag
  r.ue();                 // num_ref_idx_l0_default_active_minus1
  r.ue();                 // num_ref_idx_l1_default_active_minus1
  r.se();                 // init_qp_minus26
  r.u(2);                 // constrained_intra_pred_flag, transform_skip_enabled_flag
  // Checked and not just skipped: if it were 1, a depth element would follow and shift the rest.
  EXPECT_FALSE(r.flag()); // cu_qp_delta_enabled_flag
  r.se();
  r.se();
  r.u(4);                 // slice chroma offsets, weighted pred and bipred, transquant bypass
  EXPECT_TRUE(r.flag());  // tiles_enabled_flag
  EXPECT_FALSE(r.flag()); // entropy_coding_sync_enabled_flag
  EXPECT_EQ(r.ue(), 0u);  // num_tile_columns_minus1
  EXPECT_EQ(r.ue(), 0u);  // num_tile_rows_minus1
  EXPECT_TRUE(r.flag());  // uniform_spacing_flag
  EXPECT_FALSE(r.flag()); // loop_filter_across_tiles_enabled_flag
  EXPECT_TRUE(r.flag());  // pps_loop_filter_across_slices_enabled_flag
}

TEST(TEncCavlcHrd, CpbCountIsCodedWhenTheLowDelayFlagIsAbsent)
{
  TComHRD hrd;
  // The presence flag itself is not read back, as the common part is not written here, yet it
  // decides that one group of CPB parameters follows.
  hrd.setNalHrdParametersPresentFlag(true);
  hrd.setFixedPicRateFlag(0, true); // implies a fixed rate within the CVS: no low_delay_hrd_flag
  hrd.setPicDurationInTcMinus1(0, 3);
  hrd.setLowDelayHrdFlag(0, true); // stored, but not coded
  hrd.setCpbCntMinus1(0, 1);
  for (int j = 0; j < 2; j++)
  {
    // Different values for each CPB and for rate and size make a swapped or repeated entry
    // visible.
    hrd.setBitRateValueMinus1(0, j, 0, 1000u + uint32_t(j));
    hrd.setCpbSizeValueMinus1(0, j, 0, 2000u + uint32_t(j));
    hrd.setCbrFlag(0, j, 0, j == 1);
  }

  TComOutputBitstream bs;
  TEncCavlc cavlc;
  cavlc.bindBitstream(&bs);
  // Without the common information and with a highest sub-layer of 0, the output starts directly
  // with the fixed rate flag of the single sub-layer.
  cavlc.codeHrdParameterSyntax(&hrd, false, 0);

  RbspReader r(bs);
  EXPECT_TRUE(r.flag()); // fixed_pic_rate_general_flag
  EXPECT_EQ(r.ue(), 3u); // elemental_duration_in_tc_minus1
  EXPECT_EQ(r.ue(), 1u); // cpb_cnt_minus1
  for (uint32_t j = 0; j < 2; j++)
  {
    EXPECT_EQ(r.ue(), 1000u + j);
    EXPECT_EQ(r.ue(), 2000u + j);
    EXPECT_EQ(r.flag(), j == 1);
  }
  EXPECT_EQ(r.remaining(), 0u);
}

// With the low delay flag coded as 1 the CPB count is not written, and a decoder takes it as one
// CPB. The writer must then follow the inferred count and not the stored one, or it would emit
// three groups.
TEST(TEncCavlcHrd, LowDelayCodedAsOneLeavesASingleCpb)
{
  TComHRD hrd;
  hrd.setVclHrdParametersPresentFlag(true);
  hrd.setLowDelayHrdFlag(0, true);
  hrd.setCpbCntMinus1(0, 2); // a decoder infers 0
  TComOutputBitstream bs;
  TEncCavlc cavlc;
  cavlc.bindBitstream(&bs);
  cavlc.codeHrdParameterSyntax(&hrd, false, 0);
  RbspReader r(bs);
  EXPECT_FALSE(r.flag()); // fixed_pic_rate_general_flag
  EXPECT_FALSE(r.flag()); // fixed_pic_rate_within_cvs_flag
  EXPECT_TRUE(r.flag());  // low_delay_hrd_flag
  // Bit rate, CPB size and CBR flag of the one CPB. The check on remaining bits then proves that
  // the other two stored CPBs were not coded.
  r.ue();
  r.ue();
  r.flag();
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_EQ(hrdCodedCpbCntMinus1(hrd, 0), 0u);
}

TEST(TEncCavlcProfileTierLevel, LengthsFollowTheSubLayerCount)
{
  struct Case
  {
    Profile::Name profile;
    int maxNumSubLayersMinus1;
    bool subLayerProfile;
    bool subLayerLevel;
    uint32_t bits;
  };
  // The general profile fields take 88 bits and the level 8. With any sub-layers, two presence
  // flags each plus two padding bits for each unused slot up to eight always make 16 bits: 2 + 14
  // or 6 + 10. A sub-layer adds 88 bits for its profile and 8 for its level. The totals are 96,
  // 112, 208 and 136.
  const Case cases[] = {
      {Profile::MAIN, 0, false, false, 88 + 8},
      {Profile::MAIN, 1, false, false, 88 + 8 + 2 + 14},
      {Profile::MAINREXT, 1, true, true, 88 + 8 + 2 + 14 + 88 + 8},
      {Profile::MAIN10, 3, false, true, 88 + 8 + 6 + 10 + 3 * 8},
  };
  for (const Case& c : cases)
  {
    TComProfileTierLevel ptl;
    ptl.getGeneralPTL()->setProfileIdc(c.profile);
    // Presence flags exist only for the sub-layers below the highest one, whose values are the
    // general ones.
    for (int i = 0; i < c.maxNumSubLayersMinus1; i++)
    {
      ptl.setSubLayerProfilePresentFlag(i, c.subLayerProfile);
      ptl.setSubLayerLevelPresentFlag(i, c.subLayerLevel);
    }
    TComOutputBitstream bs;
    TEncCavlc cavlc;
    cavlc.bindBitstream(&bs);
    cavlc.codeProfileTierLevel(&ptl, true, c.maxNumSubLayersMinus1);
    EXPECT_EQ(bs.getWrittenBitCount(), c.bits) << c.maxNumSubLayersMinus1;
  }
}

TEST(TEncCavlcProfileTierLevel, RangeExtensionConstraintFlags)
{
  TComPtlEntry entry;
  entry.setProfileIdc(Profile::MAINREXT);
  entry.setBitDepthConstraint(10);
  entry.setChromaFormatConstraint(CHROMA_422);
  entry.setIntraConstraintFlag(true);
  TComOutputBitstream bs;
  TEncCavlc cavlc;
  cavlc.bindBitstream(&bs);
  cavlc.codeProfileTierFields(&entry);
  RbspReader r(bs);
  // Skips the 8 bits of profile space, tier and profile number, the 32 compatibility flags and 4
  // source flags.
  r.u(8);
  r.u(32);
  r.u(4);
  // max_12bit, max_10bit, max_8bit, max_422chroma, max_420chroma, max_monochrome, intra.
  EXPECT_EQ(r.u(7), 0b1101001u);
  EXPECT_EQ(r.u(2), 0u); // one_picture_only, lower_bit_rate
  // 8 + 32 + 4 + 7 + 2 = 53 bits are consumed, and the remaining 35 fill the block to its fixed 88
  // bits.
  EXPECT_EQ(r.remaining(), 35u);
}

TEST(TEncCavlcScalingList, DeltasWrapIntoTheCodedRange)
{
  PictureFixture scanTables(smallPicture()); // builds the scan tables
  TComScalingList list;
  list.loadDefaultMatrices();
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      list.setScalingListPredModeFlag(sizeId, listId, false);
      // A list that refers to itself is coded with delta 0, which stands for the default matrix.
      list.setRefMatrixId(sizeId, listId, listId);
    }
  }
  // 4x4 intra luma coded value by value: the first two coefficients jump by 200 and -200.
  list.setScalingListPredModeFlag(0, 0, true);
  int* coef = list.getScalingListAddress(0, 0);
  // The prediction starts at 8, so the first jump is 208 - 8 = 200. That lies outside -128 to 127
  // and is coded as 200 - 256 = -56; the following -200 becomes 56.
  std::fill(coef, coef + 16, 208);
  coef[4] = 8; // diagonal scan position 1 is raster (0, 1)
  // 32x32 inter luma repeats 32x32 intra luma.
  list.setRefMatrixId(3, 3, 0);

  TComOutputBitstream bs;
  TEncCavlc cavlc;
  cavlc.bindBitstream(&bs);
  cavlc.codeScalingListData(list);

  RbspReader r(bs);
  EXPECT_TRUE(r.flag()); // scaling_list_pred_mode_flag of (0, 0)
  int next = 8;
  std::vector<int> decoded;
  for (int i = 0; i < 16; i++)
  {
    // Adding 256 before the modulo keeps the operand from going negative: 8 - 56 + 256 = 208, and
    // then 208 + 56 + 256 = 520, which wraps to 8.
    next = (next + r.se() + 256) % 256; // H.265 7-42
    decoded.push_back(next);
  }
  EXPECT_EQ(decoded[0], 208);
  EXPECT_EQ(decoded[1], 8);
  EXPECT_EQ(decoded[2], 208);
  // The remaining lists: 5 of 4x4, 6 of 8x8, 6 of 16x16 and 2 of 32x32, all predicted.
  for (int i = 0; i < 5 + 6 + 6; i++)
  {
    EXPECT_FALSE(r.flag());
    EXPECT_EQ(r.ue(), 0u);
  }
  EXPECT_FALSE(r.flag());
  EXPECT_EQ(r.ue(), 0u);
  EXPECT_FALSE(r.flag());
  // Only matrices 0 and 3 exist at 32x32, so the coded delta counts in steps of three: 3 - 1 * 3 =
  // 0.
  EXPECT_EQ(r.ue(), 1u); // refMatrixId = matrixId - delta * 3
  EXPECT_EQ(r.remaining(), 0u);
}

// Each death statement runs in a child process, so the writer and bitstream can be used again for
// the next one. The values lie just past their limits: 16 for a four-bit field that ends at 15,
// and 8 for a three-bit field that ends at 7.
TEST(TEncCavlcDeathTest, ValuesThatDoNotFitTheirElementAreFatal)
{
  TComOutputBitstream bs;
  TEncCavlc cavlc;
  cavlc.bindBitstream(&bs);
  TComVPS vps;
  vps.setVPSId(16); // u(4)
  vps.setTemporalNestingFlag(true);
  vps.setNumOpSets(1);
  EXPECT_DEATH(cavlc.codeVideoParameterSet(&vps), "Assertion failed");

  TComSPS sps;
  sps.setDpbSizeForLayer(0, 0); // sps_max_dec_pic_buffering_minus1 would be -1
  EXPECT_DEATH(cavlc.codeSeqParameterSet(&sps), "Assertion failed");

  TComPPS pps;
  pps.setNumExtraSliceHeaderBits(8); // u(3)
  EXPECT_DEATH(cavlc.codePicParameterSet(&pps), "Assertion failed");
}

// The header writer shares an interface with the coder of slice data, and the operations it cannot
// perform must stop the program instead of silently writing nothing.
TEST(TEncCavlcDeathTest, SliceDataOperationsAreFatal)
{
  TEncCavlc cavlc;
  TComBitCounter counter;
  cavlc.bindBitstream(&counter);
  TEncEntropyIf& coder = cavlc;
  EXPECT_DEATH(coder.codeSplitTransformFlag(0, 0), "Assertion failed: 0");
  EXPECT_DEATH(coder.selectCabacInitTable(nullptr), "Assertion failed: 0");
  EXPECT_DEATH(coder.codeSaoCtbParams(SaoCtuParams(), nullptr, nullptr, false, false, false), "");
  // These two calls are the exception: they must return normally and leave the bit count at 0.
  coder.codeTerminatingFlag(1);
  coder.finishSubstream();
  EXPECT_EQ(coder.getWrittenBitCount(), 0u);
}
