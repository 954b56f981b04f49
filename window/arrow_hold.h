#pragma once
// Hold-to-jog on one of the window's arrows: a press held longer than a
// click jogs the arrow's axis, renewing its lease while held, and ends the
// jog on release or when the window loses focus (the lease ends it anyway).
// A shorter press is the arrow's click, one step, as ever.
#include <QObject>
#include <QString>
#include <QTimer>

class ArrowHold : public QObject {
  Q_OBJECT
 public:
  static constexpr int kHoldMs = 300;   // Longer than a click.
  static constexpr int kRenewMs = 200;  // Well inside the 500 ms lease.

  ArrowHold(QString axis, int direction, QObject* parent);

  void press();
  // Ends a press; true when it was a jog (its click is not a click).
  bool release();
  bool jogging() const { return jogging_; }

 signals:
  // Jog `axis` at `speed` degrees a second (signed; 0 ends the jog).
  void jog(const QString& axis, double speed);

 private:
  QString axis_;
  int direction_;
  QTimer hold_, renew_;
  bool jogging_ = false;
};
