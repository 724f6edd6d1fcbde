#pragma once

// The Windows backends of the files layer: the system finds names itself.

#include <memory>

#include "byte_read.h"
#include "name_lookup.h"
#include "store_files.h"

namespace korvale {

std::unique_ptr<ByteReader> make_win32_byte_reader();
std::unique_ptr<NameLookup> make_win32_name_lookup();
std::unique_ptr<StoreFiles> make_win32_store_files();

}  // namespace korvale
