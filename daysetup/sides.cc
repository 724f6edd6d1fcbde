/*
 * Finds a row of the sides table by its side or key; both searches count on a match.
 */
#include "daysetup/sides.h"

#include <algorithm>

namespace korvale::daysetup {

const SideRow& side_row(Side side) {
  return *std::find_if(sides.begin(), sides.end(), [&](const SideRow& row) { return row.side == side; });
}

Side side_of_key(char key) {
  return std::find_if(sides.begin(), sides.end(), [&](const SideRow& row) { return row.key == key; })->side;
}

}  // namespace korvale::daysetup
