#pragma once
// Run-time type names of game and MCM objects, read from the MSVC type records
// in the game process. Neither compiler's typeid works on another module's
// objects, so the records are read by hand, the same way on every compiler:
// the slot before the virtual table points at the complete object locator
// (signature 1 on x64, its own image-relative offset last, which gives the
// module base), whose type descriptor holds the decorated name.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lw::game {

// The complete object locator as MSVC writes it on x64.
struct CompleteObjectLocator {
  std::uint32_t signature;       // 1 on x64: the offsets below are image-relative
  std::uint32_t offset;          // of this table's sub-object in the complete object
  std::uint32_t cdOffset;        // constructor displacement
  std::int32_t typeDescriptor;   // image-relative
  std::int32_t classDescriptor;  // image-relative
  std::int32_t self;             // image-relative offset of this locator
};
static_assert(sizeof(CompleteObjectLocator) == 24);
static_assert(offsetof(CompleteObjectLocator, typeDescriptor) == 12);
static_assert(offsetof(CompleteObjectLocator, self) == 20);

inline constexpr std::uint32_t kLocatorSignatureX64 = 1;
// The type descriptor: its type_info table, a spare word, then the name.
inline constexpr std::size_t kTypeDescriptorNameOffset = 16;
// Decorated names longer than this are not read (and so never match).
inline constexpr std::size_t kMaxDecoratedName = 255;
// Room for any name that can match, with its terminator.
inline constexpr std::size_t kTypeNameCapacity = 512;

// ".?AVSetKeybind@ScaleformMCM@@" as type_info::name() gives it:
// "class ScaleformMCM::SetKeybind" (".?AU" gives "struct ...", ".?AT"
// "union ..."). Templates, integer and type arguments, pointers and
// back-references are understood; anything else, or a result that does not
// fit capacity bytes with its terminator, answers false with out empty.
bool UndecorateTypeName(std::string_view decorated, char* out, std::size_t capacity) noexcept;

// The type name of the most derived class of a polymorphic object, or false
// with out empty: no locator, a wrong signature, a self-offset that does not
// lead back to the locator, a name that is no class name or is too long, or
// any address on the way that is not readable memory. Readability is asked of
// the platform's memory query before each read, so nothing here can fault.
bool ReadTypeName(const void* object, char* out, std::size_t capacity) noexcept;

}  // namespace lw::game
