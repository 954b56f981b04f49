#pragma once
// An entry field: Qt's line edit without Fusion's flat frame, with the
// sunken two-pixel border the panel's fields have (shadow and dark above and
// left, light below and right), or with no border at all.
#include <QLineEdit>

class PanelField : public QLineEdit {
  Q_OBJECT
 public:
  PanelField(QWidget* parent, bool sunkenBorder);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool sunkenBorder_;
};
