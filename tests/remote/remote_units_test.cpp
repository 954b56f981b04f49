// The remote server's parts that need no network: input checks, the HTTP
// head reader, the token file, the notification queue, and the JSON-RPC
// dispatcher's methods and error codes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <map>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "remote/http_request.h"
#include "remote/input_checks.h"
#include "remote/layout_json.h"
#include "remote/notification_queue.h"
#include "remote/rpc_dispatcher.h"
#include "remote/token_file.h"
#include "tests/remote/fake_panel_access.h"

namespace {

TEST(InputChecks, Utf8) {
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {"plain", true},
      {"\xc3\xa9t\xc3\xa9", true},
      {"\xf0\x9f\x98\x80", true},
      {"\xc3", false},
      {"\xc0\xaf", false} /* overlong '/' */,
      {"\xed\xa0\x80", false} /* surrogate */,
      {"\xf4\x90\x80\x80", false} /* above U+10FFFF */,
      {"\x80", false},
      {"\xff", false},
  };
  // Truncated, overlong, surrogate and out-of-range sequences are all invalid. So are bytes that
  // cannot begin a sequence.
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

TEST(InputChecks, JsonDepthCountsOutsideStrings) {
  // The object, the array and the inner object give depth 3.
  EXPECT_EQ(JsonDepth(R"({"a":[1,{"b":2}]})", 16), 3u);
  // The brackets and the escaped quote sit inside one string, so only the outer object counts.
  EXPECT_EQ(JsonDepth(R"({"a":"[[[[[[\"]]]"})", 16), 1u);
  // With a limit of 16, the count stops at 17, one past the limit. It does not scan all 100000
  // brackets.
  EXPECT_EQ(JsonDepth(std::string(100000, '['), 16), 17u);
}

TEST(HttpHead, ReadsARequest) {
  const std::string request =
      "POST /api/rpc?x=1&token=a%20b HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nContent-Length: 12\r\n"
      "Authorization: Bearer  secret \r\nConnection: keep-alive\r\n\r\n{\"a\":1}";
  // With these limits, 8192 bytes of head and 65536 bytes of body, this request fits, and the
  // 9000-byte header and 70000-byte length in the next test do not.
  const HttpHeadResult result = ReadHttpHead(request, 8192, 65536);
  ASSERT_EQ(result.outcome, HttpHeadResult::Outcome::Complete);
  EXPECT_EQ(result.head.method, "POST");
  EXPECT_EQ(result.head.path, "/api/rpc");
  // The query value is percent-decoded, so "a%20b" comes back as "a b".
  EXPECT_EQ(result.head.queryValue("token"), "a b");
  EXPECT_EQ(result.head.contentLength, 12u);
  // The bearer token is trimmed of the spaces around it.
  EXPECT_EQ(result.head.bearerToken(), "secret");
  // headLength ends just past the blank line, where the body begins.
  EXPECT_EQ(result.head.headLength, request.find('{'));
  EXPECT_TRUE(result.head.keepAlive());
}

TEST(HttpHead, RefusesWhatItDoesNotSpeak) {
  const struct {
    std::string request;
    int status;
  } cases[] = {
      {"POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 70000\r\n\r\n", 413},
      {"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
      {"POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nHost: h\r\nContent-Length: -1\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\n\r\n", 400},  // No Host.
      {"GET / HTTP/2.0\r\nHost: h\r\n\r\n", 505},
      {"GET nothing HTTP/1.1\r\nHost: h\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: h\r\nBad header\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: h\r\nX: a\x01"
       "b\r\n\r\n",
       400},
      {"GET / HTTP/1.1\r\nHost: h\r\nX: " + std::string(9000, 'a') + "\r\n\r\n", 431},
  };
  for (const auto& c : cases) {
    const HttpHeadResult result = ReadHttpHead(c.request, 8192, 65536);
    EXPECT_EQ(result.outcome, HttpHeadResult::Outcome::Refused) << c.request.substr(0, 60);
    EXPECT_EQ(result.status, c.status) << c.request.substr(0, 60);
  }
  // A head without its closing blank line is not refused: more bytes are needed.
  EXPECT_EQ(ReadHttpHead("GET / HTTP/1.1\r\nHost: h\r\n", 8192, 65536).outcome,
            HttpHeadResult::Outcome::NeedMore);
}

// A length the reader takes differently from a proxy in front lets a body
// run as a second request: only plain decimal digits are a length.
TEST(HttpHead, ContentLengthIsPlainDecimalDigits) {
  const struct {
    std::string value;  // The Content-Length header lines' values.
    int status;         // 0: read, with `length`.
    std::size_t length;
  } cases[] = {
      {"", 400, 0},
      {"  ", 400, 0},
      {"+5", 400, 0},
      {"-1", 400, 0},
      {"0x10", 400, 0},
      {"1e3", 400, 0},
      {"5 5", 400, 0},
      {"5,5", 400, 0},
      {"\xef\xbc\x95", 400, 0},  // A fullwidth 5.
      {"5\r\nContent-Length: 6", 400, 0},
      {"5\r\nContent-Length: 5", 400, 0},
      {"0", 0, 0},
      {"007", 0, 7},
      {"65536", 0, 65536},
  };
  for (const auto& c : cases) {
    const HttpHeadResult result =
        ReadHttpHead("POST / HTTP/1.1\r\nHost: h\r\nContent-Length: " + c.value + "\r\n\r\n", 8192, 65536);
    if (c.status != 0) {
      EXPECT_EQ(result.outcome, HttpHeadResult::Outcome::Refused) << c.value;
      EXPECT_EQ(result.status, c.status) << c.value;
    } else {
      ASSERT_EQ(result.outcome, HttpHeadResult::Outcome::Complete) << c.value;
      EXPECT_EQ(result.head.contentLength, c.length) << c.value;
    }
  }
}

class TokenFileTest : public ::testing::Test {
 protected:
  // Each process gets its own folder, so parallel runs do not share token files. TearDown removes
  // the folder.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("token-test-" + std::to_string(::getpid()));
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(TokenFileTest, MadeOnceOwnerOnlyThenReadBack) {
  const std::string path = (dir / "sub" / "token").string();
  std::string error;
  const auto first = LoadOrCreateToken(path, error);
  ASSERT_TRUE(first) << error;
  // At least 32 characters are expected of a made token.
  EXPECT_GE(first->size(), 32u);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The new file is readable by its owner only, and the missing "sub" folder is made for its owner
  // only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((dir / "sub").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A second load reads back the same token instead of making a new one.
  EXPECT_EQ(LoadOrCreateToken(path, error), first);
  // Another file gets another token.
  EXPECT_NE(LoadOrCreateToken((dir / "other").string(), error), first);
}

TEST_F(TokenFileTest, RefusesAFileOthersCanRead) {
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "token").string();
  // The file holds 40 "a"s and a newline. Once allowed, it loads as the 40 characters without the
  // newline.
  std::ofstream(path) << std::string(40, 'a') << "\n";
  ::chmod(path.c_str(), 0644);
  std::string error;
  EXPECT_FALSE(LoadOrCreateToken(path, error));
  // The refusal says how to fix it.
  EXPECT_NE(error.find("chmod 600"), std::string::npos);
  ::chmod(path.c_str(), 0600);
  EXPECT_EQ(LoadOrCreateToken(path, error), std::string(40, 'a'));
}

TEST_F(TokenFileTest, RefusesWhatAnotherUserCouldKnowOrSwap) {
  std::filesystem::create_directories(dir);
  const std::string token(40, 'a');
  const std::string other = (dir / "other-owner").string();
  std::ofstream(other) << token << "\n";
  ::chmod(other.c_str(), 0600);
  // Handing the file to another user works only as root. Elsewhere that case is left out.
  const bool canChown = ::chown(other.c_str(), 65534, 65534) == 0;  // Root only.
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = (dir / "link").string();
  std::filesystem::create_symlink(other, link);
  const std::filesystem::path open = dir / "open", sticky = dir / "sticky";
  std::filesystem::create_directories(open);
  std::filesystem::create_directories(sticky);
  ::chmod(open.c_str(), 0777);
  ::chmod(sticky.c_str(), 01777);
  struct Case {
    std::string path, said;
  };
  std::vector<Case> cases = {
      {fifo, "is a FIFO"},  // Read at once, not waited on.
      {link, "symbolic link"},
      {(open / "token").string(), "can be written by other users"},
  };
  if (canChown) cases.push_back({other, "belongs to another user"});
  for (const Case& c : cases) {
    std::string error;
    // Each refusal names its reason, and none may include the token text.
    EXPECT_FALSE(LoadOrCreateToken(c.path, error)) << c.path;
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
    EXPECT_EQ(error.find(token), std::string::npos) << error;
  }
  // A refused location in a folder others can write to is left without a file.
  EXPECT_FALSE(std::filesystem::exists(open / "token"));
  // A sticky folder of our own, like a private tmp, is fine.
  std::string error;
  // The 01777 folder is as writable by others as the 0777 one. Only the sticky bit makes it
  // acceptable.
  EXPECT_TRUE(LoadOrCreateToken((sticky / "token").string(), error)) << error;
}

TEST(TokenMatches, EqualOnlyWhenEqual) {
  const std::string secret(64, 'x');
  EXPECT_TRUE(TokenMatches(secret, secret));
  // Comparing full length must come first: a shorter or longer candidate fails, even as a prefix.
  EXPECT_FALSE(TokenMatches(secret.substr(0, 63), secret));
  EXPECT_FALSE(TokenMatches(secret + "x", secret));
  EXPECT_FALSE(TokenMatches("", secret));
  // A difference in the very last character must still fail.
  EXPECT_FALSE(TokenMatches(std::string(63, 'x') + "y", secret));
}

QueuedNotification element(const std::string& name, const std::string& text) {
  // An Element notification, named and carrying text.
  return {QueuedNotification::Kind::Element, name, text};
}

TEST(NotificationQueue, MergesElementsBoundsPortAndKeepsFatal) {
  // Here at most 3 port notifications and 1 cue are kept.
  NotificationQueue queue(/*maxPort=*/3, /*maxCue=*/1);
  queue.push(element("D0", "first"));
  for (int i = 0; i < 10; ++i) queue.push({QueuedNotification::Kind::Port, "", "port" + std::to_string(i)});
  queue.push(element("D0", "last"));
  queue.push({QueuedNotification::Kind::Cue, "", "cue1"});
  queue.push({QueuedNotification::Kind::Cue, "", "cue2"});
  queue.push({QueuedNotification::Kind::Fatal, "", "fatal"});
  std::vector<std::string> texts;
  QueuedNotification next;
  while (queue.pop(next))
    texts.push_back(next.kind == QueuedNotification::Kind::Dropped ? "dropped" : next.text);
  // D0 keeps its first place in the queue but takes its latest text. Of ten ports only port7 to
  // port9 remain, and of two cues only cue2. A single Dropped marker leads, and the fatal one
  // survives.
  const std::vector<std::string> expected = {"dropped", "last", "port7", "port8", "port9", "cue2", "fatal"};
  EXPECT_EQ(texts, expected);
  EXPECT_TRUE(queue.empty());
}

// The fixture is itself the channel. Subscribing depends on the webSocket flag, setSubscribed
// records into subscribed, and each call spends one unit of allowance until it reaches 0.
class DispatcherTest : public ::testing::Test, public RpcChannel {
 protected:
  bool canSubscribe() const override { return webSocket; }
  void setSubscribed(bool on) override { subscribed = on; }
  bool allowCall() override { return allowance-- > 0; }

  QJsonDocument call(const std::string& body) {
    // handle returns the answer as text. Parsing it lets tests read fields, and an empty answer
    // parses to an empty document.
    return QJsonDocument::fromJson(QByteArray::fromStdString(dispatcher.handle(body, *this)));
  }
  // Gives 0 when the answer has no error.
  int errorCode(const std::string& body) { return call(body).object()["error"].toObject()["code"].toInt(); }

  FakePanelAccess access;
  RpcDispatcher dispatcher{access};
  bool webSocket = true, subscribed = false;
  int allowance = 1000;
};

TEST_F(DispatcherTest, EveryMethod) {
  auto result = [&](const std::string& body) -> QJsonValue { return call(body).object().value("result"); };
  EXPECT_EQ(result(R"({"jsonrpc":"2.0","method":"click","params":{"name":"cmd_B"},"id":1})").toString(),
            "done");
  // Params may also come by position: name, then text.
  EXPECT_EQ(result(R"({"jsonrpc":"2.0","method":"type","params":["txt_HB","7"],"id":2})").toString(), "done");
  const QJsonObject shown =
      result(R"({"jsonrpc":"2.0","method":"show","params":{"name":"txt_HB"},"id":3})").toObject();
  EXPECT_EQ(shown["text"].toString(), "7");
  EXPECT_EQ(shown["kind"].toString(), "field");
  EXPECT_EQ(shown["color"].toString(), "#ffffff");
  const QJsonObject button =
      result(R"({"jsonrpc":"2.0","method":"show","params":{"name":"cmd_B"},"id":3})").toObject();
  EXPECT_EQ(button["caption"].toString(), "Target B");
  // "back" comes as the number 16777215, next to the string "color" seen on the field.
  EXPECT_EQ(button["back"].toDouble(), 16777215);
  const QJsonObject state =
      result(R"({"jsonrpc":"2.0","method":"state","params":{"name":"delay"},"id":4})").toObject();
  EXPECT_EQ(state["kind"].toString(), "float");
  EXPECT_EQ(state["value"].toString(), "2");
  EXPECT_EQ(result(R"({"jsonrpc":"2.0","method":"panel","id":5})").toArray().size(), 5);
  EXPECT_EQ(result(R"({"jsonrpc":"2.0","method":"stateNames","id":6})").toArray().size(), 3);
  EXPECT_TRUE(result(R"({"jsonrpc":"2.0","method":"subscribe","id":7})").toBool());
  EXPECT_TRUE(subscribed);
  result(R"({"jsonrpc":"2.0","method":"unsubscribe","id":8})");
  EXPECT_FALSE(subscribed);
  const std::vector<FakePanelAccess::Call> expected = {{"click", "cmd_B", ""}, {"type", "txt_HB", "7"}};
  // Only click and type reach the panel. show, state, panel and the subscription calls are
  // answered without recording a call.
  EXPECT_EQ(access.calls, expected);

  // The positions are trusted until the program says otherwise.
  EXPECT_FALSE(
      result(R"({"jsonrpc":"2.0","method":"notices","id":9})").toObject()["positionsEstimated"].toBool());
  // Once a notice is set, "notices" reports estimated positions and returns the text unchanged.
  dispatcher.setEstimateNotice("The last run ended during a move: check the mount.");
  const QJsonObject notices = result(R"({"jsonrpc":"2.0","method":"notices","id":10})").toObject();
  EXPECT_TRUE(notices["positionsEstimated"].toBool());
  EXPECT_EQ(notices["notice"].toString(), "The last run ended during a move: check the mount.");
}

TEST_F(DispatcherTest, ErrorCodes) {
  const struct {
    std::string body;
    int code;
  } cases[] = {
      {"{\"jsonrpc\":", rpc_error::kParse},
      {"{\"jsonrpc\":\"2.0\",\"method\":\"click\",\"params\":{\"name\":\"\xff\"},\"id\":1}",
       rpc_error::kParse},
      {std::string(40, '[') + std::string(40, ']'), rpc_error::kParse},
      {"[]", rpc_error::kInvalidRequest},
      {"42", rpc_error::kInvalidRequest},
      {R"({"method":"panel","id":1})", rpc_error::kInvalidRequest},
      {R"({"jsonrpc":"2.0","method":7,"id":1})", rpc_error::kInvalidRequest},
      {R"({"jsonrpc":"2.0","method":"panel","params":3,"id":1})", rpc_error::kInvalidRequest},
      {R"({"jsonrpc":"2.0","method":"panel","id":{}})", rpc_error::kInvalidRequest},
      {R"({"jsonrpc":"2.0","method":"fly","id":1})", rpc_error::kUnknownMethod},
      {R"({"jsonrpc":"2.0","method":"click","params":{"name":"cmd_Z"},"id":1})", rpc_error::kInvalidParams},
      {R"({"jsonrpc":"2.0","method":"click","params":{"name":"txt_HB"},"id":1})", rpc_error::kInvalidParams},
      {R"({"jsonrpc":"2.0","method":"type","params":{"name":"cmd_B","text":"1"},"id":1})",
       rpc_error::kInvalidParams},
      {R"({"jsonrpc":"2.0","method":"type","params":{"name":"txt_HB"},"id":1})", rpc_error::kInvalidParams},
      {R"({"jsonrpc":"2.0","method":"show","params":{"name":"nope"},"id":1})", rpc_error::kInvalidParams},
      {R"({"jsonrpc":"2.0","method":"state","params":{"name":"nope"},"id":1})", rpc_error::kInvalidParams},
      {R"({"jsonrpc":"2.0","method":"click","params":{},"id":1})", rpc_error::kInvalidParams},
      {R"({"jsonrpc":"2.0","method":"click","params":{"name":5},"id":1})", rpc_error::kInvalidParams},
      {R"({"jsonrpc":"2.0","method":"click","params":{"name":"cmd\u0007B"},"id":1})",
       rpc_error::kInvalidParams},
      {R"({"jsonrpc":"2.0","method":"click","params":{"name":")" + std::string(65, 'a') + R"("},"id":1})",
       rpc_error::kInvalidParams},
      {R"({"jsonrpc":"2.0","method":"type","params":{"name":"txt_HB","text":")" + std::string(300, '1') +
           R"("},"id":1})",
       rpc_error::kInvalidParams},
  };
  for (const auto& c : cases) EXPECT_EQ(errorCode(c.body), c.code) << c.body.substr(0, 80);
  // None of them reached the controller with a bad name or text.
  for (const auto& recorded : access.calls)
    EXPECT_TRUE(recorded.name == "cmd_Z" || recorded.name == "txt_HB" || recorded.name == "cmd_B");
  // On a channel that cannot subscribe, subscribe does not exist as a method.
  webSocket = false;
  EXPECT_EQ(errorCode(R"({"jsonrpc":"2.0","method":"subscribe","id":1})"), rpc_error::kUnknownMethod);
  // At zero allowance, even a read-only method is refused with the rate-limit code.
  allowance = 0;
  EXPECT_EQ(errorCode(R"({"jsonrpc":"2.0","method":"panel","id":1})"), rpc_error::kRateLimited);
}

TEST_F(DispatcherTest, BatchesAndNotifications) {
  const QJsonArray answers = call(R"([{"jsonrpc":"2.0","method":"click","params":{"name":"cmd_B"}},)"
                                  R"({"jsonrpc":"2.0","method":"show","params":{"name":"cmd_B"},"id":"s"},)"
                                  R"(7,)"
                                  R"({"jsonrpc":"2.0","method":"fly","id":9}])")
                                 .array();
  // The answers keep the batch's order. The bare 7 gets an invalid-request error of its own.
  ASSERT_EQ(answers.size(), 3);  // The notification (no id) gets no answer.
  EXPECT_EQ(answers[0].toObject()["id"].toString(), "s");
  EXPECT_EQ(answers[1].toObject()["error"].toObject()["code"].toInt(), rpc_error::kInvalidRequest);
  EXPECT_EQ(answers[2].toObject()["error"].toObject()["code"].toInt(), rpc_error::kUnknownMethod);
  // A lone notification returns an empty string, with nothing to send.
  EXPECT_EQ(dispatcher.handle(R"({"jsonrpc":"2.0","method":"click","params":{"name":"cmd_B"}})", *this), "");
  // The batch's click and this one both reached the panel.
  EXPECT_EQ(access.calls.size(), 2u);
  std::string big = "[";
  for (int i = 0; i < 33; ++i)
    big += std::string(i ? "," : "") + R"({"jsonrpc":"2.0","method":"panel","id":1})";
  // A batch of 33 is refused as a whole with a single error object, not an array.
  EXPECT_EQ(errorCode(big + "]"), rpc_error::kInvalidRequest);
}

// Qt reads numbers as doubles; an id must still come back as the client
// wrote it, in an answer, an error, and each answer of a batch.
TEST_F(DispatcherTest, IdsComeBackAsWritten) {
  // Integers too large for a double to hold exactly, numbers in other spellings, escaped strings
  // and null must all return character for character.
  const std::string ids[] = {
      "12345678901234567890",
      "-12345678901234567890",
      "9007199254740993",
      "1.0",
      "-0",
      "1e2",
      "0.1",
      "1.5E-300",
      R"("s")",
      R"("\u0041\n")",
      "null",
  };
  for (const std::string& id : ids) {
    const std::string click =
        R"({"jsonrpc":"2.0","method":"click","params":{"name":"cmd_B"},"id":)" + id + "}";
    const std::string fly = R"({ "jsonrpc":"2.0", "method":"fly", "id" : )" + id + " }";
    // The answer puts "id" first, so the whole expected text can be compared.
    EXPECT_EQ(dispatcher.handle(click, *this), R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":"done"})");
    // The spaces around the member and its value do not change the echoed id.
    EXPECT_TRUE(dispatcher.handle(fly, *this).starts_with(R"({"id":)" + id + R"(,"error":{"code":-32601,)"))
        << id;
    const std::string batch = dispatcher.handle("[" + click + ",7," + fly + "]", *this);
    EXPECT_TRUE(batch.starts_with(R"([{"id":)" + id + ",")) << batch;
    // The bare 7 in the middle has no id of its own, so its error carries null.
    EXPECT_NE(batch.find(R"(},{"id":null,"error":{"code":-32600)"), std::string::npos) << batch;
    EXPECT_NE(batch.find(R"(},{"id":)" + id + R"(,"error":{"code":-32601)"), std::string::npos) << batch;
  }
  // The member's name may be escaped; an id given twice is no id at all.
  EXPECT_EQ(
      dispatcher
          .handle(R"({"jsonrpc":"2.0","method":"panel","\u0069d":12345678901234567890,"x":{"id":1}})", *this)
          .substr(0, 28),
      R"({"id":12345678901234567890,")");
  // Two ids in one request make it invalid.
  EXPECT_EQ(errorCode(R"({"jsonrpc":"2.0","method":"panel","id":1,"id":2})"), rpc_error::kInvalidRequest);
}

TEST(LayoutJson, EveryLayoutItemWithItsPlaceAndLook) {
  const QJsonObject layout = QJsonDocument::fromJson(LayoutJson()).object();
  EXPECT_EQ(layout["width"].toInt(), 1016);
  const QJsonArray items = layout["items"].toArray();
  QJsonObject stop, heading;
  for (const QJsonValue item : items) {
    if (item["name"] == "Image_STOP") stop = item.toObject();
    if (item["name"] == "Label23") heading = item.toObject();
  }
  EXPECT_EQ(stop["picture"].toString(), "pictures/stop_sign.png");
  // 10680 divided by 15 gives 712.
  EXPECT_EQ(stop["x"].toInt(), 10680 / 15);
  EXPECT_TRUE(stop["naturalSize"].toBool());
  EXPECT_EQ(heading["back"].toString(), "#0000ff");
  EXPECT_EQ(heading.value("font")["px"].toInt(), 37);
  EXPECT_TRUE(heading["text"].toString().contains("Horizontal &Vertical"));
  EXPECT_GT(items.size(), 80);
  // 8 lines are expected.
  EXPECT_EQ(layout["lines"].toArray().size(), 8);
}

// The page says the mount it moves, as the window does; the classic profile
// keeps the panel's own captions.
TEST(LayoutJson, CaptionsFollowTheMountProfile) {
  // Maps each layout item's name to its text for one profile, where nullptr means no profile.
  auto captionsOf = [](const MountProfile* profile) {
    std::map<QString, QString> texts;
    for (const QJsonValue item : QJsonDocument::fromJson(LayoutJson(profile)).object()["items"].toArray())
      texts[item["name"].toString()] = item["text"].toString();
    return texts;
  };
  MountProfile geared = ClassicProfile();
  for (AxisProfile* axis : {&geared.horizontal, &geared.vertical}) {
    axis->motorStepsPerRevolution = 32;
    // 32 motor steps times a ratio of 64 gives 2048 steps per revolution, and 360/2048 gives
    // 0.1758 degrees per step.
    axis->gearRatio = 64;
  }
  geared.horizontal.minimum = -1934;
  // 1934 steps at 0.17578 degrees each is about 339.96, shown as 340 degrees each way.
  geared.horizontal.maximum = 1934;
  const MountProfile classic = ClassicProfile();
  const auto plain = captionsOf(nullptr), same = captionsOf(&classic), mount = captionsOf(&geared);
  // The classic profile must leave every caption exactly as with no profile at all.
  EXPECT_EQ(same, plain);
  EXPECT_EQ(mount.at("Label3"), "1 step = 0.1758 deg");
  EXPECT_EQ(mount.at("Label4"), "1 revolution = 2048 steps");
  EXPECT_EQ(mount.at("Label26"), "Range: -1934 to +1934 steps");
  EXPECT_EQ(mount.at("Label27"), "(-340 deg to +340 deg)");
  EXPECT_EQ(mount.at("Label23"), plain.at("Label23"));  // Only the mount's captions change.
}

}  // namespace
