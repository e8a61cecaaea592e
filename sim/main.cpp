// lanternwick-sim [SCENARIO] [--game-dir DIR] [--transcript FILE] [--story]
//                 [--plugin PATH] [--check | --write-expected] [--list-events] [--help]
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "machine/capture.h"
#include "machine/files.h"
#include "machine/host.h"
#include "scenario/demo.h"
#include "scenario/scenario.h"
#include "transcript/story.h"

namespace {

// Returned when a scenario's targets leave out this build, so that a skipped run does not pass for
// a played one.
constexpr int kSkipped = 77;

#ifdef _WIN32
constexpr const char* kTarget = "windows";
#else
constexpr const char* kTarget = "linux";
#endif

const std::vector<std::string> kTargets = {"linux", "windows"};

// What ParseOptions read. Run takes an empty string as "not given": no scenario means the demo, no
// gameDir a temporary folder, no plugin the default path and no transcript means that no
// transcript file is written.
struct Options {
  std::string scenario;
  std::string gameDir;
  std::string transcript;
  std::string plugin;
  bool check = false;
  bool writeExpected = false;
  bool story = false;
  bool help = false;
  bool listEvents = false;
};

constexpr const char* kHelp =
    "usage: lanternwick-sim [SCENARIO] [options]\n"
    "\n"
    "Plays F4SE, Fallout 4, Scaleform and MCM towards the real plugin module and\n"
    "writes a transcript of what the plugin did (JSON lines). Without SCENARIO the\n"
    "built-in demo session runs and is told as a story.\n"
    "\n"
    "  SCENARIO            a scenario file (JSON); the format is in docs/scenarios.md\n"
    "  --game-dir DIR      the game's folder, kept afterwards (default: a fresh\n"
    "                      temporary folder, removed afterwards)\n"
    "  --transcript FILE   write the transcript's JSON lines to FILE instead of\n"
    "                      standard output\n"
    "  --story             tell the run on standard output in plain words (the\n"
    "                      demo's default)\n"
    "  --plugin PATH       load that plugin module instead of the one beside the\n"
    "                      simulator\n"
    "  --check             compare the transcript with SCENARIO's expected one\n"
    "                      (NAME.<target>.expected.jsonl, else NAME.expected.jsonl)\n"
    "  --write-expected    write that expected file from this run\n"
    "  --list-events       list the scenario events, each with its members and\n"
    "                      their types (\"?\" marks an optional one) and what it\n"
    "                      does, then exit\n"
    "  --help              show this text, then exit\n"
    "\n"
    "An option's value follows it or an \"=\": --transcript FILE, --transcript=FILE.\n"
    "\n"
    "Exit codes: 0 success, 1 a mismatch or a failed check of the simulator, 2 a\n"
    "scenario or command line that cannot run or output that cannot be written,\n"
    "3 a warm start read the game's code, 77 a scenario for another target. See\n"
    "docs/scenarios.md.\n";

// Prints the complaint with a pointer to --help and gives the status for Run to return; it does
// not exit by itself.
int CommandLineError(const std::string& what) {
  std::fprintf(stderr, "lanternwick-sim: %s (lanternwick-sim --help lists the options)\n",
               what.c_str());
  return 2;
}

// The switch an option without a value sets, or null.
bool* FlagNamed(const std::string& arg, Options* options) {
  if (arg == "--check") return &options->check;
  if (arg == "--write-expected") return &options->writeExpected;
  if (arg == "--story") return &options->story;
  if (arg == "--list-events") return &options->listEvents;
  if (arg == "--help" || arg == "-h") return &options->help;
  return nullptr;
}

// Empty when the command line is right, else what is wrong with it. An
// option's value comes as the next argument or after "=" ("--transcript=FILE").
std::string ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string inlineValue;
    bool hasInlineValue = false;
    // Splits at the first "=" only, so --plugin=a=b gives the name --plugin and the value a=b.
    // Arguments without the two dashes are left whole, which lets a scenario path contain "=".
    if (arg.rfind("--", 0) == 0) {
      std::size_t equals = arg.find('=');
      if (equals != std::string::npos) {
        inlineValue = arg.substr(equals + 1);
        hasInlineValue = true;
        arg.resize(equals);
      }
    }
    // Fetches the current option's value: the text after "=", or else the next argument, which it
    // consumes by advancing i. That next argument is taken as it stands, even with dashes in
    // front, so "--transcript --check" names a file called --check and sets no switch. Nothing
    // after "=" counts as a missing value, as does the end of the command line.
    auto value = [&](std::string* out) {
      if (hasInlineValue) {
        *out = inlineValue;
        return !out->empty();
      }
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    if (arg == "--game-dir") {
      if (!value(&options->gameDir)) return "--game-dir needs a folder";
    } else if (arg == "--transcript") {
      if (!value(&options->transcript)) return "--transcript needs a file name";
    } else if (arg == "--plugin") {
      if (!value(&options->plugin)) return "--plugin needs the plugin module's path";
    } else if (bool* flag = FlagNamed(arg, options)) {
      // arg has lost its "=" part by now, so the message puts name and value together again.
      if (hasInlineValue) return arg + " takes no value, not \"" + inlineValue + "\"";
      *flag = true;
    } else if (!arg.empty() && arg[0] == '-') {
      // Quotes argv[i] instead of arg, to show the option with its "=" part as it was typed. A
      // single dash ends here too.
      return "unknown option \"" + std::string(argv[i]) + "\"";
    } else if (options->scenario.empty()) {
      options->scenario = arg;
    } else {
      return "one scenario at a time: \"" + options->scenario + "\" and \"" + arg + "\"";
    }
  }
  // Combinations are judged after the loop, so the order of the options does not matter. Run looks
  // at this result before it looks at help, so --help beside a forbidden pair still ends as a
  // command line error.
  if (options->check && options->writeExpected)
    return "--check and --write-expected do not go together";
  if ((options->check || options->writeExpected) && options->scenario.empty())
    return std::string(options->check ? "--check" : "--write-expected") +
           " needs a scenario file, beside which the expected transcript lies";
  return {};
}

// NAME.json's expected transcript is NAME.expected.jsonl (or its target's
// NAME.<target>.expected.jsonl); a file not named .json keeps its whole name.
std::string ExpectedPathFor(const std::string& scenario) {
  const std::string suffix = ".json";
  std::string stem = scenario;
  if (stem.size() > suffix.size() &&
      stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0)
    stem.resize(stem.size() - suffix.size());
  // The target's own file wins if it exists: for a.json on Linux that is a.linux.expected.jsonl,
  // else a.expected.jsonl. --write-expected goes through the same choice, so it refreshes a
  // target's file that is already there but does not start a new one; without it the shared file
  // is written.
  std::string specific = stem + "." + kTarget + ".expected.jsonl";
  if (sim::FileExists(specific)) return specific;
  return stem + ".expected.jsonl";
}

bool RunsOnThisTarget(const sim::Json& scenario) {
  // A scenario without targets runs everywhere. Run calls this only after CheckScenarioTopLevel
  // has accepted the scenario.
  if (!scenario.contains("targets")) return true;
  for (const sim::Json& target : scenario["targets"])
    if (target == kTarget) return true;
  return false;
}

// A syntax error as line and column, with the parser's words for it.
std::string DescribeSyntaxError(const std::string& text, const sim::Json::parse_error& error) {
  // error.byte counts from 1, so the byte complained about has index byte - 1. The clamp keeps the
  // loop below inside the text when the error is at its end.
  std::size_t at = error.byte > 0 ? std::min<std::size_t>(error.byte - 1, text.size()) : 0;
  std::size_t line = 1, lineStart = 0;
  // Counts newlines before the error and remembers where its line begins. With an error at index 3
  // of "{", newline, space, "x", line becomes 2 and lineStart 2, which gives column 3 - 2 + 1 = 2.
  // Columns are counted in bytes.
  for (std::size_t i = 0; i < at; ++i)
    if (text[i] == '\n') ++line, lineStart = i + 1;
  std::string what = error.what();
  std::size_t column = what.find("column ");
  std::size_t colon = what.find(": ", column == std::string::npos ? 0 : column);
  if (colon != std::string::npos) what = what.substr(colon + 2);
  std::size_t lastRead = what.find("; last read: '");
  if (lastRead != std::string::npos) {
    // 14 is the length of the searched text, so the search for the closing quote starts behind the
    // opening one. Erasing up to and including that quote turns "invalid literal; last read: 'tx';
    // expected" into "invalid literal; expected". If nothing follows the quoted part, the rest of
    // the message goes.
    std::size_t end = what.find("'; ", lastRead + 14);
    what.erase(lastRead, end == std::string::npos ? std::string::npos : end + 1 - lastRead);
  }
  return "JSON syntax error at line " + std::to_string(line) + ", column " +
         std::to_string(at - lineStart + 1) + ": " + what;
}

// One line per event: its name, its members (the optional ones marked "?")
// with their types, and what it does, separated by tabs.
int ListEvents() {
  for (const sim::EventEntry& entry : sim::EventTable()) {
    std::string members;
    if (!entry.allowed.Declared()) {
      members = "(members not declared)";
    } else {
      // Appends one list to members as "name: type" or "name?: type", with commas between entries
      // across both calls. Names and Types are read by the same index, so they must run in
      // parallel.
      auto add = [&](const sim::MemberList& list, const char* mark) {
        for (std::size_t i = 0; i < list.Names().size(); ++i) {
          const std::string& type = list.Types()[i];
          members += (members.empty() ? "" : ", ") + list.Names()[i] + mark + ": " +
                     (type.empty() ? "(type not declared)" : type);
        }
      };
      add(entry.required, "");
      add(entry.allowed, "?");
      if (members.empty()) members = "(none)";
    }
    std::printf("%s\t%s\t%s\n", entry.name, members.c_str(), entry.what);
  }
  return 0;
}

// A transcript named on the command line goes into a folder that is there:
// refused before the run, so a typo does not make folders or waste the run.
std::string CheckTranscriptFolder(const std::string& path) {
  // The answer is worded to follow the colon in Run's message; empty means that the file can go
  // there. Nothing is created or opened here, so the write after the run can still fail and is
  // checked on its own.
  if (sim::IsFolder(path)) return "that is a folder";
  std::size_t slash = path.find_last_of("/\\");
  std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  // For /run.jsonl the only slash comes first and leaves nothing before it; the folder is then the
  // root.
  if (folder.empty()) folder = "/";
  if (sim::IsFolder(folder)) return {};
  if (sim::FileExists(folder)) return folder + " is not a folder";
  return "the folder " + folder + " does not exist";
}

// Everything written to standard output went out: a full disk (or any failed
// write, flush or close) otherwise turns the run into exit 2 with the reason.
int FinishStandardOutput(int status) {
  // Cleared so that a leftover value from an earlier call is not reported as the reason. ferror
  // also catches writes that failed during the run, for which errno may still be 0 here.
  errno = 0;
  bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  int reason = errno;
  // Some write errors show up only on closing. After this call nothing more can be printed to
  // standard output, so it has to be the program's last use of it.
  if (!failed && std::fclose(stdout) != 0) failed = true, reason = errno;
  if (!failed) return status;
  std::fprintf(stderr, "lanternwick-sim: cannot write to standard output: %s\n",
               reason != 0 ? std::strerror(reason) : "the system gave no reason");
  return 2;
}

// Takes one session from the command line to its exit status. Everything that can be refused
// cheaply is refused first; then the game folder is entered, the image mapped and the scenario
// played under capture. The transcript is written, told or compared only once the capture has
// ended.
int Run(int argc, char** argv) {
  Options options;
  std::string wrong = ParseOptions(argc, argv, &options);
  if (!wrong.empty()) return CommandLineError(wrong);
  if (options.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (options.listEvents) return ListEvents();
  bool demo = options.scenario.empty();
  bool story = options.story || demo;

  sim::Json scenario;
  if (options.scenario.empty()) {
    scenario = sim::DemoScenario();
  } else {
    // Made absolute before ChangeFolder moves the working directory into the game folder;
    // ExpectedPathFor uses this path after that move, when a relative one would point elsewhere.
    options.scenario = sim::AbsolutePath(options.scenario);
    if (sim::IsFolder(options.scenario)) {
      std::fprintf(stderr, "%s is a folder, not a scenario file\n", options.scenario.c_str());
      return 2;
    }
    std::string reason;
    auto text = sim::ReadFileChecked(options.scenario, &reason);
    if (!text) {
      std::fprintf(stderr, "cannot read %s: %s\n", options.scenario.c_str(), reason.c_str());
      return 2;
    }
    try {
      scenario = sim::Json::parse(*text);
    } catch (const sim::Json::parse_error& e) {
      std::fprintf(stderr, "%s: %s\n", options.scenario.c_str(),
                   DescribeSyntaxError(*text, e).c_str());
      return 2;
    }
    if (!scenario.is_object()) {
      std::fprintf(stderr, "%s: a scenario is one JSON object, not %s\n", options.scenario.c_str(),
                   scenario.type_name());
      return 2;
    }
  }
  std::string wrongScenario = sim::CheckScenarioTopLevel(scenario, kTargets);
  if (!wrongScenario.empty()) {
    std::fprintf(stderr, "%s: %s\n", demo ? "the demo" : options.scenario.c_str(),
                 wrongScenario.c_str());
    return 2;
  }
  // Decided before the game folder is made and the image mapped, so a skipped scenario leaves
  // nothing behind.
  if (!RunsOnThisTarget(scenario)) {
    std::printf("skipped: this scenario runs on %s only, not on %s\n",
                scenario["targets"].dump().c_str(), kTarget);
    return kSkipped;
  }

  if (!options.transcript.empty()) {
    // Resolved against the folder the user started in, because the file is written after the
    // working directory has changed.
    options.transcript = sim::AbsolutePath(options.transcript);
    std::string wrongFolder = CheckTranscriptFolder(options.transcript);
    if (!wrongFolder.empty()) {
      std::fprintf(stderr, "cannot write the transcript to %s: %s\n", options.transcript.c_str(),
                   wrongFolder.c_str());
      return 2;
    }
  }
  sim::ScenarioContext context;
  if (!options.scenario.empty()) {
    std::size_t slash = options.scenario.find_last_of("/\\");
    if (slash != std::string::npos) context.scenarioFolder = options.scenario.substr(0, slash);
  }
  context.pluginPath =
      options.plugin.empty() ? sim::DefaultPluginPath() : sim::AbsolutePath(options.plugin);

  bool temporary = options.gameDir.empty();
  context.gameDir = temporary ? sim::MakeTempFolder() : sim::AbsolutePath(options.gameDir);
  sim::MakeFolders(context.gameDir);
  // An empty gameDir is refused before ChangeFolder is tried with it.
  if (context.gameDir.empty() || !sim::ChangeFolder(context.gameDir)) {
    std::fprintf(stderr, "cannot use the game folder %s\n", context.gameDir.c_str());
    return 2;
  }
  // The LanternwickHost functions answer from Host(), so gameDir and, further down, imageBase must
  // be set before RunScenario starts.
  sim::Host().gameDir = context.gameDir;

  std::string error;
  if (!sim::MapGameImage(&context.image, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  sim::Host().imageBase = context.image.base;

  if (!sim::BeginCapture()) {
    std::fprintf(stderr, "cannot capture standard output\n");
    return 2;
  }
  // The result is not looked at until the capture has ended and the temporary folder is gone, so a
  // failed run is tidied up like a good one.
  bool ran = sim::RunScenario(context, scenario, &error);
  sim::EndCapture();
  if (temporary) {
    // Leaves the folder first, since Windows does not remove a directory that is a process's
    // working directory.
    sim::ChangeFolder("..");
    sim::RemoveTree(context.gameDir);
  }
  if (!ran) {
    std::fprintf(stderr, "%s: %s\n", demo ? "the demo" : options.scenario.c_str(), error.c_str());
    return 2;
  }

  sim::Transcript& transcript = sim::CurrentTranscript();
  std::string text = transcript.Text();
  // At most one of these branches runs: the expected file comes first, then the transcript file,
  // and the raw lines go to standard output only if neither a check nor a story is wanted. A check
  // or a story can still go together with a transcript file.
  if (options.writeExpected) {
    std::string path = ExpectedPathFor(options.scenario);
    if (!sim::WriteFileChecked(path, text, &error)) {
      std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
      return 2;
    }
    std::printf("wrote %s\n", path.c_str());
  } else if (!options.transcript.empty()) {
    if (!sim::WriteFileChecked(options.transcript, text, &error)) {
      std::fprintf(stderr, "cannot write the transcript to %s: %s\n", options.transcript.c_str(),
                   error.c_str());
      return 2;
    }
  } else if (!options.check && !story) {
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  if (story) {
    std::string told = sim::TellStory(transcript.Records());
    std::fwrite(told.data(), 1, told.size(), stdout);
  }

  // Failed checks recorded in the transcript give 1 even without --check; the comparison below can
  // turn a 0 into 1 but never the reverse.
  int status = transcript.Failed() ? 1 : 0;
  if (options.check) {
    std::string expectedPath = ExpectedPathFor(options.scenario);
    auto expectedText = sim::ReadFile(expectedPath);
    // An absent expected file counts as a mismatch, status 1, and this run's lines are printed in
    // its place.
    if (!expectedText) {
      std::fprintf(stderr, "no expected transcript %s; this run gave:\n%s", expectedPath.c_str(),
                   text.c_str());
      return 1;
    }
    std::vector<sim::Json> expected = sim::ParseJsonLines(*expectedText, &error);
    if (!error.empty()) {
      std::fprintf(stderr, "%s: %s\n", expectedPath.c_str(), error.c_str());
      return 1;
    }
    // Both sides are parsed records, so spacing between JSON tokens in the expected file makes no
    // difference.
    std::string diff = sim::CompareTranscripts(transcript.Records(), expected);
    if (!diff.empty()) {
      std::fprintf(stderr, "%s: transcript differs: %s\nthis run gave:\n%s", expectedPath.c_str(),
                   diff.c_str(), text.c_str());
      status = 1;
    } else if (status != 0) {
      // The records can match the expected ones and still contain failed checks; status keeps its
      // 1 from above.
      std::fprintf(stderr, "the simulator's checks failed:\n%s", text.c_str());
    } else {
      std::printf("ok: %zu records as expected\n", transcript.Records().size());
    }
  }
  return status;
}
}  // namespace

// Each status Run returns passes through the final flush and close, so a failed write turns even a
// 1 or a 77 into 2.
int main(int argc, char** argv) { return FinishStandardOutput(Run(argc, argv)); }
