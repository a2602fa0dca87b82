// Syntax-level CABAC parsing of the coding-unit elements, written from H.265 9.3 (context
// initialisation values, binarisations and context increments) on top of the reference
// arithmetic decoder, to check what the syntax coder writes.
#pragma once

#include "support/CabacReferenceDecoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

enum class SyntaxCtx : int
{
  SplitCuFlag,
  CuTransquantBypassFlag,
  CuSkipFlag,
  PredModeFlag,
  PartMode,
  PrevIntraLumaPredFlag,
  IntraChromaPredMode,
  RqtRootCbf,
  MergeFlag,
  MergeIdx,
  InterPredIdc,
  RefIdx,
  MvpFlag,
  SplitTransformFlag,
  CbfLuma,
  CbfChroma,
  AbsMvdGreater0,
  AbsMvdGreater1,
  CuQpDeltaAbs,
  TransformSkipFlag, // [0] luma, [1] chroma
  ExplicitRdpcmFlag, // [0] luma, [1] chroma
  ExplicitRdpcmDir,  // [0] luma, [1] chroma
  Log2ResScaleAbs,   // [4 * c + binIdx], c = 0 for Cb, 1 for Cr
  ResScaleSign,      // [c]
  CuChromaQpOffsetFlag,
  CuChromaQpOffsetIdx,
  Count
};

class CabacSyntaxReader
{
public:
  // initType 0 (I), 1 (P) or 2 (B) of H.265 9.3.2.2.
  CabacSyntaxReader(const std::vector<uint8_t>& bytes, int initType, int sliceQp) : m_decoder(bytes)
  {
    for (int e = 0; e < int(SyntaxCtx::Count); e++)
    {
      const std::vector<uint8_t>& values = initValues(SyntaxCtx(e), initType);
      m_states[e].clear();
      for (uint8_t v : values)
      {
        m_states[e].push_back(initialState(v, sliceQp));
      }
    }
  }

  // The standard's initValue of each context, per initType.
  static const std::vector<uint8_t>& initValues(SyntaxCtx element, int initType)
  {
    static const std::array<std::array<std::vector<uint8_t>, 3>, int(SyntaxCtx::Count)> table = {{
        {{{139, 141, 157}, {107, 139, 126}, {107, 139, 126}}},
        {{{154}, {154}, {154}}},
        {{{}, {197, 185, 201}, {197, 185, 201}}},
        {{{}, {149}, {134}}},
        {{{184}, {154, 139, 154, 154}, {154, 139, 154, 154}}},
        {{{184}, {154}, {183}}},
        {{{63}, {152}, {152}}},
        {{{}, {79}, {79}}},
        {{{}, {110}, {154}}},
        {{{}, {122}, {137}}},
        {{{}, {95, 79, 63, 31, 31}, {95, 79, 63, 31, 31}}},
        {{{}, {153, 153}, {153, 153}}},
        {{{}, {168}, {168}}},
        {{{153, 138, 138}, {124, 138, 94}, {224, 167, 122}}},
        {{{111, 141}, {153, 111}, {153, 111}}},
        {{{94, 138, 182, 154, 154}, {149, 107, 167, 154, 154}, {149, 92, 167, 154, 154}}},
        {{{}, {140}, {169}}},
        {{{}, {198}, {198}}},
        {{{154, 154}, {154, 154}, {154, 154}}},
        {{{139, 139}, {139, 139}, {139, 139}}},
        {{{}, {139, 139}, {139, 139}}},
        {{{}, {139, 139}, {139, 139}}},
        {{std::vector<uint8_t>(8, 154), std::vector<uint8_t>(8, 154), std::vector<uint8_t>(8, 154)}},
        {{{154, 154}, {154, 154}, {154, 154}}},
        {{{154}, {154}, {154}}},
        {{{154}, {154}, {154}}},
    }};
    return table[int(element)][initType];
  }

  // 9.3.2.2: (pStateIdx << 1) | valMps.
  static uint8_t initialState(int initValue, int sliceQp)
  {
    const int m = (initValue >> 4) * 5 - 45;
    const int n = ((initValue & 15) << 3) - 16;
    const int pre = std::clamp(((m * std::clamp(sliceQp, 0, 51)) >> 4) + n, 1, 126);
    const int valMps = pre <= 63 ? 0 : 1;
    const int pState = valMps ? pre - 64 : 63 - pre;
    return uint8_t((pState << 1) | valMps);
  }

  uint8_t& state(SyntaxCtx element, int ctxInc) { return m_states[int(element)].at(size_t(ctxInc)); }
  uint32_t bin(SyntaxCtx element, int ctxInc) { return m_decoder.decodeDecision(state(element, ctxInc)); }
  uint32_t bypass() { return m_decoder.decodeBypass(); }
  uint32_t bypassBins(int n)
  {
    uint32_t v = 0;
    for (int i = 0; i < n; i++)
    {
      v = (v << 1) | bypass();
    }
    return v;
  }
  uint32_t terminate() { return m_decoder.decodeTerminate(); }
  CabacReferenceDecoder& decoder() { return m_decoder; }

  // k-th order Exp-Golomb, 9.3.3.3.
  uint32_t expGolomb(int k)
  {
    uint32_t value = 0;
    while (bypass())
    {
      value += 1u << k;
      k++;
    }
    return value + bypassBins(k);
  }

  // part_mode, 9.3.3.7 and Table 9-43 contexts: bins 0 and 1 context 0 and 1, bin 2 context 2
  // at the minimum size and 3 otherwise, bin 3 bypass. Returns the PartitionSize value.
  int partMode(bool intra, int log2CbSize, int minCbLog2SizeY, bool ampEnabled)
  {
    if (intra)
    {
      if (log2CbSize != minCbLog2SizeY)
      {
        return 0;
      }
      return bin(SyntaxCtx::PartMode, 0) ? 0 : 3;
    }
    if (bin(SyntaxCtx::PartMode, 0))
    {
      return 0; // 2Nx2N
    }
    const bool horizontal = bin(SyntaxCtx::PartMode, 1) != 0;
    if (log2CbSize == minCbLog2SizeY)
    {
      if (horizontal)
      {
        return 1;
      }
      if (log2CbSize == 3)
      {
        return 2;
      }
      return bin(SyntaxCtx::PartMode, 2) ? 2 : 3;
    }
    if (!ampEnabled)
    {
      return horizontal ? 1 : 2;
    }
    if (bin(SyntaxCtx::PartMode, 3))
    {
      return horizontal ? 1 : 2;
    }
    const uint32_t second = bypass();
    return horizontal ? (second ? 5 : 4) : (second ? 7 : 6);
  }

  // Truncated Rice with cMax = maxNumMergeCand - 1, first bin context coded.
  int mergeIdx(int maxNumMergeCand)
  {
    int idx = 0;
    while (idx < maxNumMergeCand - 1 && (idx == 0 ? bin(SyntaxCtx::MergeIdx, 0) : bypass()))
    {
      idx++;
    }
    return idx;
  }

  // 0 PRED_L0, 1 PRED_L1, 2 PRED_BI (9.3.4.2.2: ctxInc CtDepth, or 4 for 8x4 and 4x8 PUs).
  int interPredIdc(int nPbWPlusH, int ctDepth)
  {
    if (nPbWPlusH != 12 && bin(SyntaxCtx::InterPredIdc, ctDepth))
    {
      return 2;
    }
    return int(bin(SyntaxCtx::InterPredIdc, 4));
  }

  // Truncated Rice with cMax = numRefIdxActive - 1: bins 0 and 1 context coded.
  int refIdx(int numRefIdxActive)
  {
    int idx = 0;
    while (idx < numRefIdxActive - 1 && (idx < 2 ? bin(SyntaxCtx::RefIdx, idx) : bypass()))
    {
      idx++;
    }
    return idx;
  }

  // mvd_coding (7.3.8.9).
  std::pair<int, int> mvd()
  {
    const bool g0x = bin(SyntaxCtx::AbsMvdGreater0, 0) != 0;
    const bool g0y = bin(SyntaxCtx::AbsMvdGreater0, 0) != 0;
    const bool g1x = g0x && bin(SyntaxCtx::AbsMvdGreater1, 0) != 0;
    const bool g1y = g0y && bin(SyntaxCtx::AbsMvdGreater1, 0) != 0;
    int x = 0;
    int y = 0;
    if (g0x)
    {
      x = g1x ? int(expGolomb(1)) + 2 : 1;
      x = bypass() ? -x : x;
    }
    if (g0y)
    {
      y = g1y ? int(expGolomb(1)) + 2 : 1;
      y = bypass() ? -y : y;
    }
    return {x, y};
  }

  // cu_qp_delta_abs: prefix TR cMax 5 (context 0, then 1), suffix EG0; then the sign.
  int cuQpDelta()
  {
    int prefix = 0;
    while (prefix < 5 && bin(SyntaxCtx::CuQpDeltaAbs, prefix == 0 ? 0 : 1))
    {
      prefix++;
    }
    int value = prefix;
    if (prefix == 5)
    {
      value += int(expGolomb(0));
    }
    return value != 0 && bypass() ? -value : value;
  }

  // 0 when cu_chroma_qp_offset_flag is 0, else cu_chroma_qp_offset_idx + 1.
  int cuChromaQpOffset(int listLen)
  {
    if (!bin(SyntaxCtx::CuChromaQpOffsetFlag, 0))
    {
      return 0;
    }
    int idx = 0;
    while (listLen > 1 && idx < listLen - 1 && bin(SyntaxCtx::CuChromaQpOffsetIdx, 0))
    {
      idx++;
    }
    return idx + 1;
  }

  // Luma modes of numPu PUs (7.3.8.5 order: all flags first). Each PU's result is the mpm_idx
  // (0..2) when its flag is 1, else 3 + rem_intra_luma_pred_mode.
  std::vector<int> intraLumaModes(int numPu)
  {
    std::vector<uint32_t> flags;
    for (int i = 0; i < numPu; i++)
    {
      flags.push_back(bin(SyntaxCtx::PrevIntraLumaPredFlag, 0));
    }
    std::vector<int> out;
    for (int i = 0; i < numPu; i++)
    {
      if (flags[size_t(i)])
      {
        out.push_back(bypass() ? (bypass() ? 2 : 1) : 0);
      }
      else
      {
        out.push_back(3 + int(bypassBins(5)));
      }
    }
    return out;
  }

  // intra_chroma_pred_mode 0..4 (4 = derived).
  int intraChromaPredMode()
  {
    if (!bin(SyntaxCtx::IntraChromaPredMode, 0))
    {
      return 4;
    }
    return int(bypassBins(2));
  }

  // log2_res_scale_abs_plus1 and res_scale_sign_flag as ResScaleVal (7.4.9.12).
  int resScaleVal(int c)
  {
    int log2Plus1 = 0;
    while (log2Plus1 < 4 && bin(SyntaxCtx::Log2ResScaleAbs, 4 * c + log2Plus1))
    {
      log2Plus1++;
    }
    if (log2Plus1 == 0)
    {
      return 0;
    }
    const int sign = int(bin(SyntaxCtx::ResScaleSign, c));
    return (1 << (log2Plus1 - 1)) * (1 - 2 * sign);
  }

private:
  CabacReferenceDecoder m_decoder;
  std::array<std::vector<uint8_t>, int(SyntaxCtx::Count)> m_states;
};
