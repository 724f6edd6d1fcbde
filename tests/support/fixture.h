#pragma once

#include <string>
#include <vector>

namespace korvale::testing {

/// The content of a fixture file of a test's testdata folder. With
/// KORVALE_UPDATE_FIXTURES=1 in the environment the file is written from
/// `actual` first (to be read and checked by hand before it is committed).
std::string fixture(const std::string& folder, const std::string& name, const std::string& actual);

/// Lines joined with a line end after each.
std::string joined(const std::vector<std::string>& lines);

}  // namespace korvale::testing
