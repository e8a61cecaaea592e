/*
 * Tests at two levels the code that finds memory below an image, writes jump stubs there and
 * redirects calls and table entries to new addresses. First the search runs over a made-up list of
 * regions that records queries, allocations and releases, so its path can be compared step by
 * step. Then real x86-64 code is mapped, hooked and called, so the written bytes have to work as
 * well as look right. A block has to be reserved before a hook is installed, and stubs are taken
 * from it in order. The handlers share global counters and argument records with the test that
 * calls them.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/abi.h"
#include "patch/memory_ops.h"
#include "patch/trampoline.h"
#include "test_files.h"

namespace {
using lw::patch::BranchTrampoline;
using lw::platform::kMemCommit;
using lw::platform::kMemFree;
using lw::platform::kMemReserve;
using lw::platform::RegionInfo;

constexpr std::uintptr_t kImage = 0x140000000;
// Comes to 0xC8000000. Of the 2 GiB a rel32 reaches, 0x8000000 bytes are left for call sites above
// the image base.
constexpr std::uintptr_t kLimit = kImage - 0x78000000;

// A made-up address space: contiguous regions, each free, reserved or
// committed. Nothing is ever mapped; allocations only hand back addresses.
class FakeAddressSpace : public lw::patch::MemoryOps {
 public:
  std::uintptr_t image = kImage;
  std::vector<RegionInfo> regions;
  std::map<std::uintptr_t, std::uint32_t> failingQueries;  // address -> error
  std::map<std::uintptr_t, std::uint32_t> failingAllocations;
  // The three lists keep the order of the calls, failed ones included, so a test can compare the
  // whole walk and not just its result.
  std::vector<std::uintptr_t> queries;
  std::vector<std::uintptr_t> allocations;
  std::vector<std::uintptr_t> releases;
  std::uint32_t lastError = 0;

  std::uintptr_t ImageBase() override { return image; }
  bool QueryRegion(std::uintptr_t address, RegionInfo* info) override {
    queries.push_back(address);
    if (auto failing = failingQueries.find(address); failing != failingQueries.end()) {
      lastError = failing->second;
      return false;
    }
    for (const RegionInfo& r : regions) {
      // Subtracting first avoids base + size, and the end is not part of the region: kImage - 1
      // falls in the region ending at kImage.
      if (address >= r.base && address - r.base < r.size) {
        *info = r;
        return true;
      }
    }
    ADD_FAILURE() << "query outside the map: " << std::hex << address;
    lastError = 87;
    return false;
  }
  void* AllocateAt(std::uintptr_t address, std::size_t size) override {
    EXPECT_EQ(size, 0x10000u);
    allocations.push_back(address);
    if (auto failing = failingAllocations.find(address); failing != failingAllocations.end()) {
      lastError = failing->second;
      return nullptr;
    }
    return reinterpret_cast<void*>(address);
  }
  void Release(void* block, std::size_t size) override {
    EXPECT_EQ(size, 0x10000u);
    releases.push_back(reinterpret_cast<std::uintptr_t>(block));
  }
  bool Protect(std::uintptr_t, std::size_t, std::uint32_t, std::uint32_t*) override {
    ADD_FAILURE() << "the placement never changes protections";
    return false;
  }
  std::uint32_t LastError() override { return lastError; }
};

RegionInfo Region(std::uintptr_t begin, std::uintptr_t end, std::uint32_t state) {
  return {begin, end - begin, state};
}

const char* const kNoSpace = "couldn't allocate trampoline, no free space before image";

// The walk asks for the region holding image - 1, takes its top 64 KB if it is free and large
// enough, and otherwise asks for the byte below that region's base. In the second case the free
// region from 0x13E000000 to 0x13E00F000 has 0xF000 bytes, less than 0x10000, so the walk goes on
// to 0x12FFFFFFF and takes 0x130000000 - 0x10000 = 0x12FFF0000.
TEST(ReserveBelowImage, WalksWholeRegionsDownToTheHighestFreeBlock) {
  struct Case {
    const char* name;
    std::uintptr_t image;
    std::vector<RegionInfo> regions;
    std::map<std::uintptr_t, std::uint32_t> failingQueries;
    std::map<std::uintptr_t, std::uint32_t> failingAllocations;
    std::uintptr_t block;  // 0: none
    // Compared exactly, which pins down where the walk stops. A region starting at or below the
    // limit is the last one asked for, while one starting 0x8000 above it leads to another query,
    // and the block may then begin 0x8000 below the limit. After a failed allocation the walk goes
    // to the next region, although another 0x10000 free bytes remain in the same one.
    std::vector<std::uintptr_t> queries;
    std::vector<std::string> log;
  } cases[] = {
      {"free region of exactly 64 KB directly below",
       kImage,
       {Region(kImage - 0x100000, kImage - 0x10000, kMemCommit),
        Region(kImage - 0x10000, kImage, kMemFree)},
       {},
       {},
       kImage - 0x10000,
       {kImage - 1},
       {}},
      {"reserved, committed and too small free regions skipped one region at a time",
       kImage,
       {Region(0x100000000, 0x130000000, kMemFree), Region(0x130000000, 0x13E000000, kMemCommit),
        Region(0x13E000000, 0x13E00F000, kMemFree), Region(0x13E00F000, 0x13F000000, kMemCommit),
        Region(0x13F000000, kImage, kMemReserve)},
       {},
       {},
       0x12FFF0000,
       {kImage - 1, 0x13EFFFFFF, 0x13E00EFFF, 0x13DFFFFFF, 0x12FFFFFFF},
       {}},
      {"free space only beyond the limit",
       kImage,
       {Region(0x10000000, kLimit - 0x1000, kMemFree), Region(kLimit - 0x1000, kImage, kMemCommit)},
       {},
       {},
       0,
       {kImage - 1},
       {kNoSpace}},
      {"the last region starts exactly at the limit",
       kImage,
       {Region(0x10000000, kLimit, kMemFree), Region(kLimit, kImage, kMemReserve)},
       {},
       {},
       0,
       {kImage - 1},
       {kNoSpace}},
      {"a free region reaching past the limit is used at its top",
       kImage,
       {Region(0x10000000, kLimit + 0x8000, kMemFree), Region(kLimit + 0x8000, kImage, kMemCommit)},
       {},
       {},
       kLimit - 0x8000,
       {kImage - 1, kLimit + 0x7FFF},
       {}},
      {"a failed allocation goes on below",
       kImage,
       {Region(0x100000000, 0x120000000, kMemFree),
        Region(0x120000000, kImage - 0x20000, kMemCommit),
        Region(kImage - 0x20000, kImage, kMemFree)},
       {},
       {{kImage - 0x10000, 0x1E7}},
       0x11FFF0000,
       {kImage - 1, kImage - 0x20001, 0x11FFFFFFF},
       {"trampoline alloc 000000013FFF0000x0000000000010000 failed (000001E7)"}},
      {"the query fails",
       kImage,
       {Region(0x100000000, 0x13F000000, kMemFree), Region(0x13F000000, kImage, kMemCommit)},
       {{0x13EFFFFFF, 0x57}},
       {},
       0,
       {kImage - 1, 0x13EFFFFFF},
       {"VirtualQuery failed: 00000057"}},
      {"an image near address 0 ends the walk at 0, never wrapping",
       0x400000,
       {Region(0, 0x8000, kMemFree), Region(0x8000, 0x400000, kMemCommit)},
       {},
       {},
       0,
       {0x3FFFFF, 0x7FFF},
       {kNoSpace}},
  };
  for (const Case& c : cases) {
    // Declared outside the inner scope because the trampoline's destructor still calls Release on
    // it, and the releases are read after that.
    FakeAddressSpace space;
    space.image = c.image;
    space.regions = c.regions;
    space.failingQueries = c.failingQueries;
    space.failingAllocations = c.failingAllocations;
    {
      BranchTrampoline trampoline(space);
      testing::internal::CaptureStdout();
      trampoline.ReserveBelowImage();
      std::vector<std::string> log = lw_test::Lines(testing::internal::GetCapturedStdout());
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(trampoline.m_base), c.block) << c.name;
      EXPECT_EQ(trampoline.capacity, c.block ? 0x10000u : 0u) << c.name;
      EXPECT_EQ(trampoline.used, 0u) << c.name;
      EXPECT_EQ(space.queries, c.queries) << c.name;
      EXPECT_EQ(log, c.log) << c.name;
      if (c.block) {
        EXPECT_EQ(space.allocations.back(), c.block) << c.name;
        // A second call keeps the block it has.
        trampoline.ReserveBelowImage();
        EXPECT_EQ(space.queries, c.queries) << c.name;
      }
    }
    // The block goes back when the trampoline goes.
    EXPECT_EQ(space.releases,
              c.block ? std::vector<std::uintptr_t>{c.block} : std::vector<std::uintptr_t>{})
        << c.name;
  }
}

// Death tests: the assertion report is the log's stdout line, sent to stderr
// where the death test looks.
void InstallCallHookWithLogOnStderr(BranchTrampoline& trampoline, std::uintptr_t site) {
  // Runs in the death test's child process, so the parent keeps its own stdout. The handler
  // address is a dummy, as the install is expected to end the process before a jump is followed.
  dup2(STDERR_FILENO, STDOUT_FILENO);
  trampoline.InstallCallHook(site, 0x1234);
}

TEST(InstallCallHookDeathTest, ReportsEachBrokenInvariant) {
  // In this style the child starts the test binary anew and runs this test up to the statement, so
  // the setup before each check is executed again there and must not depend on state left by other
  // tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static unsigned char block[0x10000];
  std::uintptr_t site = reinterpret_cast<std::uintptr_t>(block) + 0x100;
  {
    BranchTrampoline none;
    EXPECT_EXIT(InstallCallHookWithLogOnStderr(none, site), testing::ExitedWithCode(3),
                "(^|\n)Assertion failed in patch/trampoline.cpp \\([0-9]+\\): m_base\n");
  }
  {
    BranchTrampoline full;
    full.m_base = block;
    full.capacity = sizeof block;
    // A stub takes 14 bytes, a 6-byte jump and an 8-byte address, so 13 free bytes are one too
    // few.
    full.used = sizeof block - 13;
    EXPECT_EXIT(InstallCallHookWithLogOnStderr(full, site), testing::ExitedWithCode(3),
                "(^|\n)Assertion failed in patch/trampoline.cpp \\([0-9]+\\): result\n");
    // The block is static memory that was never allocated through the platform, so the pointer is
    // cleared to keep the destructor from releasing it.
    full.m_base = nullptr;
  }
  {
    BranchTrampoline far;
    far.m_base = block;
    far.capacity = sizeof block;
    // 2 GiB and a little away: no rel32 reaches it. The site is never touched.
    std::uintptr_t farSite = reinterpret_cast<std::uintptr_t>(block) + 0x80000000ull;
    // From the end of the call back to the stub at the start of the block is -(0x80000000 + 5),
    // five below _I32_MIN.
    EXPECT_EXIT(InstallCallHookWithLogOnStderr(far, farSite), testing::ExitedWithCode(3),
                "(^|\n)Assertion failed in patch/trampoline.cpp \\([0-9]+\\): "
                "\\(trampolineDispl >= _I32_MIN\\) && \\(trampolineDispl <= _I32_MAX\\)\n");
    far.m_base = nullptr;
  }
}

// --- Real machine code -----------------------------------------------------

// The platform's memory services with a "game image" of the test's own.
class ImageAt : public lw::patch::PlatformMemory {
 public:
  explicit ImageAt(std::uintptr_t base) : base_(base) {}
  // The block search starts from this address, so the stubs land near the test's mapped code. The
  // other calls, allocation and protection among them, are the platform's real ones.
  std::uintptr_t ImageBase() override { return base_; }

 private:
  std::uintptr_t base_;
};

// Finds the mapping that holds the address in the kernel's list, whose end addresses are not
// included, and returns its four letters, such as r-xp. An unmapped address gives an empty string,
// which then fails the comparisons.
std::string PermissionsOf(std::uintptr_t address) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    unsigned long long begin = 0, end = 0;
    char perms[5] = {};
    if (std::sscanf(line.c_str(), "%llx-%llx %4s", &begin, &end, perms) == 3 && address >= begin &&
        address < end)
      return perms;
  }
  return "";
}

struct Args5 {
  std::int64_t a, b, c, d, e;
  bool operator==(const Args5&) const = default;
};
// Handlers are reached through a bare address and get no context, so they leave what they saw in
// globals. A test has to zero the counts before it relies on them.
Args5 g_enterArgs, g_leaveArgs;
int g_enterCalls = 0, g_leaveCalls = 0;

// Has to use the same calling convention as the hand-written code, or the five arguments would be
// read from the wrong registers and stack slots. The 1000 differs from the sums the target returns
// and from the other handler's 2000, so the result tells who ran.
std::int64_t LW_GAMECALL EnterHandler(std::int64_t a, std::int64_t b, std::int64_t c,
                                      std::int64_t d, std::int64_t e) {
  g_enterArgs = {a, b, c, d, e};
  ++g_enterCalls;
  return 1000;
}
std::int64_t LW_GAMECALL LeaveHandler(std::int64_t a, std::int64_t b, std::int64_t c,
                                      std::int64_t d, std::int64_t e) {
  g_leaveArgs = {a, b, c, d, e};
  ++g_leaveCalls;
  return 2000;
}

using Caller = std::int64_t(LW_GAMECALL*)(std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                                          std::int64_t);

// A fake game image: four pages mapped by the test, code written into the
// first while it is writable, then made read+execute as game code is. The
// last page is replaced by a read-only file mapping that no protection
// change can make writable.
class MachineCode : public ::testing::Test {
 protected:
  static constexpr std::size_t kPage = 0x1000;
  static constexpr std::size_t kImageSize = 4 * kPage;
  static constexpr std::size_t kTarget = 0x000, kCaller1 = 0x100, kCaller2 = 0x200;
  // The instructions before it take 4 + 5 + 5 = 14 bytes; the static_assert in WriteCaller guards
  // it.
  static constexpr std::size_t kSiteInCaller = 14;  // where the E8 sits in a caller

  void SetUp() override {
    void* image = mmap(nullptr, kImageSize, PROT_READ | PROT_WRITE | PROT_EXEC,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(image, MAP_FAILED);
    image_ = static_cast<unsigned char*>(image);
    base_ = reinterpret_cast<std::uintptr_t>(image);

    // target(a, b, c, d, e) = a + b + c + d + e, ms_abi
    const unsigned char target[] = {
        0x48, 0x8D, 0x04, 0x11,        // lea rax, [rcx + rdx]
        0x4C, 0x01, 0xC0,              // add rax, r8
        0x4C, 0x01, 0xC8,              // add rax, r9
        0x48, 0x03, 0x44, 0x24, 0x28,  // add rax, [rsp + 0x28]
        0xC3,                          // ret
    };
    // The fifth argument lies at rsp + 0x28, past the 8-byte return address and the 0x20 bytes of
    // shadow space that ms_abi callers leave.
    std::memcpy(image_ + kTarget, target, sizeof target);
    WriteCaller(kCaller1);
    WriteCaller(kCaller2);
    ASSERT_EQ(mprotect(image_, kPage, PROT_READ | PROT_EXEC), 0);

    char path[] = "/tmp/lw-readonly-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::vector<unsigned char> page(kPage, 0x90);
    page[0x100] = 0xE8;  // a call site of its own
    ASSERT_EQ(write(fd, page.data(), page.size()), static_cast<ssize_t>(page.size()));
    // Reopened read-only on purpose: a shared mapping of a descriptor without write access cannot
    // be made writable by mprotect, whereas a private one could. The unlinked file lives until the
    // mapping goes.
    close(fd);
    fd = open(path, O_RDONLY);
    unlink(path);
    ASSERT_GE(fd, 0);
    readOnly_ = image_ + 3 * kPage;
    void* mapped = mmap(readOnly_, kPage, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0);
    close(fd);
    ASSERT_EQ(mapped, readOnly_);
  }
  void TearDown() override {
    if (image_) munmap(image_, kImageSize);
  }

  // caller(a, b, c, d, e): calls target with the same five arguments, ms_abi.
  void WriteCaller(std::size_t at) {
    // Taking 0x38 bytes makes rsp a multiple of 16 again after the return address, and moves the
    // incoming fifth argument from rsp + 0x28 to rsp + 0x60. It is copied to rsp + 0x20, where the
    // target finds it at 0x28 once the call has pushed its return address. The other four stay in
    // their registers.
    static constexpr unsigned char kCode[] = {
        0x48, 0x83, 0xEC, 0x38,        // sub rsp, 0x38
        0x48, 0x8B, 0x44, 0x24, 0x60,  // mov rax, [rsp + 0x60]   (e)
        0x48, 0x89, 0x44, 0x24, 0x20,  // mov [rsp + 0x20], rax
        0xE8, 0,    0,    0,    0,     // call target
        0x48, 0x83, 0xC4, 0x38,        // add rsp, 0x38
        0xC3,                          // ret
    };
    static_assert(kCode[kSiteInCaller] == 0xE8);
    std::memcpy(image_ + at, kCode, sizeof kCode);
    // The call's displacement counts from the end of its five bytes.
    auto displ = static_cast<std::int32_t>(static_cast<std::int64_t>(kTarget) -
                                           static_cast<std::int64_t>(at + kSiteInCaller + 5));
    // For kCaller1 this is 0 - (0x100 + 14 + 5) = -0x113.
    std::memcpy(image_ + at + kSiteInCaller + 1, &displ, 4);
  }

  std::uintptr_t Site(std::size_t caller) const { return base_ + caller + kSiteInCaller; }
  Caller CallerAt(std::size_t at) const { return reinterpret_cast<Caller>(base_ + at); }

  unsigned char* image_ = nullptr;
  unsigned char* readOnly_ = nullptr;
  std::uintptr_t base_ = 0;
};

std::uint64_t Read64(std::uintptr_t at) {
  std::uint64_t value = 0;
  // Copied bytewise because the displacement at site + 1 and the address 6 bytes into a stub need
  // not be aligned.
  std::memcpy(&value, reinterpret_cast<const void*>(at), sizeof value);
  return value;
}
std::int32_t Read32(std::uintptr_t at) {
  std::int32_t value = 0;
  std::memcpy(&value, reinterpret_cast<const void*>(at), sizeof value);
  return value;
}

TEST_F(MachineCode, CallHooksRunTheHandlerWithTheCallersArguments) {
  ImageAt memory(base_);
  BranchTrampoline trampoline(memory);
  trampoline.ReserveBelowImage();
  ASSERT_NE(trampoline.m_base, nullptr);
  const auto block = reinterpret_cast<std::uintptr_t>(trampoline.m_base);
  EXPECT_LT(block, base_);
  EXPECT_GE(block, base_ - 0x78000000 - 0x10000);

  // Before: the calls reach the game's target.
  EXPECT_EQ(CallerAt(kCaller1)(1, 2, 3, 4, 5), 15);
  EXPECT_EQ(CallerAt(kCaller2)(10, 20, 30, 40, 50), 150);

  ASSERT_TRUE(
      trampoline.InstallCallHook(Site(kCaller1), reinterpret_cast<std::uintptr_t>(&EnterHandler)));
  ASSERT_TRUE(
      trampoline.InstallCallHook(Site(kCaller2), reinterpret_cast<std::uintptr_t>(&LeaveHandler)));
  EXPECT_EQ(trampoline.used, 28u);
  EXPECT_EQ(PermissionsOf(Site(kCaller1)).substr(0, 3), "r-x");  // protection restored

  // Sites: E8 and the displacement to their stubs, 14 bytes apart.
  const std::uintptr_t stubs[] = {block, block + 14};
  const std::uintptr_t sites[] = {Site(kCaller1), Site(kCaller2)};
  const std::uintptr_t handlers[] = {reinterpret_cast<std::uintptr_t>(&EnterHandler),
                                     reinterpret_cast<std::uintptr_t>(&LeaveHandler)};
  for (int i = 0; i < 2; ++i) {
    const auto* site = reinterpret_cast<const unsigned char*>(sites[i]);
    EXPECT_EQ(site[0], 0xE8) << i;
    EXPECT_EQ(static_cast<std::int64_t>(Read32(sites[i] + 1)),
              static_cast<std::int64_t>(stubs[i]) - static_cast<std::int64_t>(sites[i] + 5))
        << i;
    const auto* stub = reinterpret_cast<const unsigned char*>(stubs[i]);
    // This is jmp qword ptr [rip + 0]: it reads its target from the eight bytes right after it, so
    // the handler may lie at any distance.
    const unsigned char jump[] = {0xFF, 0x25, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(stub, jump, sizeof jump), 0) << i;
    EXPECT_EQ(Read64(stubs[i] + 6), handlers[i]) << i;
  }

  // After: each call runs its handler with every argument, registers and
  // stack, and returns the handler's result to the caller.
  g_enterCalls = g_leaveCalls = 0;
  EXPECT_EQ(CallerAt(kCaller1)(1, 2, 3, 4, 5), 1000);
  EXPECT_EQ(g_enterCalls, 1);
  EXPECT_EQ(g_enterArgs, (Args5{1, 2, 3, 4, 5}));
  // Values wider than 32 bits and a negative one show that no argument is cut on its way.
  EXPECT_EQ(CallerAt(kCaller2)(-1, 1LL << 40, 7, 8, 0x7FFFFFFFFFFFFFFF), 2000);
  EXPECT_EQ(g_leaveCalls, 1);
  EXPECT_EQ(g_leaveArgs, (Args5{-1, 1LL << 40, 7, 8, 0x7FFFFFFFFFFFFFFF}));
  EXPECT_EQ(g_enterCalls, 1);
}

TEST_F(MachineCode, SiteThatCannotBeMadeWritableIsSkipped) {
  ImageAt memory(base_);
  BranchTrampoline trampoline(memory);
  trampoline.ReserveBelowImage();
  ASSERT_NE(trampoline.m_base, nullptr);
  const std::uintptr_t site = reinterpret_cast<std::uintptr_t>(readOnly_) + 0x100;
  unsigned char before[5];
  std::memcpy(before, readOnly_ + 0x100, 5);

  testing::internal::CaptureStdout();
  EXPECT_FALSE(trampoline.InstallCallHook(site, reinterpret_cast<std::uintptr_t>(&EnterHandler)));
  std::vector<std::string> log = lw_test::Lines(testing::internal::GetCapturedStdout());
  EXPECT_EQ(std::memcmp(before, readOnly_ + 0x100, 5), 0);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("hook skipped"), std::string::npos) << log[0];
  // The stub it would have used is handed to the next hook.
  EXPECT_EQ(trampoline.used, 0u);
  ASSERT_TRUE(
      trampoline.InstallCallHook(Site(kCaller1), reinterpret_cast<std::uintptr_t>(&EnterHandler)));
  EXPECT_EQ(Read32(Site(kCaller1) + 1),
            static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(trampoline.m_base) -
                                      static_cast<std::intptr_t>(Site(kCaller1) + 5)));
}

TEST_F(MachineCode, SwapTableEntryAnswersThePreviousEntryAndSwapsBack) {
  // A read-only table, as the game's virtual tables are.
  void* page = mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  auto* table = static_cast<std::uintptr_t*>(page);
  // Distinct values let the answer 0x1004 prove which entry was swapped, and let the last loop
  // catch a write to a neighbour.
  for (std::uintptr_t i = 0; i < 8; ++i) table[i] = 0x1000 + i;
  ASSERT_EQ(mprotect(page, kPage, PROT_READ), 0);
  const auto entry = reinterpret_cast<std::uintptr_t>(&table[4]);

  EXPECT_EQ(lw::patch::SwapTableEntry(entry, 0xABCDEF), 0x1004u);
  EXPECT_EQ(table[4], 0xABCDEFu);
  EXPECT_EQ(PermissionsOf(entry).substr(0, 3), "r--");
  EXPECT_EQ(lw::patch::SwapTableEntry(entry, 0x1004), 0xABCDEFu);
  for (std::uintptr_t i = 0; i < 8; ++i) EXPECT_EQ(table[i], 0x1000 + i) << i;
  munmap(page, kPage);

  // A file mapped read-only refuses to become writable: nothing changes.
  const auto fixed = reinterpret_cast<std::uintptr_t>(readOnly_) + 0x200;
  // The page is filled with 0x90, so the entry held is not 0 and the answer 0 can be told apart as
  // a refusal.
  const std::uint64_t held = Read64(fixed);
  EXPECT_EQ(lw::patch::SwapTableEntry(fixed, 0xABCDEF), 0u);
  EXPECT_EQ(Read64(fixed), held);
}

}  // namespace
