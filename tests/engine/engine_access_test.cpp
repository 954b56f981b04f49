// The owner's side of the engine against a scripted engine: the batches are
// made by hand, so the order of typing and engine writes is exact. Also the
// change batch's coalescing and its bound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>

#include "engine/engine_access.h"
#include "engine/handoff.h"
#include "io/system_clock.h"

namespace {

class ScriptedEngine : public EngineLink {
 public:
  ScriptedEngine() {
    initial_.elements = {{"txt_F", ElementView::Kind::Field, "0", 0xFFFFFF, 0},
                         {"cmd_B", ElementView::Kind::Button, "B", 0x00FF00, 0},
                         {"LED_0", ElementView::Kind::Lamp, "", 0, 0}};
    initial_.stateNames = {"energy"};
    initial_.state = {{"int", "0"}};
  }
  void post(EngineCommand command) override { posted.push_back(std::move(command)); }
  std::unique_ptr<ChangeBatch> takeChanges() override {
    if (batches.empty()) return nullptr;
    auto batch = std::make_unique<ChangeBatch>(std::move(batches.front()));
    batches.pop_front();
    return batch;
  }
  int changesFd() const override { return wake_.fd(); }
  const PanelSnapshot& initial() const override { return initial_; }
  const Clock& clock() const override { return clock_; }

  // The engine writes `text` (and `back`) into txt_F, having begun command `seen`.
  void writes(const std::string& text, std::uint32_t back, std::uint64_t seen, std::uint64_t begun) {
    ChangeBatch batch;
    EngineEvent event;
    event.change.element = {"txt_F", ElementView::Kind::Field, text, back, 0};
    event.seen = seen;
    batch.add(std::move(event));
    batch.begun = batch.done = begun;
    batches.push_back(std::move(batch));
  }

  std::vector<EngineCommand> posted;
  std::deque<ChangeBatch> batches;

 private:
  PanelSnapshot initial_;
  SystemClock clock_;
  Wakeup wake_;
};

TEST(EngineAccess, AnswersNamesItCannotRunWithoutTheEngine) {
  ScriptedEngine engine;
  EngineAccess access(engine, nullptr, nullptr);
  EXPECT_EQ(access.click("nothing"), CommandStatus::UnknownElement);
  EXPECT_EQ(access.click("txt_F"), CommandStatus::NotClickable);
  EXPECT_EQ(access.type("cmd_B", "1"), CommandStatus::NotTypable);
  EXPECT_EQ(access.type("nothing", "1"), CommandStatus::UnknownElement);
  EXPECT_TRUE(engine.posted.empty());
  EXPECT_EQ(access.state("energy")->value, "0");
  EXPECT_FALSE(access.state("nothing"));
}

// What wins in a field the operator is typing into: each case types, then
// the engine's write arrives stamped with the last command it had begun.
TEST(EngineAccess, TypedTextWinsOverWritesTheEngineMadeBeforeSeeingIt) {
  const struct {
    const char* what;
    std::vector<std::string> typed;  // Commands 1, 2, ...
    std::string written;
    std::uint64_t seen;
    std::string shown;
  } cases[] = {
      {"a write made before the engine saw the typing", {"12"}, "5", 0, "12"},
      {"a write made once the engine had begun the typing", {"12"}, "5", 1, "5"},
      {"the echo of an earlier keystroke", {"1", "12"}, "1", 1, "12"},
      {"the echo of the latest keystroke", {"1", "12"}, "12", 2, "12"},
      {"a write after the latest keystroke", {"1", "12"}, "25", 2, "25"},
  };
  for (const auto& c : cases) {
    ScriptedEngine engine;
    EngineAccess access(engine, nullptr, nullptr);
    std::vector<std::string> shown;
    access.subscribe([&](const PanelChange& change) { shown.push_back(change.element.text); });
    for (const std::string& text : c.typed) access.type("txt_F", text);
    EXPECT_EQ(shown.back(), c.typed.back()) << c.what;  // Typed text shows at once.
    engine.writes(c.written, 0x0000FF, c.seen, c.seen);
    access.deliver();
    EXPECT_EQ(access.show("txt_F")->text, c.shown) << c.what;
    EXPECT_EQ(access.show("txt_F")->back, 0x0000FFu) << c.what;  // The colour shows either way.
    EXPECT_EQ(shown.back(), c.shown) << c.what;
  }
}

TEST(EngineAccess, OnceTheEngineHasTheTypingItsLaterWritesWin) {
  ScriptedEngine engine;
  EngineAccess access(engine, nullptr, nullptr);
  access.type("txt_F", "12");
  engine.writes("0", 0, 0, 0);  // Stale: held.
  access.deliver();
  EXPECT_EQ(access.show("txt_F")->text, "12");
  engine.writes("12", 0, 1, 1);  // The engine has run the typing.
  engine.writes("25", 0, 1, 1);  // Then cuts the value (a limit): it wins.
  access.deliver();
  EXPECT_EQ(access.show("txt_F")->text, "25");
  ASSERT_EQ(engine.posted.size(), 1u);
  EXPECT_EQ(engine.posted[0].kind, EngineCommand::Kind::Type);
  EXPECT_EQ(engine.posted[0].text, "12");
}

TEST(ChangeBatch, CoalescesElementsAndBoundsTheRest) {
  ChangeBatch batch;
  const auto element = [](const char* name, const char* text) {
    EngineEvent event;
    event.change.element.name = name;
    event.change.element.text = text;
    return event;
  };
  const auto write = [](int lines) {
    EngineEvent event;
    event.change.kind = PanelChange::Kind::PortWrite;
    event.change.lines = static_cast<std::uint8_t>(lines);
    return event;
  };
  batch.add(element("a", "1"));
  for (int i = 0; i < 3 * static_cast<int>(ChangeBatch::kMaxOtherEvents); ++i) {
    batch.add(write(i));
    batch.add(element("b", "x"));
  }
  ChangeBatch later;
  later.add(element("a", "2"));
  EngineEvent fatal;
  fatal.change.kind = PanelChange::Kind::Fatal;
  later.add(fatal);
  batch.merge(std::move(later));

  EXPECT_EQ(batch.events.size(), ChangeBatch::kMaxOtherEvents + 3);  // + a, b and the fatal error.
  EXPECT_EQ(batch.dropped, 2 * ChangeBatch::kMaxOtherEvents);
  EXPECT_EQ(batch.events.front().change.element.text, "2");  // At its first place, latest text.
  EXPECT_EQ(batch.events[1].change.lines, 0);                // The writes keep their order.
  EXPECT_EQ(batch.events.back().change.kind, PanelChange::Kind::Fatal);
}

}  // namespace
