// Adaptive-QP pre-analysis: the luma activity of every partition of every layer of a picture,
// measured on its source samples before it is coded.
#pragma once

class TEncPic;

class TEncPreanalyzer
{
public:
  TEncPreanalyzer() = default;
  virtual ~TEncPreanalyzer() = default;

  // Activity of a partition = 1 + the smallest sample variance of its four quarters; each
  // layer's average is the mean over its partitions.
  void measureActivity(TEncPic* pic) const;
};
