#pragma once

// The Windows backends of the files and names layers: the system finds names itself.

#include <memory>

#include "files/byte_read.h"
#include "files/store_files.h"
#include "names/name_lookup_win32.h"

namespace korvale {

std::unique_ptr<ByteReader> make_win32_byte_reader();
std::unique_ptr<StoreFiles> make_win32_store_files();

}  // namespace korvale
