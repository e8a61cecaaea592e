#pragma once
// The game's resource stream over its data (loose files and archives), as the
// plugin holds one: 48 bytes in the game's layout, filled by the game's
// constructor, with a virtual table in MSVC's layout whose every entry
// forwards to the game's own method.
#include <cstddef>
#include <cstdint>

#include "game/abi.h"

namespace lw::translation {

struct BSResourceNiBinaryStream {
  using Destructor = void*(LW_GAMECALL*)(BSResourceNiBinaryStream* self, unsigned int flags);
  using IsValidFunction = bool(LW_GAMECALL*)(BSResourceNiBinaryStream* self);
  using SeekFunction = void(LW_GAMECALL*)(BSResourceNiBinaryStream* self, std::int64_t delta);
  using PositionFunction = std::uint64_t(LW_GAMECALL*)(BSResourceNiBinaryStream* self);
  using Unk04Function = void(LW_GAMECALL*)(BSResourceNiBinaryStream* self, void* argument);
  using ReadFunction = std::uint64_t(LW_GAMECALL*)(BSResourceNiBinaryStream* self, void* buffer,
                                                   std::uint64_t bytes);
  using WriteFunction = std::uint64_t(LW_GAMECALL*)(BSResourceNiBinaryStream* self,
                                                    const void* buffer, std::uint64_t bytes);

  // NiBinaryStream's six entries, then the seventh of the resource stream.
  struct Table {
    const void* typeRecord;  // MSVC's slot before the table; none here
    Destructor destructor;   // 0
    IsValidFunction isValid;
    SeekFunction seek;
    PositionFunction position;  // 3: the base class's own
    Unk04Function unk04;
    ReadFunction read;
    WriteFunction write;  // 6: the resource stream's only
  };

  const void* vtable;
  unsigned char body[0x28];  // the game's; the position is at 0x20

  // Sets up the wrapper's table and lets the game open the file at path.
  explicit BSResourceNiBinaryStream(const char* path) noexcept;
  // The game's destroy; the object is a plain NiBinaryStream afterwards.
  ~BSResourceNiBinaryStream();
  BSResourceNiBinaryStream(const BSResourceNiBinaryStream&) = delete;
  BSResourceNiBinaryStream& operator=(const BSResourceNiBinaryStream&) = delete;

  bool IsValid() noexcept;
  // The game's read method itself.
  std::uint64_t GameRead(void* buffer, std::uint64_t bytes) noexcept;
  // Through the object's own table (entry 5), as the game's readers do.
  std::uint64_t Read(void* buffer, std::uint64_t bytes) noexcept;
  static constexpr std::size_t kReadEntry = 5;

  // NiBinaryStream's own table: entries 1, 2, 4 and 5 are abstract there.
  struct BaseTable {
    const void* typeRecord;
    Destructor destructor;
    IsValidFunction isValid;
    SeekFunction seek;
    PositionFunction position;
    Unk04Function unk04;
    ReadFunction read;
  };

  static const Table kTable;
  static const BaseTable kBaseTable;
};
static_assert(offsetof(BSResourceNiBinaryStream, vtable) == 0x00);
static_assert(sizeof(BSResourceNiBinaryStream) == 48);
static_assert(offsetof(BSResourceNiBinaryStream::Table, destructor) == 0x08);
static_assert(offsetof(BSResourceNiBinaryStream::Table, position) == 0x20);
static_assert(offsetof(BSResourceNiBinaryStream::Table, read) == 0x30);
static_assert(offsetof(BSResourceNiBinaryStream::Table, write) == 0x38);

inline constexpr std::size_t kStreamPositionOffset = 0x20;

}  // namespace lw::translation
