#pragma once
// The memory services the patching code needs, behind one small interface so
// that the trampoline's placement can be exercised over a made-up address map.
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace lw::patch {

class MemoryOps {
 public:
  virtual std::uintptr_t ImageBase() = 0;
  virtual bool QueryRegion(std::uintptr_t address, platform::RegionInfo* info) = 0;
  virtual void* AllocateAt(std::uintptr_t address, std::size_t size) = 0;
  virtual void Release(void* block, std::size_t size) = 0;
  virtual bool Protect(std::uintptr_t address, std::size_t size, std::uint32_t protection,
                       std::uint32_t* oldProtection) = 0;
  virtual std::uint32_t LastError() = 0;

 protected:
  constexpr MemoryOps() = default;
  // Never deleted through this interface.
  ~MemoryOps() = default;
};

// The real thing: lw::platform.
class PlatformMemory : public MemoryOps {
 public:
  constexpr PlatformMemory() = default;
  std::uintptr_t ImageBase() override { return platform::ImageBase(); }
  bool QueryRegion(std::uintptr_t address, platform::RegionInfo* info) override {
    return platform::QueryRegion(address, info);
  }
  void* AllocateAt(std::uintptr_t address, std::size_t size) override {
    return platform::AllocateAt(address, size);
  }
  void Release(void* block, std::size_t size) override { platform::Release(block, size); }
  bool Protect(std::uintptr_t address, std::size_t size, std::uint32_t protection,
               std::uint32_t* oldProtection) override {
    return platform::Protect(address, size, protection, oldProtection);
  }
  std::uint32_t LastError() override { return platform::LastError(); }
};

// A process-wide PlatformMemory.
MemoryOps& DefaultMemory() noexcept;

}  // namespace lw::patch
