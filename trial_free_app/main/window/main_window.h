#pragma once

#include <QMainWindow>

namespace nimbrel {

// The program's one top-level window: frameless, always on top, 520 x 720.
class MainWindow : public QMainWindow {
  Q_OBJECT

public:
  MainWindow();
};

} // namespace nimbrel
