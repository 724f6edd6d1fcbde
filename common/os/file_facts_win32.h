#pragma once

// What the programs ask of an open file on Windows: its attributes, times,
// size, names and number in its file system, each from a query of the file
// itself. GetFileInformationByHandle gives all that at once, but it also asks
// the file's volume for its serial number, which under Wine is a trip to the
// volume service for every file (about a millisecond, more than everything
// else a copy costs there). The volume is asked for apart
// (volume_serial()), where an identity needs it.

#include "base/win32.h"

namespace korvale {

struct FileFacts {
  DWORD attributes = 0;
  FILETIME created{};
  FILETIME accessed{};
  FILETIME written{};
  /// 100-nanosecond ticks; 0 where the file system keeps no change time.
  long long changed = 0;
  long long size = 0;
  unsigned long links = 1;
  /// The file's number on its volume.
  unsigned long long index = 0;
};

/// False on an error, with GetLastError() telling it.
bool file_facts(HANDLE opened, FileFacts& facts);

/// The serial number of the volume an open file is on; false on an error,
/// with GetLastError() telling it.
bool volume_serial(HANDLE opened, DWORD& serial);

}  // namespace korvale
