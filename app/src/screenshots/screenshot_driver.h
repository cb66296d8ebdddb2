#pragma once
// Drives the running application through its pages for the screenshot script and writes one
// PNG per page: the import screen with its folders, the scan in progress, the results, the
// About window and the kit's gallery. Then it quits the application.
#include <QObject>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace korvel::app {

class AppServices;
class MainWindow;

class ScreenshotDriver final : public QObject {
    Q_OBJECT
  public:
    ScreenshotDriver(QString folder, MainWindow& window, AppServices& services);
    // Begins once the event loop runs.
    void start();

  private:
    void save(QWidget& widget, const char* name);
    void controllerChanged(const QString& field);
    void finish();
    // Runs steps[index] and, when it is done, the next; after the last, the About window.
    void runSteps(std::shared_ptr<std::vector<std::function<void(std::function<void()>)>>> steps, std::size_t index);
    void showAboutAndGallery();

    QString folder_;
    MainWindow& window_;
    AppServices& services_;
    bool grabbedProgress_ = false;
    bool finished_ = false;
};

}  // namespace korvel::app
