#pragma once
// A way into the panel from outside: the web server, the MQTT client, and
// whatever comes next. Each is made from the options and the panel access,
// started by the runtime once the panel has started up, and ended by it in
// the one shutdown order (app/panel_runtime.h). A fatal error reaches a
// service on the change stream like any other change; the shutdown that
// follows tells its clients.
#include <string>

struct ServiceStart {
  // Set when the saved positions are only an estimate (the last run ended
  // during a move): services pass it on to their clients.
  std::string estimateNotice;
};

class Service {
 public:
  virtual ~Service() = default;
  // What it is, for messages and the shutdown record: "web server".
  virtual std::string name() const = 0;
  // False, with `error` naming what failed and what to do, when it cannot
  // serve; the program then ends.
  virtual bool start(const ServiceStart& context, std::string& error) = 0;

  // The shutdown, each step called on every service before the next:
  // 1. no new connections (the panel already refuses commands);
  virtual void stopAccepting() {}
  // 2. what the clients have not had yet goes out now, a fatal error included;
  virtual void tellClients() {}
  //    (3. the panel closes: the port's lines keep their last byte)
  // 4. the last words, which describe the closed panel ("offline");
  virtual void sayGoodbye() {}
  // 5. every connection ends and nothing more is sent.
  virtual void stop() = 0;
};
