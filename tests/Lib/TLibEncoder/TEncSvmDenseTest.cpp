/*
 * Checks the dense evaluation of two-class RBF machines against the exact decision value and
 * against LIBSVM itself. Machines are built in memory or loaded from the model folder, turned into
 * a DenseSvm by makeDenseSvm and asked about random queries. An estimate yields a value and an
 * error bound, and the vote built on it has to match the sign of the exact value. The levels under
 * test come from the CPU at hand, so a run covers just what that machine can execute. Seeds are
 * fixed, which makes a failing trial repeatable.
 */
#include "TLibEncoder/TEncSvmDense.h"

#include "support/TestData.h"

#include <libsvm/svm.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
// A machine held in memory: sparse support vectors (features left out at random), coefficients
// of both signs over several orders of magnitude.
struct RandomMachine
{
  // Owns the nodes that rows points to, and model in turn points into rows, coefficientRow, rho
  // and labels. The object must therefore stay in place and outlive each use of model; a copy's
  // model would still point into the source object.
  std::vector<std::vector<svm_node>> vectors;
  std::vector<svm_node*> rows;
  std::vector<double> coefficients;
  double* coefficientRow = nullptr;
  double rho = 0;
  int labels[2] = {1, -1};
  svm_model model{};

  RandomMachine(int count, int width, double gamma, std::mt19937& rng)
  {
    std::uniform_real_distribution<double> feature(-1, 1);
    std::uniform_real_distribution<double> exponent(-3, 3);
    std::bernoulli_distribution absent(0.15);
    for (int i = 0; i < count; i++)
    {
      std::vector<svm_node> nodes;
      for (int k = 1; k <= width; k++)
      {
        // An absent feature gets no node, which LIBSVM reads as 0. Indexes start at 1 and ascend,
        // as its sparse format needs.
        if (!absent(rng))
          nodes.push_back({k, feature(rng)});
      }
      // Index -1 ends a row; LIBSVM stores no length, so without it a kernel evaluation would run
      // past the buffer.
      nodes.push_back({-1, 0});
      vectors.push_back(nodes);
      // Even vectors count positive and odd ones negative. An exponent of 2 gives 100 or -100, one
      // of -3 gives 0.001, so large terms cancel and rounding errors show.
      coefficients.push_back((i % 2 == 0 ? 1 : -1) * std::pow(10.0, exponent(rng)));
    }
    // The row pointers are taken once the last vector is stored.
    for (auto& v : vectors)
      rows.push_back(v.data());
    coefficientRow = coefficients.data();
    model.param.svm_type = C_SVC;
    model.param.kernel_type = RBF;
    model.param.gamma = gamma;
    model.nr_class = 2;
    model.l = count;
    model.SV = rows.data();
    // LIBSVM keeps one coefficient row fewer than there are classes, so for two classes the
    // address of a single pointer is the whole table.
    model.sv_coef = &coefficientRow;
    // Points at the member, so a test may still change rho after construction, before it calls
    // makeDenseSvm.
    model.rho = &rho;
    model.label = labels;
  }
};

std::vector<double> randomQuery(int width, std::mt19937& rng)
{
  std::uniform_real_distribution<double> feature(-1, 1);
  std::bernoulli_distribution absent(0.15);
  std::vector<double> x(size_t(width), 0.0);
  // Queries are dense: an absent feature stays in its place as 0.0 instead of being left out.
  for (double& v : x)
    v = absent(rng) ? 0.0 : feature(rng);
  return x;
}

std::vector<CpuLevel> estimatingLevels()
{
  std::vector<CpuLevel> levels;
  for (int k = 0; k < CPU_LEVEL_COUNT; k++)
  {
    // Levels above the detected one could run instructions this CPU lacks, and a level may have no
    // estimate at all. The list can be empty, which is why tests that rely on it check that first.
    if (k <= int(detectCpuLevel()) && denseSvmEstimate(CpuLevel(k)) != nullptr)
      levels.push_back(CpuLevel(k));
  }
  return levels;
}

// The estimate keeps within its bound of the exact value, and the vote is the exact one.
void expectBoundHolds(const DenseSvm& dense, const std::vector<double>& x, CpuLevel level)
{
  const double exact = denseSvmDecisionValue(dense, x.data(), int(x.size()));
  double value = 0;
  double bound = 0;
  // A refused estimate fails here, so this helper suits ordinary finite machines only. The
  // assertion leaves just the helper, and the calling loop goes on.
  ASSERT_TRUE(denseSvmEstimate(level)(dense, x.data(), int(x.size()), value, bound)) << cpuLevelName(level);
  EXPECT_LE(std::fabs(value - exact), bound) << cpuLevelName(level) << ": " << value << " vs " << exact;
  // The comparison is strict: an exact value of 0 is a vote of false.
  EXPECT_EQ(denseSvmVote(dense, x.data(), int(x.size()), denseSvmEstimate(level)), exact > 0)
      << cpuLevelName(level) << ": exact " << exact;
}
} // namespace

TEST(TEncSvmDenseTest, PlainHasNoEstimateAndVotesExactly)
{
  EXPECT_EQ(denseSvmEstimate(CpuLevel::PLAIN), nullptr);
  std::mt19937 rng(3);
  RandomMachine machine(9, 3, 0.5, rng);
  const DenseSvm dense = makeDenseSvm(&machine.model);
  const std::vector<double> x = randomQuery(3, rng);
  // With a null estimate the vote has nothing but the exact value to go by.
  EXPECT_EQ(denseSvmVote(dense, x.data(), 3, nullptr), denseSvmDecisionValue(dense, x.data(), 3) > 0);
}

TEST(TEncSvmDenseTest, EstimatesStayWithinTheirBoundOnRandomMachines)
{
  KEST_REQUIRE(!estimatingLevels().empty(), "a CPU with SSE4.1");
  std::mt19937 rng(29);
  // Vector counts on and off whole groups, queries narrower and wider than the machine.
  const struct
  {
    int count, width, queryWidth;
    double gamma;
  } cases[] = {{1, 1, 1, 0.5}, {3, 6, 6, 0.5}, {4, 6, 4, 2.0}, {13, 2, 5, 0.05}, {64, 6, 6, 0.5}, {301, 8, 7, 1.5}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.count) + " vectors of width " + std::to_string(c.width));
    // Six cases, four machines and fifty queries make 1200 queries per level.
    for (int model = 0; model < 4; model++)
    {
      RandomMachine machine(c.count, c.width, c.gamma, rng);
      machine.rho = std::uniform_real_distribution<double>(-2, 2)(rng);
      const DenseSvm dense = makeDenseSvm(&machine.model);
      for (int trial = 0; trial < 50; trial++)
      {
        const std::vector<double> x = randomQuery(c.queryWidth, rng);
        for (CpuLevel level : estimatingLevels())
          expectBoundHolds(dense, x, level);
      }
    }
  }
}

TEST(TEncSvmDenseTest, VotesAtAndNextToZeroAreTheExactOnes)
{
  KEST_REQUIRE(!estimatingLevels().empty(), "a CPU with SSE4.1");
  std::mt19937 rng(31);
  for (int trial = 0; trial < 40; trial++)
  {
    RandomMachine machine(37, 6, 0.5, rng);
    DenseSvm dense = makeDenseSvm(&machine.model);
    const std::vector<double> x = randomQuery(6, rng);
    // With rho at 0 the decision value is the bare kernel sum, which then serves as the rho that
    // brings the result to zero.
    dense.rho = 0;
    const double sum = denseSvmDecisionValue(dense, x.data(), 6);
    // rho equal to the sum gives exactly 0 (no vote), its neighbours the smallest values either side.
    for (double rho : {sum, std::nextafter(sum, -HUGE_VAL), std::nextafter(sum, HUGE_VAL), sum * (1 + 1e-13)})
    {
      // Only rho changes, so the kernel sum stays the same for all four values.
      dense.rho = rho;
      const double exact = denseSvmDecisionValue(dense, x.data(), 6);
      ASSERT_TRUE(rho != sum || exact == 0.0);
      for (CpuLevel level : estimatingLevels())
        expectBoundHolds(dense, x, level);
    }
  }
}

TEST(TEncSvmDenseTest, ArgumentsOutOfRangeAndNonFiniteValuesTakeTheExactPath)
{
  KEST_REQUIRE(!estimatingLevels().empty(), "a CPU with SSE4.1");
  std::mt19937 rng(37);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct
  {
    // At a squared distance of 0.1 a gamma of 1e4 gives exp(-1000), too small for a double, and
    // -1e4 gives exp(1000), too large.
    double gamma, rho, feature;
    const char* name;
  } cases[] = {{1e4, 0.5, 0.25, "kernel values that underflow"},
               {-1e4, 0.5, 0.25, "kernel values that overflow"},
               {0.5, 0.5, nan, "a NaN feature"},
               {0.5, nan, 0.25, "a NaN rho"}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    RandomMachine machine(10, 3, c.gamma, rng);
    machine.rho = c.rho;
    const DenseSvm dense = makeDenseSvm(&machine.model);
    std::vector<double> x = randomQuery(3, rng);
    x[1] = c.feature;
    // A NaN decision value compares false, so it counts as no vote.
    const bool exactVote = denseSvmDecisionValue(dense, x.data(), 3) > 0;
    for (CpuLevel level : estimatingLevels())
    {
      double value = 0;
      double bound = 0;
      const bool estimated = denseSvmEstimate(level)(dense, x.data(), 3, value, bound);
      // An estimate that does not refuse must at least leave the sign open, with its value inside
      // the bound. The negated form also lets a NaN value or bound through.
      EXPECT_TRUE(!estimated || !(std::fabs(value) > bound)) << cpuLevelName(level);
      EXPECT_EQ(denseSvmVote(dense, x.data(), 3, denseSvmEstimate(level)), exactVote) << cpuLevelName(level);
    }
  }
}

TEST(TEncSvmDenseTest, ShippedMachinesVoteAsLibsvmAtEveryLevel)
{
  const std::filesystem::path dir = testSourceDir() / "models";
  std::mt19937 rng(41);
  for (int depth = 0; depth < 4; depth++)
  {
    for (int machine = 0; machine < 2; machine++)
    {
      const std::string file = (dir / ("model" + std::to_string(depth) + std::to_string(machine) + ".txt")).string();
      svm_model* model = svm_load_model(file.c_str());
      ASSERT_NE(model, nullptr) << file;
      const DenseSvm dense = makeDenseSvm(model);
      for (int trial = 0; trial < 200; trial++)
      {
        const std::vector<double> x = randomQuery(6, rng);
        std::vector<svm_node> nodes;
        // Zeros are written as explicit nodes here, which leaves the RBF distance unchanged.
        for (int k = 0; k < 6; k++)
          nodes.push_back({k + 1, x[size_t(k)]});
        nodes.push_back({-1, 0});
        // For two classes LIBSVM returns label[0] exactly when the decision value is above 0, so
        // this is the vote whatever the order of the labels.
        const bool libsvmAbove = svm_predict(model, nodes.data()) == model->label[0];
        EXPECT_EQ(denseSvmVote(dense, x.data(), 6, nullptr), libsvmAbove);
        for (CpuLevel level : estimatingLevels())
          EXPECT_EQ(denseSvmVote(dense, x.data(), 6, denseSvmEstimate(level)), libsvmAbove) << cpuLevelName(level);
      }
      svm_free_and_destroy_model(&model);
    }
  }
}
