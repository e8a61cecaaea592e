#include "image/rollover_code.h"

#include <initializer_list>
#include <utility>

namespace sim {
namespace {

class Code {
 public:
  void Bytes(std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) bytes_.push_back(b);
  }
  void U32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  // A call whose displacement the planter writes later.
  std::size_t Call() {
    std::size_t at = bytes_.size();
    Bytes({0xE8, 0, 0, 0, 0});
    return at;
  }
  std::size_t Size() const { return bytes_.size(); }
  std::vector<std::uint8_t>& Take() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

RolloverCode MakeRolloverCode(bool breakUpdateSite, bool breakClearSite) {
  RolloverCode result;
  Code c;
  // clang-format off
  // Stack at entry is 8 mod 16; three pushes and 0x30 make it 0 mod 16 at
  // each call, with 32 bytes of shadow space and a spill slot at rsp+0x20.
  c.Bytes({0x53});                    // push rbx
  c.Bytes({0x56});                    // push rsi
  c.Bytes({0x57});                    // push rdi
  c.Bytes({0x48, 0x83, 0xEC, 0x30});  // sub rsp, 30h
  c.Bytes({0x48, 0x8B, 0xF9});        // mov rdi, rcx          ; rollover, kept across the calls
  c.Bytes({0x41, 0x0F, 0xB6, 0xF0});  // movzx esi, r8b        ; update or clear, kept too
  c.Bytes({0x40, 0x84, 0xF6});        // test sil, sil
  // jz to the clear call: over mov rcx,rdi (3), the update call (5) and the
  // jump over the clear call (2, or 5 when the site is broken).
  std::uint8_t skip = breakUpdateSite ? 13 : 10;
  c.Bytes({0x74, skip});              // jz clear
  c.Bytes({0x48, 0x8B, 0xCF});        // mov rcx, rdi          ; rdx is still the target
  result.updateCall = c.Call();       // call HUDRollover::UpdateElements
  if (breakUpdateSite)
    c.Bytes({0xE9, 0x05, 0, 0, 0});   // jmp after (near form)
  else
    c.Bytes({0xEB, 0x05});            // jmp after
  result.clearCall = c.Call();        // clear: call HUDRollover::ClearElements ; rcx = rollover
  c.Bytes({0x48, 0x8D, 0x9F});        // after: lea rbx, [rdi + prompt]
  c.U32(kRolloverPromptOffset);
  if (breakClearSite)
    c.Bytes({0x31, 0xD2});            // xor edx, edx (the other encoding)
  else
    c.Bytes({0x33, 0xD2});            // xor edx, edx
  c.Bytes({0x48, 0x8B, 0xCB});        // mov rcx, rbx
  result.refreshCall = c.Call();      // call the prompt refresh
  c.Bytes({0x40, 0x88, 0x74, 0x24, 0x20});  // mov [rsp+20h], sil
  c.Bytes({0x0F, 0xB6, 0x44, 0x24, 0x20});  // movzx eax, byte [rsp+20h]
  c.Bytes({0x48, 0x83, 0xC4, 0x30});  // add rsp, 30h
  c.Bytes({0x5F});                    // pop rdi
  c.Bytes({0x5E});                    // pop rsi
  c.Bytes({0x5B});                    // pop rbx
  c.Bytes({0xC3});                    // ret
  // clang-format on
  result.bytes = std::move(c.Take());
  return result;
}

}  // namespace sim
