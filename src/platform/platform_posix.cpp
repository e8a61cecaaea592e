// POSIX: the same meaning as the Win32 calls. There is no game executable
// here, so the image base, the documents folder, the message box and the
// performance counter come from the host process (the simulator or a test)
// through the LanternwickHost_* symbols, when it defines them.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/posix_path.h"

namespace lw::platform {
namespace {

// Win32 error codes the callers print.
constexpr std::uint32_t kErrorInvalidParameter = 87;
constexpr std::uint32_t kErrorInvalidAddress = 487;
constexpr std::uint32_t kErrorNotEnoughMemory = 8;

// Kept per thread, like GetLastError's value. Only the memory functions below set it and success
// never clears it, so read it right after a failure.
thread_local std::uint32_t t_lastError = 0;

template <class Fn>
Fn HostSymbol(const char* name) {
  // RTLD_DEFAULT searches the executable and the libraries loaded globally, and gives null when
  // none defines the name. Callers keep the answer in a function static, so a symbol that appears
  // after the first call goes unnoticed.
  return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}

std::size_t PageSize() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// One line of /proc/self/maps.
struct Mapping {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
  // Four characters such as "r-xp" and the null, which is why the scan below stops at %4s.
  char perms[5] = {};
};

// Calls visit(mapping) for each mapping in address order until it answers false.
template <class Visit>
bool ForEachMapping(Visit visit) {
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return false;
  char line[512];
  while (std::fgets(line, sizeof line, maps)) {
    Mapping m;
    unsigned long long begin = 0, end = 0;
    // "00400000-00452000 r-xp" gives begin 0x400000 and end 0x452000; end is the first address
    // past the mapping.
    if (std::sscanf(line, "%llx-%llx %4s", &begin, &end, m.perms) != 3) continue;
    m.begin = static_cast<std::uintptr_t>(begin);
    m.end = static_cast<std::uintptr_t>(end);
    if (!visit(m)) break;
  }
  std::fclose(maps);
  // Also true when visit stopped the walk early: the result only says whether the list could be
  // opened.
  return true;
}

std::uint32_t ProtectionFromPerms(const char* perms) {
  bool r = perms[0] == 'r', w = perms[1] == 'w', x = perms[2] == 'x';
  // Win32 has no write-only protection, so a writable mapping is reported as readable too.
  if (x) return w ? kPageExecuteReadWrite : (r ? kPageExecuteRead : kPageExecute);
  if (w) return kPageReadWrite;
  return r ? kPageReadOnly : kPageNoAccess;
}

int PermsFromProtection(std::uint32_t protection) {
  // The mask drops modifiers such as kPageGuard. The copy-on-write values reach the default, which
  // Protect refuses; every value ProtectionFromPerms gives has a case, so an old protection can be
  // put back.
  switch (protection & 0xFF) {
    case kPageNoAccess:
      return PROT_NONE;
    case kPageReadOnly:
      return PROT_READ;
    case kPageReadWrite:
      return PROT_READ | PROT_WRITE;
    case kPageExecute:
      return PROT_EXEC;
    case kPageExecuteRead:
      return PROT_READ | PROT_EXEC;
    case kPageExecuteReadWrite:
      return PROT_READ | PROT_WRITE | PROT_EXEC;
    default:
      return -1;
  }
}

// Lowest user address a mapping can have, and the top of the user half.
constexpr std::uintptr_t kLowestAddress = 0x10000;
constexpr std::uintptr_t kUserTop = 0x800000000000ull;

}  // namespace

std::uintptr_t ImageBase() {
  using Fn = std::uintptr_t (*)();
  static const Fn host = HostSymbol<Fn>("LanternwickHost_ImageBase");
  // 0 means no image; ReserveBelowImage then logs and reserves nothing.
  return host ? host() : 0;
}

bool QueryRegion(std::uintptr_t address, RegionInfo* info) {
  if (address < kLowestAddress || address >= kUserTop) {
    t_lastError = kErrorInvalidParameter;
    return false;
  }
  bool found = false;
  // End of the last mapping passed, so where the current gap begins. With mappings
  // 0x400000-0x452000 and 0x651000-0x652000, address 0x500000 yields a free region at 0x452000 of
  // size 0x1FF000.
  std::uintptr_t gapStart = kLowestAddress;
  RegionInfo result;
  bool ok = ForEachMapping([&](const Mapping& m) {
    if (address < m.begin) {
      // In the gap before this mapping.
      result.base = gapStart;
      result.size = m.begin - gapStart;
      result.state = kMemFree;
      found = true;
      return false;
    }
    if (address < m.end) {
      result.base = m.begin;
      result.size = m.end - m.begin;
      result.state = kMemCommit;
      result.protection = ProtectionFromPerms(m.perms);
      found = true;
      return false;
    }
    // The comparison keeps gapStart at kLowestAddress or above, even after a mapping that ends
    // below it.
    gapStart = m.end > gapStart ? m.end : gapStart;
    return true;
  });
  if (!ok) {
    t_lastError = kErrorInvalidParameter;
    return false;
  }
  if (!found) {
    // No mapping ends above the address, so the free region runs from the last one to the top of
    // the user half.
    result.base = gapStart;
    result.size = kUserTop - gapStart;
    result.state = kMemFree;
  }
  *info = result;
  return true;
}

void* AllocateAt(std::uintptr_t address, std::size_t size) {
  // Page alignment is enough here, unlike the 64 KB granularity of VirtualAlloc.
  if (address % PageSize() != 0) {
    t_lastError = kErrorInvalidAddress;
    return nullptr;
  }
  void* want = reinterpret_cast<void*>(address);
  void* got = mmap(want, size, PROT_READ | PROT_WRITE | PROT_EXEC,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (got == MAP_FAILED) {
    // EEXIST means something already occupies part of the range. It becomes 487, which the
    // trampoline's log line prints as 000001E7.
    t_lastError = errno == EEXIST ? kErrorInvalidAddress : kErrorNotEnoughMemory;
    return nullptr;
  }
  if (got != want) {  // kernels without MAP_FIXED_NOREPLACE treat it as a hint
    // A block elsewhere may be out of reach of a 32-bit displacement, so it is given back and the
    // call fails.
    munmap(got, size);
    t_lastError = kErrorInvalidAddress;
    return nullptr;
  }
  return got;
}

void Release(void* block, std::size_t size) {
  // munmap frees just the range it is told, so size must be the one given to AllocateAt.
  if (block) munmap(block, size);
}

bool Protect(std::uintptr_t address, std::size_t size, std::uint32_t protection,
             std::uint32_t* oldProtection) {
  int perms = PermsFromProtection(protection);
  if (perms < 0 || size == 0) {
    t_lastError = kErrorInvalidParameter;
    return false;
  }
  // mprotect works on whole pages. With 4 KB pages, 5 bytes at 0x401FFE touch two: begin is
  // 0x401000 and end 0x403000.
  std::uintptr_t begin = address & ~(PageSize() - 1);
  std::uintptr_t end = (address + size + PageSize() - 1) & ~(PageSize() - 1);
  std::uint32_t old = 0;
  bool mapped = false;
  ForEachMapping([&](const Mapping& m) {
    if (begin >= m.begin && begin < m.end) {
      // Taken from the first page alone, as VirtualProtect does, even when the range runs into
      // another mapping.
      old = ProtectionFromPerms(m.perms);
      mapped = true;
      return false;
    }
    return true;
  });
  // Also reached when the map list can't be opened: without the old protection the caller could
  // not restore it, so nothing is changed.
  if (!mapped) {
    t_lastError = kErrorInvalidAddress;
    return false;
  }
  if (mprotect(reinterpret_cast<void*>(begin), end - begin, perms) != 0) {
    t_lastError = kErrorInvalidAddress;
    return false;
  }
  if (oldProtection) *oldProtection = old;
  return true;
}

std::uint32_t LastError() { return t_lastError; }

std::uint32_t FileAttributes(const char* path) {
  struct stat st;
  // Any stat failure counts, not just a missing file. Links are followed, so a link to a folder
  // reads as a folder.
  if (stat(PosixPath(path).c_str(), &st) != 0) return kInvalidFileAttributes;
  return S_ISDIR(st.st_mode) ? 0x10u : 0x80u;  // FILE_ATTRIBUTE_DIRECTORY / NORMAL
}

std::int32_t DocumentsFolder(std::int32_t folder, char (&path)[kMaxPath]) {
  using Fn = std::int32_t (*)(std::int32_t, char*, std::size_t);
  static const Fn host = HostSymbol<Fn>("LanternwickHost_DocumentsFolder");
  if (host) return host(folder, path, kMaxPath);
  const char* home = std::getenv("HOME");
  // The length test leaves room for the null, so the copy below is never cut. 0x80004005 is
  // E_FAIL, negative as an HRESULT must be on failure.
  if (!home || std::strlen(home) >= kMaxPath) return static_cast<std::int32_t>(0x80004005u);
  std::snprintf(path, kMaxPath, "%s", home);
  return 0;
}

void MakeDirectory(const char* path) { mkdir(PosixPath(path).c_str(), 0755); }

std::FILE* OpenExclusiveForWrite(const char* path) {
  // Windows' deny-write sharing, as an exclusive advisory lock held while the
  // file is open; the file is emptied only once the lock is ours.
  int fd = open(PosixPath(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  // LOCK_NB makes a second opener fail at once instead of waiting for the first to close.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ftruncate(fd, 0) != 0) {
    close(fd);
    return nullptr;
  }
  // fdopen's "w" does not truncate. From here the stream owns the descriptor, and fclose also
  // drops the lock.
  std::FILE* file = fdopen(fd, "w");
  if (!file) close(fd);
  return file;
}

std::int64_t PerformanceCounter() {
  using Fn = std::int64_t (*)();
  static const Fn host = HostSymbol<Fn>("LanternwickHost_PerformanceCounter");
  if (host) return host();
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Nanoseconds, matching the default frequency: 2 s and 5 ns give 2000000005. A host that
  // replaces one of the two functions should replace both, or the units may disagree.
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::int64_t PerformanceFrequency() {
  using Fn = std::int64_t (*)();
  static const Fn host = HostSymbol<Fn>("LanternwickHost_PerformanceFrequency");
  return host ? host() : 1000000000;
}

int ShowMessageBox(const char* text, const char* caption, std::uint32_t type) {
  using Fn = int (*)(const char*, const char*, std::uint32_t);
  static const Fn host = HostSymbol<Fn>("LanternwickHost_MessageBox");
  if (host) return host(text, caption, type);
  std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
  // Nobody is asked anything on this path; the caller proceeds as if OK had been pressed.
  return 1;  // IDOK
}

}  // namespace lw::platform
