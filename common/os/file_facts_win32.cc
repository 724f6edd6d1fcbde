/*
 * Gathers the facts of an open file from three queries on its handle, two through Win32 and one
 * through the native call, and reads the volume's serial number in a separate function. Both
 * report failure by returning false with the last error set.
 */
#include "os/file_facts_win32.h"

#include <winternl.h>

namespace korvale {

namespace {

/// The file's number, as the file system's own query gives it (the
/// FileInternalInformation class, which no Win32 call asks alone).
struct InternalInformation {
  // The query writes straight into this struct, so its layout must stay this one 64-bit field.
  LARGE_INTEGER index;
};

// Splits a 64-bit tick count into halves: 0x100000002 gives low 2 and high 1.
FILETIME file_time(const LARGE_INTEGER& ticks) {
  return {static_cast<DWORD>(ticks.QuadPart & 0xFFFFFFFF), static_cast<DWORD>(ticks.QuadPart >> 32)};
}

}  // namespace

bool file_facts(HANDLE opened, FileFacts& facts) {
  FILE_BASIC_INFO basic{};
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(opened, FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(opened, FileStandardInfo, &standard, sizeof standard)) {
    return false;
  }
  IO_STATUS_BLOCK status{};
  InternalInformation internal{};
  const NTSTATUS queried = NtQueryInformationFile(opened, &status, &internal, sizeof internal, FileInternalInformation);
  if (queried < 0) {
    // The native call returns its error as a status, so it is translated for callers who read
    // GetLastError().
    SetLastError(RtlNtStatusToDosError(queried));
    return false;
  }
  // Filled only once all three queries have succeeded, so a failure leaves `facts` untouched.
  facts.attributes = basic.FileAttributes;
  facts.created = file_time(basic.CreationTime);
  facts.accessed = file_time(basic.LastAccessTime);
  facts.written = file_time(basic.LastWriteTime);
  facts.changed = basic.ChangeTime.QuadPart;
  facts.size = standard.EndOfFile.QuadPart;
  facts.links = standard.NumberOfLinks;
  facts.index = static_cast<unsigned long long>(internal.index.QuadPart);
  return true;
}

bool volume_serial(HANDLE opened, DWORD& serial) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(opened, &information)) return false;
  serial = information.dwVolumeSerialNumber;
  return true;
}

}  // namespace korvale
