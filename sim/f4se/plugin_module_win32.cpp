/*
 * Loads the plugin DLL and, before handing it over, redirects four of its imports to replacements
 * that pass the call on to the host functions. Load succeeds only when both exports are found and
 * all four imports are patched; otherwise the module is unloaded again. The patches sit in the
 * plugin's own import table, so other modules keep the system's functions.
 */
#include <windows.h>

#include <cstring>

#include "f4se/plugin_module.h"
#include "machine/host.h"

namespace sim {
namespace {

// Points one imported function of a module at a replacement, by walking the
// module's import directory (the way a debugger or a shim would).
bool PatchImport(HMODULE module, const char* dll, const char* function, void* replacement) {
  auto base = reinterpret_cast<unsigned char*>(module);
  auto dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return false;
  for (auto desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       desc->Name != 0; ++desc) {
    if (_stricmp(reinterpret_cast<const char*>(base + desc->Name), dll) != 0) continue;
    // The two tables run in parallel: the loader overwrites the FirstThunk slots with addresses
    // while OriginalFirstThunk keeps the names, so entry i of one names the function that slot i
    // of the other calls.
    auto names = reinterpret_cast<IMAGE_THUNK_DATA64*>(
        base + (desc->OriginalFirstThunk ? desc->OriginalFirstThunk : desc->FirstThunk));
    auto slots = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + desc->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal has no name to compare; its union member holds a number, not an
      // offset to follow.
      if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)) continue;
      auto byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
      DWORD old = 0;
      // The loader may have left the import table read-only, where a write would fault, so the
      // slot is made writable just for the store and then gets its old protection back.
      VirtualProtect(&slots->u1.Function, sizeof(ULONGLONG), PAGE_READWRITE, &old);
      slots->u1.Function = reinterpret_cast<ULONGLONG>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof(ULONGLONG), old, &old);
      return true;
    }
  }
  return false;
}

int WINAPI RecordMessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  return HostMessageBox(text, caption, type);
}

BOOL WINAPI ScriptedCounter(LARGE_INTEGER* value) {
  value->QuadPart = HostPerformanceCounter();
  return TRUE;
}

BOOL WINAPI ScriptedFrequency(LARGE_INTEGER* value) {
  value->QuadPart = HostPerformanceFrequency();
  return TRUE;
}

// The folder id is ignored, so any id gets the host's answer. MAX_PATH is the buffer size
// SHGetFolderPathA demands of its callers.
HRESULT WINAPI ScriptedDocumentsFolder(HWND, int, HANDLE, DWORD, LPSTR path) {
  return HostDocumentsFolder(path, MAX_PATH);
}

}  // namespace

bool PluginModule::Load(const std::string& path, std::string* error) {
  Unload();
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) {
    *error = "LoadLibraryA failed with " + std::to_string(GetLastError());
    return false;
  }
  handle_ = module;
  path_ = path;
  query = reinterpret_cast<QueryExport>(
      reinterpret_cast<void*>(GetProcAddress(module, "F4SEPlugin_Query")));
  load = reinterpret_cast<LoadExport>(
      reinterpret_cast<void*>(GetProcAddress(module, "F4SEPlugin_Load")));
  if (!query || !load) {
    *error = "the module lacks F4SEPlugin_Query or F4SEPlugin_Load";
    Unload();
    return false;
  }
  // Without a display the box would answer at once and go unseen; the counter
  // is scripted so that transcripts are the same on every run.
  bool ok = PatchImport(module, "user32.dll", "MessageBoxA",
                        reinterpret_cast<void*>(&RecordMessageBox)) &&
            PatchImport(module, "kernel32.dll", "QueryPerformanceCounter",
                        reinterpret_cast<void*>(&ScriptedCounter)) &&
            PatchImport(module, "kernel32.dll", "QueryPerformanceFrequency",
                        reinterpret_cast<void*>(&ScriptedFrequency)) &&
            PatchImport(module, "shell32.dll", "SHGetFolderPathA",
                        reinterpret_cast<void*>(&ScriptedDocumentsFolder));
  // The chain stops at the first import it cannot patch, so the message lists all four rather than
  // the one that failed.
  if (!ok) {
    *error =
        "the module does not import MessageBoxA, QueryPerformanceCounter, "
        "QueryPerformanceFrequency and SHGetFolderPathA";
    Unload();
    return false;
  }
  return true;
}

bool PluginModule::Unload() {
  if (!handle_) return true;
  FreeLibrary(static_cast<HMODULE>(handle_));
  handle_ = nullptr;
  query = nullptr;
  load = nullptr;
  // GetModuleHandleA takes no reference, so there is nothing to release here. A non-null answer
  // means that something else still holds the module.
  return GetModuleHandleA(path_.c_str()) == nullptr;
}

std::string DefaultPluginPath() {
  char exe[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string folder(exe);
  folder = folder.substr(0, folder.find_last_of("\\/"));
  return folder + "\\Lanternwick.dll";
}

}  // namespace sim
