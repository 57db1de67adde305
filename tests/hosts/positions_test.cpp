// Where our hosts place variables in the value store: each variable lies
// right above the positions below it, whatever order they were placed in,
// with gaps, and placing one empties everything above it.
#include "positions.h"

#include <gtest/gtest.h>

namespace {

using mvt::hosts::max_position;
using mvt::hosts::Positions;
using mvt::hosts::Slot;

// Reserves doubles at position and gives it a type, as every caller does.
Slot &place(Positions &positions, int position, long long doubles) {
  long long free = 0;
  Slot *slot = positions.reserve(position, doubles, &free);
  EXPECT_NE(slot, nullptr);
  slot->type = 'd';
  return *slot;
}

TEST(PositionsTest, VariablesLieAboveTheLowerPositionsWithGapsAndReplacements) {
  constexpr long long base = 100;
  Positions positions(base);
  EXPECT_EQ(positions.top(), base);
  EXPECT_EQ(place(positions, 1, 5).first, base);
  EXPECT_EQ(place(positions, 2, 3).first, base + 5);
  // Positions 3 to 5 skipped: 6 starts above 2, and 4 placed later too.
  EXPECT_EQ(place(positions, 6, 4).first, base + 8);
  EXPECT_EQ(positions.top(), base + 12);
  EXPECT_EQ(place(positions, 4, 2).first, base + 8);
  EXPECT_EQ(positions.at(6).type, 0);  // emptied by placing 4
  EXPECT_EQ(positions.top(), base + 10);
  // The bridge's pattern: 11, 12, 13 placed, then 11 again, larger.
  EXPECT_EQ(place(positions, 11, 2).first, base + 10);
  EXPECT_EQ(place(positions, 12, 4).first, base + 12);
  EXPECT_EQ(place(positions, 13, 1).first, base + 16);
  EXPECT_EQ(place(positions, 11, 16).first, base + 10);
  EXPECT_EQ(positions.at(12).type, 0);
  EXPECT_EQ(positions.top(), base + 26);
  EXPECT_EQ(place(positions, 12, 1).first, base + 26);
  // Emptied from 2 on: 3 starts above 1.
  positions.clear_from(2);
  EXPECT_EQ(positions.top(), base + 5);
  EXPECT_EQ(place(positions, 3, 0).first, base + 5);
  EXPECT_EQ(place(positions, 5, 1).first, base + 5);
  EXPECT_EQ(positions.at(1).first, base);
}

TEST(PositionsTest, ARefusalChangesNothing) {
  Positions positions;  // from the first double of the store
  place(positions, 1, 10);
  place(positions, 2, 10);
  long long free = 0;
  EXPECT_EQ(positions.reserve(2, vsiz, &free), nullptr);
  EXPECT_EQ(free, vsiz - 10);
  EXPECT_EQ(positions.at(2).type, 'd');
  EXPECT_EQ(positions.top(), 21);
  EXPECT_EQ(positions.reserve(40, -1, &free), nullptr);
  EXPECT_EQ(positions.reserve(0, 1, &free), nullptr);
  EXPECT_EQ(positions.reserve(max_position + 1, 1, &free), nullptr);
  EXPECT_EQ(positions.top(), 21);
  EXPECT_EQ(place(positions, 3, 1).first, 21);
}

}  // namespace
