#include "inspector/inspector_parts.h"
#include "key_names.h"
#include "detail/detail_clip_rows.h"
#include "timeline/timeline_lane_views.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

#include "group_list/audio_drop.h"
#include "shell/controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "core/models/sync_method.h"
#include "core/services/smart_audio/smart_audio_block_model.h"
#include "core/timeline/offset_editing.h"
#include "core/timeline/track_colors.h"
#include "core/utilities/group_naming.h"
#include "design_kit/fonts.h"
#include "design_kit/glass_section.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "inspector/inspector_cards.h"
#include "inspector/inspector_rows.h"
#include "view_parts.h"

namespace korvel::app::inspector_panel_parts {

namespace dk = design_kit;

// The key that solos a channel with a click, as it is pressed here ("Alt").
QString optionKey() { return keysHere({korvel::Shortcut::ModifierSet::option}); }


const korvel::SmartAudioResult* resultOf(const korvel::ImportController& controller, const korvel::Uuid& id) {
    const auto& results = *controller.smartAudio.results;
    const auto found = results.find(id);
    return found == results.end() ? nullptr : &found->second;
}

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QFont monoFace(double size, QFont::Weight weight) {
    QFont font = dk::fontNamed(QStringLiteral("AvenirNext-Regular"), size);
    font.setWeight(weight);
    font.setStyleHint(QFont::Monospace);
    return font;
}

// 2 above 25 dB, 1 above 15 dB, else 0 (the figure capped at 35 first).
int snrLevel(double snr) {
    const double capped = std::min(snr, 35.0);
    if (capped > 25) return 2;
    if (capped > 15) return 1;
    return 0;
}

QColor snrColor(int level) {
    return level == 2 ? dk::DS::statusOK() : level == 1 ? dk::DS::statusWarning() : dk::DS::statusError();
}

QString percentOf(double share) { return QString::number(static_cast<long long>(std::trunc(share * 100))); }

QPushButton* cardButton(const QString& title, const QString& symbol, const QColor& tone, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12));
    button->setIcon(dk::symbolIcon(symbol, tone, 12));
    button->setAccessibleName(title);
    return button;
}

namespace {

// A borderless button whose words fold onto more lines, beside its icon, when the card is
// narrower than its one line.
class FoldingFlatButton final : public QPushButton {
  public:
    FoldingFlatButton(const QString& title, const QColor& tone, QWidget* parent) : QPushButton(title, parent), tone_(tone) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QSize minimumSizeHint() const override {
        const QSize whole = sizeHint();
        int widest = 0;
        for (const QString& word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            widest = std::max(widest, fontMetrics().horizontalAdvance(word));
        return {std::min(whole.width(), chrome() + widest + 1), whole.height()};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QSize whole = sizeHint();
        if (width >= whole.width()) return whole.height();
        const QRect text = fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - chrome()), 100000),
                                                      Qt::TextWordWrap, this->text());
        return std::max(whole.height(), text.height() + whole.height() - fontMetrics().height());
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        if (width() >= sizeHint().width()) {
            QPushButton::paintEvent(event);
            return;
        }
        QPainter painter(this);
        const QSize symbol = iconSize();
        const int lead = symbol.width() + iconGap;
        icon().paint(&painter, QRect(0, (height() - symbol.height()) / 2, symbol.width(), symbol.height()));
        painter.setPen(isEnabled() ? tone_ : palette().color(QPalette::Disabled, QPalette::ButtonText));
        painter.setFont(font());
        painter.drawText(QRect(lead, 0, width() - lead, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                         text());
    }

  private:
    static constexpr int iconGap = 4;
    // What the button takes beside its text.
    int chrome() const { return std::max(0, sizeHint().width() - fontMetrics().horizontalAdvance(text())); }
    QColor tone_;
};

}  // namespace

// A borderless button in one colour (the destructive text buttons of the cards).
QPushButton* plainButton(const QString& title, const QString& symbol, const QColor& tone, QWidget* parent) {
    QPushButton* button = new FoldingFlatButton(title, tone, parent);
    button->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12));
    button->setIcon(dk::symbolIcon(symbol, tone, 12));
    button->setAccessibleName(title);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;text-align:left;padding:2px 0;}")
                              .arg(tone.name(QColor::HexArgb)));
    return button;
}

QVBoxLayout* bodyColumn(QWidget* body, int spacing) {
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QWidget* paddedDivider(QWidget* parent, int vertical) {
    QWidget* divider = makeInsetDivider(parent);
    divider->setContentsMargins(0, vertical, 0, vertical);
    return divider;
}

}  // namespace korvel::app::inspector_panel_parts
