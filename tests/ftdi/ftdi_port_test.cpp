// The FTDI backend over the recording libftdi fake: which board it opens, the
// bit modes it sets, the bytes it writes, and what every failure says.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ftdi.h>

#include <fstream>
#include <sstream>

#include "io/ftdi/ftdi_port.h"
#include "tests/ftdi/fake_ftdi.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

using fake_ftdi::BitMode;

// Builds the Board aggregate in field order: product, serial, then what opening it answers.
fake_ftdi::Board Plugged(int product, const char* serial, int openResult = 0,
                         const std::string& openError = "") {
  return {product, serial, openResult, openError};
}

// Each test starts from an empty fake; `fake` is a reference to the one shared State, so what the
// test sets is what the fake functions see.
class FtdiPortTest : public ::testing::Test {
 protected:
  void SetUp() override { fake_ftdi::reset(); }
  fake_ftdi::State& fake = fake_ftdi::state();
  std::ostringstream diagnostics;
};

TEST(FtdiChoice, SerialNumberIsOptionalAndChecked) {
  std::string error;
  // An empty choice means any board; otherwise a leading colon introduces the serial, and later
  // colons belong to the serial, so ":FT:X-1" gives "FT:X-1".
  EXPECT_EQ(ParseFtdiChoice("", error)->serial, "");
  EXPECT_EQ(ParseFtdiChoice(":A50285BI", error)->serial, "A50285BI");
  EXPECT_EQ(ParseFtdiChoice(":FT:X-1", error)->serial, "FT:X-1");
  // The rejected cases are an empty serial, blanks or a tab in it, and text with no leading colon;
  // each error mentions "ftdi".
  for (const char* bad : {":", ": A5", ":A5 0", "x", ":\t", "A50285BI"}) {
    SCOPED_TRACE(bad);
    error.clear();
    EXPECT_FALSE(ParseFtdiChoice(bad, error));
    EXPECT_THAT(error, HasSubstr("ftdi"));
  }
  // 64 characters of serial are accepted and 65 are rejected.
  EXPECT_TRUE(ParseFtdiChoice(":" + std::string(64, 'A'), error));
  EXPECT_FALSE(ParseFtdiChoice(":" + std::string(65, 'A'), error));
}

TEST_F(FtdiPortTest, OpensInBitBangWithAllOutputsLowAndWritesOneBytePerWrite) {
  // One default board: an FT232R, product 0x6001, that opens.
  fake.boards = {{}};
  FtdiPort port({}, diagnostics);
  ASSERT_TRUE(port.open()) << diagnostics.str();
  EXPECT_THAT(fake.opens, ElementsAre("0403:6001 serial -"));
  // All eight lines are set as outputs in bit-bang mode, and a single zero byte follows so every
  // coil starts off.
  EXPECT_THAT(fake.bitModes, ElementsAre(BitMode{0xFF, BITMODE_BITBANG}));
  EXPECT_THAT(fake.bytes, ElementsAre(0x00)) << "all coils off once open";

  // Each write is one ftdi_write_data call of exactly one byte, as writeSizes shows.
  for (const std::uint8_t lines : {0x01, 0x44, 0x82, 0xFF}) EXPECT_TRUE(port.write(lines));
  EXPECT_THAT(fake.bytes, ElementsAre(0x00, 0x01, 0x44, 0x82, 0xFF));
  EXPECT_THAT(fake.writeSizes, ElementsAre(1, 1, 1, 1, 1));

  port.close();
  // Closing keeps bit-bang mode and writes nothing: the pins keep the last
  // byte (0xFF here), as a parallel port's lines do. Leaving bit-bang mode
  // would let the UART's TXD idle high and switch a coil on.
  EXPECT_THAT(fake.bitModes, ElementsAre(BitMode{0xFF, BITMODE_BITBANG}));
  EXPECT_EQ(fake.bytes.back(), 0xFF);
  EXPECT_EQ(fake.bytes.size(), 5u);
  EXPECT_EQ(fake.openBoards, 0) << "the USB interface is released";
  EXPECT_EQ(fake.contexts, 0);
  port.close();
  EXPECT_EQ(fake.openBoards, 0) << "a second close does nothing";
  // After close a write is refused and reported, not passed to libftdi.
  EXPECT_FALSE(port.write(1));
  EXPECT_THAT(diagnostics.str(), HasSubstr("write to the FTDI board while it is not open"));
}

// Each case lists the open attempts the test expects: the FT232R product is tried first, the
// FT232H only when that fails, and a given serial is passed to both attempts.
TEST_F(FtdiPortTest, ChoosesTheBoardBySerialNumberAndTriesTheFt232hToo) {
  struct Case {
    const char* name;
    std::vector<fake_ftdi::Board> boards;
    std::string serial;
    std::vector<std::string> opens;
  };
  const Case cases[] = {
      {"FT232R", {Plugged(0x6001, "A1")}, "", {"0403:6001 serial -"}},
      {"FT232H only", {Plugged(0x6014, "H1")}, "", {"0403:6001 serial -", "0403:6014 serial -"}},
      {"by serial", {Plugged(0x6001, "A1"), Plugged(0x6001, "B2")}, "B2", {"0403:6001 serial B2"}},
      {"FT232H by serial",
       {Plugged(0x6001, "A1"), Plugged(0x6014, "H1")},
       "H1",
       {"0403:6001 serial H1", "0403:6014 serial H1"}},
  };
  // The fixture resets only once per test, so each case resets again; diagnostics is not cleared
  // and must still be empty after all four cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_ftdi::reset();
    fake.boards = c.boards;
    FtdiPort port({c.serial}, diagnostics);
    EXPECT_TRUE(port.open()) << diagnostics.str();
    EXPECT_EQ(fake.opens, c.opens);
  }
  EXPECT_THAT(diagnostics.str(), IsEmpty());
}

// Every way opening fails: false, nothing left open, and a message that says
// what failed and what to do.
TEST_F(FtdiPortTest, OpenFailuresSayWhatFailedAndWhatToDo) {
  // Both the claim failure and the configuration failure carry this driver hint, and the expected
  // advice differs by return code.
  const std::string driver = "unable to claim usb device. Make sure the default FTDI driver is not in use";
  struct Case {
    const char* name;
    std::vector<fake_ftdi::Board> boards;
    std::string serial;
    std::map<std::string, fake_ftdi::Failure> failures;
    std::vector<std::string> says;
    std::vector<std::string> saysNot;
  };
  const Case cases[] = {
      {"no board",
       {},
       "",
       {},
       {"no FTDI board (FT232R/FT245R 0403:6001 or FT232H 0403:6014) on USB; plug it in", "`lsusb -d 0403:`"},
       {"libftdi"}},
      {"no board with that serial",
       {Plugged(0x6001, "A1")},
       "Z9",
       {},
       {"no FTDI board (FT232R/FT245R 0403:6001 or FT232H 0403:6014 with serial number Z9)"},
       {}},
      {"device file not writable",
       {Plugged(0x6001, "A1", -4, "usb_open() failed")},
       "",
       {},
       {"cannot open the FTDI board FT232R/FT245R 0403:6001 (libftdi -4: usb_open() failed)",
        "60-stepper-panel-ftdi.rules", "sudo adduser $USER plugdev", "replug the board"},
       {"ftdi_sio"}},
      {"detaching refused",
       {Plugged(0x6014, "H1", -8, "inappropriate permissions on device!")},
       "",
       {},
       {"FT232H 0403:6014 (libftdi -8: inappropriate permissions on device!)", "plugdev"},
       {}},
      {"ftdi_sio holds it",
       {Plugged(0x6001, "A1", -5, driver)},
       "",
       {},
       {"(libftdi -5: " + driver + ")", "ftdi_sio driver holds it", "sudo rmmod ftdi_sio"},
       {"plugdev"}},
      {"ftdi_sio holds the configuration",
       {Plugged(0x6001, "A1", -3,
                "unable to set usb configuration. Make sure the default FTDI driver is not in use")},
       "",
       {},
       {"cannot open the FTDI board FT232R/FT245R 0403:6001", "ftdi_sio"},
       {"no FTDI board"}},
      {"reset fails",
       {Plugged(0x6001, "A1", -6, "ftdi_usb_reset failed")},
       "",
       {},
       {"(libftdi -6: ftdi_usb_reset failed)", "unplug and replug", "dmesg"},
       {}},
      {"no bit-bang mode",
       {{}},
       "",
       {{"ftdi_set_bitmode", {-1, "unable to enter bitbang mode"}}},
       {"cannot switch the FTDI board FT232R/FT245R 0403:6001 to bit-bang mode",
        "unable to enter bitbang mode"},
       {}},
      {"first write fails",
       {{}},
       "",
       {{"ftdi_write_data", {-666, "USB device unavailable"}}},
       {"writing to the FTDI board FT232R/FT245R 0403:6001 failed (libftdi -666: USB device unavailable)"},
       {}},
  };
  // Each case clears the fake and the messages, so its says and saysNot checks see only its own
  // output.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_ftdi::reset();
    diagnostics.str("");
    fake.boards = c.boards;
    fake.failures = c.failures;
    FtdiPort port({c.serial}, diagnostics);
    EXPECT_FALSE(port.open());
    for (const std::string& text : c.says) EXPECT_THAT(diagnostics.str(), HasSubstr(text));
    for (const std::string& text : c.saysNot) EXPECT_THAT(diagnostics.str(), Not(HasSubstr(text)));
    // No board left open and no context left allocated, even when the failure came after opening
    // (bit mode or the first zero byte).
    EXPECT_EQ(fake.openBoards, 0);
    EXPECT_EQ(fake.contexts, 0);
    // A port whose open failed refuses writes.
    EXPECT_FALSE(port.write(1));
  }
}

TEST_F(FtdiPortTest, FoundButUnopenableBoardIsReportedNotSkipped) {
  // The FT232R is there but held: say so rather than "not found" after also
  // looking for an FT232H.
  fake.boards = {Plugged(0x6001, "A1", -5,
                         "unable to claim usb device. Make sure the default FTDI driver is not in use")};
  FtdiPort port({}, diagnostics);
  EXPECT_FALSE(port.open());
  // One attempt only: a board that is found but fails to open ends the search, so the real cause
  // is reported instead of a later "not found".
  EXPECT_EQ(fake.opens.size(), 1u);
}

TEST_F(FtdiPortTest, NoLibusbSaysSo) {
  // Makes ftdi_new return null, the case where libusb cannot start.
  fake.newFails = true;
  FtdiPort port({}, diagnostics);
  EXPECT_FALSE(port.open());
  EXPECT_THAT(diagnostics.str(), HasSubstr("cannot start libusb (is /dev/bus/usb there?)"));
}

TEST_F(FtdiPortTest, FailedWritesSayWhichBoardAndALaterWriteIsTriedAgain) {
  fake.boards = {Plugged(0x6014, "H1")};
  FtdiPort port({"H1"}, diagnostics);
  ASSERT_TRUE(port.open());
  struct Case {
    fake_ftdi::Failure failure;
    const char* says;
  };
  const Case cases[] = {
      {{-666, "USB device unavailable"}, "(libftdi -666: USB device unavailable)"},
      {{-1, "usb bulk write failed"}, "(libftdi -1: usb bulk write failed)"},
      {{0, "all fine"}, "(libftdi 0: all fine)"},  // Nothing written.
  };
  for (const Case& c : cases) {
    diagnostics.str("");
    fake.failures = {{"ftdi_write_data", c.failure}};
    EXPECT_FALSE(port.write(1));
    EXPECT_THAT(diagnostics.str(),
                HasSubstr("writing to the FTDI board FT232H 0403:6014 with serial number H1 "
                          "failed " +
                          std::string(c.says)));
    EXPECT_THAT(diagnostics.str(), HasSubstr("was the board unplugged?"));
  }
  // The port stays open after failed writes, so once the failure is gone the next byte goes
  // through.
  fake.failures.clear();
  EXPECT_TRUE(port.write(2));
  EXPECT_EQ(fake.bytes.back(), 2);
}

// The udev rule shipped in packaging/ covers every board the backend opens,
// for the group the permission message names.
TEST(FtdiUdevRule, CoversEveryBoardForPlugdev) {
  // STEPPER_SOURCE_DIR comes from the build, so the file is read from the source tree, not from
  // the working directory.
  std::ifstream file(STEPPER_SOURCE_DIR "/packaging/60-stepper-panel-ftdi.rules");
  ASSERT_TRUE(file) << "packaging/60-stepper-panel-ftdi.rules is missing";
  std::vector<std::string> rules;
  // Blank lines and lines starting with # are skipped; every other line counts as a rule.
  for (std::string line; std::getline(file, line);)
    if (!line.empty() && line[0] != '#') rules.push_back(line);
  for (const FtdiPort::Board& board : FtdiPort::kBoards) {
    char product[8];
    // udev matches idProduct as four lowercase hex digits, so 0x6001 becomes "6001".
    std::snprintf(product, sizeof product, "%04x", board.product);
    SCOPED_TRACE(product);
    int matching = 0;
    for (const std::string& rule : rules) {
      if (rule.find("ATTR{idProduct}==\"" + std::string(product) + "\"") == std::string::npos) continue;
      ++matching;
      EXPECT_THAT(rule, HasSubstr("SUBSYSTEM==\"usb\""));
      EXPECT_THAT(rule, HasSubstr("ATTR{idVendor}==\"0403\""));
      EXPECT_THAT(rule, HasSubstr("GROUP=\"plugdev\""));
      EXPECT_THAT(rule, HasSubstr("MODE=\"0660\""));
    }
    // Exactly one rule per board: a second rule for the same product also fails.
    EXPECT_EQ(matching, 1);
  }
}

}  // namespace
