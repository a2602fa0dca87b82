// What the inter residual search leaves in the CU, written by the real CABAC coder, parses back
// with the reference syntax and residual decoders into the same motion data, transform tree
// and coefficients.
#include "InterSearchRig.h"
#include "SbacTestRig.h"

#include "support/CabacSyntaxReader.h"
#include "support/ResidualReferenceDecoder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace intertest;

namespace
{
// A coded residual block in coding order: component and the CU's coefficients of the TU.
struct CodedBlock
{
  ColourComponent comp;
  int log2Size;
  // Holds width times height values in the order the CU stores them, so a plain vector comparison
  // with the parsed block checks position as well as value.
  std::vector<int32_t> coeff;
};

// The CU's coefficients of every coded block in bitstream order (chroma of split 8x8 luma
// after the fourth luma block).
void collectCodedBlocks(TComTU& tu, std::vector<CodedBlock>& blocks)
{
  TComDataCU* cu = tu.getCu();
  const uint32_t partIdx = tu.getTuAbsPartIdx(COMPONENT_Y);
  // A stored transform index above the current depth means this node was split again, so the walk
  // descends until the two agree and collects at the leaves.
  if (cu->getTransformIdx(partIdx) > tu.getTransformDepth(COMPONENT_Y))
  {
    TComTUIterator child(tu, true);
    do
    {
      collectCodedBlocks(child, blocks);
    } while (child.advance(tu));
    return;
  }
  for (uint32_t c = 0; c < 3; c++)
  {
    const ColourComponent comp = ColourComponent(c);
    const TComRect& rect = tu.getComponentRect(comp);
    // An empty rectangle means the component has no block at this TU, as for the chroma of the
    // first three 4x4 luma blocks. The cbf is looked up at the component's own partition but at
    // the luma depth.
    if (rect.width == 0 || cu->getCbf(tu.getTuAbsPartIdx(comp), comp, tu.getTransformDepth(COMPONENT_Y)) == 0)
    {
      continue;
    }
    const Coefficient* coeff = cu->getCoeff(comp) + tu.getCoeffOffset(comp);
    int log2 = 0;
    // Gives the exponent of a power-of-two width: for 8 the loop passes 1, 2 and 4 and stops with
    // log2 at 3.
    while ((1u << log2) < rect.width)
    {
      log2++;
    }
    blocks.push_back({comp, log2, std::vector<int32_t>(coeff, coeff + rect.width * rect.height)});
  }
}

// Parses transform_tree (H.265 7.3.8.8) of a 2Nx2N inter CU in 4:2:0 and decodes each
// residual; returns the blocks in order.
class TreeParser
{
public:
  // The reader, the residual decoder and the SPS are held by reference and must outlive the
  // parser, while the base conditions are copied.
  TreeParser(CabacSyntaxReader& reader, ResidualReferenceDecoder& residual, const TComSPS& sps,
             const ResidualCodingConditions& base)
      : m_reader(reader), m_residual(residual), m_sps(sps), m_base(base)
  {
  }

  void parse(int log2Size, int depth, int blkIdx, bool parentCbfCb, bool parentCbfCr)
  {
    const int maxTb = int(m_sps.getQuadtreeTULog2MaxSize());
    const int minTb = int(m_sps.getQuadtreeTULog2MinSize());
    // A block above the largest transform size is split by inference and no bin is read for it.
    // The flag is read only while size and depth still leave a choice, with a context that depends
    // on size: a 16x16 block uses 5 - 4 = 1.
    bool split = log2Size > maxTb;
    if (log2Size <= maxTb && log2Size > minTb && depth < int(m_sps.getQuadtreeTUMaxDepthInter()))
    {
      split = m_reader.bin(SyntaxCtx::SplitTransformFlag, 5 - log2Size) != 0;
    }
    bool cbfCb = false;
    bool cbfCr = false;
    if (log2Size > 2)
    {
      // The short circuit matters: when the parent has no chroma coefficients there is no bin in
      // the stream, and reading one would shift everything after it.
      cbfCb = (depth == 0 || parentCbfCb) && m_reader.bin(SyntaxCtx::CbfChroma, depth) != 0;
      cbfCr = (depth == 0 || parentCbfCr) && m_reader.bin(SyntaxCtx::CbfChroma, depth) != 0;
    }
    else
    {
      // A 4x4 luma block has no chroma flags of its own, so it takes over those of its 8x8 parent.
      cbfCb = parentCbfCb;
      cbfCr = parentCbfCr;
    }
    if (split)
    {
      for (int i = 0; i < 4; i++)
      {
        parse(log2Size - 1, depth + 1, i, cbfCb, cbfCr);
      }
      return;
    }
    // At depth 0 without chroma coefficients the luma flag is inferred as 1, because the root cbf
    // has already promised a coded block.
    const bool cbfLuma =
        depth != 0 || cbfCb || cbfCr ? m_reader.bin(SyntaxCtx::CbfLuma, depth == 0 ? 1 : 0) != 0 : true;
    if (cbfLuma)
    {
      xResidual(COMPONENT_Y, log2Size);
    }
    // Four 4x4 luma blocks share one 4x4 block per chroma component, which follows the last of
    // them. Larger blocks carry their own at half the width, so log2 4 for luma gives 3 for
    // chroma.
    const bool chromaHere = log2Size > 2 || blkIdx == 3;
    const int chromaLog2 = log2Size > 2 ? log2Size - 1 : 2;
    if (chromaHere && cbfCb)
    {
      xResidual(COMPONENT_Cb, chromaLog2);
    }
    if (chromaHere && cbfCr)
    {
      xResidual(COMPONENT_Cr, chromaLog2);
    }
  }

  std::vector<CodedBlock> blocks;

private:
  void xResidual(ColourComponent comp, int log2Size)
  {
    ResidualCodingConditions c = m_base;
    c.cIdx = int(comp);
    c.log2TrafoSize = log2Size;
    blocks.push_back({comp, log2Size, m_residual.decode(c).coeff});
  }

  CabacSyntaxReader& m_reader;
  ResidualReferenceDecoder& m_residual;
  const TComSPS& m_sps;
  ResidualCodingConditions m_base;
};

TEST(TEncSearchInterRoundTripTest, CodedInterCuParsesBackIntoItsMotionTreeAndCoefficients)
{
  for (int qp : {22, 32})
  {
    InterSetup setup;
    setup.qp = qp;
    InterSearchRig rig(setup, noise);
    // The source: the reference moved by a fractional vector, plus a textured residual.
    const TComMotionVector truth(-11, 6);
    rig.sourceFromMotion(truth);
    for (uint32_t y = 0; y < 16; y++)
    {
      for (uint32_t x = 0; x < 16; x++)
      {
        Sample& s = rig.org().getSampleAddr(COMPONENT_Y, x, y)[0];
        s = Sample(
            std::min(255, std::max(0, s + (x < 8 ? int(x + y) - 12 : noise(COMPONENT_Y, int(x), int(y)) / 16 - 8))));
      }
    }
    // The motion search has to run first, since the residual coding takes the prediction it leaves
    // in rig.pred().
    rig.search().searchInterPrediction(&rig.cu(), &rig.org(), &rig.pred(), false);
    rig.search().codeInterResidualRD(&rig.cu(), &rig.org(), &rig.pred(), &rig.resi(), &rig.resiBest(), &rig.reco(),
                                     false);
    TComDataCU& cu = rig.cu();
    // Without a root cbf no transform tree is written, and the parsing below would have nothing to
    // read.
    ASSERT_TRUE(cu.hasRootCbf(0)) << qp;

    const TComSlice& slice = *cu.getSlice();
    sbactest::SbacRig writer(slice);
    TEncEntropy entropy;
    entropy.setEntropyCoder(&writer.sbac());
    writeCuSyntax(entropy, cu);
    const std::vector<uint8_t> bytes = writer.finish();

    const int initType = sbactest::initTypeOf(P_SLICE);
    // The contexts must start from the same init type and slice QP as the writer's, or the first
    // bins already decode differently.
    CabacSyntaxReader reader(bytes, initType, slice.getSliceQp());
    EXPECT_EQ(reader.bin(SyntaxCtx::CuSkipFlag, 0), 0u);
    EXPECT_EQ(reader.bin(SyntaxCtx::PredModeFlag, 0), 0u); // inter
    EXPECT_EQ(reader.partMode(false, 4, 3, slice.getSPS()->getUseAMP()), int(SIZE_2Nx2N));
    EXPECT_EQ(reader.bin(SyntaxCtx::MergeFlag, 0), 0u);
    const std::pair<int, int> mvd = reader.mvd();
    EXPECT_EQ(mvd.first, cu.getCUMvField(REF_PIC_LIST_0).getMvd(0).getHor());
    EXPECT_EQ(mvd.second, cu.getCUMvField(REF_PIC_LIST_0).getMvd(0).getVer());
    EXPECT_EQ(int(reader.bin(SyntaxCtx::MvpFlag, 0)), cu.getMVPIdx(REF_PIC_LIST_0, 0));
    EXPECT_EQ(reader.bin(SyntaxCtx::RqtRootCbf, 0), 1u);

    // Shares the reader's arithmetic decoder, so syntax bins and coefficients are consumed from
    // one stream in coding order.
    ResidualReferenceDecoder residual(reader.decoder(), initType, slice.getSliceQp());
    ResidualCodingConditions base;
    base.intra = false;
    base.signDataHiding = slice.getPPS()->getSignDataHidingEnabledFlag();
    TreeParser parser(reader, residual, *slice.getSPS(), base);
    parser.parse(4, 0, 0, false, false);
    // The end bin reads as 1 here when the syntax before it has been consumed bin for bin, which
    // catches a parse that drifted after the last block.
    EXPECT_EQ(reader.terminate(), 1u);

    std::vector<CodedBlock> expected;
    TComTUIterator root(&cu, 0);
    collectCodedBlocks(root, expected);
    // Stops the test on a count mismatch, because the loop indexes both vectors with one counter.
    ASSERT_EQ(parser.blocks.size(), expected.size()) << qp;
    for (size_t i = 0; i < expected.size(); i++)
    {
      EXPECT_EQ(parser.blocks[i].comp, expected[i].comp) << i;
      EXPECT_EQ(parser.blocks[i].log2Size, expected[i].log2Size) << i;
      EXPECT_EQ(parser.blocks[i].coeff, expected[i].coeff) << qp << " block " << i;
    }
  }
}
} // namespace
