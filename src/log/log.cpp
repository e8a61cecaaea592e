/*
 * Formats messages into one shared buffer and writes them to the log file, when one is open, and
 * to standard output. The state lives in a single object behind a mutex, which is held from
 * formatting until the line is written so that two threads can't mix their text. The assertion
 * functions build their report on the same path, and the fatal ones then end the process.
 */
#include "log/log.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/platform.h"

namespace lw {
namespace {

struct LogState {
  std::FILE* file = nullptr;
  char buffer[kLogBufferSize] = {};
  std::mutex mutex;  // the hooks and callbacks may log from several game threads

  ~LogState() {
    if (file) std::fclose(file);
  }
};

// Built on first use, so a message logged during another object's static initialization already
// finds a working mutex and buffer.
LogState& State() {
  static LogState state;
  return state;
}

// The caller must hold the mutex, as the buffer is shared.
void WriteLocked(LogState& log) {
  if (log.file) {
    std::fputs(log.buffer, log.file);
    std::fflush(log.file);
    std::fputc('\n', log.file);
    // Flushed per message, so a line already logged isn't left in the stream's buffer if the
    // process crashes next.
    std::fflush(log.file);
  }
  std::printf("%s\n", log.buffer);
  std::fflush(stdout);
}

void VLog(const char* format, std::va_list args) {
  LogState& log = State();
  std::lock_guard<std::mutex> lock(log.mutex);
  // vsnprintf cuts what does not fit and always terminates.
  if (std::vsnprintf(log.buffer, sizeof log.buffer, format, args) < 0) log.buffer[0] = '\0';
  WriteLocked(log);
}

void Log(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  VLog(format, args);
  va_end(args);
}

}  // namespace

void LogOpen(const char* path) {
  LogState& log = State();
  std::lock_guard<std::mutex> lock(log.mutex);
  // A second open keeps the file already in use.
  if (log.file) return;
  log.file = platform::OpenExclusiveForWrite(path);
  char name[1024];
  // For "a.log" the names tried next are "a.log0" to "a.log4". If none opens, messages go to
  // standard output only.
  for (int i = 0; !log.file && i < 5; ++i) {
    std::snprintf(name, sizeof name, "%s%d", path, i);
    log.file = platform::OpenExclusiveForWrite(name);
  }
}

void LogClose() {
  LogState& log = State();
  std::lock_guard<std::mutex> lock(log.mutex);
  if (log.file) std::fclose(log.file);
  // Cleared so that later messages skip the file, the destructor doesn't close it twice and
  // LogOpen can open a new one.
  log.file = nullptr;
}

bool LogIsOpen() { return State().file != nullptr; }

void LogMessage(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  VLog(format, args);
  va_end(args);
}

void ReportAssertion(const char* module, int line, const char* condition) {
  Log("Assertion failed in %s (%d): %s", module, line, condition);
}

void ReportAssertionWithCode(const char* module, int line, const char* condition,
                             std::int64_t code) {
  auto bits = static_cast<std::uint64_t>(code);
  // A code of 5 prints as 00000005 (5) and 0xFFFFFFFF as FFFFFFFF (-1). A 64-bit -1 has its upper
  // half set, so it takes the other branch and prints sixteen digits.
  if ((bits >> 32) == 0) {
    auto low = static_cast<std::uint32_t>(bits);
    Log("Assertion failed in %s (%d): %s (code = %08X (%d))", module, line, condition,
        static_cast<unsigned>(low), static_cast<int>(static_cast<std::int32_t>(low)));
  } else {
    Log("Assertion failed in %s (%d): %s (code = %16" PRIX64 " (%" PRId64 "))", module, line,
        condition, bits, code);
  }
}

void AssertionFailed(const char* module, int line, const char* condition) {
  ReportAssertion(module, line, condition);
  // _Exit runs no destructors or exit handlers, so open output streams are flushed here first.
  std::fflush(nullptr);
  std::_Exit(3);
}

void AssertionFailedWithCode(const char* module, int line, const char* condition,
                             std::int64_t code) {
  ReportAssertionWithCode(module, line, condition, code);
  std::fflush(nullptr);
  std::_Exit(3);
}

}  // namespace lw
