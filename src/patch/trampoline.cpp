#include "patch/trampoline.h"

#include <atomic>
#include <cinttypes>
#include <cstring>

#include "log/log.h"

namespace lw::patch {
namespace {

constexpr const char* kModule = "patch/trampoline.cpp";

constinit PlatformMemory g_platformMemory;
constinit BranchTrampoline g_trampoline;

}  // namespace

MemoryOps& DefaultMemory() noexcept { return g_platformMemory; }

BranchTrampoline& Trampoline() noexcept { return g_trampoline; }

BranchTrampoline::~BranchTrampoline() { Release(); }

void BranchTrampoline::Release() {
  if (m_base) Memory().Release(m_base, capacity);
  m_base = nullptr;
  capacity = 0;
  used = 0;
}

void BranchTrampoline::ReserveBelowImage() {
  if (m_base) return;
  MemoryOps& memory = Memory();
  const std::uintptr_t base = memory.ImageBase();
  // An image closer than the search range to address 0 limits the walk at 0.
  const std::uintptr_t lowerLimit =
      base > kTrampolineSearchRange ? base - kTrampolineSearchRange : 0;
  if (base == 0) {
    LogMessage("couldn't allocate trampoline, no free space before image");
    return;
  }
  std::uintptr_t address = base - 1;
  for (;;) {
    platform::RegionInfo region;
    if (!memory.QueryRegion(address, &region)) {
      LogMessage("VirtualQuery failed: %08X", static_cast<unsigned>(memory.LastError()));
      return;
    }
    if (region.state == platform::kMemFree && region.size >= kTrampolineSize) {
      // Unsigned arithmetic: a made-up region at the top of the space wraps, never UB.
      std::uintptr_t top = region.base + region.size - kTrampolineSize;
      if (void* block = memory.AllocateAt(top, kTrampolineSize)) {
        m_base = block;
        capacity = kTrampolineSize;
        used = 0;
        return;
      }
      LogMessage("trampoline alloc %016" PRIX64 "x%016" PRIX64 " failed (%08X)",
                 static_cast<std::uint64_t>(top), static_cast<std::uint64_t>(kTrampolineSize),
                 static_cast<unsigned>(memory.LastError()));
    }
    // Next: the byte below this region. A region at address 0, or one that
    // does not lie below the address asked about, ends the walk rather than
    // wrapping or going round in circles.
    if (region.base == 0 || region.base > address || region.base - 1 < lowerLimit) {
      LogMessage("couldn't allocate trampoline, no free space before image");
      return;
    }
    address = region.base - 1;
  }
}

bool BranchTrampoline::InstallCallHook(std::uintptr_t site, std::uintptr_t handler) {
  if (!m_base) AssertionFailed(kModule, __LINE__, "m_base");
  if (capacity < used || capacity - used < kCallStubSize)
    AssertionFailed(kModule, __LINE__, "result");
  auto stub = reinterpret_cast<std::uintptr_t>(m_base) + used;
  used += kCallStubSize;

  // jmp qword ptr [rip+0], followed by the target.
  unsigned char stubBytes[kCallStubSize] = {0xFF, 0x25, 0x00, 0x00, 0x00, 0x00};
  const std::uint64_t target = handler;
  std::memcpy(stubBytes + 6, &target, sizeof target);
  std::memcpy(reinterpret_cast<void*>(stub), stubBytes, sizeof stubBytes);

  // Wrapping difference taken as signed: defined for every pair of addresses.
  const auto trampolineDispl = static_cast<std::int64_t>(stub - (site + 5));
  if (!((trampolineDispl >= INT32_MIN) && (trampolineDispl <= INT32_MAX)))
    AssertionFailed(kModule, __LINE__,
                    "(trampolineDispl >= _I32_MIN) && (trampolineDispl <= _I32_MAX)");

  unsigned char call[5] = {0xE8};
  const auto displ32 = static_cast<std::int32_t>(trampolineDispl);
  std::memcpy(call + 1, &displ32, sizeof displ32);

  MemoryOps& memory = Memory();
  std::uint32_t oldProtection = 0;
  if (!memory.Protect(site, sizeof call, platform::kPageExecuteReadWrite, &oldProtection)) {
    LogMessage("couldn't make call site %016" PRIX64 " writable (%08X), hook skipped",
               static_cast<std::uint64_t>(site), static_cast<unsigned>(memory.LastError()));
    used -= kCallStubSize;  // the stub was never reachable; hand it out again
    return false;
  }
  // Four bytes in one store, then the fifth.
  std::uint32_t head = 0;
  std::memcpy(&head, call, sizeof head);
  std::memcpy(reinterpret_cast<void*>(site), &head, sizeof head);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  *reinterpret_cast<volatile unsigned char*>(site + 4) = call[4];
  std::uint32_t ignored = 0;
  memory.Protect(site, sizeof call, oldProtection, &ignored);
  return true;
}

namespace {

// False, with the entry untouched, when it can't be made writable.
bool SwapEntry(std::uintptr_t entry, std::uintptr_t newPointer, MemoryOps& memory,
               std::uintptr_t* previousOut) {
  std::uint32_t oldProtection = 0;
  if (!memory.Protect(entry, sizeof(std::uintptr_t), platform::kPageExecuteReadWrite,
                      &oldProtection))
    return false;
  std::uintptr_t previous = 0;
  if (entry % alignof(std::uintptr_t) == 0) {
    // Table entries are aligned: one 64-bit load and one 64-bit store.
    auto* slot = reinterpret_cast<volatile std::uintptr_t*>(entry);
    previous = *slot;
    *slot = newPointer;
  } else {
    std::memcpy(&previous, reinterpret_cast<const void*>(entry), sizeof previous);
    std::memcpy(reinterpret_cast<void*>(entry), &newPointer, sizeof newPointer);
  }
  std::uint32_t ignored = 0;
  memory.Protect(entry, sizeof(std::uintptr_t), oldProtection, &ignored);
  *previousOut = previous;
  return true;
}

}  // namespace

std::uintptr_t SwapTableEntry(std::uintptr_t entry, std::uintptr_t newPointer) {
  return SwapTableEntry(entry, newPointer, DefaultMemory());
}

std::uintptr_t SwapTableEntry(std::uintptr_t entry, std::uintptr_t newPointer, MemoryOps& memory) {
  std::uintptr_t previous = 0;
  SwapEntry(entry, newPointer, memory, &previous);
  return previous;
}

bool SwapTableEntry(const char* tableName, std::uintptr_t table, std::size_t slot,
                    std::uintptr_t newPointer, MemoryOps& memory, std::uintptr_t* previous) {
  const std::uintptr_t entry = table + slot * sizeof(std::uintptr_t);
  *previous = 0;
  if (SwapEntry(entry, newPointer, memory, previous)) return true;
  LogMessage("couldn't make entry %u of the %s table at %016" PRIX64
             " writable (%08X), hook skipped",
             static_cast<unsigned>(slot), tableName, static_cast<std::uint64_t>(entry),
             static_cast<unsigned>(memory.LastError()));
  return false;
}

}  // namespace lw::patch
