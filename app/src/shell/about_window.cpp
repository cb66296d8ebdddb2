#include "shell/about_window.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/app_version.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/status.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;

namespace {

QPointer<AboutWindow>& sharedWindow() {
    static QPointer<AboutWindow> window;
    return window;
}

QLabel* textLabel(const QString& text, const char* face, double size, const QColor& color, QWidget* parent) {
    QLabel* label = makeLabel(text, face, size, color, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The film symbol with the waveform drawn 18 pt below its centre.
class Emblem final : public QWidget {
  public:
    explicit Emblem(QWidget* parent) : QWidget(parent) {
        setFixedSize(64, 56);
        setAccessibleName(QStringLiteral("KorvelSync emblem"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const double dpr = devicePixelRatioF();
        const QPointF centre(width() / 2.0, height() / 2.0);
        const QPixmap film = dk::symbolPixmap(QStringLiteral("film"), 48, dk::color::accent(), dpr);
        const QPixmap wave =
            dk::symbolPixmap(QStringLiteral("waveform"), 22, dk::withOpacity(dk::color::accent(), 0.55), dpr);
        const QSizeF filmSize = film.deviceIndependentSize();
        const QSizeF waveSize = wave.deviceIndependentSize();
        p.drawPixmap(QPointF(centre.x() - filmSize.width() / 2, centre.y() - filmSize.height() / 2), film);
        p.drawPixmap(QPointF(centre.x() - waveSize.width() / 2, centre.y() + 18 - waveSize.height() / 2), wave);
    }
};

}  // namespace

QString AboutWindow::appVersion() {
    const QString version = QStringLiteral(KORVEL_APP_VERSION);
    const QString build = QStringLiteral(KORVEL_APP_BUILD);
    return QStringLiteral("%1 (%2)").arg(version.isEmpty() ? QStringLiteral("0") : version,
                                          build.isEmpty() ? QStringLiteral("0") : build);
}

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About KorvelSync"));
    setObjectName(QStringLiteral("about"));
    setAccessibleName(QStringLiteral("About KorvelSync"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, dk::color::surface());
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    layout->addWidget(new Emblem(this), 0, Qt::AlignHCenter);

    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    names->addWidget(textLabel(QStringLiteral("KorvelSync"), "AvenirNext-DemiBold", 22, dk::DS::textActive(), this));
    names->addWidget(textLabel(QStringLiteral("Dual-System Audio Sync for Final Cut Pro"), "AvenirNext-Regular", 13,
                               dk::color::textSecondary(), this));
    layout->addLayout(names);

    versionLabel_ = textLabel(QStringLiteral("Version ") + appVersion(), "AvenirNext-Regular", 12,
                              dk::color::textTertiary(), this);
    versionLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(versionLabel_);

    auto* divider = new dk::Divider(this);
    // The content column is 320 pt less the padding; the divider holds the window to it.
    divider->setFixedSize(320 - 64, 1);
    layout->addWidget(divider);

    auto* maker = new QVBoxLayout;
    maker->setSpacing(4);
    maker->addWidget(textLabel(QStringLiteral("Korvel Plintar"), "AvenirNext-Medium", 14, dk::DS::textActive(), this));
    maker->addWidget(textLabel(QStringLiteral("korvel-plintar.example"), "AvenirNext-Regular", 12, dk::color::accent(), this));
    layout->addLayout(maker);

    closeButton_ = new QPushButton(QStringLiteral("Close"), this);
    closeButton_->setAccessibleName(QStringLiteral("Close about window"));
    closeButton_->setAutoDefault(false);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    layout->addSpacing(4);
    layout->addWidget(closeButton_, 0, Qt::AlignHCenter);
}

QString AboutWindow::versionText() const { return versionLabel_->text(); }

AboutWindow* AboutWindow::shared() { return sharedWindow().data(); }

AboutWindow* AboutWindow::showShared(QWidget* parent) {
    QPointer<AboutWindow>& window = sharedWindow();
    if (!window) window = new AboutWindow(parent);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace korvel::app
