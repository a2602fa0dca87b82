// CABAC initValues (H.265 9.3.2.2) per context set; rows in SliceType order: B, P, I
// (initType 2, 1, 0). 154 marks a context the standard leaves without a value for that row.
#pragma once

#include <cstdint>

// Start values for every context set, one table per syntax element, with one row per slice type
// and one column per context. ContextModel::initialState turns a value and the slice QP into a
// state. 154 has slope 0 and offset 64, so at any QP it gives probState 0 with MPS 1, an even
// chance. That makes it a harmless filler, but a literal 154 in a row can equally be a real start
// value. Row order must match the row index passed to initContexts.
constexpr uint8_t CNU = 154;

// The context is picked by how many of the left and above neighbours are split deeper than the
// current depth, 0 to 2.
inline constexpr uint8_t g_ctxInitSplitCuFlag[3][3] = {{107, 139, 126}, {107, 139, 126}, {139, 141, 157}};
inline constexpr uint8_t g_ctxInitCuSkipFlag[3][3] = {{197, 185, 201}, {197, 185, 201}, {CNU, CNU, CNU}};
inline constexpr uint8_t g_ctxInitMergeFlag[3][1] = {{154}, {110}, {CNU}};
// Only the first bin of the index uses a context; the rest are bypass coded.
inline constexpr uint8_t g_ctxInitMergeIdx[3][1] = {{137}, {122}, {CNU}};
inline constexpr uint8_t g_ctxInitPartMode[3][4] = {{154, 139, 154, 154}, {154, 139, 154, 154}, {184, CNU, CNU, CNU}};
inline constexpr uint8_t g_ctxInitPredModeFlag[3][1] = {{134}, {149}, {CNU}};
inline constexpr uint8_t g_ctxInitPrevIntraLumaPredFlag[3][1] = {{183}, {154}, {184}};
// The second context is never used by any bin.
inline constexpr uint8_t g_ctxInitIntraChromaPredMode[3][2] = {{152, 139}, {152, 139}, {63, 139}};
// All 154, so the contexts start even at every QP and learn only from the bins coded.
inline constexpr uint8_t g_ctxInitCuQpDeltaAbs[3][3] = {{154, 154, 154}, {154, 154, 154}, {154, 154, 154}};
// The first four contexts are picked by coding-unit depth for the bi-prediction bin; the fifth
// codes the choice between list 0 and list 1.
inline constexpr uint8_t g_ctxInitInterPredIdc[3][5] = {
  {95, 79, 63, 31, 31}, {95, 79, 63, 31, 31}, {CNU, CNU, CNU, CNU, CNU}};
// One context for each of the first two bins; later bins of the index are bypass coded.
inline constexpr uint8_t g_ctxInitRefIdx[3][2] = {{153, 153}, {153, 153}, {CNU, CNU}};
// abs_mvd_greater0_flag, abs_mvd_greater1_flag.
inline constexpr uint8_t g_ctxInitMvd[3][2] = {{169, 198}, {140, 198}, {CNU, CNU}};
// Five luma contexts (two used), then five chroma contexts (transform depths 0..3, then one spare).
inline constexpr uint8_t g_ctxInitCbf[3][10] = {{153, 111, CNU, CNU, CNU, 149, 92, 167, 154, 154},
                                                {153, 111, CNU, CNU, CNU, 149, 107, 167, 154, 154},
                                                {111, 141, CNU, CNU, CNU, 94, 138, 182, 154, 154}};
// Picked by transform size, 5 - log2 size: 32x32 uses context 0, 16x16 context 1 and 8x8 context
// 2.
inline constexpr uint8_t g_ctxInitSplitTransformFlag[3][3] = {{224, 167, 122}, {124, 138, 94}, {153, 138, 138}};
inline constexpr uint8_t g_ctxInitRqtRootCbf[3][1] = {{79}, {79}, {CNU}};
// Two luma contexts, then two chroma; the second of each pair applies when the sub-block to the
// right or below is coded.
inline constexpr uint8_t g_ctxInitCodedSubBlockFlag[3][4] = {
  {121, 140, 61, 154}, {121, 140, 61, 154}, {91, 171, 134, 141}};
// 27 luma contexts, the luma transform-skip context, 15 chroma contexts, the chroma
// transform-skip context.
inline constexpr uint8_t g_ctxInitSigCoeffFlag[3][44] = {
  {170, 154, 139, 153, 139, 123, 123, 63,  124, 166, 183, 140, 136, 153, 154, 166, 183, 140, 136, 153, 154, 166,
   183, 140, 136, 153, 154, 140, 170, 153, 138, 138, 122, 121, 122, 121, 167, 151, 183, 140, 151, 183, 140, 140},
  {155, 154, 139, 153, 139, 123, 123, 63,  153, 166, 183, 140, 136, 153, 154, 166, 183, 140, 136, 153, 154, 166,
   183, 140, 136, 153, 154, 140, 170, 153, 123, 123, 107, 121, 107, 121, 167, 151, 183, 140, 151, 183, 140, 140},
  {111, 111, 125, 110, 110, 94,  124, 108, 124, 107, 125, 141, 179, 153, 125, 107, 125, 141, 179, 153, 125, 107,
   125, 141, 179, 153, 125, 141, 140, 139, 182, 182, 152, 136, 152, 136, 153, 136, 139, 111, 136, 139, 111, 111}};
// last_sig_coeff_x_prefix and _y_prefix: 15 luma, then 3 chroma and 12 unused.
inline constexpr uint8_t g_ctxInitLastSigCoeffPrefix[3][30] = {
  {125, 110, 124, 110, 95,  94,  125, 111, 111, 79,  125, 126, 111, 111, 79,
   108, 123, 93,  CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU},
  {125, 110, 94,  110, 95,  79,  125, 111, 110, 78,  110, 111, 111, 95,  94,
   108, 123, 108, CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU},
  {110, 110, 124, 125, 140, 153, 125, 127, 140, 109, 111, 143, 127, 111, 79,
   108, 123, 63,  CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU}};
// 16 luma, then 8 chroma.
inline constexpr uint8_t g_ctxInitGreater1Flag[3][24] = {
  {154, 196, 167, 167, 154, 152, 167, 182, 182, 134, 149, 136, 153, 121, 136, 122, 169, 208, 166, 167, 154, 152, 167, 182},
  {154, 196, 196, 167, 154, 152, 167, 182, 182, 134, 149, 136, 153, 121, 136, 137, 169, 194, 166, 167, 154, 167, 137, 182},
  {140, 92, 137, 138, 140, 152, 138, 139, 153, 74, 149, 92, 139, 107, 122, 152, 140, 179, 166, 182, 140, 227, 122, 197}};
// 4 luma, then 2 chroma.
inline constexpr uint8_t g_ctxInitGreater2Flag[3][6] = {
  {107, 167, 91, 107, 107, 167}, {107, 167, 91, 122, 107, 167}, {138, 153, 136, 167, 152, 152}};
// Shared by the list 0 and list 1 predictor flags.
inline constexpr uint8_t g_ctxInitMvpFlag[3][1] = {{168}, {168}, {CNU}};
// The merge-left and merge-up flags share this context.
inline constexpr uint8_t g_ctxInitSaoMergeFlag[3][1] = {{153}, {153}, {153}};
// Only the first bin, which tells whether SAO is on, uses the context.
inline constexpr uint8_t g_ctxInitSaoTypeIdx[3][1] = {{160}, {185}, {200}};
// One context for luma, then one for chroma.
inline constexpr uint8_t g_ctxInitTransformSkipFlag[3][2] = {{139, 139}, {139, 139}, {139, 139}};
inline constexpr uint8_t g_ctxInitTransquantBypassFlag[3][1] = {{154}, {154}, {154}};
inline constexpr uint8_t g_ctxInitExplicitRdpcmFlag[3][2] = {{139, 139}, {139, 139}, {CNU, CNU}};
inline constexpr uint8_t g_ctxInitExplicitRdpcmDir[3][2] = {{139, 139}, {139, 139}, {CNU, CNU}};
// Per chroma component: four log2_res_scale_abs_plus1 contexts and one res_scale_sign_flag.
inline constexpr uint8_t g_ctxInitCrossCompPred[3][10] = {
  {CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU},
  {CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU},
  {CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU, CNU}};
// The filler is used in all rows, so this context starts even in each slice type.
inline constexpr uint8_t g_ctxInitCuChromaQpOffsetFlag[3][1] = {{CNU}, {CNU}, {CNU}};
inline constexpr uint8_t g_ctxInitCuChromaQpOffsetIdx[3][1] = {{CNU}, {CNU}, {CNU}};
