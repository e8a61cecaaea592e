// Scenario events of the game's start-up: starting the game (a new process
// every time) and the files around it.
#include <cstdio>

#include "game_process/build_image.h"
#include "image/cache_file.h"
#include "machine/capture.h"
#include "machine/files.h"
#include "machine/host.h"
#include "machine/modules.h"
#include "scenario/scenario.h"

namespace sim {
namespace {

// Starts and ends the simulated game process and handles the files around it. StartGame lays the
// event's options over the context's defaults, ends the old process, builds the game image,
// prepares the log folder and loads the plugin, in that order. It leaves the log folder, the cache
// file's earlier content and the runtime's section name in the context. BlockLog and UnblockLogs
// keep their names in context.blockedLogs, from which StartGame learns which logs the reset must
// keep. The other events show, write or remove single paths.
std::string LogFolderIn(const std::string& documents) {
  return JoinPath(documents, "My Games/Fallout4/F4SE");
}

// Pads with zeros to eight digits, so 0x1A2B gives "00001A2B". The start record and
// context.runtimeSection both use this form.
std::string Hex8(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

DocumentsMode ReadDocumentsMode(const std::string& text) {
  if (text == "normal") return DocumentsMode::kNormal;
  if (text == "fail") return DocumentsMode::kFail;
  if (text == "exact-259") return DocumentsMode::kExact259;
  if (text == "too-long") return DocumentsMode::kTooLong;
  throw ScenarioError("\"documents\" must be normal, fail, exact-259 or too-long, not \"" + text +
                      "\"");
}

}  // namespace

void StartGame(ScenarioContext& context, const Json& event) {
  // A copy, as is the host configuration below, so that one start's options don't carry over to
  // the next.
  StartConfig config = context.startDefaults;
  if (event.contains("runtimeVersion"))
    config.runtimeVersion =
        static_cast<std::uint32_t>(ReadNumber(event["runtimeVersion"], "runtimeVersion"));
  config.editor = ReadFlag(event, "editor", config.editor);
  config.scaleformInterface = ReadFlag(event, "scaleform", config.scaleformInterface);
  config.messagingInterface = ReadFlag(event, "messaging", config.messagingInterface);
  // The event speaks of refusal and the configuration of acceptance, so both the default and the
  // answer are negated. With acceptance as the default, a missing member reads as refused = false
  // and stays accepted.
  config.listenerAccepted = !ReadFlag(event, "listenerRefused", !config.listenerAccepted);

  HostConfig host = context.hostDefaults;
  if (event.contains("documents")) {
    if (!event["documents"].is_string())
      throw ScenarioError("\"documents\" must be a text, not " + event["documents"].dump());
    host.documents = ReadDocumentsMode(event["documents"]);
  }
  if (event.contains("counter")) {
    const Json& counter = event["counter"];
    CheckMembers(counter, {"frequency", "step"}, {}, "\"counter\"");
    if (counter.contains("frequency"))
      host.counterFrequency =
          static_cast<std::int64_t>(ReadNumber(counter["frequency"], "counter.frequency"));
    if (counter.contains("step"))
      host.counterStep = static_cast<std::int64_t>(ReadNumber(counter["step"], "counter.step"));
  }

  // A new game process: the previous one ends, the game image is loaded
  // afresh, files stay.
  EndGameProcess();
  // RequireWorld compares this number with the world's, so a world from an earlier start no longer
  // counts.
  ++context.starts;
  Host().config = host;
  // Set anew, so that counter readings don't carry on from the previous process.
  Host().counter = 1000000;
  Json record{{"start", context.starts}, {"runtimeVersion", Hex8(config.runtimeVersion)}};
  // Only departures from a plain start are recorded, which leaves an ordinary start's record at
  // two members.
  if (config.editor) record["editor"] = true;
  if (!config.scaleformInterface) record["scaleform"] = false;
  if (!config.messagingInterface) record["messaging"] = false;
  if (!config.listenerAccepted) record["listenerRefused"] = true;
  if (event.contains("documents")) record["documents"] = event["documents"];
  bool crowded = ReadFlag(event, "noFreeSpaceBelowImage", false);
  if (crowded) record["noFreeSpaceBelowImage"] = true;
  CurrentTranscript().Add(record);

  // F4SE keeps its plugins in the game's Data\F4SE\Plugins: the folder of an
  // installed plugin always exists.
  MakeFolders(JoinPath(context.gameDir, "Data/F4SE/Plugins"));
  BuildGameImage(context, event);

  std::string documents = DocumentsFolderFor(host);
  // An empty answer means that this documents mode yields no folder; logs are then looked for in
  // the platform's own.
  if (documents.empty()) documents = PlatformDocumentsFolder();
  context.logFolder = LogFolderIn(documents);
  // Watching begins before the plugin is loaded, so that what it logs while loading is covered.
  WatchLogFolder(context.logFolder);
  std::vector<std::string> keep;
  // Blocked logs are held open or replaced by folders, so the reset is told to leave them alone.
  for (auto& [name, blocker] : context.blockedLogs) keep.push_back(name);
  ResetLogFiles(keep);

  // Needs the base set by BuildGameImage and has to come before the load, so that the plugin
  // already finds the space taken.
  if (crowded) OccupyBelowImage(context.image.base);

  // Read before the plugin runs, since afterwards the file could no longer show what the last
  // process left.
  context.cacheBeforeStart = ReadFile(kCacheFilePath);
  context.runtimeSection = Hex8(config.runtimeVersion);
  context.codeReadableAtLoad = !ReadFlag(event, "codeUnreadable", false);

  // Taken after the image is built and before the load, so a difference found later arose during
  // the load.
  const std::vector<unsigned char> dataBefore = SnapshotGameData(context.image);
  std::string error;
  if (!TheLoader().Start(context.pluginPath, config, &error))
    throw std::runtime_error("cannot load the plugin: " + error);
  // Only a plugin that was unloaded again must leave the game's data as it was; one that stays may
  // change it.
  if (TheLoader().UnloadedRefused()) {
    std::string changed = GameDifferenceSinceStart(context.image, dataBefore);
    if (!changed.empty()) {
      CurrentTranscript().Fail(changed +
                               " is not what it was before the load, and the plugin that "
                               "changed it is unloaded");
      // The failure is already in the transcript. The data is put back so that later events don't
      // run on the leftovers.
      RestoreGameSinceStart(context.image, dataBefore);
    }
  }
  AfterLoad(context);
}

void QuitGame(ScenarioContext&, const Json&) {
  EndGameProcess();
  CurrentTranscript().Add(Json{{"quit", true}});
}

void BlockLog(ScenarioContext& context, const Json& event) {
  // Uses the platform's folder and not context.logFolder, which only StartGame fills, so logs can
  // be blocked before the first start.
  std::string folder = LogFolderIn(PlatformDocumentsFolder());
  std::string as = ReadText(event, "as", "open");
  if (as != "open" && as != "folder")
    throw ScenarioError("\"as\" must be open or folder, not \"" + as + "\"");
  bool asFolder = as == "folder";
  for (const std::string& file : ReadTexts(event, "files")) {
    std::string path = JoinPath(folder, file);
    if (asFolder) {
      // A file of that name has to go first, or the folder could not take its place.
      RemoveFile(path);
      MakeFolders(path);
      // The folder itself does the blocking; this empty blocker just keeps the name in the map for
      // StartGame and UnblockLogs.
      context.blockedLogs[file] = std::make_unique<FileBlocker>();
    } else {
      auto blocker = HoldOpenForWriting(path);
      if (!blocker) throw std::runtime_error("cannot hold " + file + " open");
      context.blockedLogs[file] = std::move(blocker);
    }
    CurrentTranscript().Add(Json{{"blocked", file}, {"as", asFolder ? "folder" : "open"}});
  }
}

void UnblockLogs(ScenarioContext& context, const Json&) {
  for (auto& [name, blocker] : context.blockedLogs) {
    std::string path = JoinPath(LogFolderIn(PlatformDocumentsFolder()), name);
    if (IsFolder(path)) RemoveTree(path);
  }
  // Drops the blockers that hold files open. Folders have no such hold, which is why the loop
  // above removes them by path.
  context.blockedLogs.clear();
  CurrentTranscript().Add(Json{{"unblocked", "logs"}});
}

void ShowFile(ScenarioContext&, const Json& event) {
  std::string path = ReadText(event, "path");
  auto text = ReadFile(path);
  // A missing file is recorded as "exists": false and is no error, so a scenario can show that
  // nothing was written.
  if (!text) {
    CurrentTranscript().Add(Json{{"file", path}, {"exists", false}});
    return;
  }
  Json lines = Json::array();
  for (const std::string& line : SplitLines(*text)) lines.push_back(line);
  CurrentTranscript().Add(Json{{"file", path}, {"lines", lines}});
}

void WriteFileEvent(ScenarioContext&, const Json& event) {
  std::string path = ReadText(event, "path");
  std::string eol = ReadText(event, "eol", "\r\n");
  std::string text;
  // The ending follows the last line too: "a" and "b" become "a\r\nb\r\n", and an empty list gives
  // an empty file.
  for (const std::string& line : ReadTexts(event, "lines")) text += line + eol;
  if (!WriteFile(path, text)) throw std::runtime_error("cannot write " + path);
  CurrentTranscript().Add(Json{{"wrote", path}});
}

void RemoveFileEvent(ScenarioContext&, const Json& event) {
  std::string path = ReadText(event, "path");
  if (IsFolder(path))
    RemoveTree(path);
  else
    RemoveFile(path);
  CurrentTranscript().Add(Json{{"removed", path}});
}

void MakeFolderEvent(ScenarioContext&, const Json& event) {
  std::string path = ReadText(event, "path");
  MakeFolders(path);
  CurrentTranscript().Add(Json{{"made-folder", path}});
}

void Note(ScenarioContext&, const Json& event) {
  CurrentTranscript().Add(Json{{"note", event["text"]}});
}

}  // namespace sim
