#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "image/game_image.h"

namespace sim {
namespace {

// Where Windows maps a game executable. AddressSanitizer keeps that range for
// its shadow memory, so the sanitizer build moves the image to a free high
// address with plenty of unmapped room below it for the trampoline.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LW_SIM_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(LW_SANITIZE) || defined(LW_SIM_UNDER_ASAN)
constexpr std::uintptr_t kImageBase = 0x500000000000ull;
#else
constexpr std::uintptr_t kImageBase = 0x140000000ull;
#endif
constexpr std::size_t kHeaderSize = 0x1000;
constexpr std::size_t kAreaSize = 48u << 20;  // code and data
constexpr std::size_t kCodeSize = 40u << 20;  // SizeOfCode: the scanned part
constexpr std::uint32_t kLfanew = 0x80;
constexpr std::size_t kPageSize = 0x1000;

// While the code is unreadable a fault inside it is the plugin scanning it:
// say so and end the run, rather than die of an anonymous segfault.
std::uintptr_t g_guardBegin = 0;
std::uintptr_t g_guardEnd = 0;
std::uintptr_t g_guardBase = 0;
struct sigaction g_previousAction;

void OnFault(int signal, siginfo_t* info, void*) {
  auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (at >= g_guardBegin && at < g_guardEnd) {
    char text[160];
    int n = std::snprintf(text, sizeof text,
                          "the plugin read the game's code while it was unreadable "
                          "(at base+0x%llX): a warm start must not scan\n",
                          static_cast<unsigned long long>(at - g_guardBase));
    if (n > 0) {
      ssize_t ignored = write(2, text, static_cast<std::size_t>(n));
      (void)ignored;
    }
    _exit(3);
  }
  // Someone else's fault: let it take its usual course.
  sigaction(signal, &g_previousAction, nullptr);
}

void GuardCode(const GameImage& image) {
  if (g_guardEnd != 0) return;
  g_guardBegin = image.AreaBegin();
  g_guardEnd = image.CodeEnd();
  g_guardBase = image.base;
  struct sigaction action {};
  action.sa_sigaction = &OnFault;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, &g_previousAction);
}

void UnguardCode() {
  if (g_guardEnd == 0) return;
  sigaction(SIGSEGV, &g_previousAction, nullptr);
  g_guardBegin = g_guardEnd = 0;
}

void WriteU32(unsigned char* at, std::uint32_t value) { std::memcpy(at, &value, 4); }
void WriteU16(unsigned char* at, std::uint16_t value) { std::memcpy(at, &value, 2); }

void WriteHeaders(unsigned char* base) {
  std::memset(base, 0, kHeaderSize);
  base[0] = 'M';
  base[1] = 'Z';
  WriteU32(base + 0x3C, kLfanew);
  unsigned char* nt = base + kLfanew;
  std::memcpy(nt, "PE\0\0", 4);
  WriteU16(nt + 4, 0x8664);                      // Machine: x64
  WriteU16(nt + 6, 2);                           // sections: code and data
  WriteU16(nt + 20, 0xF0);                       // SizeOfOptionalHeader
  WriteU16(nt + 24, 0x20B);                      // PE32+
  WriteU32(nt + 0x1C, kCodeSize);                // SizeOfCode
  WriteU32(nt + 0x2C, kHeaderSize);              // BaseOfCode
  WriteU32(nt + 0x50, kHeaderSize + kAreaSize);  // SizeOfImage
  WriteU32(nt + 0x54, kHeaderSize);              // SizeOfHeaders
}

}  // namespace

bool MapGameImage(GameImage* image, std::string* error) {
  void* want = reinterpret_cast<void*>(kImageBase);
  std::size_t total = kHeaderSize + kAreaSize;
  void* got = mmap(want, total, PROT_READ | PROT_WRITE | PROT_EXEC,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (got == MAP_FAILED || got != want) {
    if (got != MAP_FAILED) munmap(got, total);
    *error = "cannot map the game image at its base address";
    return false;
  }
  auto base = static_cast<unsigned char*>(got);
  WriteHeaders(base);
  image->base = kImageBase;
  image->area = base + kHeaderSize;
  image->areaSize = kAreaSize;
  image->scanEnd = kImageBase + kCodeSize;
  // The scan's last start positions read a pattern's length past the end:
  // one more page of code, then the data.
  image->codeSize = image->scanEnd - image->AreaBegin() + kPageSize;
  image->data = image->area + image->codeSize;
  image->dataSize = kAreaSize - image->codeSize;
  return true;
}

bool SetCodeReadable(const GameImage& image, bool readable) {
  int prot = readable ? PROT_READ | PROT_WRITE | PROT_EXEC : PROT_NONE;
  if (!readable) GuardCode(image);
  bool done = mprotect(image.area, image.codeSize, prot) == 0;
  if (readable) UnguardCode();
  return done;
}

bool SetCodePagesReadable(const GameImage&, std::uintptr_t begin, std::size_t size) {
  std::uintptr_t first = begin & ~(kPageSize - 1);
  std::uintptr_t end = (begin + size + kPageSize - 1) & ~(kPageSize - 1);
  return mprotect(reinterpret_cast<void*>(first), end - first,
                  PROT_READ | PROT_WRITE | PROT_EXEC) == 0;
}

}  // namespace sim
