#pragma once

// The name lookup of Windows, over the system's own matching of names.

#include <memory>

#include "names/name_lookup.h"

namespace korvale {

std::unique_ptr<NameLookup> make_win32_name_lookup();

}  // namespace korvale
