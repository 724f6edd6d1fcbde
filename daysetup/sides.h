#pragma once

// The three sides a single mission can be flown on, and what each changes.

#include <array>
#include <span>
#include <string_view>

namespace korvale::daysetup {

enum class Side { german = 1, french = 2, allied = 3 };

struct SideRow {
  Side side;
  /// The key that chooses it at the side question.
  char key;
  /// How the summary names it.
  std::string_view phrase;
  /// Its main-screen picture "Common\Main" + letter + ".pic", and the two
  /// pictures of the other sides, which are erased.
  char picture_letter;
  std::string_view first_other_picture;
  std::string_view second_other_picture;
  /// The type codes whose skins are randomised: the other side's aircraft
  /// and the side's own that cannot be flown.
  std::span<const int> random_skin_codes;
};

inline constexpr std::array<int, 19> german_side_codes{0,  1,  3,  4,  5,  8,  9,  10, 11, 12,
                                                       13, 14, 15, 21, 25, 26, 27, 28, 29};
inline constexpr std::array<int, 15> allied_side_codes{2,  8,  15, 16, 17, 18, 19, 20,
                                                       21, 22, 23, 25, 26, 27, 28};

inline constexpr std::array<SideRow, 3> sides{{
    {Side::german, 'G', "german side,", 'G', "MainF.pic", "MainB.pic", german_side_codes},
    {Side::french, 'F', "french side,", 'F', "MainG.pic", "MainB.pic", allied_side_codes},
    {Side::allied, 'B', "british/belgian/dutch side,", 'B', "MainF.pic", "MainG.pic", allied_side_codes},
}};

const SideRow& side_row(Side side);

/// The side of a key of the side question (G, F or B).
Side side_of_key(char key);

}  // namespace korvale::daysetup
