#pragma once
// The operating-system services the plugin uses. platform_win32.cpp passes
// straight through to Win32; platform_posix.cpp gives the same meaning on
// Linux, where the host process (the simulator or a test) stands in for the
// game executable, the documents folder and the message box.
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace lw::platform {

// Memory states and protections, with the Win32 values.
inline constexpr std::uint32_t kMemCommit = 0x1000;
inline constexpr std::uint32_t kMemReserve = 0x2000;
inline constexpr std::uint32_t kMemFree = 0x10000;
inline constexpr std::uint32_t kPageNoAccess = 0x01;
inline constexpr std::uint32_t kPageReadOnly = 0x02;
inline constexpr std::uint32_t kPageReadWrite = 0x04;
inline constexpr std::uint32_t kPageExecute = 0x10;
inline constexpr std::uint32_t kPageExecuteRead = 0x20;
inline constexpr std::uint32_t kPageExecuteReadWrite = 0x40;
inline constexpr std::uint32_t kPageWriteCopy = 0x08;
inline constexpr std::uint32_t kPageExecuteWriteCopy = 0x80;
inline constexpr std::uint32_t kPageGuard = 0x100;

inline constexpr std::uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;
inline constexpr std::size_t kMaxPath = 260;

// GetModuleHandleA(nullptr): the game image base.
std::uintptr_t ImageBase();

struct RegionInfo {
  std::uintptr_t base = 0;       // BaseAddress
  std::size_t size = 0;          // RegionSize
  std::uint32_t state = 0;       // kMemFree, kMemReserve or kMemCommit
  std::uint32_t protection = 0;  // Protect: a kPage* value, maybe with kPageGuard
};
// VirtualQuery: true on success.
bool QueryRegion(std::uintptr_t address, RegionInfo* info);
// VirtualAlloc(address, size, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
// never replaces an existing mapping.
void* AllocateAt(std::uintptr_t address, std::size_t size);
// VirtualFree(block, 0, MEM_RELEASE) of a block from AllocateAt.
void Release(void* block, std::size_t size);
// VirtualProtect.
bool Protect(std::uintptr_t address, std::size_t size, std::uint32_t protection,
             std::uint32_t* oldProtection);
// GetLastError.
std::uint32_t LastError();

// Profile (INI) files with the Windows semantics.
std::uint32_t ProfileReadInt(const char* section, const char* key, int defaultValue,
                             const char* path);
std::uint32_t ProfileReadString(const char* section, const char* key, const char* defaultValue,
                                char* buffer, std::uint32_t size, const char* path);
bool ProfileWriteString(const char* section, const char* key, const char* value, const char* path);
// GetPrivateProfileSectionA: the section's lines as "key=value", each ending
// in a null, then one more null; answers the count without the last null
// (size - 2 when the list did not fit).
std::uint32_t ProfileReadSection(const char* section, char* buffer, std::uint32_t size,
                                 const char* path);
// WritePrivateProfileSectionA: the section's key lines become lines (in the
// same form), created with the file and section as needed; other sections
// stay as they were.
bool ProfileWriteSection(const char* section, const char* lines, const char* path);
// GetFileAttributesA.
std::uint32_t FileAttributes(const char* path);

// SHGetFolderPathA(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path): an HRESULT.
std::int32_t DocumentsFolder(std::int32_t folder, char (&path)[kMaxPath]);
// The runtime's directory creation; the result is not looked at.
void MakeDirectory(const char* path);
// Opens a file for writing (created or truncated) in text mode, other
// processes may read it but not write it. Null when it can't be had.
std::FILE* OpenExclusiveForWrite(const char* path);

std::int64_t PerformanceCounter();
std::int64_t PerformanceFrequency();

// MessageBoxA with no owner window.
int ShowMessageBox(const char* text, const char* caption, std::uint32_t type);

}  // namespace lw::platform
