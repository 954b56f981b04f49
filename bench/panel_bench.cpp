// Benchmarks of the panel in its real window (Qt event loop, precise timers,
// simulated port): each mode prints figures, one line each, with its goal.
//   panel_bench timing SECONDS LABEL   step-tick period from the port trace;
//                                 LABEL "repainting" repaints both windows
//                                 at 60 Hz meanwhile; STEPPER_REALTIME=off
//                                 keeps the engine thread at normal priority
//   panel_bench wait SECONDS      CPU share during an intermission, and idle
//   panel_bench startup           process start to the first painted frame, by phase
//   panel_bench startup-minimal   the same for an empty Qt window: the floor
//   panel_bench memory SECONDS    resident memory during an automation
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QStyleFactory>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/window_session.h"

namespace {

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Seconds since this process started, from its start time in /proc.
double secondsSinceProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i) fields >> field;  // Field 22: start time in clock ticks.
  const double started = std::stod(field) / double(sysconf(_SC_CLK_TCK));
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return now.tv_sec + now.tv_nsec / 1e9 - started;
}

void runFor(double seconds) {
  QTimer end;
  end.setSingleShot(true);
  QObject::connect(&end, &QTimer::timeout, qApp, &QCoreApplication::quit);
  end.start(int(seconds * 1000));
  QApplication::exec();
}

void press(WindowSession& session, const char* element) { session.panel().click(element); }

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(p / 100.0 * double(values.size())))];
}

int timing(double seconds, const char* label) {
  const std::string trace = "/tmp/panel_bench_" + std::to_string(getpid()) + ".vcd";
  {
    Options options;
    options.tracePath = trace;
    WindowSession session(options, [](const ProgramError& e) { std::fprintf(stderr, "%s\n", e.what()); });
    session.start();
    // A long vertical move: every tick steps, and its vertical write changes the lines.
    session.panel().type("txt_command_v", "30000");
    press(session, "cmd_V");
    // A busy GUI thread: both windows painted whole at a display's rate.
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, [&] {
      session.window().repaint();
      if (session.mountWindow() != nullptr) session.mountWindow()->repaint();
    });
    if (std::string(label).rfind("repainting", 0) == 0) repaint.start(16);
    runFor(seconds);
    const TickStats ticks = session.engine().tickStats();
    std::printf("engine thread policy (%s): %s\n", label, session.engine().realtime().policy.c_str());
    std::printf("step ticks (%s): %llu run, %llu late (over 1 ms), %llu missed, max lateness %.3f ms\n",
                label, static_cast<unsigned long long>(ticks.ticks),
                static_cast<unsigned long long>(ticks.late), static_cast<unsigned long long>(ticks.missed),
                ticks.maxLateness.count() / 1000.0);
  }
  // One line change per tick; the time between them is the tick period.
  std::ifstream in(trace);
  std::string line;
  std::vector<long long> changes;
  long long stamp = -1;
  bool changed = false;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      if (changed) changes.push_back(stamp);
      stamp = std::stoll(line.substr(1));
      changed = false;
    } else if ((line[0] == '0' || line[0] == '1') && stamp > 0) {
      changed = true;
    }
  }
  std::remove(trace.c_str());
  if (changes.size() < 3) {
    std::printf("step tick timing: too few ticks traced\n");
    return 1;
  }
  std::vector<double> deviation;
  for (size_t i = 2; i < changes.size(); ++i)  // The first tick follows the click, not a tick.
    deviation.push_back(std::abs((changes[i] - changes[i - 1]) / 1000.0 - 50.0));
  const double span = (changes.back() - changes[1]) / 1e6;
  const double expected = span / 0.050;
  std::printf("step tick period, |deviation from 50 ms| p50 (%s): %.3f ms\n", label,
              percentile(deviation, 50));
  std::printf("step tick period, |deviation from 50 ms| p99 (%s): %.3f ms (goal: 0.5 ms, first bar 1.0 ms)\n",
              label, percentile(deviation, 99));
  std::printf("step tick period, max deviation (%s): %.3f ms (goal loaded: 2 ms)\n", label,
              percentile(deviation, 100));
  std::printf(
      "step tick drift (%s): %zu ticks in %.1f s, expected %.1f: %+.2f ticks per 10 min "
      "(goal: 0 ticks per 10 min)\n",
      label, deviation.size(), span, expected, (double(deviation.size()) - expected) * 600.0 / span);
  return 0;
}

int wait(double seconds, bool withMount) {
  Options options;
  options.mountWindow = withMount;
  const char* which = withMount ? "with the simulated mount's window" : "panel alone";
  WindowSession session(options, [](const ProgramError& e) { std::fprintf(stderr, "%s\n", e.what()); });
  session.start();
  PanelAccess& panel = session.panel();
  // One quick pass (every target at the origin but B's vertical 1), then the intermission.
  for (const char* field : {"txt_HB", "txt_HC", "txt_VC"}) panel.type(field, "0");
  panel.type("txt_VB", "1");
  panel.type("txt_CYCLE", "1");
  panel.type("txt_DELAY", std::to_string(seconds + 2));
  // The intermission starts when the count shows 1; it runs inside the step
  // tick, so the measuring happens in timer callbacks nested in its wait.
  double cpu0 = -1, waitShare = -1;
  QElapsedTimer wall;
  QTimer watch, measured;
  watch.setInterval(20);
  measured.setSingleShot(true);
  QObject::connect(&measured, &QTimer::timeout,
                   [&] { waitShare = (cpuSeconds() - cpu0) / (wall.elapsed() / 1000.0) * 100; });
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (panel.show("txt_AUTO")->text != "1") return;
    watch.stop();
    cpu0 = cpuSeconds();
    wall.start();
    measured.start(int(seconds * 1000));
  });
  watch.start();
  press(session, "cmd_AUTO");
  runFor(seconds + 8);
  std::printf("CPU during a %.0f-s intermission (%s): %.2f %% of a core (goal: 0.5 %%, first bar 1.0 %%)\n",
              seconds, which, waitShare);

  const double cpu1 = cpuSeconds();
  wall.restart();
  runFor(seconds);
  const double idleShare = (cpuSeconds() - cpu1) / (wall.elapsed() / 1000.0) * 100;
  std::printf("CPU idle with the window open (%s): %.2f %% of a core (goal: under 1 %%)\n", which, idleShare);
  return 0;
}

// Milliseconds since the process started, at each phase's end.
struct Phases {
  std::vector<std::pair<const char*, double>> ends;
  void mark(const char* phase) { ends.emplace_back(phase, secondsSinceProcessStart() * 1000); }
  void print(const char* what) const {
    double previous = 0;
    for (const auto& [phase, end] : ends) {
      std::printf("start-up%s, %s: %.1f ms\n", what, phase, end - previous);
      previous = end;
    }
    std::printf("start-up%s, process start to the first painted frame: %.0f ms (goal: under 80 ms)\n", what,
                previous);
  }
};

// Quits at the first paint of the watched window, marking it.
struct FirstPaint : QObject {
  explicit FirstPaint(Phases& phases) : phases(phases) {
    after.setSingleShot(true);
    QObject::connect(&after, &QTimer::timeout, qApp, [this] {
      this->phases.mark("show to the first painted frame");
      QCoreApplication::quit();
    });
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen) {
      seen = true;
      // Once this paint and its window's others are done and flushed.
      after.start(0);
    }
    return false;
  }
  Phases& phases;
  bool seen = false;
  QTimer after;
};

int startup(Phases& phases) {
  WindowSession session(Options{}, [](const ProgramError& e) { std::fprintf(stderr, "%s\n", e.what()); });
  phases.mark("the panel, its windows and sound players made");
  FirstPaint watcher(phases);
  session.window().installEventFilter(&watcher);
  session.start();
  phases.mark("panel start-up, windows shown");
  QApplication::exec();
  if (watcher.seen) phases.print("");
  return watcher.seen ? 0 : 1;
}

int startupMinimal(Phases& phases) {
  QWidget window;
  window.resize(PanelWindow::naturalSize());
  FirstPaint watcher(phases);
  window.installEventFilter(&watcher);
  window.show();
  QApplication::exec();
  if (watcher.seen) phases.print(" of an empty Qt window");
  return watcher.seen ? 0 : 1;
}

int memory(double seconds) {
  WindowSession session(Options{}, [](const ProgramError& e) { std::fprintf(stderr, "%s\n", e.what()); });
  session.start();
  session.panel().type("txt_CYCLE", "32767");
  session.panel().type("txt_DELAY", "0.5");
  press(session, "cmd_AUTO");
  runFor(std::min(seconds, 60.0));
  const long atOneMinute = residentKiB();
  std::printf("resident memory after %.0f s of automation: %.1f MB (goal: under 40 MB)\n",
              std::min(seconds, 60.0), atOneMinute / 1024.0);
  if (seconds > 60) {
    runFor(seconds - 60);
    std::printf("resident memory after %.0f s of automation: %.1f MB (goal: flat, %+.1f MB since 60 s)\n",
                seconds, residentKiB() / 1024.0, (residentKiB() - atOneMinute) / 1024.0);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Phases phases;
  phases.mark("process start to main (loading)");
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  phases.mark("the application and its style");
  const std::string mode = argc > 1 ? argv[1] : "";
  const double seconds = argc > 2 ? std::stod(argv[2]) : 60;
  if (mode == "timing") return timing(seconds, argc > 3 ? argv[3] : "idle");
  if (mode == "wait") return wait(seconds, argc > 3 && std::string(argv[3]) == "mount");
  if (mode == "startup") return startup(phases);
  if (mode == "startup-minimal") return startupMinimal(phases);
  if (mode == "memory") return memory(seconds);
  std::fprintf(stderr, "usage: panel_bench timing|wait|startup|startup-minimal|memory [SECONDS] [LABEL]\n");
  return 2;
}
