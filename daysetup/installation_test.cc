/*
 * Compares the generated command lines, as text, with the exact lines expected for a fixed set of
 * folders and day code 2C. The positions checked depend on the order in which scenario_commands
 * adds its lines, so a line inserted there shifts the numbers here.
 */
#include "daysetup/installation.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvale::daysetup {
namespace {

// The folders end in a backslash, because the commands append file names directly to them.
Installation make(Side side, bool gladiator) {
  return {{"C:\\SIM\\", "C:\\SAV\\", "C:\\ADD\\"}, side, "2C", false, gladiator};
}

std::vector<std::string> lines(const std::vector<Command>& commands) {
  std::vector<std::string> text;
  for (const Command& command : commands) text.push_back(command.line());
  return text;
}

TEST(Scenario, ChosenSidesPictureAndTheOtherTwoErased) {
  struct Case {
    Side side;
    const char* main2;
    const char* first_erased;
    const char* second_erased;
  };
  const Case cases[] = {
      {Side::german, "COPY C:\\ADD\\Common\\MainG.pic C:\\SIM\\Main2.pic", "ERASE C:\\SIM\\MainF.pic",
       "ERASE C:\\SIM\\MainB.pic"},
      {Side::french, "COPY C:\\ADD\\Common\\MainF.pic C:\\SIM\\Main2.pic", "ERASE C:\\SIM\\MainG.pic",
       "ERASE C:\\SIM\\MainB.pic"},
      {Side::allied, "COPY C:\\ADD\\Common\\MainB.pic C:\\SIM\\Main2.pic", "ERASE C:\\SIM\\MainF.pic",
       "ERASE C:\\SIM\\MainG.pic"},
  };
  for (const Case& c : cases) {
    const auto text = lines(scenario_commands(make(c.side, false)));
    // Nine lines come before the choice of targets, then one for Tarnames.str and four for the
    // front line and pictures.
    ASSERT_EQ(text.size(), 14u);
    EXPECT_EQ(text[10], "COPY C:\\ADD\\Frntli2C.dat C:\\SIM\\Frntline.dat");
    EXPECT_EQ(text[11], c.main2);
    EXPECT_EQ(text[12], c.first_erased);
    EXPECT_EQ(text[13], c.second_erased);
  }
}

TEST(Scenario, GladiatorReplacementTakesTheDunkirkFilesInsteadOfTarnames) {
  const auto with = lines(scenario_commands(make(Side::german, true)));
  // Three Dunkirk copies stand in place of the single Tarnames.str line, so 14 becomes 16.
  ASSERT_EQ(with.size(), 16u);
  EXPECT_EQ(with[8], "ERASE C:\\SIM\\*Dunk.*");
  EXPECT_EQ(with[9], "COPY C:\\ADD\\Common\\TargDunk.dat C:\\SIM\\Targets.dat");
  EXPECT_EQ(with[10], "COPY C:\\ADD\\Common\\GridDunk.dat C:\\SIM\\Griddata.dat");
  EXPECT_EQ(with[11], "COPY C:\\ADD\\Common\\TarnDunk.str C:\\SIM\\Tarnames.str");
  const auto without = lines(scenario_commands(make(Side::german, false)));
  EXPECT_EQ(without[9], "COPY C:\\ADD\\Tarnames.str C:\\SIM\\Tarnames.str");
}

TEST(LineShapes, LongestLineIs37PlusBothFoldersWithTheReplacement) {
  auto longest = [](const Installation& s) {
    const auto text = lines(every_line_shape(s));
    return std::max_element(text.begin(), text.end(), [](auto& a, auto& b) { return a.size() < b.size(); })
        ->size();
  };
  Installation with = make(Side::french, true);
  with.random_skins = true;
  // The longest is the GridDunk.dat or TarnDunk.str copy: "COPY " is 5, the source after its
  // folder 19, the space 1 and the target name 12, which makes 37. Each folder adds 7, for 51 in
  // all.
  EXPECT_EQ(longest(with), 37u + 7 + 7);
  // Without it the picture copy is the longest: 31 characters and the folders.
  EXPECT_EQ(longest(make(Side::french, false)), 31u + 7 + 7);
  const auto text = lines(every_line_shape(with));
  // The two spaces before the simulator folder belong to the expected text, and that folder has
  // lost its final backslash.
  EXPECT_NE(std::find(text.begin(), text.end(), "COPY C:\\ADD\\P38H\\1\\*.*  C:\\SIM"), text.end());
  EXPECT_NE(std::find(text.begin(), text.end(), "COPY C:\\ADD\\SP09\\4\\*.* C:\\SIM\\*.*"), text.end());
}

}  // namespace
}  // namespace korvale::daysetup
