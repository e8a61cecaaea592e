/*
 * Lets the plugin hold a game stream whose operations run the game's own functions, whether called
 * directly or through the virtual table; only the position is read straight from the object's
 * bytes. The constructor sets kTable before the game's Construct runs, and destruction calls the
 * game's Destroy before switching to kBaseTable. The stored table pointer skips the typeRecord
 * slot, so entry 0 is the destructor.
 */
#include "translation/resource_stream.h"

#include <cstring>

#include "address/entry_points.h"
#include "game/vcall.h"
#include "widget/heap.h"

namespace lw::translation {
namespace {

using Stream = BSResourceNiBinaryStream;

std::uint64_t LW_GAMECALL Position(Stream* self) noexcept {
  // Offset 0x20 of the object is body[0x18], as the table pointer takes the first 8 bytes. memcpy
  // reads the number out of the byte array without an aliasing cast.
  std::uint64_t position;
  std::memcpy(&position, reinterpret_cast<const unsigned char*>(self) + kStreamPositionOffset,
              sizeof position);
  return position;
}

// In MSVC's convention bit 0 of flags asks for the memory to be freed too. The table switch has to
// come before that, and after a free the returned pointer is only an address.
void* LW_GAMECALL DestroyStream(Stream* self, unsigned int flags) noexcept {
  ep::BSResourceNiBinaryStream::Destroy(self);
  self->vtable = &Stream::kBaseTable.destructor;
  // Only a stream the game made on its heap is handed back there.
  if (flags & 1) widget::HeapFree(self);
  return self;
}

bool LW_GAMECALL StreamIsValid(Stream* self) noexcept {
  return ep::BSResourceNiBinaryStream::IsValid(self);
}
void LW_GAMECALL StreamSeek(Stream* self, std::int64_t delta) noexcept {
  ep::BSResourceNiBinaryStream::Seek(self, delta);
}
void LW_GAMECALL StreamUnk04(Stream* self, void* argument) noexcept {
  ep::BSResourceNiBinaryStream::Unk_04(self, argument);
}
std::uint64_t LW_GAMECALL StreamRead(Stream* self, void* buffer, std::uint64_t bytes) noexcept {
  return ep::BSResourceNiBinaryStream::Read(self, buffer, bytes);
}
std::uint64_t LW_GAMECALL StreamWrite(Stream* self, const void* buffer,
                                      std::uint64_t bytes) noexcept {
  return ep::BSResourceNiBinaryStream::Write(self, buffer, bytes);
}

// The base class's abstract entries: nothing to forward to, so a call reads
// nothing and changes nothing.
void* LW_GAMECALL BaseDestroy(Stream* self, unsigned int flags) noexcept {
  if (flags & 1) widget::HeapFree(self);
  return self;
}
bool LW_GAMECALL AbstractIsValid(Stream*) noexcept { return false; }
void LW_GAMECALL AbstractSeek(Stream*, std::int64_t) noexcept {}
void LW_GAMECALL AbstractUnk04(Stream*, void*) noexcept {}
std::uint64_t LW_GAMECALL AbstractRead(Stream*, void*, std::uint64_t) noexcept { return 0; }

}  // namespace

// The order here is the call layout: not counting typeRecord, read is entry 5, at byte 0x28 from
// the stored pointer, and write is entry 6.
const Stream::Table Stream::kTable{nullptr,   &DestroyStream, &StreamIsValid, &StreamSeek,
                                   &Position, &StreamUnk04,   &StreamRead,    &StreamWrite};
const Stream::BaseTable Stream::kBaseTable{nullptr,       &BaseDestroy, &AbstractIsValid,
                                           &AbstractSeek, &Position,    &AbstractUnk04,
                                           &AbstractRead};

BSResourceNiBinaryStream::BSResourceNiBinaryStream(const char* path) noexcept
    : vtable(&kTable.destructor), body{} {
  // A failed open is not reported here; IsValid has to be asked before reading.
  ep::BSResourceNiBinaryStream::Construct(this, path, 0, 0, false);
}

// Takes the same two steps as DestroyStream but frees nothing, since the object's storage belongs
// to its owner.
BSResourceNiBinaryStream::~BSResourceNiBinaryStream() {
  ep::BSResourceNiBinaryStream::Destroy(this);
  vtable = &kBaseTable.destructor;
}

bool BSResourceNiBinaryStream::IsValid() noexcept {
  return ep::BSResourceNiBinaryStream::IsValid(this);
}

std::uint64_t BSResourceNiBinaryStream::GameRead(void* buffer, std::uint64_t bytes) noexcept {
  return ep::BSResourceNiBinaryStream::Read(this, buffer, bytes);
}

// The table in place at the call decides the result: kTable leads through StreamRead to the game's
// read, while kBaseTable would answer 0.
std::uint64_t BSResourceNiBinaryStream::Read(void* buffer, std::uint64_t bytes) noexcept {
  return game::VCallAs<ReadFunction>(this, kReadEntry, buffer, bytes);
}

}  // namespace lw::translation
