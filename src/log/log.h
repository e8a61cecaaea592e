#pragma once
// The process-wide diagnostic log: a file in the user's documents folder and,
// for every message, a copy on standard output.
#include <cstddef>
#include <cstdint>

#if defined(__GNUC__) || defined(__clang__)
#define LW_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define LW_PRINTF_LIKE(fmt, args)
#endif

namespace lw {

inline constexpr std::size_t kLogBufferSize = 8192;

// Opens the log file at path, or the first of path0 … path4 that opens.
void LogOpen(const char* path);
// Closes the file; the library's teardown does this at unload.
void LogClose();
bool LogIsOpen();

// One line per message; usable before LogOpen. Text that does not fit the
// message buffer is cut.
void LogMessage(const char* format, ...) LW_PRINTF_LIKE(1, 2);

// The report lines of a violated invariant, without ending the process.
void ReportAssertion(const char* module, int line, const char* condition);
void ReportAssertionWithCode(const char* module, int line, const char* condition,
                             std::int64_t code);

// Report, then end the process at once.
[[noreturn]] void AssertionFailed(const char* module, int line, const char* condition);
[[noreturn]] void AssertionFailedWithCode(const char* module, int line, const char* condition,
                                          std::int64_t code);

}  // namespace lw
