// lanternwick-sim [SCENARIO] [--game-dir DIR] [--transcript FILE] [--plugin PATH]
//                 [--check] [--write-expected]
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "machine/files.h"
#include "machine/host.h"
#include "scenario/demo.h"
#include "scenario/scenario.h"
#include "transcript/capture.h"

namespace {

constexpr int kSkipped = 77;

#ifdef _WIN32
constexpr const char* kTarget = "windows";
#else
constexpr const char* kTarget = "linux";
#endif

struct Options {
  std::string scenario;
  std::string gameDir;
  std::string transcript;
  std::string plugin;
  bool check = false;
  bool writeExpected = false;
};

int Usage() {
  std::fprintf(stderr,
               "usage: lanternwick-sim [SCENARIO] [--game-dir DIR] [--transcript FILE]\n"
               "                       [--plugin PATH] [--check] [--write-expected]\n");
  return 2;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    if (arg == "--game-dir") {
      if (!value(&options->gameDir)) return false;
    } else if (arg == "--transcript") {
      if (!value(&options->transcript)) return false;
    } else if (arg == "--plugin") {
      if (!value(&options->plugin)) return false;
    } else if (arg == "--check") {
      options->check = true;
    } else if (arg == "--write-expected") {
      options->writeExpected = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return false;
    } else if (options->scenario.empty()) {
      options->scenario = arg;
    } else {
      return false;
    }
  }
  return !((options->check || options->writeExpected) && options->scenario.empty());
}

std::string ExpectedPathFor(const std::string& scenario) {
  std::string stem = scenario.substr(0, scenario.size() - 5);  // drop ".json"
  std::string specific = stem + "." + kTarget + ".expected.jsonl";
  if (sim::FileExists(specific)) return specific;
  return stem + ".expected.jsonl";
}

bool RunsOnThisTarget(const sim::Json& scenario) {
  if (!scenario.contains("targets")) return true;
  for (const sim::Json& target : scenario["targets"])
    if (target == kTarget) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) return Usage();

  sim::Json scenario;
  if (options.scenario.empty()) {
    scenario = sim::DemoScenario();
  } else {
    options.scenario = sim::AbsolutePath(options.scenario);
    auto text = sim::ReadFile(options.scenario);
    if (!text) {
      std::fprintf(stderr, "cannot read %s\n", options.scenario.c_str());
      return 2;
    }
    scenario = sim::Json::parse(*text, nullptr, false);
    if (scenario.is_discarded() || !scenario.is_object()) {
      std::fprintf(stderr, "%s is not a JSON object\n", options.scenario.c_str());
      return 2;
    }
  }
  if (!RunsOnThisTarget(scenario)) {
    std::printf("skipped: this scenario runs on %s only, not on %s\n",
                scenario["targets"].dump().c_str(), kTarget);
    return kSkipped;
  }

  if (!options.transcript.empty()) options.transcript = sim::AbsolutePath(options.transcript);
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
  if (context.gameDir.empty() || !sim::ChangeFolder(context.gameDir)) {
    std::fprintf(stderr, "cannot use the game folder %s\n", context.gameDir.c_str());
    return 2;
  }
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
  bool ran = sim::RunScenario(context, scenario, &error);
  sim::EndCapture();
  if (temporary) {
    sim::ChangeFolder("..");
    sim::RemoveTree(context.gameDir);
  }
  if (!ran) {
    std::fprintf(stderr, "scenario failed to run: %s\n", error.c_str());
    return 2;
  }

  sim::Transcript& transcript = sim::CurrentTranscript();
  std::string text = transcript.Text();
  if (options.writeExpected) {
    std::string path = ExpectedPathFor(options.scenario);
    if (!sim::WriteFile(path, text)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 2;
    }
    std::printf("wrote %s\n", path.c_str());
  } else if (!options.transcript.empty()) {
    sim::WriteFile(options.transcript, text);
  } else if (!options.check) {
    std::fwrite(text.data(), 1, text.size(), stdout);
  }

  int status = transcript.Failed() ? 1 : 0;
  if (options.check) {
    std::string expectedPath = ExpectedPathFor(options.scenario);
    auto expectedText = sim::ReadFile(expectedPath);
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
    std::string diff = sim::CompareTranscripts(transcript.Records(), expected);
    if (!diff.empty()) {
      std::fprintf(stderr, "%s: transcript differs: %s\nthis run gave:\n%s", expectedPath.c_str(),
                   diff.c_str(), text.c_str());
      status = 1;
    } else if (status != 0) {
      std::fprintf(stderr, "the simulator's checks failed:\n%s", text.c_str());
    } else {
      std::printf("ok: %zu records as expected\n", transcript.Records().size());
    }
  }
  return status;
}
