#include "plugin/startup.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "address/cache_session.h"
#include "address/entry_table.h"
#include "address/resolve_context.h"
#include "address/resolver.h"
#include "game/host.h"
#include "log/log.h"
#include "patch/trampoline.h"
#include "platform/platform.h"
#include "plugin/identity.h"
#include "plugin/install_hooks.h"
#include "plugin/messaging_listener.h"
#include "widget/scaleform_callback.h"

namespace lw::plugin {
namespace {

constexpr const char* kModule = "plugin/startup.cpp";
constexpr std::int32_t kCsidlPersonal = 0x0005;
constexpr std::int32_t kCsidlFlagCreate = 0x8000;
constexpr std::uint32_t kMbOk = 0;

// Writes the elapsed-time line when the guarded part of the load ends, also
// when it ends by an exception, before the failure's own lines.
class StartupTimer {
 public:
  StartupTimer()
      : start_(platform::PerformanceCounter()), frequency_(platform::PerformanceFrequency()) {}
  ~StartupTimer() {
    std::int64_t end = platform::PerformanceCounter();
    LogMessage(">> sigscan time elapsed: %llu ms...",
               static_cast<unsigned long long>(ElapsedMilliseconds(start_, end, frequency_)));
  }
  StartupTimer(const StartupTimer&) = delete;
  StartupTimer& operator=(const StartupTimer&) = delete;

 private:
  std::int64_t start_;
  std::int64_t frequency_;
};

void ReportLoadFailure(const char* what) {
  LogMessage("%s", what);
  platform::ShowMessageBox(
      "Signature scan failed, please deactive Lanternwick and download newer version from Nexus.",
      kPluginName, kMbOk);
}

}  // namespace

std::int64_t ElapsedMilliseconds(std::int64_t start, std::int64_t end, std::int64_t frequency) {
  std::int64_t perMillisecond = frequency / 1000;
  // A counter slower than 1 kHz does not exist; never divide by zero for it.
  if (perMillisecond <= 0) perMillisecond = 1;
  // Wrapping subtraction: the counter never runs backwards, but no UB if it did.
  auto ticks = static_cast<std::int64_t>(static_cast<std::uint64_t>(end) -
                                         static_cast<std::uint64_t>(start));
  return ticks / perMillisecond;
}

void CreateFoldersFor(const char* path) {
  std::size_t length = std::strlen(path);
  auto copy = std::make_unique<char[]>(length + 1);
  for (std::size_t i = 0; i < length; ++i) {
    if (path[i] == '\\' || path[i] == '/') {
      copy[i] = '\0';
      platform::MakeDirectory(copy.get());
    }
    copy[i] = path[i];
  }
}

bool Query(const game::F4SEInterface* f4se, game::PluginInfo* info) {
  auto logName = std::make_unique<char[]>(platform::kMaxPath);
  std::snprintf(logName.get(), platform::kMaxPath, kLogFilePattern, kLogFolder, kPluginName);

  char path[platform::kMaxPath] = {};
  std::int32_t err = platform::DocumentsFolder(kCsidlPersonal | kCsidlFlagCreate, path);
  if (err < 0) {
    LogMessage("SHGetFolderPath %08X failed (result = %08X lasterr = %08X)",
               static_cast<unsigned>(kCsidlPersonal), static_cast<unsigned>(err),
               static_cast<unsigned>(platform::LastError()));
    ReportAssertionWithCode(kModule, __LINE__, "SUCCEEDED(err)", static_cast<std::int64_t>(err));
    return false;
  }

  std::size_t folderLength = strnlen(path, sizeof path);
  std::size_t nameLength = std::strlen(logName.get());
  if (folderLength + nameLength + 1 > sizeof path) {
    // No room for the whole path: keep going, with the log on standard output.
    LogMessage("log path too long (%u characters), logging to standard output only",
               static_cast<unsigned>(folderLength + nameLength));
  } else {
    std::memcpy(path + folderLength, logName.get(), nameLength + 1);
    CreateFoldersFor(path);
    LogOpen(path);
  }

  LogMessage("%s: %08X", kPluginName, static_cast<unsigned>(kPluginVersion));

  info->infoVersion = kPluginInfoVersion;
  info->name = kPluginName;
  info->version = kPluginVersion;

  game::HostState& host = game::Host();
  host.pluginHandle = f4se->GetPluginHandle();
  host.pluginName = kPluginName;
  host.runtimeVersion = f4se->runtimeVersion;

  if (f4se->isEditor) {
    LogMessage("loaded in editor, marking as incompatible");
    return false;
  }
  host.scaleform =
      static_cast<game::F4SEScaleformInterface*>(f4se->QueryInterface(game::kInterfaceScaleform));
  if (!host.scaleform) {
    LogMessage("couldn't get scaleform interface");
    return false;
  }
  host.messaging =
      static_cast<game::F4SEMessagingInterface*>(f4se->QueryInterface(game::kInterfaceMessaging));
  if (!host.messaging) {
    LogMessage("couldn't get messaging interface");
    return false;
  }
  return true;
}

bool Load() {
  try {
    StartupTimer timer;
    // One read of the cache file for the rows and the hook sites, and at
    // most one write, also when the load fails (rows found keep their lines).
    address::ResolverContext context = address::ProcessResolverContext();
    address::CacheSession session(context);
    context.session = &session;
    struct FinishAtExit {
      address::CacheSession& session;
      ~FinishAtExit() { session.Finish(); }
    } finish{session};
    // The hook sites are searched for in the rows' pass over the image.
    address::ResolveEntryPointsIn(context, patch::HookSiteSignatures());
    patch::InstallHooksIn(context, patch::Trampoline());
  } catch (const address::no_result_exception& e) {
    ReportLoadFailure(e.what());
    return false;
  } catch (const std::exception& e) {
    // Not a missing signature (out of memory, say): fail the load quietly.
    LogMessage("load failed: %s", e.what());
    return false;
  } catch (...) {
    LogMessage("load failed: unknown exception");
    return false;
  }
  if (game::Host().scaleform) {
    game::Host().scaleform->Register(kPluginName, &widget::ScaleformCallback);
  }
  if (game::F4SEMessagingInterface* messaging = game::Host().messaging) {
    // Without the listener there are no translations; everything else works.
    if (!messaging->RegisterListener(game::Host().pluginHandle, "F4SE",
                                     &translation::MessagingListener))
      LogMessage("couldn't register the messaging listener, translations will not be loaded");
  }
  return true;
}

}  // namespace lw::plugin
