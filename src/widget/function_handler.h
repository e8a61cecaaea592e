#pragma once
// The base of the plugin's native functions, laid out as the game's
// GFxFunctionHandler: a virtual-table pointer and a 32-bit reference count.
// The table is written out in MSVC's layout (scalar deleting destructor, then
// Invoke); C++ virtuals would give GCC's layout instead.
#include <cstddef>
#include <cstdint>

#include "game/abi.h"
#include "widget/gfx_value.h"
#include "widget/movie_root.h"

namespace lw::widget {

struct GFxFunctionHandler {
  // One call, as the movie fills it.
  struct Args {
    GFxValue* result;  // starts Undefined
    GFxMovieView* movie;
    void* thisValue;
    void* argumentsWithThis;
    GFxValue* arguments;
    std::uint32_t argumentCount;
  };

  using Destructor = void*(LW_GAMECALL*)(GFxFunctionHandler* self, unsigned int flags);
  using InvokeFunction = void(LW_GAMECALL*)(GFxFunctionHandler* self, Args* args);

  // The virtual table and, before it, the slot where MSVC keeps the run-time
  // type record: left null, so type queries on our handlers find nothing and
  // pass them on.
  struct Table {
    const void* typeRecord;
    Destructor destructor;  // slot 0
    InvokeFunction invoke;  // slot 1
  };

  explicit constexpr GFxFunctionHandler(const Table& table) noexcept : vtable(&table.destructor) {}
  GFxFunctionHandler(const GFxFunctionHandler&) = delete;
  GFxFunctionHandler& operator=(const GFxFunctionHandler&) = delete;

  const void* vtable;
  std::int32_t refCount = 1;  // the creator's count
};
static_assert(offsetof(GFxFunctionHandler, vtable) == 0x00);
static_assert(offsetof(GFxFunctionHandler, refCount) == 0x08);
static_assert(offsetof(GFxFunctionHandler::Args, result) == 0x00);
static_assert(offsetof(GFxFunctionHandler::Args, movie) == 0x08);
static_assert(offsetof(GFxFunctionHandler::Args, arguments) == 0x20);
static_assert(offsetof(GFxFunctionHandler::Args, argumentCount) == 0x28);
static_assert(offsetof(GFxFunctionHandler::Table, destructor) == 0x08);
static_assert(offsetof(GFxFunctionHandler::Table, invoke) == 0x10);

// Our handlers live for the whole process in static storage, so the game's
// destructor call has nothing to free.
void* LW_GAMECALL KeepHandler(GFxFunctionHandler* self, unsigned int flags) noexcept;

// A handler class H derives from GFxFunctionHandler, adds no data, and
// provides `static void LW_GAMECALL Call(GFxFunctionHandler*, Args*) noexcept`.
template <class H>
struct HandlerTable {
  static constexpr GFxFunctionHandler::Table kTable{nullptr, &KeepHandler, &H::Call};
};

// One instance per handler class, made on its first registration with the
// reference count 1 that this cache holds and never gives back.
class FunctionHandlerCache {
 public:
  template <class H>
  static H& Instance() noexcept {
    static_assert(sizeof(H) == sizeof(GFxFunctionHandler), "handlers add no data");
    static H instance;
    return instance;
  }
};

}  // namespace lw::widget
