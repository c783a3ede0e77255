#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  QApplication::setOrganizationDomain(QStringLiteral("velkaris.com"));

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Quorvane"));
  window.resize(1200, 750);
  window.setMinimumHeight(500);
  window.show();
  return app.exec();
}
