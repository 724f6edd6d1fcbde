#pragma once

// The name lookup of a POSIX host, over a folder's name cache.

#include <memory>

#include "names/name_cache_posix.h"
#include "names/name_lookup.h"

namespace korvale {

std::unique_ptr<NameLookup> make_posix_name_lookup(FolderNameCache& names);

}  // namespace korvale
