#include "image/x86_filler.h"

#include <cstring>
#include <initializer_list>

#include "image/rng.h"

namespace sim {
namespace {

class Emitter {
 public:
  Emitter(std::uint8_t* out, std::size_t size) : out_(out), size_(size) {}
  bool Full() const { return at_ >= size_; }
  std::size_t Position() const { return at_; }
  void Byte(std::uint32_t b) {
    if (at_ < size_) out_[at_] = static_cast<std::uint8_t>(b);
    ++at_;
  }
  void Bytes(std::initializer_list<std::uint32_t> bytes) {
    for (std::uint32_t b : bytes) Byte(b);
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) Byte(v >> (8 * i));
  }

 private:
  std::uint8_t* out_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::uint32_t ModRm(std::uint32_t mod, std::uint32_t reg, std::uint32_t rm) {
  return (mod << 6) | ((reg & 7) << 3) | (rm & 7);
}

// Frame offsets and field offsets are small multiples of 8, mostly.
std::uint32_t Disp8(Rng& r) {
  static const std::uint8_t common[] = {0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0x40,
                                        0x48, 0x50, 0x58, 0x60, 0x68, 0x70, 0x78, 0xF0};
  return r.Percent(85) ? r.Pick(common) : r.Below(256);
}

// Call and jump distances inside a large image: small magnitudes, so the top
// bytes are 00 or FF.
std::uint32_t Rel32(Rng& r) {
  auto magnitude = static_cast<std::uint32_t>(r.Below(0x2000000));
  return r.Percent(50) ? magnitude : static_cast<std::uint32_t>(0u - magnitude);
}

// Data the code refers to lies after it: mostly positive, up to 64 MiB.
std::uint32_t RipDisp(Rng& r) { return r.Below(0x4000000); }

std::uint32_t Rex(Rng& r) {
  static const std::uint8_t prefixes[] = {0x48, 0x48, 0x48, 0x48, 0x48, 0x4C, 0x4C, 0x49, 0x4D};
  return r.Pick(prefixes);
}

// A memory operand [reg + disp8] or [reg + disp32] after an opcode.
void MemoryOperand(Emitter& e, Rng& r, std::uint32_t reg) {
  std::uint32_t base = r.Below(8);
  if (base == 5 && r.Percent(50)) base = 3;  // rbp-based less often than others
  bool wide = r.Percent(15);
  e.Byte(ModRm(wide ? 2 : 1, reg, base));
  if (base == 4) e.Byte(0x24);  // [rsp + ...]: SIB
  if (wide)
    e.U32(r.Below(0x400) * 8);
  else
    e.Byte(Disp8(r));
}

void Instruction(Emitter& e, Rng& r) {
  const std::uint32_t choice = r.Below(100);
  const std::uint32_t reg = r.Below(8);
  if (choice < 18) {  // mov r64, [m] / mov [m], r64
    e.Byte(Rex(r));
    e.Byte(r.Percent(60) ? 0x8B : 0x89);
    MemoryOperand(e, r, reg);
  } else if (choice < 26) {  // mov r64, r64
    e.Byte(Rex(r));
    e.Byte(r.Percent(70) ? 0x8B : 0x89);
    e.Byte(ModRm(3, reg, r.Below(8)));
  } else if (choice < 33) {  // RIP-relative mov/lea of a global
    static const std::uint8_t opcodes[] = {0x8B, 0x8B, 0x8D, 0x8D, 0x89};
    e.Byte(r.Percent(85) ? 0x48 : 0x4C);
    e.Byte(r.Pick(opcodes));
    e.Byte(ModRm(0, reg, 5));
    e.U32(RipDisp(r));
  } else if (choice < 43) {  // call rel32
    e.Byte(0xE8);
    e.U32(Rel32(r));
  } else if (choice < 47) {  // call through a table or a pointer
    if (r.Percent(30)) {
      e.Bytes({0xFF, 0x15});
      e.U32(RipDisp(r));
    } else {
      e.Byte(0xFF);
      e.Byte(ModRm(r.Percent(80) ? 1 : 2, 2, r.Below(4)));
      if (r.Percent(80))
        e.Byte(Disp8(r));
      else
        e.U32(r.Below(0x80) * 8);
    }
  } else if (choice < 53) {  // lea r64, [rsp/reg + disp8]
    e.Byte(Rex(r));
    e.Byte(0x8D);
    MemoryOperand(e, r, reg);
  } else if (choice < 60) {  // test / cmp
    static const std::uint8_t forms[] = {0x85, 0x85, 0x3B, 0x39, 0x84};
    std::uint8_t op = r.Pick(forms);
    if (op != 0x84 || r.Percent(30)) e.Byte(Rex(r));
    e.Byte(op);
    e.Byte(ModRm(3, reg, r.Percent(60) ? reg : r.Below(8)));
  } else if (choice < 64) {  // cmp/add/sub with imm8
    if (r.Percent(60)) e.Byte(0x48);
    e.Byte(0x83);
    static const std::uint8_t ops[] = {7, 7, 0, 5, 4};
    e.Byte(ModRm(3, r.Pick(ops), reg));
    e.Byte(r.Percent(70) ? r.Below(16) : r.Below(256));
  } else if (choice < 72) {  // short jumps
    static const std::uint8_t jcc[] = {0x74, 0x74, 0x75, 0x75, 0xEB, 0xEB, 0x72,
                                       0x73, 0x76, 0x77, 0x7C, 0x7D, 0x7E, 0x7F};
    e.Byte(r.Pick(jcc));
    e.Byte(r.Below(0x60));
  } else if (choice < 75) {  // near jumps
    if (r.Percent(70)) {
      e.Byte(0x0F);
      e.Byte(r.Percent(50) ? 0x84 : 0x85);
    } else {
      e.Byte(0xE9);
    }
    e.U32(r.Below(0x800));
  } else if (choice < 78) {  // xor r32, r32
    if (r.Percent(30)) e.Byte(0x45);
    e.Byte(0x33);
    e.Byte(ModRm(3, reg, reg));
  } else if (choice < 81) {  // mov r32, imm32 / mov r8, imm8
    if (r.Percent(50)) {
      e.Byte(0xB8 + reg);
      e.U32(r.Percent(80) ? r.Below(0x100) : r.Below(0x10000));
    } else {
      e.Byte(0xB0 + reg);
      e.Byte(r.Below(0xA0));
    }
  } else if (choice < 86) {  // SSE scalar float
    static const std::uint8_t ops[] = {0x10, 0x11, 0x58, 0x59, 0x5C, 0x2C, 0x2A};
    if (r.Percent(70)) {
      e.Bytes({0xF3, 0x0F, r.Pick(ops)});
      MemoryOperand(e, r, reg);
    } else {
      static const std::uint8_t reg_ops[] = {0x28, 0x57, 0x2F};
      e.Bytes({0x0F, r.Pick(reg_ops), ModRm(3, reg, r.Below(8))});
    }
  } else if (choice < 89) {  // movzx / setcc
    if (r.Percent(60)) {
      e.Bytes({0x0F, r.Percent(60) ? 0xB6u : 0xB7u});
      MemoryOperand(e, r, reg);
    } else {
      e.Bytes({0x0F, 0x94u + r.Below(2), ModRm(3, 0, reg)});
    }
  } else if (choice < 92) {  // stores of immediates
    if (r.Percent(50)) {
      e.Byte(0xC6);
      MemoryOperand(e, r, 0);
      e.Byte(r.Below(2));
    } else {
      e.Byte(0xC7);
      MemoryOperand(e, r, 0);
      e.U32(r.Below(0x100));
    }
  } else if (choice < 95) {  // shifts, inc/dec
    if (r.Percent(50)) {
      if (r.Percent(50)) e.Byte(0x48);
      e.Bytes({0xC1, ModRm(3, 4 + r.Below(2), reg), 1 + r.Below(31)});
    } else {
      if (r.Percent(60)) e.Byte(0x48);
      e.Bytes({0xFF, ModRm(3, r.Below(2), reg)});
    }
  } else if (choice < 97) {  // reference counting
    e.Bytes({0xF0, 0xFF, ModRm(1, r.Below(2), r.Below(4)), 0x28 + 8 * r.Below(2)});
  } else {  // nops
    if (r.Percent(50))
      e.Byte(0x90);
    else
      e.Bytes({0x0F, 0x1F, 0x44, 0x00, 0x00});
  }
}

void Prologue(Emitter& e, Rng& r) {
  switch (r.Below(5)) {
    case 0:
      e.Bytes({0x48, 0x89, 0x5C, 0x24, 0x08});
      if (r.Percent(60)) e.Bytes({0x48, 0x89, 0x74, 0x24, 0x10});
      e.Byte(0x57);
      e.Bytes({0x48, 0x83, 0xEC, 0x20 + 0x10 * r.Below(3)});
      break;
    case 1:
      e.Bytes({0x40, 0x53, 0x48, 0x83, 0xEC, 0x20 + 0x10 * r.Below(2)});
      break;
    case 2:
      e.Bytes({0x48, 0x83, 0xEC, 0x28 + 0x10 * r.Below(3)});
      break;
    case 3:
      e.Bytes({0x48, 0x8B, 0xC4, 0x48, 0x89, 0x58, 0x08, 0x55, 0x56, 0x57});
      e.Bytes({0x48, 0x81, 0xEC});
      e.U32(0x80 + 0x10 * r.Below(32));
      break;
    default:
      break;  // a leaf
  }
}

void Epilogue(Emitter& e, Rng& r) {
  switch (r.Below(3)) {
    case 0:
      e.Bytes({0x48, 0x83, 0xC4, 0x20 + 0x10 * r.Below(3), 0x5F});
      break;
    case 1:
      e.Bytes({0x48, 0x83, 0xC4, 0x28, 0x5B});
      break;
    default:
      break;
  }
  e.Byte(0xC3);
}

}  // namespace

void FillX86Code(std::uint8_t* out, std::size_t size, std::uint64_t seed) {
  Rng r(seed);
  Emitter e(out, size);
  while (!e.Full()) {
    Prologue(e, r);
    const std::uint32_t body = 6 + r.Below(60);
    for (std::uint32_t i = 0; i < body && !e.Full(); ++i) Instruction(e, r);
    Epilogue(e, r);
    while (e.Position() % 16 != 0 && !e.Full()) e.Byte(0xCC);  // int3 between functions
  }
}

namespace {

// Lowest position p in [from, limit) where the pattern matches, found by
// looking for its literal byte at `probe` with memchr; `limit` when none.
std::size_t FirstMatchFrom(const PatternBytes& s, const std::uint8_t* data, std::size_t size,
                           std::size_t from, std::size_t limit, std::size_t probe) {
  if (s.size() > size) return limit;
  const std::size_t fits = size - s.size() + 1;
  const std::size_t end = limit < fits ? limit : fits;
  if (probe == s.size()) return from < end ? from : limit;  // no literal: matches anywhere
  for (std::size_t p = from; p < end;) {
    const void* hit = std::memchr(data + p + probe, s.bytes[probe], end - p);
    if (!hit) break;
    p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data) - probe;
    if (s.MatchesAt(data + p)) return p;
    ++p;
  }
  return limit;
}

std::size_t FirstLiteral(const PatternBytes& s) {
  std::size_t first = 0;
  while (first < s.size() && !s.literal[first]) ++first;
  return first;
}

}  // namespace

std::size_t FirstMatch(const PatternBytes& s, const std::uint8_t* data, std::size_t size,
                       std::size_t limit) {
  if (s.size() > size) return limit;
  return FirstMatchFrom(s, data, size, 0, limit, FirstLiteral(s));
}

bool PlantSignatures(std::uint8_t* code, std::size_t size, const std::vector<Plant>& plants,
                     std::uint64_t seed, std::string* error) {
  Rng r(seed ^ 0x5157A11Eull);
  std::vector<bool> owned(size, false);
  std::vector<PatternBytes> signatures;
  auto own = [&](std::size_t at, std::uint8_t value, const Plant& plant) {
    if (at >= size) {
      *error = "'" + plant.pattern + "' does not fit in the code";
      return false;
    }
    if (owned[at] && code[at] != value) {
      *error = "'" + plant.pattern + "' overlaps another plant with different bytes";
      return false;
    }
    code[at] = value;
    owned[at] = true;
    return true;
  };

  for (const Plant& plant : plants) {
    signatures.push_back(ParsePattern(plant.pattern));
    const PatternBytes& s = signatures.back();
    for (std::size_t i = 0; i < s.size(); ++i)
      if (s.literal[i] && !own(plant.at + i, s.bytes[i], plant)) return false;
  }
  for (const Plant& plant : plants) {
    for (const auto& [offset, value] : plant.fill)
      if (!own(plant.at + offset, value, plant)) return false;
  }
  // Wildcards nobody filled keep the filler's bytes, which are code-like
  // already; they become part of the plant.
  for (std::size_t k = 0; k < plants.size(); ++k) {
    for (std::size_t i = 0; i < signatures[k].size(); ++i) owned[plants[k].at + i] = true;
  }

  // Each signature is looked for by its literal byte rarest in the code: the
  // same first matches as any other, far fewer candidates in large images.
  std::vector<std::size_t> count(256, 0);
  for (std::size_t i = 0; i < size; ++i) ++count[code[i]];
  std::vector<std::size_t> probes;
  for (const PatternBytes& s : signatures) {
    std::size_t probe = FirstLiteral(s);
    for (std::size_t i = probe; i < s.size(); ++i)
      if (s.literal[i] && count[s.bytes[i]] < count[s.bytes[probe]]) probe = i;
    probes.push_back(probe);
  }

  // Break every earlier chance match, then look again: a changed byte could,
  // however unlikely, complete another pattern somewhere. A match made by a
  // change covers the changed byte, so each search goes on from the first
  // position that could, and a later pass looks only around the bytes
  // changed since the signature's last search.
  static const std::uint8_t replacements[] = {0x90, 0xCC, 0x00, 0x48, 0x8B, 0xC3};
  std::vector<std::size_t> changes;                        // changed positions, in order
  std::vector<std::size_t> seenChanges(plants.size(), 0);  // changes before each one's search
  for (int pass = 0; pass < 100; ++pass) {
    bool changed = false;
    for (std::size_t k = 0; k < plants.size(); ++k) {
      const PatternBytes& s = signatures[k];
      const std::size_t at = plants[k].at;
      std::size_t from = 0;
      if (pass > 0) {
        // Only a window ending at a byte changed since the last search can
        // hold a new match; the search goes on from the lowest that does.
        from = at;
        for (std::size_t c = seenChanges[k]; c < changes.size(); ++c) {
          const std::size_t low = changes[c] + 1 > s.size() ? changes[c] + 1 - s.size() : 0;
          for (std::size_t p = low; p <= changes[c] && p < from; ++p)
            if (p + s.size() <= size && s.MatchesAt(code + p)) from = p;
        }
      }
      for (;;) {
        std::size_t q = FirstMatchFrom(s, code, size, from, at, probes[k]);
        if (q >= at) break;
        std::size_t victim = s.size();
        for (std::size_t i = 0; i < s.size(); ++i) {
          if (s.literal[i] && !owned[q + i]) {
            victim = i;
            break;
          }
        }
        if (victim == s.size()) {
          *error = "'" + plants[k].pattern + "' also matches inside the planted bytes at " +
                   std::to_string(q);
          return false;
        }
        std::uint8_t b;
        do b = r.Pick(replacements);
        while (b == s.bytes[victim]);
        code[q + victim] = b;
        changes.push_back(q + victim);
        changed = true;
        from = q + victim + 1 > s.size() ? q + victim + 1 - s.size() : 0;
      }
      seenChanges[k] = changes.size();
    }
    if (!changed) return true;
  }
  *error = "the plants keep matching earlier after 100 passes";
  return false;
}

}  // namespace sim
