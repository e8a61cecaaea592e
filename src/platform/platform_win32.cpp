// Win32: thin pass-through to the real calls.
#include <share.h>
#include <shlobj.h>
#include <windows.h>

#include <direct.h>

#include "platform/platform.h"

namespace lw::platform {

// Forwards memory, profile, file, timer and message-box requests to the Windows API, converting
// addresses to pointers and BOOL to bool, and keeps no state of its own. For the trampoline,
// QueryRegion finds free space, AllocateAt claims it and Release returns it, while Protect opens
// existing code or tables for a change and then restores them. A failed memory call leaves its
// code in the thread's last-error value, so LastError must be read before another API call
// replaces it.
std::uintptr_t ImageBase() { return reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)); }

bool QueryRegion(std::uintptr_t address, RegionInfo* info) {
  MEMORY_BASIC_INFORMATION mbi{};
  // VirtualQuery answers the bytes it wrote, 0 on failure; info is then left as it was.
  if (VirtualQuery(reinterpret_cast<LPCVOID>(address), &mbi, sizeof(mbi)) == 0) return false;
  info->base = reinterpret_cast<std::uintptr_t>(mbi.BaseAddress);
  info->size = mbi.RegionSize;
  info->state = mbi.State;
  info->protection = mbi.Protect;
  return true;
}

void* AllocateAt(std::uintptr_t address, std::size_t size) {
  // A new reservation's address is rounded down to the 64 KB allocation granularity, so the block
  // may start below the address asked for; use the returned pointer.
  return VirtualAlloc(reinterpret_cast<LPVOID>(address), size, MEM_COMMIT | MEM_RESERVE,
                      PAGE_EXECUTE_READWRITE);
}

// MEM_RELEASE requires a size of 0 and the exact base from VirtualAlloc, and frees the whole
// reservation; hence the unused size.
void Release(void* block, std::size_t) { VirtualFree(block, 0, MEM_RELEASE); }

bool Protect(std::uintptr_t address, std::size_t size, std::uint32_t protection,
             std::uint32_t* oldProtection) {
  // VirtualProtect fails when given no place for the old protection, so a local takes it and
  // callers may pass null.
  DWORD old = 0;
  BOOL ok = VirtualProtect(reinterpret_cast<LPVOID>(address), size, protection, &old);
  if (oldProtection) *oldProtection = old;
  return ok != 0;
}

std::uint32_t LastError() { return GetLastError(); }

std::uint32_t ProfileReadInt(const char* section, const char* key, int defaultValue,
                             const char* path) {
  // The result is unsigned: a stored -1 arrives as 0xFFFFFFFF.
  return GetPrivateProfileIntA(section, key, defaultValue, path);
}

std::uint32_t ProfileReadString(const char* section, const char* key, const char* defaultValue,
                                char* buffer, std::uint32_t size, const char* path) {
  return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, path);
}

bool ProfileWriteString(const char* section, const char* key, const char* value, const char* path) {
  // A null key deletes the whole section, a null value just the key.
  return WritePrivateProfileStringA(section, key, value, path) != 0;
}

std::uint32_t ProfileReadSection(const char* section, char* buffer, std::uint32_t size,
                                 const char* path) {
  return GetPrivateProfileSectionA(section, buffer, size, path);
}

bool ProfileWriteSection(const char* section, const char* lines, const char* path) {
  return WritePrivateProfileSectionA(section, lines, path) != 0;
}

std::uint32_t FileAttributes(const char* path) { return GetFileAttributesA(path); }

std::int32_t DocumentsFolder(std::int32_t folder, char (&path)[kMaxPath]) {
  return SHGetFolderPathA(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path);
}

// Creates the last folder of the path only; its parents must exist.
void MakeDirectory(const char* path) { _mkdir(path); }

std::FILE* OpenExclusiveForWrite(const char* path) { return _fsopen(path, "w", _SH_DENYWR); }

std::int64_t PerformanceCounter() {
  LARGE_INTEGER value{};
  QueryPerformanceCounter(&value);
  return value.QuadPart;
}

std::int64_t PerformanceFrequency() {
  LARGE_INTEGER value{};
  // Fixed while the system runs, so a caller may read it once and keep it.
  QueryPerformanceFrequency(&value);
  return value.QuadPart;
}

int ShowMessageBox(const char* text, const char* caption, std::uint32_t type) {
  return MessageBoxA(nullptr, text, caption, type);
}

}  // namespace lw::platform
