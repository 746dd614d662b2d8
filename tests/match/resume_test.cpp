// A match stopped part way and started again with the same command: the games its results file
// holds count as played and are not played again, so the match ends as if never stopped; a file
// of another match, or of one played under other settings, is refused and left as it was, and
// slices played otherwise do not merge. The scripted fake engines play the same games whatever
// the order, so two runs can be compared line for line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/read_file.h"
#include "match/results/results_file.h"
#include "tests/book/temp_dir.h"
#include "tests/command_run.h"
#include "tests/match/match_output.h"

extern char** environ;

namespace zem::match {
namespace {

using testing::Lines;
using testing::WithoutTimes;
using zem::testing::CommandRun;
using zem::testing::RunCommand;
using zem::testing::ShellQuoted;
using zem::testing::TempDir;

std::string TextOf(const std::string& path) {
  std::string text;
  ReadFile(path, text);
  return text;
}

// The match's words but the results file and what is added: A's red moves are legal after some
// openings and not after others, B's black replies too, so games end in several ways.
struct ScriptedMatch {
  TempDir dir;
  std::string openings = dir.write("openings.txt", "h0g2 h9g7\nh2e2 h9g7\nb0c2 b9c7\nc3c4 c6c5\nb0c2 h7e7\n");
  std::string aScript = "h2e2 h0g2 i0h0";
  std::string bScript = "h9g7 b9c7 i9h9";
  std::string bName = "b";
  std::string aCommand = FAKE_ENGINE_BINARY;
  std::vector<std::string> bSettings;  // more of B's own words
  int games = 12;

  std::vector<std::string> Words(const std::string& results) const {
    std::vector<std::string> words = {"--engine",        "cmd=" + aCommand, "name=a",
                                      "args=" + aScript, "--engine",        std::string("cmd=") + FAKE_ENGINE_BINARY,
                                      "name=" + bName,   "args=" + bScript};
    words.insert(words.end(), bSettings.begin(), bSettings.end());
    words.insert(words.end(), {"--depth", "1", "--games", std::to_string(games), "--seed", "5", "--openings", openings,
                               "--results", results});
    return words;
  }
  std::string Command(const std::string& results, const std::string& more = "") const {
    std::string line = ShellQuoted(ZEMTOOL_BINARY) + " match";
    for (const std::string& word : Words(results)) line.append(" ").append(ShellQuoted(word));
    return line + " " + more;
  }
  // The summary on stdout, progress on stderr apart.
  CommandRun Run(const std::string& results, const std::string& more = "") const {
    return RunCommand("(" + Command(results, more) + " 2>" + ShellQuoted(dir.file("stderr.txt")) + ")");
  }
  std::string Stderr() const { return TextOf(dir.file("stderr.txt")); }
};

// The results file's game lines without the runner's time, in the schedule's order.
std::set<std::string> GameLines(const std::string& text) {
  std::set<std::string> games;
  for (const std::string& line : Lines(text)) {
    if (line.rfind("game\t", 0) == 0) games.insert(line.substr(0, line.rfind('\t')));
  }
  return games;
}

int PlayedGames(const std::string& progress) {
  int n = 0;
  for (const std::string& line : Lines(progress)) n += line.rfind("game ", 0) == 0;
  return n;
}

// The runner in the background, its output dropped.
pid_t SpawnRunner(const ScriptedMatch& match, const std::string& results) {
  std::vector<std::string> words = {ZEMTOOL_BINARY, "match"};
  for (const std::string& word : match.Words(results)) words.push_back(word);
  words.insert(words.end(), {"--concurrency", "2"});
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t runner = -1;
  if (::posix_spawn(&runner, ZEMTOOL_BINARY, &quiet, nullptr, argv.data(), environ) != 0) runner = -1;
  posix_spawn_file_actions_destroy(&quiet);
  return runner;
}

// Slow enough moves that a runner can be caught part way through.
void SlowMoves(ScriptedMatch& match) {
  match.aScript = "sleep:60:h2e2 sleep:60:h0g2 sleep:60:i0h0";
  match.bScript = "sleep:60:h9g7 sleep:60:b9c7 sleep:60:i9h9";
}

void WaitForGames(const std::string& results, std::size_t games) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (GameLines(TextOf(results)).size() < games && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The heading, the first `kept` game lines and `partial` bytes of the next one: a runner killed
// after `kept` games while writing the next line.
std::string Truncated(const std::string& text, std::size_t kept, std::size_t partial) {
  std::size_t at = 0;
  for (std::size_t line = 0; line < 2 + kept; ++line) at = text.find('\n', at) + 1;
  return text.substr(0, at + partial);
}

TEST(MatchResume, ACutFileResumesToTheUninterruptedMatch) {
  const struct {
    const char* name;
    std::string slice;  // "--shard K/N" or empty
    std::size_t kept, partial;
    int concurrency;
  } cases[] = {
      {"no game yet, half a line", "", 0, 20, 1},
      {"five games and half a line", "", 5, 30, 3},
      {"seven games, the line end missing", "", 6, 1000, 2},  // the seventh line but its line end
      {"eleven whole games", "", 11, 0, 1},
      {"a slice: one game and half a line", "--shard 2/3", 1, 12, 2},
  };
  const ScriptedMatch match;
  for (const auto& c : cases) {
    const std::string whole = match.dir.file("whole.txt"), resumed = match.dir.file("resumed.txt");
    std::filesystem::remove(whole);
    const CommandRun first = match.Run(whole, c.slice);
    ASSERT_EQ(first.status, 0) << c.name << "\n" << first.output << match.Stderr();
    const std::string full = TextOf(whole);
    ResultsFile wholeFile;
    ASSERT_EQ(ParseResults(full, wholeFile), "") << c.name;
    const std::size_t scheduled = wholeFile.games.size();
    ASSERT_GT(scheduled, c.kept) << c.name;
    // At most the next line but its line end; the last kept line says the runner has spent a
    // long time, which the resumed runner goes on from.
    std::string cut = full.substr(
        0, std::min(Truncated(full, c.kept, 0).size() + c.partial, Truncated(full, c.kept + 1, 0).size() - 1));
    if (c.kept > 0) {
      const std::size_t lineEnd = Truncated(full, c.kept, 0).size() - 1;
      const std::size_t tab = cut.rfind('\t', lineEnd);
      cut.replace(tab + 1, lineEnd - tab - 1, "1000.000");
    }
    match.dir.write("resumed.txt", cut);

    const CommandRun again = match.Run(resumed, c.slice + " --concurrency " + std::to_string(c.concurrency));
    ASSERT_EQ(again.status, 0) << c.name << "\n" << again.output << match.Stderr();
    EXPECT_EQ(match.Stderr().find("not record the play settings"), std::string::npos) << c.name << "\n"
                                                                                      << match.Stderr();
    EXPECT_NE(match.Stderr().find("resuming: " + std::to_string(c.kept) + " games of " + std::to_string(scheduled) +
                                  " from " + resumed + "\n"),
              std::string::npos)
        << c.name << "\n"
        << match.Stderr();
    EXPECT_EQ(PlayedGames(match.Stderr()), int(scheduled - c.kept)) << c.name << "\n" << match.Stderr();
    // The same games once each in a well-formed file, and the same summary.
    const std::string text = TextOf(resumed);
    ResultsFile file;
    ASSERT_EQ(ParseResults(text, file), "") << c.name << "\n" << text;
    EXPECT_TRUE(text.ends_with('\n')) << c.name;
    EXPECT_EQ(file.games.size(), scheduled) << c.name << "\n" << text;
    EXPECT_EQ(GameLines(text), GameLines(full)) << c.name << "\n" << text;
    EXPECT_EQ(WithoutTimes(again.output), WithoutTimes(first.output)) << c.name << "\n" << again.output;
    // The merge counts the resumed file as the one played in one go.
    const CommandRun mergedWhole = RunCommand(ShellQuoted(ZEMTOOL_BINARY) + " match --merge " + whole);
    const CommandRun mergedResumed = RunCommand(ShellQuoted(ZEMTOOL_BINARY) + " match --merge " + resumed);
    ASSERT_EQ(mergedResumed.status, 0) << c.name << "\n" << mergedResumed.output;
    EXPECT_EQ(WithoutTimes(mergedResumed.output), WithoutTimes(mergedWhole.output)) << c.name;
    // The runner's time goes on from the file's, as the merge adds it up.
    if (c.kept > 0) {
      EXPECT_GE(file.runnerCpuSeconds, 1000) << c.name;
      EXPECT_NE(again.output.find("runner cpu 10"), std::string::npos) << c.name << "\n" << again.output;
    }
  }
}

// A heading cut short holds no game: the match starts afresh in it.
TEST(MatchResume, AHeadingCutShortIsANewMatch) {
  const ScriptedMatch match;
  const std::string whole = match.dir.file("whole.txt");
  ASSERT_EQ(match.Run(whole).status, 0) << match.Stderr();
  for (const std::size_t bytes : {std::size_t(0), std::size_t(10), std::size_t(30), std::size_t(60)}) {
    const std::string path = match.dir.write("cut.txt", TextOf(whole).substr(0, bytes));
    const CommandRun run = match.Run(path);
    ASSERT_EQ(run.status, 0) << bytes << "\n" << run.output << match.Stderr();
    EXPECT_EQ(match.Stderr().find("resuming"), std::string::npos) << bytes << "\n" << match.Stderr();
    EXPECT_EQ(PlayedGames(match.Stderr()), match.games) << bytes;
    EXPECT_EQ(GameLines(TextOf(path)), GameLines(TextOf(whole))) << bytes;
  }
}

// Started afresh after a kill (a session's end, a reboot), or after Ctrl-C.
TEST(MatchResume, AKilledMatchGoesOnWhereItStopped) {
  for (const int signal : {SIGKILL, SIGTERM}) {
    ScriptedMatch match;
    SlowMoves(match);
    const std::string whole = match.dir.file("whole.txt"), killed = match.dir.file("killed.txt");
    const CommandRun first = match.Run(whole, "--concurrency 2");
    ASSERT_EQ(first.status, 0) << first.output << match.Stderr();

    const pid_t runner = SpawnRunner(match, killed);
    ASSERT_GT(runner, 0);
    WaitForGames(killed, 3);
    ::kill(runner, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(runner, &status, 0), runner);
    const std::size_t played = GameLines(TextOf(killed)).size();
    ASSERT_GE(played, 3u);
    ASSERT_LT(played, std::size_t(match.games)) << "the match ended before the kill";

    const CommandRun again = match.Run(killed, "--concurrency 2");
    ASSERT_EQ(again.status, 0) << again.output << match.Stderr();
    EXPECT_NE(match.Stderr().find("resuming: " + std::to_string(played) + " games of 12"), std::string::npos)
        << match.Stderr();
    EXPECT_EQ(GameLines(TextOf(killed)), GameLines(TextOf(whole))) << TextOf(killed);
    EXPECT_EQ(WithoutTimes(again.output), WithoutTimes(first.output)) << again.output;
  }
}

// The same command started while the first runner still plays (a job runner's retry) is refused:
// it would play the same games and write them twice.
TEST(MatchResume, ASecondRunnerOnTheSameFileIsRefused) {
  ScriptedMatch match;
  SlowMoves(match);
  const std::string results = match.dir.file("results.txt");
  const pid_t runner = SpawnRunner(match, results);
  ASSERT_GT(runner, 0);
  WaitForGames(results, 1);
  const CommandRun second = match.Run(results);
  int status = 0;
  ASSERT_EQ(::waitpid(runner, &status, 0), runner);
  EXPECT_EQ(second.status, 2) << second.output << match.Stderr();
  EXPECT_NE(match.Stderr().find("cannot resume from " + results + ": another runner is playing into it"),
            std::string::npos)
      << match.Stderr();
  EXPECT_EQ(PlayedGames(match.Stderr()), 0) << match.Stderr();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ResultsFile file;
  ASSERT_EQ(ParseResults(TextOf(results), file), "");
  EXPECT_EQ(file.games.size(), 12u);
  EXPECT_EQ(GameLines(TextOf(results)).size(), 12u);
}

// Run again once finished, the match plays nothing, starts no engine and prints its summary.
TEST(MatchResume, AFinishedMatchPlaysNoGame) {
  ScriptedMatch match;
  const std::string results = match.dir.file("results.txt");
  const CommandRun first = match.Run(results);
  ASSERT_EQ(first.status, 0) << first.output << match.Stderr();
  const std::string before = TextOf(results);
  const std::string log = match.dir.file("engine.log");
  match.aScript = "--log " + log + " " + match.aScript;
  const CommandRun again = match.Run(results);
  ASSERT_EQ(again.status, 0) << again.output << match.Stderr();
  EXPECT_NE(match.Stderr().find("resuming: 12 games of 12 from " + results), std::string::npos) << match.Stderr();
  EXPECT_EQ(PlayedGames(match.Stderr()), 0) << match.Stderr();
  EXPECT_FALSE(std::filesystem::exists(log));
  EXPECT_EQ(TextOf(results), before);
  EXPECT_EQ(WithoutTimes(again.output), WithoutTimes(first.output)) << again.output;
}

// Anything but this match's own file is refused before an engine starts, and kept byte for byte.
TEST(MatchResume, AFileOfAnotherMatchIsRefusedAndLeftAsItWas) {
  ScriptedMatch match;
  const std::string original = match.dir.file("original.txt");
  ASSERT_EQ(match.Run(original, "--games 4").status, 0) << match.Stderr();
  const std::string text = TextOf(original);
  const std::string heading = Truncated(text, 0, 0);
  const std::vector<std::string> games = [&] {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(text.substr(heading.size()))) lines.push_back(line + "\n");
    return lines;
  }();
  ASSERT_EQ(games.size(), 4u);
  std::string sliceHeading = heading;
  sliceHeading.replace(sliceHeading.find("shard=1/1"), 9, "shard=1/2");
  const struct {
    const char* name;
    std::string file, more, problem;
    std::vector<std::string> bSettings = {};
  } cases[] = {
      {"another opponent", text, "--games 4", "b=b in the file, b=c here"},
      {"more games", text, "--games 6", "another match (games=4 in the file, games=6 here)"},
      {"another slice", text, "--games 4 --shard 1/2", "shard=1/1 in the file, shard=1/2 here"},
      {"another seed", text, "--games 4 --seed 6", "seed=5 in the file, seed=6 here"},
      {"another ratio test", text, "--games 4 --sprt elo0=0 elo1=5", "sprt=- in the file, sprt=0,5,0.05,0.05 here"},
      {"another file", "some notes\n", "--games 4", "not a results file of zemtool match"},
      {"a line broken inside", heading + games[0] + "game\t2\n" + games[2], "--games 4", "line 4: not a game result"},
      {"a game twice", heading + games[0] + games[1] + games[0], "--games 4", "game 1 is in it twice"},
      {"a game of another slice", sliceHeading + games[0] + games[2], "--games 4 --shard 1/2",
       "game 3 is not in slice 1/2"},
      {"another depth", text, "--games 4 --depth 2", "another match (tc=depth 1 in the file, tc=depth 2 here)"},
      {"a clock", text, "--games 4 --tc 10+0.1", "another match (tc=depth 1 in the file, tc=10+0.1 here)"},
      {"B's own move time",
       text,
       "--games 4",
       "tc=depth 1 in the file, tc=A depth 1, B movetime 200 here",
       {"movetime=200"}},
      {"an init line",
       text,
       "--games 4",
       "another match (the dialects, init lines or game rules differ)",
       {"init=setoption hashsize 16"}},
      {"another draw rule", text, "--games 4 --max-moves 30",
       "another match (the dialects, init lines or game rules differ)"},
      {"an adjudication", text, "--games 4 --resign 500 2",
       "another match (the dialects, init lines or game rules differ)"},
      {"another margin", text, "--games 4 --margin 10",
       "another match (the dialects, init lines or game rules differ)"},
  };
  for (const auto& c : cases) {
    ScriptedMatch other;
    const std::string path = other.dir.write("results.txt", c.file);
    const std::string log = other.dir.file("engine.log");
    other.aScript = "--log " + log + " " + other.aScript;
    if (std::string(c.name) == "another opponent") other.bName = "c";
    other.bSettings = c.bSettings;
    const CommandRun run = RunCommand(other.Command(path, c.more));
    EXPECT_EQ(run.status, 2) << c.name << "\n" << run.output;
    EXPECT_NE(run.output.find("zemtool match: cannot resume from " + path + ": "), std::string::npos) << c.name << "\n"
                                                                                                      << run.output;
    EXPECT_NE(run.output.find(c.problem), std::string::npos) << c.name << "\n" << run.output;
    EXPECT_NE(run.output.find("the file is left as it is"), std::string::npos) << c.name << "\n" << run.output;
    EXPECT_EQ(TextOf(path), c.file) << c.name;
    EXPECT_FALSE(std::filesystem::exists(log)) << c.name;
  }
}

// The heading as a runner of the first version wrote it: no tc= or play= fields.
std::string WithoutPlaySettings(std::string text) {
  const std::size_t version = text.find("results 2\n");
  text.replace(version, 9, "results 1");
  const std::size_t control = text.find("\ttc="), lineEnd = text.find('\n', control);
  return text.erase(control, lineEnd - control);
}

// A match played on another machine, or with other timeouts or outputs, is the same match.
TEST(MatchResume, PathsTimeoutsAndOutputsAreNotPlaySettings) {
  ScriptedMatch match;
  const std::string whole = match.dir.file("whole.txt"), resumed = match.dir.file("resumed.txt");
  const CommandRun first = match.Run(whole);
  ASSERT_EQ(first.status, 0) << first.output << match.Stderr();
  match.dir.write("resumed.txt", Truncated(TextOf(whole), 4, 0));
  match.aCommand = match.dir.file("elsewhere");
  ASSERT_TRUE(std::filesystem::copy_file(FAKE_ENGINE_BINARY, match.aCommand));
  match.bSettings = {"dir=" + match.dir.file("")};
  const CommandRun again = match.Run(resumed, "--timeout 30 --concurrency 3 --pgn " + match.dir.file("g.pgn"));
  ASSERT_EQ(again.status, 0) << again.output << match.Stderr();
  EXPECT_NE(match.Stderr().find("resuming: 4 games of 12 from " + resumed), std::string::npos) << match.Stderr();
  EXPECT_EQ(GameLines(TextOf(resumed)), GameLines(TextOf(whole)));
  EXPECT_EQ(WithoutTimes(again.output), WithoutTimes(first.output)) << again.output;
}

// A file written before the play settings were recorded resumes as it did, says once that they
// were not checked, and keeps its heading.
TEST(MatchResume, AFileWithoutPlaySettingsResumesWithANote) {
  const ScriptedMatch match;
  const std::string whole = match.dir.file("whole.txt"), resumed = match.dir.file("resumed.txt");
  const CommandRun first = match.Run(whole);
  ASSERT_EQ(first.status, 0) << first.output << match.Stderr();
  const std::string old = WithoutPlaySettings(Truncated(TextOf(whole), 5, 10));
  ResultsFile oldFile;
  ASSERT_EQ(ParseResults(old, oldFile), "") << old;
  ASSERT_FALSE(oldFile.heading.play.has_value());
  match.dir.write("resumed.txt", old);

  const CommandRun again = match.Run(resumed);
  ASSERT_EQ(again.status, 0) << again.output << match.Stderr();
  const std::string note =
      "zemtool match: note: " + resumed +
      " does not record the play settings (limits, dialects, init lines, game rules), so they were not "
      "checked\n";
  const std::string progress = match.Stderr();
  ASSERT_NE(progress.find(note), std::string::npos) << progress;
  EXPECT_EQ(progress.find(note, progress.find(note) + 1), std::string::npos) << progress;
  EXPECT_NE(progress.find("resuming: 5 games of 12 from " + resumed), std::string::npos) << progress;
  EXPECT_EQ(PlayedGames(progress), 7) << progress;
  const std::string text = TextOf(resumed);
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1)), old.substr(0, old.find('\n', old.find('\n') + 1)));
  EXPECT_EQ(GameLines(text), GameLines(TextOf(whole))) << text;
  EXPECT_EQ(WithoutTimes(again.output), WithoutTimes(first.output)) << again.output;
}

// Slices merge when they were played alike, or when their files cannot say how they were played.
TEST(MatchResume, SlicesPlayedOtherwiseDoNotMerge) {
  const ScriptedMatch match;
  const std::string one = match.dir.file("one.txt"), two = match.dir.file("two.txt");
  const std::string other = match.dir.file("other.txt");
  ASSERT_EQ(match.Run(one, "--shard 1/2").status, 0) << match.Stderr();
  ASSERT_EQ(match.Run(two, "--shard 2/2").status, 0) << match.Stderr();
  ASSERT_EQ(match.Run(other, "--shard 2/2 --depth 2").status, 0) << match.Stderr();
  const std::string merge = ShellQuoted(ZEMTOOL_BINARY) + " match --merge ";
  const CommandRun alike = RunCommand(merge + one + " " + two);
  ASSERT_EQ(alike.status, 0) << alike.output;
  EXPECT_EQ(alike.output.find("note:"), std::string::npos) << alike.output;

  const CommandRun refused = RunCommand(merge + one + " " + other);
  EXPECT_EQ(refused.status, 2) << refused.output;
  EXPECT_EQ(refused.output, "zemtool match: " + other + ": not played under the same settings as " + one +
                                " (tc=depth 2 in " + other + ", tc=depth 1 in " + one + ")\n");

  const std::string oldOne = match.dir.write("old-one.txt", WithoutPlaySettings(TextOf(one)));
  const std::string oldTwo = match.dir.write("old-two.txt", WithoutPlaySettings(TextOf(two)));
  const std::string notes = match.dir.file("notes.txt");
  const CommandRun old = RunCommand("(" + merge + oldOne + " " + oldTwo + " 2>" + notes + ")");
  ASSERT_EQ(old.status, 0) << old.output << TextOf(notes);
  EXPECT_EQ(WithoutTimes(old.output), WithoutTimes(alike.output)) << old.output;
  EXPECT_EQ(TextOf(notes),
            "zemtool match: note: " + oldOne + ", " + oldTwo +
                " do not record the play settings (limits, dialects, init lines, game rules), so they were not "
                "checked\n");
}

// The games of the file decide the ratio test as they did when played: a verdict in it ends the
// match at once, and a file cut before the verdict plays on to the same one.
TEST(MatchResume, ARatioTestDecidedInTheFileStopsAtOnce) {
  TempDir dir;
  // A plays a legal first move, B's a0a5 is illegal with either colour: A wins every pair, and the
  // test accepts H1 at the 16th.
  const std::string openings = dir.write("openings.txt", "startpos\n");
  const std::string results = dir.file("results.txt");
  const std::string stderrFile = dir.file("stderr.txt");
  const std::string match = ShellQuoted(ZEMTOOL_BINARY) + " match --engine cmd=" + ShellQuoted(FAKE_ENGINE_BINARY) +
                            " name=a args=h2e2 --engine cmd=" + ShellQuoted(FAKE_ENGINE_BINARY) +
                            " name=b args=a0a5 --depth 1 --games 1000 --sprt elo0=0 elo1=10 --openings " + openings +
                            " --results " + results + " 2>" + stderrFile;
  const CommandRun first = RunCommand("(" + match + ")");
  ASSERT_EQ(first.status, 0) << first.output;
  ASSERT_NE(first.output.find("H1 accepted"), std::string::npos) << first.output;
  const std::string full = TextOf(results);
  ASSERT_EQ(GameLines(full).size(), 32u) << full;

  const CommandRun again = RunCommand("(" + match + ")");
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_NE(TextOf(stderrFile).find("resuming: 32 games of 1000"), std::string::npos) << TextOf(stderrFile);
  EXPECT_EQ(PlayedGames(TextOf(stderrFile)), 0) << TextOf(stderrFile);
  EXPECT_EQ(TextOf(results), full);
  EXPECT_EQ(WithoutTimes(again.output), WithoutTimes(first.output)) << again.output;

  dir.write("results.txt", Truncated(full, 29, 7));
  const CommandRun cut = RunCommand("(" + match + ")");
  ASSERT_EQ(cut.status, 0) << cut.output;
  EXPECT_EQ(PlayedGames(TextOf(stderrFile)), 3) << TextOf(stderrFile);
  EXPECT_EQ(GameLines(TextOf(results)), GameLines(full));
  EXPECT_EQ(WithoutTimes(cut.output), WithoutTimes(first.output)) << cut.output;
}

// The PGN of a resumed match keeps its games and gets the others; a game cut short in it by the
// stop, or one whose results line the stop prevented, is dropped and played again.
TEST(MatchResume, ThePgnGoesOnWithTheGamesAlreadyInIt) {
  const ScriptedMatch match;
  const std::string results = match.dir.file("results.txt"), pgn = match.dir.file("games.pgn");
  ASSERT_EQ(match.Run(results, "--pgn " + pgn).status, 0) << match.Stderr();
  const std::string fullPgn = TextOf(pgn), full = TextOf(results);
  std::vector<std::size_t> starts;  // of the games in the PGN
  for (std::size_t at = fullPgn.find("[Event "); at != std::string::npos; at = fullPgn.find("[Event ", at + 1)) {
    starts.push_back(at);
  }
  ASSERT_EQ(starts.size(), std::size_t(match.games));
  // The date and the moves' times are the only things a game played again may change (a time of
  // another length may also move a line break).
  auto withoutDates = [](const std::string& text) {
    static const std::regex moveTime(R"(\{[0-9]+\.[0-9]+s\})");
    std::vector<std::string> words;
    for (const std::string& line : Lines(text)) {
      if (line.rfind("[Date ", 0) == 0) continue;
      std::istringstream in(std::regex_replace(line, moveTime, "{time}"));
      for (std::string word; in >> word;) words.push_back(word);
    }
    return words;
  };
  // Five games in the results file and in the PGN these bytes more.
  for (const std::size_t more : {std::size_t(0), std::size_t(150), starts[6] - starts[5], starts[6] - starts[5] + 20}) {
    match.dir.write("results.txt", Truncated(full, 5, 0));
    match.dir.write("games.pgn", fullPgn.substr(0, starts[5] + more));
    ASSERT_EQ(match.Run(results, "--pgn " + pgn).status, 0) << match.Stderr();
    EXPECT_EQ(withoutDates(TextOf(pgn)), withoutDates(fullPgn)) << more << "\n" << TextOf(pgn);
  }
}

// A new match appends its games to a PGN already there, as match runners do; a file that is no
// PGN, or on resuming a PGN of other engines, is refused before any engine starts and left as
// it is; --pgn-overwrite replaces it.
TEST(MatchPgnFile, AnExistingFileIsAppendedToOrRefusedNeverEmptied) {
  ScriptedMatch match;
  match.games = 4;
  const std::string pgn = match.dir.file("games.pgn");
  ASSERT_EQ(match.Run(match.dir.file("r1.txt"), "--pgn " + pgn).status, 0) << match.Stderr();
  const std::string first = TextOf(pgn);
  ASSERT_EQ(match.Run(match.dir.file("r2.txt"), "--pgn " + pgn).status, 0) << match.Stderr();
  const std::string both = TextOf(pgn);
  EXPECT_EQ(both.substr(0, first.size()), first);
  auto count = [](const std::string& text) {
    int n = 0;
    for (std::size_t at = text.find("[Event "); at != std::string::npos; at = text.find("[Event ", at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(both), 2 * match.games);

  const std::string readme = match.dir.write("README.md", TextOf(std::string(ZEM_SOURCE_DIR) + "/README.md"));
  const std::string network = match.dir.write("zem.nnue", TextOf(std::string(ZEM_SOURCE_DIR) + "/data/zem.nnue"));
  for (const std::string& path : {readme, network}) {
    const std::string before = TextOf(path);
    const CommandRun refused = match.Run(match.dir.file("r3.txt"), "--pgn " + path);
    EXPECT_EQ(refused.status, 2) << match.Stderr();
    EXPECT_NE(match.Stderr().find(path + " is not a PGN file of this match"), std::string::npos) << match.Stderr();
    EXPECT_EQ(TextOf(path), before);
  }
  // Resumed, the PGN must hold this match's games: one of other engines is refused.
  const std::string results = match.dir.file("r1.txt");
  match.dir.write("r1.txt", Truncated(TextOf(results), 2, 0));
  std::string others = first;
  for (std::size_t at; (at = others.find("\"b\"]")) != std::string::npos;) others.replace(at, 4, "\"c\"]");
  const std::string other = match.dir.write("other.pgn", others);
  const CommandRun resumed = match.Run(results, "--pgn " + other);
  EXPECT_EQ(resumed.status, 2) << match.Stderr();
  EXPECT_NE(match.Stderr().find("is not a PGN file of this match (game 1 is between"), std::string::npos)
      << match.Stderr();
  EXPECT_EQ(TextOf(other), others);
  // Told to, the runner replaces the file.
  ASSERT_EQ(match.Run(match.dir.file("r4.txt"), "--pgn " + readme + " --pgn-overwrite").status, 0) << match.Stderr();
  EXPECT_EQ(count(TextOf(readme)), match.games);
  EXPECT_EQ(TextOf(readme).rfind("[Event ", 0), 0u);
}

}  // namespace
}  // namespace zem::match
