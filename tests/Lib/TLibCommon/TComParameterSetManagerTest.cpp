/*
 * Exercises the store for VPS, SPS and PPS objects and the id-indexed table template for parameter
 * sets. The fixture helpers fill the store with sets that refer to each other by id. Activation
 * then follows the chain from PPS to SPS to VPS, so the sets must be stored before they are
 * activated. Activation reports failure through its return value and a warning on stdout, and the
 * failing cases here leave no set active. The table tests cover replacement and the changed flag,
 * which depends on comparing raw bytes.
 */
#include "TLibCommon/TComParameterSetManager.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A store holding VPS vpsId, SPS spsId referring to it, and PPS ppsId referring to the SPS.
class ParameterSetManagerTest : public testing::Test
{
protected:
  void storeChain(int vpsId, int spsId, int ppsId)
  {
    auto vps = std::make_unique<TComVPS>();
    vps->setVPSId(vpsId);
    // Ownership moves into the store. The null second argument means that no raw bytes are handed
    // over with the set.
    m_store.storeVPS(std::move(vps), nullptr);
    storeSps(spsId, vpsId);
    storePps(ppsId, spsId);
  }
  void storeSps(int spsId, int vpsId)
  {
    auto sps = std::make_unique<TComSPS>();
    sps->setSPSId(spsId);
    sps->setVPSId(vpsId);
    m_store.storeSPS(std::move(sps), nullptr);
  }
  void storePps(int ppsId, int spsId)
  {
    auto pps = std::make_unique<TComPPS>();
    pps->setPPSId(ppsId);
    pps->setSPSId(spsId);
    m_store.storePPS(std::move(pps), nullptr);
  }
  // Activates and returns what was printed.
  std::string activate(int ppsId, bool isIRAP, bool expected)
  {
    testing::internal::CaptureStdout();
    // A non-fatal check, so a mismatch still reaches the call that ends the capture. Leaving it
    // open would make the next CaptureStdout abort the test program.
    EXPECT_EQ(m_store.activatePps(ppsId, isIRAP), expected);
    return testing::internal::GetCapturedStdout();
  }
  // An active id of -1 means that no set of that kind is active; 0 cannot serve for this because
  // it is a valid id.
  void expectNoneActive() const
  {
    EXPECT_EQ(m_store.getActiveVPSId(), -1);
    EXPECT_EQ(m_store.getActiveSPSId(), -1);
  }

  ParameterSetManager m_store;
};
} // namespace

TEST_F(ParameterSetManagerTest, StoredSetsAreFoundByTheirOwnIds)
{
  // The three ids differ, so a lookup that used the id of another set in the chain would miss.
  storeChain(3, 2, 5);
  ASSERT_NE(m_store.getPPS(5), nullptr);
  EXPECT_EQ(m_store.getPPS(5)->getSPSId(), 2);
  EXPECT_EQ(m_store.getSPS(2)->getVPSId(), 3);
  EXPECT_EQ(m_store.getVPS(3)->getVPSId(), 3);
  EXPECT_EQ(m_store.getPPS(4), nullptr);
  // 3 is in use as a VPS id, which shows that SPS ids are looked up separately.
  EXPECT_EQ(m_store.getSPS(3), nullptr);
  // Storing a set does not activate it.
  expectNoneActive();
  EXPECT_EQ(m_store.getActiveSPS(), nullptr);
}

TEST_F(ParameterSetManagerTest, ActivationAtAnIrapPictureSwitchesToOtherSets)
{
  storeChain(0, 0, 0);
  storeChain(1, 1, 1);
  EXPECT_EQ(activate(0, true, true), "");
  EXPECT_EQ(m_store.getActiveSPSId(), 0);
  EXPECT_EQ(activate(1, true, true), "");
  EXPECT_EQ(m_store.getActiveVPSId(), 1);
  EXPECT_EQ(m_store.getActiveSPSId(), 1);
  // Compares addresses: the active set is the stored object itself, not a copy.
  EXPECT_EQ(m_store.getActiveSPS(), m_store.getSPS(1));
  EXPECT_EQ(m_store.getActiveVPS(), m_store.getVPS(1));
}

TEST_F(ParameterSetManagerTest, ActivationOutsideAnIrapPictureKeepsTheActiveSets)
{
  storeChain(0, 0, 0);
  // PPS 7 shares SPS 0 with PPS 0, so changing to it leaves the active SPS and VPS as they are and
  // is allowed at any picture.
  storePps(7, 0);
  storeChain(1, 1, 1);
  EXPECT_EQ(activate(0, true, true), "");
  EXPECT_EQ(activate(7, false, true), "") << "another PPS of the active SPS";
  EXPECT_EQ(activate(1, false, false), "Warning: tried to activate PPS referring to a inactive SPS at non-IDR.");
  expectNoneActive();
}

TEST_F(ParameterSetManagerTest, ActivationOutsideAnIrapPictureNeedsTheActiveVps)
{
  storeChain(0, 0, 0);
  storeChain(1, 1, 1);
  EXPECT_TRUE(m_store.activatePps(0, true));
  storeSps(0, 1); // the active SPS id now names VPS 1
  // The SPS check passes because id 0 is still the active one. Only the VPS comparison, 1 against
  // the active 0, can refuse this activation.
  EXPECT_EQ(activate(0, false, false), "Warning: tried to activate PPS referring to a inactive VPS at non-IDR.");
  expectNoneActive();
}

TEST_F(ParameterSetManagerTest, MissingSetsFailWithTheirWarning)
{
  storePps(1, 4); // SPS 4 missing
  storeSps(2, 9); // VPS 9 missing
  storePps(2, 2);
  // All three calls pass isIRAP as true, which permits a change of sets, so the failures come from
  // the missing sets alone.
  EXPECT_EQ(activate(0, true, false), "Warning: tried to activate non-existing PPS.");
  EXPECT_EQ(activate(1, true, false), "Warning: tried to activate a PPS that refers to a non-existing SPS.");
  EXPECT_EQ(activate(2, true, false), "Warning: tried to activate PPS that refers to a non-existing VPS.");
  expectNoneActive();
}

TEST_F(ParameterSetManagerTest, FailedActivationDeactivatesTheActiveSets)
{
  storeChain(0, 0, 0);
  EXPECT_TRUE(m_store.activatePps(0, true));
  EXPECT_EQ(activate(9, true, false), "Warning: tried to activate non-existing PPS.");
  expectNoneActive();
}

TEST(ParameterSetTableTest, ReplacingASetMarksTheEntryChangedWhenItsBytesDiffer)
{
  // The size is an exclusive bound: 16 gives ids 0 to 15.
  ParameterSetTable<TComSPS> table(16);
  const NaluBytes bytes = {0x42, 0x01, 0x01};
  table.store(3, std::make_unique<TComSPS>(), &bytes);
  EXPECT_FALSE(table.getChangedFlag(3));

  auto replacement = std::make_unique<TComSPS>();
  // The address is taken before the move, since the unique_ptr is null afterwards. It proves that
  // the object is replaced even when the bytes are equal and the flag stays clear.
  TComSPS* replacementAddress = replacement.get();
  table.store(3, std::move(replacement), &bytes);
  EXPECT_EQ(table.lookup(3), replacementAddress);
  EXPECT_FALSE(table.getChangedFlag(3)) << "same bytes";

  const NaluBytes changed = {0x42, 0x01, 0x02};
  table.store(3, std::make_unique<TComSPS>(), &changed);
  EXPECT_TRUE(table.getChangedFlag(3));
  // The flag stays set until it is cleared, so it is reset here to let the next store show its own
  // effect.
  table.clearChangedFlag(3);
  EXPECT_FALSE(table.getChangedFlag(3));

  const NaluBytes prefix = {0x42, 0x01};
  // Both bytes match the start of the stored array. A comparison over the common length alone
  // would miss the difference.
  table.store(3, std::make_unique<TComSPS>(), &prefix);
  EXPECT_TRUE(table.getChangedFlag(3)) << "shorter bytes";
  table.clearChangedFlag(3);

  table.store(3, std::make_unique<TComSPS>(), nullptr);
  EXPECT_TRUE(table.getChangedFlag(3)) << "nothing to compare with";
  EXPECT_EQ(table.lookup(4), nullptr);
  EXPECT_FALSE(table.getChangedFlag(4));
}

// One call of markChangedIfDifferent. copyPresent chooses between passing the address of copy and
// passing null, because an empty array is not the same as having no earlier bytes.
struct MarkChangedCase
{
  const char* name;
  bool changedBefore;
  bool copyPresent;
  NaluBytes copy;
  NaluBytes newBytes;
  bool changedAfter;
};

TEST(ParameterSetTableTest, MarkChangedIfDifferentComparesWholeByteArrays)
{
  const MarkChangedCase cases[] = {
    {"equal", false, true, {1, 2, 3}, {1, 2, 3}, false},
    {"one byte differs", false, true, {1, 2, 3}, {1, 9, 3}, true},
    {"new bytes shorter", false, true, {1, 2, 3}, {1, 2}, true},
    {"new bytes longer", false, true, {1, 2}, {1, 2, 3}, true},
    {"no copy", false, false, {}, {1}, false},
    {"already changed", true, true, {1}, {1}, true},
  };
  for (const MarkChangedCase& c : cases)
  {
    // The function updates the flag in place, so it works on a local and the const table keeps its
    // input.
    bool changed = c.changedBefore;
    ParameterSetTable<TComPPS>::markChangedIfDifferent(changed, c.copyPresent ? &c.copy : nullptr, c.newBytes);
    EXPECT_EQ(changed, c.changedAfter) << c.name;
  }
}

TEST(ParameterSetTableDeathTest, IdsBeyondTheTableAreAnInternalError)
{
  // VPS id 16 is rejected while PPS id 63 is accepted, so the bound belongs to each kind of set
  // and not to the store as a whole.
  ParameterSetManager store;
  auto vps = std::make_unique<TComVPS>();
  vps->setVPSId(16);
  EXPECT_EXIT(store.storeVPS(std::move(vps), nullptr), testing::ExitedWithCode(1),
              "Assertion failed: psId >= 0 && psId < m_maxId");
  auto pps = std::make_unique<TComPPS>();
  pps->setPPSId(63);
  store.storePPS(std::move(pps), nullptr);
  EXPECT_NE(store.getPPS(63), nullptr);
}
