// The start-up benchmark's reference: an empty Qt Widgets window of the main window's default
// size, which prints the milliseconds from the start of `main` to its first paint as the
// application does ("first-paint-ms N") and closes.
#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class EmptyWindow : public QWidget {
public:
    explicit EmptyWindow(QElapsedTimer sinceStart) : sinceStart_(sinceStart) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor(24, 24, 24));
        if (reported_) return;
        reported_ = true;
        QTimer::singleShot(0, this, [this] {
            std::printf("first-paint-ms %.1f\n", double(sinceStart_.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
            close();
        });
    }

private:
    QElapsedTimer sinceStart_;
    bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    EmptyWindow window(sinceStart);
    window.resize(1440, 800);
    window.show();
    return app.exec();
}
