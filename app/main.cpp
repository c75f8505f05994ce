// Morvaskel: entry point. Start-up is being built; for now an empty top-level window.
#include <QApplication>
#include <QWidget>
#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QWidget window;
    window.setWindowTitle(QStringLiteral("Morvaskel"));
    window.resize(796, 678);
    window.show();
    return QApplication::exec();
}
