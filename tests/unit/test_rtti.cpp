#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "game/rtti.h"

namespace {

using lw::game::kTypeNameCapacity;
using lw::game::ReadTypeName;
using lw::game::UndecorateTypeName;

// The capacity handed on may be smaller than the local buffer, to test tight limits, but must not
// exceed kTypeNameCapacity, the buffer's real size.
std::string Undecorated(const std::string& decorated, std::size_t capacity = kTypeNameCapacity) {
  char out[kTypeNameCapacity];
  // The filler makes the check for an empty text meaningful: out[0] can only be '\0' afterwards if
  // the call wrote it.
  std::memset(out, 'x', sizeof out);
  if (!UndecorateTypeName(decorated, out, capacity)) {
    EXPECT_EQ(out[0], '\0') << "a failed undecoration leaves the text empty";
    return "<none>";
  }
  return out;
}

struct NameCase {
  const char* decorated;
  const char* expected;
};

// Decorated names list their parts from the inside out and end with an extra '@', so
// Inner@Middle@Outer@Top@@ reads Top::Outer::Middle::Inner. V, U and T select class, struct and
// union. A digit names an earlier part counted from 0: in Same@Ns@1@, Same is 0 and Ns is 1, which
// gives Ns::Ns::Same.
TEST(Undecorate, ClassStructAndUnionNames) {
  const NameCase cases[] = {
      {".?AVSetKeybind@ScaleformMCM@@", "class ScaleformMCM::SetKeybind"},
      {".?AVClearKeybind@ScaleformMCM@@", "class ScaleformMCM::ClearKeybind"},
      {".?AVHandler@@", "class Handler"},
      {".?AUKeybindInfo@ScaleformMCM@@", "struct ScaleformMCM::KeybindInfo"},
      {".?ATBits@Ns@@", "union Ns::Bits"},
      {".?AVInner@Middle@Outer@Top@@", "class Top::Outer::Middle::Inner"},
      // A later part may repeat an earlier one by its number.
      {".?AVSame@Ns@1@", "class Ns::Ns::Same"},
      {".?AVImpl@?A0x1b2c3d4e@Ns@@", "class Ns::`anonymous namespace'::Impl"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(Undecorated(c.decorated), c.expected) << c.decorated;
}

// After $0 a single digit stands for itself plus one, so $01 is 2; other constants are hex digits
// written A to P and closed by '@', so BA@ is 0x10, or 16, and a leading '?' negates, so ?0 is -1.
// In the basic_string case the 2 inside allocator's scope means std, because basic_string is 0 and
// char_traits<char> is 1. Nested closing brackets are expected as "> >", with the blank.
TEST(Undecorate, Templates) {
  const NameCase cases[] = {
      {".?AV?$Box@H@Outer@@", "class Outer::Box<int>"},
      {".?AV?$Map@_J_N@@", "class Map<__int64,bool>"},
      {".?AV?$GRefCountBase@VGFxFunctionHandler@@$01@@",
       "class GRefCountBase<class GFxFunctionHandler,2>"},
      {".?AV?$basic_string@DU?$char_traits@D@std@@V?$allocator@D@2@@std@@",
       "class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >"},
      {".?AV?$vector@V?$vector@H@std@@@std@@", "class std::vector<class std::vector<int> >"},
      {".?AV?$Array@$0BA@@@", "class Array<16>"},
      {".?AV?$Array@$0A@@@", "class Array<0>"},
      {".?AV?$Array@$0?0@@", "class Array<-1>"},
      {".?AV?$Box@PEAH@@", "class Box<int * __ptr64>"},
      {".?AV?$Box@PEBD@@", "class Box<char const * __ptr64>"},
      {".?AV?$Box@PEAVThing@Ns@@@@", "class Box<class Ns::Thing * __ptr64>"},
      {".?AU?$Pair@W4Color@@M@@", "struct Pair<enum Color,float>"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(Undecorated(c.decorated), c.expected) << c.decorated;
}

// Each text must be refused as a whole; a readable beginning, as in ".?AVHandler@@junk", does not
// yield a partial name.
TEST(Undecorate, WhatIsNoClassNameGivesNothing) {
  const char* cases[] = {
      "",
      ".?AW4Color@@",                    // an enum has no virtual table
      "?AVHandler@@",                    // no leading dot
      ".?AVHandler@",                    // the final '@' is missing
      ".?AVHandler@@junk",               // text after the name
      ".?AV@@",                          // no name at all
      ".?AV0@@",                         // a back-reference to nothing
      ".?AV?$Box@Z@@",                   // an argument kind that is not read
      ".?AV?$Box@H",                     // a template that never closes
      ".?AV?$Array@$0@@@",               // a constant without digits
      ".?AVBad Name@@",                  // a blank inside a name
      ".?AVH\x01@@",                     // a control character
      "class ScaleformMCM::SetKeybind",  // already undecorated
  };
  for (const char* c : cases) EXPECT_EQ(Undecorated(c), "<none>") << c;
}

TEST(Undecorate, LengthLimits) {
  // The prefix ".?AV" and the closing "@@" take 6 characters, so this text has exactly the
  // permitted length and the one with kMaxDecoratedName - 5 letters is one too long. "class " is
  // also 6 characters long, so the result needs kMaxDecoratedName + 1 bytes with its terminator,
  // and kTypeNameCapacity must not be smaller than that.
  std::string longest = ".?AV" + std::string(lw::game::kMaxDecoratedName - 6, 'N') + "@@";
  ASSERT_EQ(longest.size(), lw::game::kMaxDecoratedName);
  EXPECT_EQ(Undecorated(longest), "class " + std::string(lw::game::kMaxDecoratedName - 6, 'N'));
  EXPECT_EQ(Undecorated(".?AV" + std::string(lw::game::kMaxDecoratedName - 5, 'N') + "@@"),
            "<none>");
  // "class Handler" needs 14 bytes with its terminator.
  EXPECT_EQ(Undecorated(".?AVHandler@@", 14), "class Handler");
  // All 13 characters would fit, but not the terminator; the answer is then no name rather than a
  // shortened one.
  EXPECT_EQ(Undecorated(".?AVHandler@@", 13), "<none>");
  // Nesting is read to a fixed depth instead of recursing without bound.
  auto nested = [](int levels) {
    std::string text = ".?AV";
    for (int i = 0; i < levels; ++i) text += "?$T@V";
    text += "X@@";
    // Each level needs two '@': one ends the template's argument list, the other ends the scope of
    // T. Two levels give ".?AV?$T@V?$T@VX@@@@@@".
    for (int i = 0; i < levels; ++i) text += "@@";
    return text;
  };
  EXPECT_EQ(Undecorated(nested(2)), "class T<class T<class X> >");
  EXPECT_EQ(Undecorated(nested(20)), "<none>");
}

// A module in memory as MSVC's linker leaves one: headers at its base whose
// SizeOfImage covers it, and below its end one page that cannot be read.
class FakeModule {
 public:
  static constexpr std::size_t kPages = 4;
  static constexpr std::uintptr_t kLocator = 0x1000;
  static constexpr std::uintptr_t kTypeDescriptor = 0x1100;
  // MSVC keeps the pointer to the locator in the 8 bytes before slot 0, and an object's table
  // pointer leads to slot 0, not to the locator slot.
  static constexpr std::uintptr_t kTable = 0x1208;  // the locator slot is at 0x1200
  static constexpr std::uintptr_t kObject = 0x1300;

  // Lays out the whole chain: the object holds the table's address, the slot before the table
  // holds the locator's address, and the locator holds the descriptor's offset from the module
  // base. The two links from object to locator are absolute addresses, whereas the locator's own
  // fields are 32-bit offsets.
  explicit FakeModule(const char* decorated) {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* block = mmap(nullptr, (kPages + 1) * page_, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::runtime_error("mmap");
    base_ = static_cast<unsigned char*>(block);
    mprotect(base_ + kPages * page_, page_, PROT_NONE);
    base_[0] = 'M';
    base_[1] = 'Z';
    Put<std::uint32_t>(0x3C, 0x80);
    std::memcpy(base_ + 0x80, "PE\0\0", 4);
    // SizeOfImage is 0x50 past the NT headers: 4 bytes of signature, 20 of file header and 56 into
    // the optional header. It leaves out the unreadable page.
    Put<std::uint32_t>(0x80 + 0x50, static_cast<std::uint32_t>(kPages * page_));

    // Signature 1 marks the 64-bit form of the locator, whose fields are offsets from the module
    // base instead of pointers.
    Put<std::uint32_t>(kLocator + 0, 1);  // signature
    Put<std::int32_t>(kLocator + 12, static_cast<std::int32_t>(kTypeDescriptor));
    Put<std::int32_t>(kLocator + 16, 0x1180);  // class hierarchy, not read
    // The locator's own offset is what leads back to the base: its address minus 0x1000 is base_.
    // Moving the locator means changing this field as well.
    Put<std::int32_t>(kLocator + 20, static_cast<std::int32_t>(kLocator));
    SetName(decorated);
    Put<std::uintptr_t>(kTable - 8, Address(kLocator));
    Put<std::uintptr_t>(kTable, 0x1234);  // slot 0
    Put<std::uintptr_t>(kObject, Address(kTable));
  }
  // The length must include the unreadable page, as in the mmap call, or that page would stay
  // mapped after each module.
  ~FakeModule() { munmap(base_, (kPages + 1) * page_); }
  FakeModule(const FakeModule&) = delete;
  FakeModule& operator=(const FakeModule&) = delete;

  template <class T>
  void Put(std::uintptr_t offset, T value) {
    // Copying bytes allows offsets that are not aligned for T. The offset is not checked, so the
    // value must end within Size(); beyond that the write hits the unreadable page.
    std::memcpy(base_ + offset, &value, sizeof value);
  }
  void SetName(const char* decorated) {
    // In a 64-bit type descriptor the name follows two pointers, hence the 16. The terminator is
    // copied too, so a shorter name can replace a longer one.
    std::memcpy(base_ + kTypeDescriptor + 16, decorated, std::strlen(decorated) + 1);
  }
  std::uintptr_t Address(std::uintptr_t offset) const {
    return reinterpret_cast<std::uintptr_t>(base_) + offset;
  }
  const void* Object() const { return base_ + kObject; }
  std::size_t Size() const { return kPages * page_; }
  unsigned char* Base() { return base_; }

 private:
  std::size_t page_ = 0;
  unsigned char* base_ = nullptr;
};

// Counterpart of Undecorated for the whole walk from an object; a failed read must also leave an
// empty text.
std::string TypeName(const void* object) {
  char out[kTypeNameCapacity];
  std::memset(out, 'x', sizeof out);
  if (!ReadTypeName(object, out, sizeof out)) {
    EXPECT_EQ(out[0], '\0');
    return "<none>";
  }
  return out;
}

TEST(ReadTypeName, ReadsTheMostDerivedClassThroughTheLocator) {
  FakeModule module(".?AVSetKeybind@ScaleformMCM@@");
  EXPECT_EQ(TypeName(module.Object()), "class ScaleformMCM::SetKeybind");
}

TEST(ReadTypeName, EachLocatorCountsFromItsOwnModuleBase) {
  // Two modules at different bases with the same offsets: each name is
  // found relative to the base its own locator gives.
  FakeModule game(".?AVSetKeybind@ScaleformMCM@@");
  FakeModule other(".?AU?$Handler@H@OtherMod@@");
  EXPECT_EQ(TypeName(game.Object()), "class ScaleformMCM::SetKeybind");
  EXPECT_EQ(TypeName(other.Object()), "struct OtherMod::Handler<int>");
  // A locator whose records lie further into its module.
  other.Put<std::int32_t>(FakeModule::kLocator + 12, 0x2000);
  // The count 10 is the 9 characters of the name plus its terminator.
  std::memcpy(other.Base() + 0x2000 + 16, ".?AVFar@@", 10);
  EXPECT_EQ(TypeName(other.Object()), "class Far");
}

TEST(ReadTypeName, BrokenRecordsGiveNothing) {
  struct Case {
    const char* what;
    void (*breakIt)(FakeModule&);
  };
  // Each entry names the link it damages. The unreadable table lies at Size() + 8 so that its
  // locator slot, 8 bytes lower, falls on the first byte of the unreadable page.
  const Case cases[] = {
      {"no locator", [](FakeModule& m) { m.Put<std::uintptr_t>(FakeModule::kTable - 8, 0); }},
      {"signature 0 (a 32-bit locator)",
       [](FakeModule& m) { m.Put<std::uint32_t>(FakeModule::kLocator, 0); }},
      {"signature 2", [](FakeModule& m) { m.Put<std::uint32_t>(FakeModule::kLocator, 2); }},
      {"self-offset not leading back to the module",
       [](FakeModule& m) { m.Put<std::int32_t>(FakeModule::kLocator + 20, 0x0FF0); }},
      {"self-offset past the locator",
       [](FakeModule& m) { m.Put<std::int32_t>(FakeModule::kLocator + 20, 0x7FFFFFF0); }},
      {"negative self-offset",
       [](FakeModule& m) { m.Put<std::int32_t>(FakeModule::kLocator + 20, -16); }},
      {"type descriptor outside the module",
       [](FakeModule& m) { m.Put<std::int32_t>(FakeModule::kLocator + 12, 0x100000); }},
      {"negative type descriptor",
       [](FakeModule& m) { m.Put<std::int32_t>(FakeModule::kLocator + 12, -0x1000); }},
      {"no headers at the base", [](FakeModule& m) { m.Base()[0] = 'X'; }},
      {"no PE signature", [](FakeModule& m) { m.Base()[0x80] = 'X'; }},
      {"SizeOfImage not covering the locator",
       [](FakeModule& m) { m.Put<std::uint32_t>(0x80 + 0x50, 0x1000); }},
      {"e_lfanew far away", [](FakeModule& m) { m.Put<std::uint32_t>(0x3C, 0x7FFFFFF0); }},
      {"locator pointing at junk",
       [](FakeModule& m) { m.Put<std::uintptr_t>(FakeModule::kTable - 8, 0x10); }},
      {"locator in unreadable memory",
       [](FakeModule& m) { m.Put<std::uintptr_t>(FakeModule::kTable - 8, m.Address(m.Size())); }},
      {"a table at address 0",
       [](FakeModule& m) { m.Put<std::uintptr_t>(FakeModule::kObject, 0); }},
      {"a table in unreadable memory",
       [](FakeModule& m) { m.Put<std::uintptr_t>(FakeModule::kObject, m.Address(m.Size() + 8)); }},
      {"an enum's name", [](FakeModule& m) { m.SetName(".?AW4Color@@"); }},
      {"a name that is no decorated name", [](FakeModule& m) { m.SetName("SetKeybind"); }},
      {"an empty name", [](FakeModule& m) { m.SetName(""); }},
  };
  for (const Case& c : cases) {
    // A fresh module for every case keeps the damage from adding up, so a refusal can only come
    // from that case's own change.
    FakeModule module(".?AVSetKeybind@ScaleformMCM@@");
    c.breakIt(module);
    EXPECT_EQ(TypeName(module.Object()), "<none>") << c.what;
  }
}

TEST(ReadTypeName, UnreadableOrMissingObjects) {
  FakeModule module(".?AVSetKeybind@ScaleformMCM@@");
  EXPECT_EQ(TypeName(nullptr), "<none>");
  // The first byte of the unreadable page: the object itself cannot be read, and the call must
  // report that instead of faulting.
  EXPECT_EQ(TypeName(reinterpret_cast<const void*>(module.Address(module.Size()))), "<none>");
  EXPECT_EQ(TypeName(reinterpret_cast<const void*>(std::uintptr_t{0x1000})), "<none>");
  char tiny[4];
  // The object is intact here and only the output is too small; even then the text must be left
  // empty, since tiny starts out uninitialized.
  EXPECT_FALSE(ReadTypeName(module.Object(), tiny, sizeof tiny));
  EXPECT_EQ(tiny[0], '\0');
}

TEST(ReadTypeName, NamesTooLongGiveNothing) {
  FakeModule module(".?AVSetKeybind@ScaleformMCM@@");
  std::string longName = ".?AV" + std::string(300, 'N') + "@@";
  module.SetName(longName.c_str());
  EXPECT_EQ(TypeName(module.Object()), "<none>");
}

TEST(ReadTypeName, NamesAtTheEndOfAMapping) {
  FakeModule module(".?AVSetKeybind@ScaleformMCM@@");
  const std::uintptr_t end = module.Size();
  // The descriptor moved so that its name ends exactly where the mapping does.
  const char* name = ".?AVLast@@";
  const std::size_t length = std::strlen(name) + 1;
  // With 4 KiB pages, end is 0x4000 and length is 11, so the descriptor starts at 0x3FE5 and its
  // name fills 0x3FF5 to 0x3FFF.
  const std::uintptr_t descriptor = end - length - 16;
  module.Put<std::int32_t>(FakeModule::kLocator + 12, static_cast<std::int32_t>(descriptor));
  std::memcpy(module.Base() + descriptor + 16, name, length);
  EXPECT_EQ(TypeName(module.Object()), "class Last");

  // Without its terminator it runs into the unreadable page: nothing, no fault.
  module.Base()[end - 1] = '@';
  EXPECT_EQ(TypeName(module.Object()), "<none>");

  // A locator whose last bytes would lie in the unreadable page.
  FakeModule cut(".?AVSetKeybind@ScaleformMCM@@");
  // Only the first 12 of the locator's 24 bytes are readable; the descriptor's offset at +12 would
  // already be in the unreadable page. The signature written next is valid, so it cannot be the
  // reason for the refusal.
  const std::uintptr_t locator = cut.Size() - 12;
  cut.Put<std::uint32_t>(locator, 1);
  cut.Put<std::uintptr_t>(FakeModule::kTable - 8, cut.Address(locator));
  EXPECT_EQ(TypeName(cut.Object()), "<none>");
}

}  // namespace
