#include "support/kept_record.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLocale>
#include <QFile>
#include <QLabel>
#include <QMetaEnum>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "core/services/feedback/feedback_service.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "shell/about_window.h"
#include "support/app_fixture.h"
#include "support/user_input.h"

namespace korvel::app::testing {

namespace {

namespace dk = design_kit;
using design_kit::testing::PaintedMark;

// Records are kept at half the window's size: enough to see a meter's fill or a chip's colour,
// small enough that the repository keeps dozens of them.
constexpr int kPictureScale = 2;
// A pixel differs when a channel differs by more than this; a picture differs when more than
// kChangedPixels pixels do (rounding in the scaling, never a change a person would see).
constexpr int kChannelTolerance = 24;
constexpr int kChangedPixels = 6;

QString keptFolder() { return QStringLiteral(KORVEL_SOURCE_DIR "/app/tests/records/kept"); }

QString differencesFolder() {
    const QByteArray set = qgetenv("KORVEL_RECORD_DIFFERENCES");
    return set.isEmpty() ? QDir::temp().filePath(QStringLiteral("korvel-record-differences")) : QString::fromLocal8Bit(set);
}

bool updating() { return qgetenv("KORVEL_UPDATE_RECORDS") == "1"; }

// The design's colour tokens by name, the theme's first; a colour is written by the first token it
// is, else by a token it is at another opacity, else as its hexadecimal value.
const std::vector<std::pair<QString, QColor>>& tokens() {
    static const std::vector<std::pair<QString, QColor>> named = [] {
        std::vector<std::pair<QString, QColor>> list = {
            {"accent", dk::DS::accent()}, {"textActive", dk::DS::textActive()},
            {"textInactive", dk::DS::textInactive()}, {"textDescription", dk::DS::textDescription()},
            {"textPlaceholder", dk::DS::textPlaceholder()}, {"bgDropZone", dk::DS::bgDropZone()},
            {"bgInput", dk::DS::bgInput()}, {"bgSurface", dk::DS::bgSurface()}, {"border", dk::DS::border()},
            {"dividerGrey", dk::DS::divider()}, {"statusOK", dk::DS::statusOK()},
            {"statusWarning", dk::DS::statusWarning()}, {"statusError", dk::DS::statusError()},
            {"selectionGrey", dk::DS::tolvaneSelection()}, {"kitAccent", dk::color::accent()},
            {"divider", dk::color::divider()}, {"hover", dk::color::hover()}, {"selection", dk::color::selection()},
            {"accentBackground", dk::color::accentBackground()}, {"accentStroke", dk::color::accentStroke()},
            {"accentStrokeFaint", dk::color::accentStrokeFaint()}, {"chipFill", dk::color::chipFill()},
            {"hoverSubtle", dk::color::hoverSubtle()}, {"cardFill", dk::color::cardFill()},
            {"cardFillRaised", dk::color::cardFillRaised()}, {"textSecondary", dk::color::textSecondary()},
            {"textTertiary", dk::color::textTertiary()}, {"recording", dk::color::recording()},
            {"base", dk::color::base()}, {"surface", dk::color::surface()},
            {"cyanElectric", dk::color::cyanElectric()}, {"timecodeBlue", dk::color::timecodeBlue()},
            {"deepNavy", dk::color::deepNavy()}, {"vibrantBlue", dk::color::vibrantBlue()},
            {"yellow", dk::system_color::yellow()}, {"grey", dk::system_color::grey()},
            {"white", dk::system_color::primaryForeground()}, {"black", QColor(Qt::black)},
        };
        return list;
    }();
    return named;
}

QString colourName(const QColor& colour) {
    if (!colour.isValid()) return QStringLiteral("none");
    if (colour.alpha() == 0) return QStringLiteral("clear");
    const QRgb rgba = colour.rgba();
    for (const auto& [name, token] : tokens())
        if (token.rgba() == rgba) return name;
    const int percent = qRound(colour.alphaF() * 100);
    for (const auto& [name, token] : tokens())
        if (token.rgb() == colour.rgb()) return QStringLiteral("%1@%2%").arg(name).arg(percent);
    return colour.alpha() == 255 ? colour.name(QColor::HexRgb) : colour.name(QColor::HexArgb);
}

// The folders of the run, the build and the machine, which differ from run to run, as
// placeholders: this build's version and number (the number counts the commits), the system's name.
QString normalised(QString text) {
    static const std::pair<QString, QString> folders[] = {
        {QString::fromStdString(std::filesystem::weakly_canonical(sampleShoot()).string()), QStringLiteral("<sample day>")},
        {QString::fromStdString(sampleShoot().string()), QStringLiteral("<sample day>")},
        {QDir::tempPath(), QStringLiteral("<temp>")},
        {AboutWindow::appVersion(), QStringLiteral("<version>")},
        {QString::fromStdString(korvel::FeedbackService::osVersion()), QStringLiteral("<system>")},
    };
    for (const auto& [folder, placeholder] : folders) text.replace(folder, placeholder);
    // Today's date and the time of day (a session's "imported 14:02"), never a timecode.
    const QDate today = QDate::currentDate();
    const QLocale locale;
    for (const QString& day : {locale.toString(today, QLocale::LongFormat), locale.toString(today, QLocale::ShortFormat),
                               locale.toString(today, QStringLiteral("MMM d, yyyy")), locale.toString(today, QStringLiteral("MMM d")),
                               today.toString(Qt::ISODate)})
        text.replace(day, QStringLiteral("<today>"));
    // A span of minutes and seconds with hundredths ("00:05.00") is the sound's own, not the clock's.
    static const QRegularExpression timeOfDay(QStringLiteral("(?<![:\\d])\\d{1,2}:\\d{2}(:\\d{2})?(?![:\\d]|\\.\\d)"));
    text.replace(timeOfDay, QStringLiteral("<time>"));
    // The kind of build that runs the tests (the diagnostics page names it).
    static const QRegularExpression buildKind(QStringLiteral("\\b(debug|release) build\\b"));
    text.replace(buildKind, QStringLiteral("<build kind> build"));
    // A temporary folder's own random name.
    static const QRegularExpression temporary(QStringLiteral("<temp>/[A-Za-z0-9_.-]+-[A-Za-z0-9]{6}"));
    text.replace(temporary, QStringLiteral("<temp>/…"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return text;
}

QString quoted(const QString& text) { return QLatin1Char('"') + normalised(text) + QLatin1Char('"'); }

// A duration the run measures (how long the scan took), as the control that shows it writes it:
// its figure in seconds is kept as "<seconds>". Only there: the seconds a clip or a stretch of
// sound lasts are the same every run, and a record keeps them.
bool measuredSeconds(const QWidget* drawer, const QString& text) {
    static const QRegularExpression seconds(QStringLiteral("^\\d+\\.\\ds$"));
    return drawer && drawer->accessibleName() == QStringLiteral("Scan Duration") && seconds.match(text).hasMatch();
}

QString roleName(QAccessible::Role role) {
    const char* key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(role);
}

QString stateWords(QWidget* widget, QAccessibleInterface* face) {
    QStringList words;
    const QAccessible::State state = face ? face->state() : QAccessible::State();
    if (!widget->isEnabled()) words << QStringLiteral("disabled");
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    if ((button && button->isCheckable()) || state.checkable)
        words << (state.checked || (button && button->isChecked()) ? QStringLiteral("checked") : QStringLiteral("unchecked"));
    if (state.checkStateMixed) words << QStringLiteral("mixed");
    if (state.selected) words << QStringLiteral("selected");
    if (state.pressed) words << QStringLiteral("pressed");
    if (state.expanded) words << QStringLiteral("expanded");
    if (state.collapsed) words << QStringLiteral("collapsed");
    if (widget->hasFocus()) words << QStringLiteral("focused");
    if (face) {
        if (QAccessibleValueInterface* value = face->valueInterface())
            words << QStringLiteral("value=") + value->currentValue().toString();
        const QString text = face->text(QAccessible::Value);
        if (!text.isEmpty()) words << QStringLiteral("value=") + quoted(text);
        const QString description = face->text(QAccessible::Description);
        if (!description.isEmpty()) words << QStringLiteral("tip=") + quoted(description);
    }
    return words.isEmpty() ? QString() : QStringLiteral(" [") + words.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// What a widget paints as lines: each text on its own, the shapes between texts together.
QStringList markLines(QWidget* widget) {
    QStringList lines;
    QStringList shapes;
    const auto endShapes = [&] {
        if (!shapes.isEmpty()) lines << QStringLiteral("paints ") + shapes.join(QStringLiteral(", "));
        shapes.clear();
    };
    for (const PaintedMark& mark : design_kit::testing::paintedMarks(widget)) {
        QString word;
        switch (mark.kind) {
            case PaintedMark::Kind::text:
                if (mark.text.trimmed().isEmpty()) continue;
                endShapes();
                lines << (measuredSeconds(widget, mark.text) ? QStringLiteral("\"<seconds>\"") : quoted(mark.text)) +
                             QLatin1Char(' ') + colourName(mark.colour);
                continue;
            case PaintedMark::Kind::fill:
                if (mark.gradient.isEmpty()) {
                    word = QStringLiteral("fill ") + colourName(mark.colour);
                } else {
                    QStringList stops;
                    for (const QColor& stop : mark.gradient) stops << colourName(stop);
                    word = QStringLiteral("gradient ") + stops.join(QStringLiteral("→"));
                }
                break;
            case PaintedMark::Kind::stroke: word = QStringLiteral("stroke ") + colourName(mark.colour); break;
            case PaintedMark::Kind::image: word = QStringLiteral("icon ") + colourName(mark.colour); break;
            case PaintedMark::Kind::picture: word = QStringLiteral("picture"); break;
        }
        if (shapes.isEmpty() || shapes.last() != word) shapes << word;
    }
    endShapes();
    return lines;
}

QString shortClassName(const QObject* object) {
    QString name = QString::fromLatin1(object->metaObject()->className());
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

// Whether some of `widget` lies within each of its parents, up to its window: a widget scrolled
// out of its scroll area's view, or placed beyond its parent's edge, shows nothing.
bool showsAnyPart(const QWidget* widget) {
    QRect area = widget->rect();
    for (const QWidget* at = widget; !at->isWindow() && at->parentWidget(); at = at->parentWidget()) {
        area = QRect(at->mapToParent(area.topLeft()), area.size()).intersected(at->parentWidget()->rect());
        if (area.isEmpty()) return false;
    }
    return true;
}

// A widget's lines and those of its shown children, under `depth` recorded ancestors.
void describe(QWidget* widget, int depth, QStringList& out) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    const QString name = face ? face->text(QAccessible::Name) : widget->accessibleName();
    const QStringList marks = markLines(widget);
    const QString states = stateWords(widget, face);
    const bool worthALine = !marks.isEmpty() || !name.isEmpty() || !states.isEmpty();
    const QString indent(depth * 2, QLatin1Char(' '));
    if (worthALine) {
        out << indent + (face ? roleName(face->role()) : QStringLiteral("Widget")) +
                   (name.isEmpty() ? QString() : QLatin1Char(' ') + quoted(name)) + QStringLiteral(" (") +
                   shortClassName(widget) + QLatin1Char(')') + states;
        for (const QString& line : marks) out << indent + QStringLiteral("  · ") + line;
    }
    for (QObject* child : widget->children()) {
        auto* shown = qobject_cast<QWidget*>(child);
        if (!shown || shown->isWindow() || !shown->isVisible() || !showsAnyPart(shown)) continue;
        describe(shown, worthALine ? depth + 1 : depth, out);
    }
}

QImage scaledForRecord(const QImage& full) {
    QImage small = full.scaled(full.width() / kPictureScale, full.height() / kPictureScale, Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB888);
    // Four bits a channel: what a person tells apart, and a file a fraction of the size.
    for (int y = 0; y < small.height(); ++y) {
        uchar* line = small.scanLine(y);
        for (int x = 0; x < small.width() * 3; ++x) line[x] = uchar((line[x] & 0xf0) | (line[x] >> 4));
    }
    return small;
}

// The pixels of `now` that differ from `kept` beyond the tolerance, marked red over a dimmed `now`.
int changedPixels(const QImage& kept, const QImage& now, QImage* marked) {
    if (kept.size() != now.size()) return now.width() * now.height() + 1;
    int changed = 0;
    if (marked) *marked = now.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < now.height(); ++y) {
        for (int x = 0; x < now.width(); ++x) {
            const QRgb a = kept.pixel(x, y);
            const QRgb b = now.pixel(x, y);
            const bool differs = std::abs(qRed(a) - qRed(b)) > kChannelTolerance ||
                                 std::abs(qGreen(a) - qGreen(b)) > kChannelTolerance ||
                                 std::abs(qBlue(a) - qBlue(b)) > kChannelTolerance;
            changed += differs ? 1 : 0;
            if (marked) marked->setPixel(x, y, differs ? qRgb(255, 0, 0) : qRgb(qGray(b) / 3, qGray(b) / 3, qGray(b) / 3));
        }
    }
    return changed;
}

QString writeSideBySide(const QString& name, const QImage& kept, const QImage& now) {
    QImage marked;
    changedPixels(kept, now, &marked);
    const int width = kept.width() + now.width() + (marked.isNull() ? 0 : marked.width()) + 16;
    QImage sheet(width, std::max(kept.height(), now.height()), QImage::Format_RGB32);
    sheet.fill(Qt::magenta);
    {
        QPainter painter(&sheet);
        painter.drawImage(0, 0, kept);
        painter.drawImage(kept.width() + 8, 0, now);
        if (!marked.isNull()) painter.drawImage(kept.width() + now.width() + 16, 0, marked);
    }
    QDir().mkpath(differencesFolder());
    const QString file = QDir(differencesFolder()).filePath(name + QStringLiteral("-kept-now-changed.png"));
    sheet.save(file);
    return file;
}

// The unified difference of the kept text and the text now, as `diff` writes it.
QString textDifference(const QString& name, const QString& keptFile, const QString& now) {
    QDir().mkpath(differencesFolder());
    const QString nowFile = QDir(differencesFolder()).filePath(name + QStringLiteral(".now.txt"));
    QFile out(nowFile);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(now.toUtf8());
    out.close();
    QProcess diff;
    diff.start(QStringLiteral("diff"), {QStringLiteral("-u"), QStringLiteral("--label"), QStringLiteral("kept/") + name + QStringLiteral(".txt"),
                                        QStringLiteral("--label"), QStringLiteral("now"), keptFile, nowFile});
    diff.waitForFinished(30000);
    return QString::fromUtf8(diff.readAllStandardOutput());
}

QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

QString shownRecord(const QList<QWidget*>& windows) {
    QStringList lines;
    for (QWidget* window : windows) {
        if (!window || !window->isVisible()) continue;
        describe(window, 0, lines);
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QImage shownPicture(const QList<QWidget*>& windows) {
    if (windows.isEmpty() || !windows.first()) return {};
    QWidget* first = windows.first();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QPixmap shot = first->grab();
    shot.setDevicePixelRatio(1);
    {
        QPainter painter(&shot);
        for (QWidget* window : windows) {
            if (!window || !window->isVisible()) continue;
            const QPoint at = first->mapFromGlobal(window->mapToGlobal(QPoint(0, 0)));
            if (window != first) painter.drawPixmap(at, window->grab());
            // A text written in the record as a placeholder (a folder of the run, the time) is
            // covered in the picture too: a label that draws it is covered whole, as the text's
            // length varies; in a view that draws many rows (a list, a table) only the line of the
            // view the text stands on, across the view, so that the rest stays in the picture.
            for (const DrawnText& run : drawnTexts(window)) {
                const QWidget* drawer = window->childAt(run.where.center().toPoint());
                if (normalised(run.text) == QString(run.text).replace(QLatin1Char('\n'), QStringLiteral("\\n")) &&
                    !measuredSeconds(drawer, run.text))
                    continue;
                QRect cover = run.where.adjusted(-2, -2, 2, 2).toAlignedRect();
                if (drawer) {
                    const QRect whole(drawer->mapTo(window, QPoint(0, 0)), drawer->size());
                    const bool manyRows = whole.height() > 3 * std::max(1.0, run.where.height());
                    cover = manyRows ? QRect(whole.left(), cover.top(), whole.width(), cover.height()) & whole : whole;
                }
                painter.fillRect(cover.translated(at), QColor(128, 128, 128));
            }
        }
    }
    return scaledForRecord(shot.toImage());
}

::testing::AssertionResult matchesKeptRecord(const QString& name, const QList<QWidget*>& windows, Picture picture) {
    settle();
    const QString text = shownRecord(windows);
    const QString textFile = QDir(keptFolder()).filePath(name + QStringLiteral(".txt"));
    const QString pictureFile = QDir(keptFolder()).filePath(name + QStringLiteral(".png"));
    const QImage now = picture == Picture::kept ? shownPicture(windows) : QImage();
    const QString keptText = readFile(textFile);
    QImage kept;
    if (picture == Picture::kept) kept.load(pictureFile);
    const bool sameText = QFile::exists(textFile) && keptText == text;
    const bool samePicture =
        picture == Picture::none || (!kept.isNull() && changedPixels(kept.convertToFormat(QImage::Format_RGB888), now, nullptr) <= kChangedPixels);
    if (updating()) {
        QDir().mkpath(keptFolder());
        if (!sameText) {
            QFile out(textFile);
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(text.toUtf8());
        }
        if (!samePicture) now.save(pictureFile);
        if (picture == Picture::none) QFile::remove(pictureFile);
        return ::testing::AssertionSuccess();
    }
    if (sameText && samePicture) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "the window differs from the kept record " << name.toStdString()
            << " (scripts/update-records.sh rewrites the kept records for review)\n";
    if (!QFile::exists(textFile))
        failure << "no kept record " << textFile.toStdString() << "\n";
    else if (!sameText)
        failure << textDifference(name, textFile, text).toStdString();
    if (!samePicture) {
        if (kept.isNull())
            failure << "no kept picture " << pictureFile.toStdString() << "\n";
        else
            failure << "the picture differs: kept, now and the changed pixels side by side in "
                    << writeSideBySide(name, kept.convertToFormat(QImage::Format_RGB888), now).toStdString() << "\n";
    }
    return failure;
}

void settle(int ms) {
    QTest::qWait(ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
}

bool restPointer(QWidget* control, QPoint local) {
    QWidget* top = control->window();
    QWindow* window = top->windowHandle();
    if (!window) return false;
    // Through the window system, which tells the widgets the pointer came in: from the corner.
    QTest::mouseMove(window, QPoint(1, 1));
    QApplication::processEvents();
    QTest::mouseMove(window, control->mapTo(top, local));
    const auto bubble = [&]() -> QWidget* {
        for (auto* shown : top->findChildren<design_kit::TooltipBubble*>())
            if (shown->isVisible()) return shown;
        return nullptr;
    };
    if (!waitUntil([&] { return bubble() != nullptr; }, 3)) return false;
    settle(300);
    return true;
}

}  // namespace korvel::app::testing
