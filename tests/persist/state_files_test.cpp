// Files the keeper must not trust or cannot write: corrupt, foreign, newer,
// held by another instance, in a read-only folder, on a full disk.
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "tests/persist/kept_run.h"

namespace {

// A valid file whose "sim" entry has targets.A.horizontal "7".
std::string ValidFile() {
  // Builds a valid entry whose values the cases below edit by exact text, such as "\"position\":
  // 5" and "\"phase\": 1"; its first horizontal target "7" is what the runs read back through
  // txt_HA.
  KeptState kept;
  kept.targetHorizontal = {"7", "2", "-4", "0"};
  kept.targetVertical = {"0", "50", "-50", "0"};
  kept.cycles = "3";
  kept.intermission = "2";
  kept.horizontal = {5, 1, std::nullopt};
  kept.vertical = {-40, 0, std::nullopt};
  return StateFileText({{"sim", SavedEntry{kept, false, "2005-01-12T12:00:00.000"}}});
}

// ValidFile() with `from` replaced by `to` (which must occur).
std::string Edited(const std::string& from, const std::string& to) {
  std::string text = ValidFile();
  // Replaces only the first match; with the horizontal position 5 and the vertical one -40,
  // "\"position\": 5" can only hit the horizontal place.
  const auto at = text.find(from);
  // Throwing keeps a case from quietly testing the unedited, valid file if the written layout ever
  // stops containing `from`.
  if (at == std::string::npos) throw std::logic_error("no " + from + " in the file");
  return text.replace(at, from.size(), to);
}

// folder is declared before file because file is initialised from it.
class StateFilesTest : public ::testing::Test {
 protected:
  StateFolder folder;
  std::string file = folder.file();
};

TEST_F(StateFilesTest, TheFormatReadsBackWhatItWrites) {
  KeptState kept;
  // Quotes, backslashes, non-ASCII letters, an empty text, a number beyond the range of a double
  // and a comma decimal must all come back byte for byte, since targets are kept as typed text.
  kept.targetHorizontal = {"1", "\"quoted\\\"", "ünï", ""};
  kept.targetVertical = {"-32768", "32767", "1e400", "x y"};
  kept.cycles = "0";
  kept.intermission = "1,5";
  kept.saverOn = true;
  kept.horizontal = {-25, 3, 6};
  kept.vertical = {32767, 2, std::nullopt};
  // The second port's entry is default-constructed, so a file that holds several ports, one of
  // them empty, must read back equal as well.
  const StateEntries entries{{"sim", {kept, true, "t"}}, {"serial:/dev/ttyACM0", {}}};
  // The horizontal position -25 and the vertical 32767 sit exactly on two of the bounds passed
  // here, so the ends of the ranges are accepted.
  const ParsedState parsed = ParseStateFile(StateFileText(entries), {-25, 25, -32768, 32767});
  ASSERT_EQ(parsed.verdict, ParsedState::Verdict::Valid) << parsed.problem;
  EXPECT_EQ(parsed.entries, entries);
}

// A text longer than kMaxKeptText is cut to its first kMaxKeptText characters on writing, so the
// parser, which refuses longer texts, still reads the file.
TEST_F(StateFilesTest, ATextOverTheLimitIsCutWhenSavedSoTheFileStaysValid) {
  KeptState kept;
  kept.cycles = std::string(1500, '9');
  const ParsedState parsed = ParseStateFile(StateFileText({{"sim", {kept, false, ""}}}));
  ASSERT_EQ(parsed.verdict, ParsedState::Verdict::Valid) << parsed.problem;
  EXPECT_EQ(parsed.entries.at("sim").state.cycles, std::string(kMaxKeptText, '9'));
}

// For each case the run starts from defaults, gives exactly one message naming the file, where it
// was moved and the problem, keeps the original bytes in the aside file, and still saves a new
// file at the original name when it closes.
TEST_F(StateFilesTest, ABadFileIsSetAsideNamedInOneMessageAndTheRunStartsFromDefaults) {
  // One character more than kMaxKeptText; writing never produces this, so only a file edited by
  // hand can hold it.
  const std::string longText(kMaxKeptText + 1, '1');
  struct Case {
    const char* what;
    std::string bytes;
    const char* problem;  // Part of the message.
  };
  const Case cases[] = {
      {"empty (torn)", "", "not valid JSON"},
      {"cut short", ValidFile().substr(0, 200), "not valid JSON"},
      {"not JSON", "\x89PNG\r\n", "not valid JSON"},
      {"a JSON list", "[1, 2]", "not a JSON object"},
      {"foreign JSON", R"({"name": "something else", "version": 1})", "not a stepper-panel state file"},
      {"version as text", Edited("\"version\": 1", "\"version\": \"1\""), "\"version\""},
      {"no ports", Edited("\"ports\"", "\"port\""), "\"ports\""},
      {"a number for a text", Edited("\"horizontal\": \"7\"", "\"horizontal\": 7"),
       "ports.\"sim\".targets.A.horizontal is not a text"},
      {"a text too long", Edited("\"horizontal\": \"7\"", "\"horizontal\": \"" + longText + "\""),
       "targets.A.horizontal is longer than 1000 characters"},
      {"text for the saver", Edited("\"batterySaver\": false", "\"batterySaver\": \"no\""), "batterySaver"},
      {"a vertical beyond 16 bits", Edited("\"position\": -40", "\"position\": -40000"), "vertical.position"},
      {"a horizontal beyond its travel", Edited("\"position\": 5", "\"position\": 26"),
       "horizontal.position"},
      {"a fractional position", Edited("\"position\": 5", "\"position\": 5.5"), "horizontal.position"},
      {"phase 4", Edited("\"phase\": 1", "\"phase\": 4"), "horizontal.phase"},
      {"no moving mark", Edited("\"moving\": false,", ""), "moving"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each case means each bad file is set aside under the plain name; a second bad
    // file in one folder would get a "-2" suffix.
    StateFolder own;
    const std::string path = own.file();
    Write(path, c.bytes);
    {
      KeptRun run(path);
      EXPECT_EQ(run.kept(), HeadlessRigDefaults());
      ASSERT_EQ(run.said.size(), 1U);
      const std::string aside = path + ".bad-20050112-120000";
      EXPECT_NE(run.said[0].find(path + " cannot be used"), std::string::npos) << run.said[0];
      EXPECT_NE(run.said[0].find("moved to " + aside), std::string::npos) << run.said[0];
      EXPECT_NE(run.said[0].find(c.problem), std::string::npos) << run.said[0];
      EXPECT_EQ(Contents(aside), c.bytes);  // Never overwritten in place.
      // Typing and closing after the set-aside shows that saving still works: the new file at the
      // original path holds "9".
      run.rig.type("txt_HA", "9");
      run.close();
    }
    EXPECT_EQ(EntryIn(path).state.targetHorizontal[0], "9");
  }
}

// The first run sets "{" aside and saves a valid file when it closes; writing "[" over that file
// gives a second bad file within the same second, which must get its own "-2" name rather than
// replace the first.
TEST_F(StateFilesTest, ASecondBadFileTheSameSecondGetsItsOwnName) {
  Write(file, "{");
  { KeptRun(file).close(); }
  Write(file, "[");
  KeptRun run(file);
  ASSERT_EQ(run.said.size(), 1U);
  EXPECT_NE(run.said[0].find(file + ".bad-20050112-120000-2"), std::string::npos) << run.said[0];
  EXPECT_EQ(Contents(file + ".bad-20050112-120000"), "{");
}

// A file with a higher format version is neither set aside nor saved over; the run starts from
// defaults and says once that it does not save.
TEST_F(StateFilesTest, AFileFromANewerVersionIsLeftUntouched) {
  const std::string newer = Edited("\"version\": 1", "\"version\": 2");
  Write(file, newer);
  {
    KeptRun run(file);
    EXPECT_EQ(run.kept(), HeadlessRigDefaults());
    ASSERT_EQ(run.said.size(), 1U);
    EXPECT_NE(run.said[0].find("newer stepper-panel (format version 2"), std::string::npos) << run.said[0];
    EXPECT_NE(run.said[0].find("does not save"), std::string::npos) << run.said[0];
    run.rig.type("txt_HA", "9");
    run.rig.click("cmd_B");
    run.rig.run(3000);
    run.close();
    // No writes at all: not even the "moving" mark for the move that cmd_B starts.
    EXPECT_EQ(run.keeper.writes(), 0);
    EXPECT_EQ(run.said.size(), 1U);
  }
  EXPECT_EQ(Contents(file), newer);
  // --fresh does not save over it either.
  KeptRun fresh(file, /*fresh=*/true);
  fresh.close();
  EXPECT_EQ(Contents(file), newer);
}

// Both runs are alive at once in one process, so the lock must refuse a second holder even there;
// the second still restores from the file but never writes it.
TEST_F(StateFilesTest, ASecondInstanceSaysSoAndRunsWithoutSaving) {
  Write(file, ValidFile());
  {
    KeptRun first(file);
    KeptRun second(file);
    ASSERT_EQ(second.said.size(), 1U);
    EXPECT_NE(second.said[0].find("another stepper-panel is using the saved state " + file),
              std::string::npos)
        << second.said[0];
    EXPECT_FALSE(second.keeper.saving());
    EXPECT_EQ(second.rig.text("txt_HA"), "7");  // It may read the file, not write it.
    second.rig.type("txt_HA", "2");
    second.close();
    EXPECT_EQ(Contents(file), ValidFile());
    first.rig.type("txt_HA", "1");
    first.close();
    EXPECT_EQ(EntryIn(file).state.targetHorizontal[0], "1");
  }
  // The lock goes with its holder: the next run saves.
  KeptRun third(file);
  EXPECT_TRUE(third.said.empty());
  EXPECT_TRUE(third.keeper.saving());
}

// Runs `body` in a child process and returns what it printed. With
// `unprivileged`, as the user nobody when this runs as root (so folder
// permissions apply); "skip: ..." when it cannot drop its privileges.
std::string InChild(bool unprivileged, const std::function<std::string()>& body) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    std::string out;
    const passwd* nobody = ::getpwnam("nobody");
    // The drop happens only as root, since root ignores folder permissions; setgid has to come
    // before setuid, because once the user changes the process may no longer change its group.
    if (unprivileged && ::geteuid() == 0 &&
        (nobody == nullptr || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0))
      out = "skip: cannot become the user nobody";
    else
      out = body();
    // One write sends the whole result; if it fails the child exits with status 2, which the
    // parent turns into the "(child failed)" note.
    if (::write(pipeEnds[1], out.data(), out.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, std::size_t(got));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Any exit other than a normal status 0 adds a note to the text, which the tests' substring
  // checks then print along with the output.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += "\n(child failed)";
  return out;
}

// Joins the run's messages one per line, so they can travel through the pipe as one text.
std::string Said(const KeptRun& run) {
  std::string all;
  for (const std::string& line : run.said) all += line + "\n";
  return all;
}

TEST_F(StateFilesTest, AReadOnlyFolderWarnsOnceKeepsWorkingAndSaysSoAgainAtClose) {
  Write(file, ValidFile());
  // Others keep read and execute rights, so as nobody the child can still read the state file but
  // cannot create the lock or a temporary file in the folder.
  std::filesystem::permissions(folder.path(),
                               std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                   std::filesystem::perms::others_exec);
  const std::string out = InChild(/*unprivileged=*/true, [this] {
    KeptRun run(file);
    // The report collects the restored target, the messages given at start, the message count
    // after a move and typing, and the messages given at close.
    std::string report = "restored " + run.rig.text("txt_HA") + "\n" + Said(run);
    run.rig.click("cmd_B");
    run.rig.run(3000);
    run.rig.type("txt_HA", "1");
    run.rig.run(2000);
    report += "after a move " + std::to_string(run.said.size()) + "\n";
    run.close();
    return report + Said(run);
  });
  // rfind with position 0 only matches at the start, so this checks for the "skip:" prefix.
  if (out.rfind("skip:", 0) == 0) GTEST_SKIP() << out;
  // The restore still works; one warning at start, one at close, none between.
  EXPECT_EQ(out.rfind("restored 7\n", 0), 0U) << out;
  EXPECT_NE(out.find("cannot save the panel's state (cannot create the lock file " + file +
                     ".lock: Permission denied); the panel keeps working without saving it."),
            std::string::npos)
      << out;
  // The move and the typing added nothing: the count is still the single message from start-up.
  EXPECT_NE(out.find("after a move 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("the panel's state was not saved to " + file), std::string::npos) << out;
  EXPECT_EQ(Contents(file), ValidFile());
}

TEST_F(StateFilesTest, AFailedWriteLeavesTheOldFileWholeAndWarnsOnce) {
  Write(file, ValidFile());
  const std::string out = InChild(/*unprivileged=*/false, [this] {
    // Writes beyond 300 bytes fail (EFBIG), as on a disk that fills up.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{300, 300};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    KeptRun run(file);
    run.rig.click("cmd_B");
    run.rig.run(3000);
    run.rig.click("cmd_C");
    run.rig.run(6000);
    run.close();
    return Said(run);
  });
  if (out.rfind("skip:", 0) == 0) GTEST_SKIP() << out;
  EXPECT_NE(out.find("cannot save the panel's state (cannot write " + file), std::string::npos) << out;
  EXPECT_NE(out.find("the panel's state was not saved to " + file), std::string::npos) << out;
  // Exactly two lines: one for the first failed write and one at close, so any later failed writes
  // in this run give no further message.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
  EXPECT_EQ(Contents(file), ValidFile());
  // Only the state file and its lock remain, so the temporary file of the failed write was
  // removed.
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"state.json", "state.json.lock"}));
}

}  // namespace
