// design_kit_gallery: shows every component of the design kit in one window.
//   design_kit_gallery                 opens the window
//   design_kit_gallery --screenshot F  renders the window once to the PNG file F and quits
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "design_kit/gallery.h"
#include "design_kit/kit.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    design_kit::initialize(app);
    const QStringList args = app.arguments();
    const qsizetype flag = args.indexOf("--screenshot");
    if (flag >= 0 && flag + 1 >= args.size()) {
        std::fprintf(stderr, "usage: design_kit_gallery [--screenshot FILE.png]\n");
        return 2;
    }
    auto window = design_kit::makeGalleryWindow();
    window->show();
    if (flag < 0) return app.exec();
    const QString file = args.at(flag + 1);
    int status = 0;
    // Once the window has been laid out and painted.
    QTimer::singleShot(300, [&] {
        if (!window->grab().save(file, "PNG")) {
            std::fprintf(stderr, "design_kit_gallery: cannot write %s\n", qPrintable(file));
            status = 1;
        }
        app.quit();
    });
    app.exec();
    return status;
}
