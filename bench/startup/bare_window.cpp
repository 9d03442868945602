// The floor of a start: a bare Qt program that shows an empty window of the given
// size, grabs it on the first turn of the event loop, saves the picture and quits.
// bare_window <width> <height> <picture path>
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() != 4)
    return 2;
  QWidget window;
  window.resize(arguments[1].toInt(), arguments[2].toInt());
  window.show();
  QTimer::singleShot(0, &window, [&] { QCoreApplication::exit(window.grab().save(arguments[3]) ? 0 : 1); });
  return QApplication::exec();
}
