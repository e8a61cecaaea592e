/*
 * Provides the game's resource stream functions from files under Data. FakeConstruct loads a whole
 * file and stores it under the stream's address; FakeIsValid, FakeRead and FakeDestroy find it
 * again by that address and report a fault if it is not there. The stored entry is what counts,
 * and the fields in the caller's object are written but not read back. CheckStreamsAfterEvent
 * reports streams still open, and ResetResourceStreams forgets everything.
 */
#include "translator/resource_stream.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "engine/block_io.h"
#include "engine/ms_abi.h"
#include "engine/report.h"
#include "engine/text.h"
#include "game/game_functions.h"
#include "machine/files.h"

namespace sim {
namespace {

// Byte offsets in the caller's object, which is taken to be 48 bytes long with its virtual table
// pointer in the first 8.
constexpr std::size_t kPosition = 0x20;
constexpr std::size_t kHandle = 0x08;
constexpr std::size_t kStreamSize = 48;

struct OpenStream {
  std::string path;
  // An empty file still has a value here and counts as valid.
  std::optional<std::string> bytes;  // none: the file could not be opened
  // Stays at or below the size of `bytes`; FakeRead depends on that.
  std::uint64_t position = 0;
};

struct StreamState {
  std::map<const void*, OpenStream> open;
  std::set<std::string> unreadable;  // normalised paths
  // The last number given out, so the first stream after a reset gets 1.
  std::uint64_t handles = 0;
};

StreamState& State() {
  static StreamState state;
  return state;
}

// Inside Data, separators as `/`, without regard to case (as the game's
// lookup).
std::string Normalised(const std::string& path) {
  // "Strings\A.TXT" becomes "strings/a.txt". This form serves the unreadable set only; files are
  // opened with the letters as given. The cast to unsigned char is needed because tolower is
  // undefined for negative values.
  std::string out = path;
  for (char& c : out) {
    if (c == '\\') c = '/';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// Reports the fault itself, so callers simply stop on null. The pointer is good until the entry is
// erased.
OpenStream* Find(const void* stream, const char* where) {
  auto it = State().open.find(stream);
  if (it == State().open.end()) {
    ReportFault(std::string(where) + " on a stream that is not constructed");
    return nullptr;
  }
  return &it->second;
}

// The file of that path under Data (the letters' case as given).
std::optional<std::string> ReadDataFile(const std::string& path) {
  std::string relative = "Data/" + path;
  for (char& c : relative)
    if (c == '\\') c = '/';
  // A folder of that name counts as no file.
  if (auto exact = ReadFile(relative); exact && !IsFolder(relative)) return exact;
  return std::nullopt;
}

void* SIM_GAMECALL FakeConstruct(void* stream, const char* path, std::uint32_t a, std::uint32_t b,
                                 bool c) noexcept {
  // A `return` in the lambda leaves only the lambda, so the function still returns `stream`. The
  // function is noexcept, and an exception leaving it would end the program.
  Guarded("BSResourceNiBinaryStream::Construct", [&] {
    if (!stream) {
      ReportFault("BSResourceNiBinaryStream::Construct was given no stream");
      return;
    }
    std::string text;
    if (!ReadGameText(path, &text, "BSResourceNiBinaryStream::Construct")) return;
    // Wrong arguments are reported, but construction goes on. The same holds for a second
    // construction below, where the new entry replaces the old.
    if (a != 0 || b != 0 || c)
      ReportFault("BSResourceNiBinaryStream::Construct expects 0, 0, false after the path");
    StreamState& state = State();
    if (state.open.count(stream))
      ReportFault("BSResourceNiBinaryStream::Construct on a stream that is constructed already");
    OpenStream open;
    open.path = text;
    // The mark is checked before the disk, so a marked file is not valid even if it exists.
    if (!state.unreadable.count(Normalised(text))) open.bytes = ReadDataFile(text);
    state.open[stream] = open;
    // The game's fields of the object; its virtual table word stays the caller's.
    auto* object = static_cast<unsigned char*>(stream);
    // Clears bytes 8 to 47, which include the handle and the position.
    std::memset(object + 8, 0, kStreamSize - 8);
    // Given even when the file was not found, so a handle other than zero does not mean the stream
    // is valid.
    Put<std::uint64_t>(object, kHandle, ++state.handles);
    Put<std::uint64_t>(object, kPosition, 0);
    AddRecord(Json{{"resource-stream", text}, {"found", open.bytes.has_value()}});
  });
  return stream;
}

void SIM_GAMECALL FakeDestroy(void* stream) noexcept {
  Guarded("BSResourceNiBinaryStream::Destroy", [&] {
    if (!Find(stream, "BSResourceNiBinaryStream::Destroy")) return;
    // With the entry gone, a second Destroy on the same address is reported as a fault.
    State().open.erase(stream);
    Put<std::uint64_t>(stream, kHandle, 0);
  });
}

bool SIM_GAMECALL FakeIsValid(void* stream) noexcept {
  // Remains false for an unknown stream too, after Find has reported it.
  bool valid = false;
  Guarded("BSResourceNiBinaryStream::IsValid", [&] {
    if (OpenStream* open = Find(stream, "BSResourceNiBinaryStream::IsValid"))
      valid = open->bytes.has_value();
  });
  return valid;
}

std::uint64_t SIM_GAMECALL FakeRead(void* stream, void* buffer, std::uint64_t bytes) noexcept {
  std::uint64_t read = 0;
  Guarded("BSResourceNiBinaryStream::Read", [&] {
    OpenStream* open = Find(stream, "BSResourceNiBinaryStream::Read");
    if (!open) return;
    if (!open->bytes) {
      ReportFault("BSResourceNiBinaryStream::Read on a stream that is not valid");
      return;
    }
    // A null buffer is accepted when zero bytes are asked for.
    if (!buffer && bytes) {
      ReportFault("BSResourceNiBinaryStream::Read was given no buffer");
      return;
    }
    // Cannot wrap, because the position does not pass the size. With 10 bytes, position 8 and 4
    // asked for, `left` is 2: two bytes are copied, the position becomes 10 and the next read
    // returns 0.
    std::uint64_t left = open->bytes->size() - open->position;
    read = std::min(bytes, left);
    if (read) std::memcpy(buffer, open->bytes->data() + open->position, read);
    open->position += read;
    Put<std::uint64_t>(stream, kPosition, open->position);
  });
  return read;
}

}  // namespace

// Drops the unreadable marks as well, so files have to be marked after the reset. Streams still
// open are forgotten without a report.
void ResetResourceStreams() { State() = StreamState{}; }

// Affects streams constructed later; one already open has its bytes loaded.
void MarkDataFileUnreadable(const std::string& path) {
  State().unreadable.insert(Normalised(path));
}

void CheckStreamsAfterEvent() {
  StreamState& state = State();
  if (state.open.empty()) return;
  std::string paths;
  for (const auto& [stream, open] : state.open) paths += (paths.empty() ? "" : "; ") + open.path;
  ReportFault("resource streams the plugin did not destroy: " + paths);
  // Cleared so that a leak is reported once and not again after the next event. A late Destroy on
  // such a stream then counts as one that is not constructed.
  state.open.clear();
}

void RegisterStreamFakes() {
  SIM_GAME_FUNCTION("BSResourceNiBinaryStream::Construct", &FakeConstruct);
  SIM_GAME_FUNCTION("BSResourceNiBinaryStream::Destroy", &FakeDestroy);
  SIM_GAME_FUNCTION("BSResourceNiBinaryStream::IsValid", &FakeIsValid);
  SIM_GAME_FUNCTION("BSResourceNiBinaryStream::Read", &FakeRead);
}

}  // namespace sim
