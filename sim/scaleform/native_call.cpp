/*
 * Plays the movie's side of a call into a plugin's function handler. CallPluginHandler takes the
 * entry from the handler's table, has NativeCallBlock write `this` and the arguments into
 * movie-owned records, invokes the entry, then reads the result back and releases the records.
 * Reading a managed result checks it against the value accounts, so the release has to come after
 * it.
 */
#include "scaleform/native_call.h"

#include "engine/report.h"
#include "scaleform/movie.h"
#include "scaleform/value_io.h"

namespace sim {

// The vector gets its full size before a record is written and must not grow later, since the
// accounts and the call record keep addresses into it. With two arguments it holds three records,
// and `args` starts at the second.
NativeCallBlock::NativeCallBlock(Movie& movie, const Value& self, const std::vector<Value>& args,
                                 const std::string& name, void* userData)
    : values(args.size() + 1, GFxValueRecord{}) {
  WriteRecord(movie, &values[0], self, Owner::kMovie, "the `this` value of " + name);
  for (std::size_t i = 0; i < args.size(); ++i)
    WriteRecord(movie, &values[i + 1], args[i], Owner::kMovie,
                "argument " + std::to_string(i) + " of " + name);
  call.result = &result;
  call.movieView = movie.View();
  call.thisValue = &values[0];
  call.argsWithThis = values.data();
  call.args = values.data() + 1;
  call.argCount = static_cast<std::uint32_t>(args.size());
  call.userData = userData;
}

bool CallPluginHandler(Movie& movie, Node* function, Node* self, const std::vector<Value>& args,
                       Value* result) {
  auto* handler = static_cast<FunctionHandlerRecord*>(function->handler);
  if (!handler->vtable || !handler->vtable[kHandlerInvokeSlot]) {
    ReportFault("a native function handler without a call entry in its table");
    return false;
  }
  std::string name = function->functionName.empty() ? "a native function" : function->functionName;

  NativeCallBlock block(movie, self ? Value::Of(self) : Value::Undefined(), args, name,
                        function->userData);
  auto invoke =
      reinterpret_cast<HandlerInvoke>(const_cast<void*>(handler->vtable[kHandlerInvokeSlot]));
  invoke(handler, &block.call);

  // Whatever the handler made in the result now belongs to the movie.
  Values().SetOwner(&block.result, Owner::kMovie);
  // A result that cannot be read becomes Undefined, and the call still counts as made.
  Value answer;
  if (!ReadRecord(movie, &block.result, &answer, "the result of " + name))
    answer = Value::Undefined();
  *result = answer;
  Values().MovieRelease(&block.result);
  for (GFxValueRecord& value : block.values) Values().MovieRelease(&value);
  return true;
}

}  // namespace sim
