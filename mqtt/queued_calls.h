#pragma once
// Runs functions later on the thread that owns this object, from its event
// loop: post() may be called from any thread (a worker hands its result
// back), or from inside a library callback that must not be re-entered.
// Calls still pending when the object goes are dropped with it.
//
// Posted events rather than functor QMetaObject::invokeMethod, which the
// static analyzer cannot follow (it reports the functor's copy as leaked).
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <functional>
#include <utility>

class QueuedCalls : public QObject {
 public:
  void post(std::function<void()> call) { QCoreApplication::postEvent(this, new CallEvent(std::move(call))); }

 protected:
  bool event(QEvent* event) override {
    if (event->type() != CallEvent::Type()) return QObject::event(event);
    static_cast<CallEvent*>(event)->call();
    return true;
  }

 private:
  struct CallEvent : QEvent {
    explicit CallEvent(std::function<void()> function) : QEvent(Type()), call(std::move(function)) {}
    static QEvent::Type Type() {
      static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
      return type;
    }
    std::function<void()> call;
  };
};
