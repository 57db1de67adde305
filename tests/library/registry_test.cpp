// mvt_setf_sc and the eight registry entries, read straight from the
// library's exported buffers.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/calls.h"

namespace mvt::test {
namespace {

// Names go in through set_names, and the tests then read the raw bytes of the entries, so
// leftovers behind a shorter name are visible. Numbering gives the roles distinct names, which
// exposes an entry filled from the wrong input. The refusal tests start from names already
// registered and require that a refused call changes none of them, even when the bad name comes
// after valid ones.
Names numbered_names(const std::string &stem) {
  Names names;
  for (int role = 0; role < role_count; ++role) {
    names[role] = stem + std::to_string(role);
  }
  return names;
}

// Every byte of the entry after the name, the 25th included, is zero.
::testing::AssertionResult holds_exactly(const char *entry, const std::string &name) {
  // Building a string stops at the first zero, so this compares the text alone; bytes behind that
  // zero are left to the loop. It also relies on a zero within the entry, which a 24-byte name has
  // only in its last byte.
  if (std::string(entry) != name) {
    return ::testing::AssertionFailure() << "holds \"" << entry << "\", not \"" << name << "\"";
  }
  // Starts at the first byte after the name: for "s" that is byte 1, for a name of 24 bytes just
  // byte 24.
  for (int b = static_cast<int>(name.size()); b < registry_entry_size; ++b) {
    if (entry[b] != '\0') {
      return ::testing::AssertionFailure()
             << "byte " << b << " after \"" << name << "\" is " << static_cast<int>(entry[b]);
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(RegistryTest, EachInputFillsTheEntryOfItsRole) {
  const Names names = numbered_names("role_");
  ASSERT_FALSE(set_names(names).error);
  for (int role = 0; role < role_count; ++role) {
    EXPECT_TRUE(
        holds_exactly(Library::shared().registry_entry(static_cast<Role>(role)), names[role]))
        << registry_buffer(static_cast<Role>(role));
  }
}

class NameLengthTest : public RegistryTest, public ::testing::WithParamInterface<int> {};

TEST_P(NameLengthTest, NameOfUpToTwentyFourCharactersIsStoredWholeAndZeroFilled) {
  Names names = default_names();
  // Names are in the order of Role, so index 4 is the entry of f_u, read back below.
  names[4] = std::string(static_cast<std::size_t>(GetParam()), 'q');
  ASSERT_FALSE(set_names(names).error);
  EXPECT_TRUE(holds_exactly(Library::shared().registry_entry(Role::f_u), names[4]));
}

// 1 and 24 are the two ends of the accepted range, and 23 is the last length that leaves more than
// one zero byte.
INSTANTIATE_TEST_SUITE_P(Lengths, NameLengthTest, ::testing::Values(1, 20, 23, 24));

// The host hands names as UTF-8 and the entry holds 24 bytes: twelve
// two-byte characters fit, thirteen do not.
TEST_F(RegistryTest, TheLimitCountsBytesOfUtf8) {
  std::string twelve;
  for (int i = 0; i < 12; ++i) {
    twelve += "\xc3\xa9";  // e acute
  }
  Names names = default_names();
  names[3] = twelve;
  ASSERT_FALSE(set_names(names).error);
  EXPECT_TRUE(holds_exactly(Library::shared().registry_entry(Role::f), twelve));

  // Thirteen characters make 26 bytes. A limit counted in characters would accept them, and a
  // plain cut at 24 bytes would store the first twelve without an error. Index 3 is argument #4 in
  // the message, which counts from 1.
  names[3] = twelve + "\xc3\xa9";
  const CallResult result = set_names(names);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->message,
            "mvt_setf_sc: Wrong size for input argument #4: A name of 1 to 24 bytes expected.\n");
  // The entry still holds the name set by the earlier, accepted call.
  EXPECT_TRUE(holds_exactly(Library::shared().registry_entry(Role::f), twelve));
}

TEST_F(RegistryTest, ShorterNameLeavesNothingOfTheLongerOne) {
  Names longer;
  // The order matters: after twenty bytes of 'w', writing only "s" and its zero would leave 18 old
  // bytes, which a comparison of the text would miss.
  longer.fill(std::string(20, 'w'));
  ASSERT_FALSE(set_names(longer).error);
  Names shorter;
  shorter.fill("s");
  ASSERT_FALSE(set_names(shorter).error);
  for (int role = 0; role < role_count; ++role) {
    EXPECT_TRUE(holds_exactly(Library::shared().registry_entry(static_cast<Role>(role)), "s"));
  }
}

// position counts from 1, as in the error message, so the tests subtract 1 to index the names.
struct LongNameCase {
  int position;
  int length;
};

void PrintTo(const LongNameCase &lc, std::ostream *out) {
  *out << "argument " << lc.position << ", " << lc.length << " characters";
}

class WrongLengthNameTest : public RegistryTest,
                            public ::testing::WithParamInterface<LongNameCase> {};

TEST_P(WrongLengthNameTest, EmptyNameOrNameOverTwentyFourBytesIsRefusedAndEveryNameKept) {
  const LongNameCase &lc = GetParam();
  // The other seven names are valid and differ from the registered ones, so storing any of them
  // before the whole set is checked would show.
  Names names = numbered_names("new_");
  names[lc.position - 1] = std::string(static_cast<std::size_t>(lc.length), 'L');

  const CallResult result = set_names(names);

  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->message, "mvt_setf_sc: Wrong size for input argument #" +
                                       std::to_string(lc.position) +
                                       ": A name of 1 to 24 bytes expected.\n");
  for (int role = 0; role < role_count; ++role) {
    EXPECT_TRUE(holds_exactly(Library::shared().registry_entry(static_cast<Role>(role)),
                              default_names()[role]));
  }
  // Beyond the bytes, the kept names must still lead to the installed model functions.
  EXPECT_FALSE(evaluate(make_problem(model_, 2)).error) << "the kept names no longer work";
}

// Position 8 puts seven valid names before the bad one and position 1 puts seven after it. 25 is
// the first length too long, and 0 is the empty name.
INSTANTIATE_TEST_SUITE_P(Names, WrongLengthNameTest,
                         ::testing::Values(LongNameCase{1, 25}, LongNameCase{5, 30},
                                           LongNameCase{8, 25}, LongNameCase{3, 200},
                                           LongNameCase{1, 0}, LongNameCase{6, 0},
                                           LongNameCase{8, 0}),
                         [](const auto &info) {
                           return "argument_" + std::to_string(info.param.position) + "_length_" +
                                  std::to_string(info.param.length);
                         });

// A release gives back the work arrays only, so a caller can evaluate again without registering
// the names a second time.
TEST_F(RegistryTest, RegisteredNamesOutliveARelease) {
  ASSERT_FALSE(wash_up().error);
  for (int role = 0; role < role_count; ++role) {
    EXPECT_TRUE(holds_exactly(Library::shared().registry_entry(static_cast<Role>(role)),
                              default_names()[role]));
  }
}

}  // namespace
}  // namespace mvt::test
