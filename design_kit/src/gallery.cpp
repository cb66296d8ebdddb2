#include "design_kit/gallery.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "design_kit/backgrounds.h"
#include "design_kit/buttons.h"
#include "design_kit/chip.h"
#include "design_kit/floating_panel.h"
#include "design_kit/fonts.h"
#include "design_kit/glass_section.h"
#include "design_kit/icons.h"
#include "design_kit/split_shell.h"
#include "design_kit/status.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "design_kit/traffic_lights.h"

namespace design_kit {

namespace {

QLabel* text(const QString& s, TextStyle style, QWidget* parent,
             const QColor& color = DS::textActive()) {
    auto* label = new QLabel(s, parent);
    setForeground(label, color);
    applyTextStyle(label, style);
    return label;
}

QLabel* caption(const QString& s, QWidget* parent) {
    auto* label = new QLabel(s, parent);
    label->setFont(korvelFont(11, FontWeight::regular));
    setForeground(label, color::textTertiary());
    return label;
}

// A colour swatch with the token's name under it.
QWidget* swatch(const QString& name, const QColor& c, QWidget* parent) {
    class Swatch : public QWidget {
      public:
        Swatch(QColor c, QWidget* parent) : QWidget(parent), c_(c) { setFixedSize(56, 22); }

      protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            // Half on black, half on the base, so translucent tokens show what they do.
            p.fillRect(QRect(0, 0, width() / 2, height()), Qt::black);
            p.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), color::surface());
            p.fillRect(rect(), c_);
            p.setPen(QColor::fromRgbF(1, 1, 1, 0.12f));
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }

      private:
        QColor c_;
    };
    auto* cell = new QWidget(parent);
    auto* v = new QVBoxLayout(cell);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(new Swatch(c, cell));
    v->addWidget(caption(name, cell));
    return cell;
}

QHBoxLayout* row(int spacing = 8) {
    auto* h = new QHBoxLayout;
    h->setSpacing(spacing);
    h->setContentsMargins(0, 0, 0, 0);
    return h;
}

GlassSection* colourSection(QWidget* parent) {
    auto* section = new GlassSection("paintpalette", "Colour tokens", parent);
    struct Entry {
        const char* name;
        const QColor& c;
    };
    const Entry entries[] = {
        {"divider", color::divider()},
        {"hover", color::hover()},
        {"selection", color::selection()},
        {"accentBg", color::accentBackground()},
        {"accentStroke", color::accentStroke()},
        {"strokeFaint", color::accentStrokeFaint()},
        {"chipFill", color::chipFill()},
        {"hoverSubtle", color::hoverSubtle()},
        {"cardFill", color::cardFill()},
        {"cardRaised", color::cardFillRaised()},
        {"textSecond", color::textSecondary()},
        {"textTertiary", color::textTertiary()},
        {"recording", color::recording()},
        {"recordGlow", color::recordingGlow()},
        {"base", color::base()},
        {"surface", color::surface()},
        {"accent", color::accent()},
        {"cyanElectric", color::cyanElectric()},
        {"timecodeBlue", color::timecodeBlue()},
        {"deepNavy", color::deepNavy()},
        {"vibrantBlue", color::vibrantBlue()},
        {"DS.accent", DS::accent()},
        {"DS.statusOK", DS::statusOK()},
        {"DS.warning", DS::statusWarning()},
        {"DS.error", DS::statusError()},
        {"DS.border", DS::border()},
        {"DS.dropZone", DS::bgDropZone()},
        {"DS.selection", DS::tolvaneSelection()},
    };
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    int i = 0;
    for (const Entry& e : entries) {
        grid->addWidget(swatch(e.name, e.c, section), i / 4, i % 4);
        ++i;
    }
    section->contentLayout()->addLayout(grid);
    return section;
}

GlassSection* typeSection(QWidget* parent) {
    auto* section = new GlassSection("textformat", "Type (Inter for Avenir Next)", parent);
    const std::pair<const char*, TextStyle> styles[] = {
        {"Large Title 22", TextStyle::largeTitle},
        {"Title 20", TextStyle::title},
        {"Headline 18", TextStyle::headline},
        {"Body 17", TextStyle::body},
        {"Control 14", TextStyle::control},
        {"Caption 13", TextStyle::caption},
        {"Micro 12", TextStyle::micro},
    };
    for (const auto& [name, style] : styles) section->addContent(text(name, style, section));
    return section;
}

GlassSection* chipSection(QWidget* parent) {
    auto* section = new GlassSection("rectangle.stack", "Chips", parent);
    const std::pair<const char*, ChipStyle> styles[] = {
        {"standard", ChipStyle::standard()},
        {"plain", ChipStyle::plain()},
        {"tabBare", ChipStyle::tabBare()},
        {"colored", ChipStyle::colored(DS::statusOK())},
    };
    for (const auto& [name, style] : styles) {
        auto* h = row();
        h->addWidget(caption(name, section));
        h->addWidget(
            new Chip("Off", "", false, {}, style, ChipSize::compact, false, nullptr, section));
        h->addWidget(new Chip("On", "checkmark", true, {}, style, ChipSize::compact, false, nullptr,
                              section));
        h->addWidget(new Chip("Disabled", "", false, {}, style, ChipSize::comfortable, true,
                              nullptr, section));
        h->addStretch(1);
        section->contentLayout()->addLayout(h);
    }
    auto* h = row();
    h->addWidget(caption("trailing", section));
    h->addWidget(new Chip("Camera A", "video.fill", true, {}, ChipStyle::standard(),
                          ChipSize::comfortable, false, new CountBadge(12, color::accent()),
                          section));
    h->addStretch(1);
    section->contentLayout()->addLayout(h);
    return section;
}

GlassSection* buttonSection(QWidget* parent) {
    auto* section = new GlassSection("hand.point.up.fill", "Buttons", parent);
    auto* h = row();
    h->addWidget(new KorvelButton("Inactive", false, section));
    h->addWidget(new KorvelButton("Active", true, section));
    auto* pressed = new KorvelButton("Pressed", true, section);
    pressed->setDown(true);
    h->addWidget(pressed);
    auto* disabled = new KorvelButton("Disabled", false, section);
    disabled->setEnabled(false);
    h->addWidget(disabled);
    h->addStretch(1);
    section->contentLayout()->addLayout(h);
    auto* icons = row();
    icons->addWidget(new KorvelIconButton("plus", "Add", 32, section));
    auto* down = new KorvelIconButton("play.fill", "Play", 32, section);
    down->setDown(true);
    icons->addWidget(down);
    icons->addWidget(new KorvelIconButton("gearshape", "Settings", 24, section));
    icons->addSpacing(16);
    icons->addWidget(new PanelToggleButton("waveform", true, "Waveform (on)", section));
    icons->addWidget(new PanelToggleButton("speaker.wave.2.fill", false, "Sound (off)", section));
    icons->addStretch(1);
    section->contentLayout()->addLayout(icons);
    return section;
}

GlassSection* statusSection(QWidget* parent) {
    auto* section = new GlassSection("info.circle", "Status", parent);
    section->addContent(new SectionHeader("Section header", section));
    auto* dots = row(10);
    dots->addWidget(new StatusDot(DS::statusOK(), DotSize::standard, false, section));
    dots->addWidget(new StatusDot(DS::statusOK(), DotSize::standard, true, section));
    dots->addWidget(new StatusDot(DS::statusWarning(), DotSize::dense, false, section));
    dots->addWidget(new StatusDot(color::recording(), DotSize::standard, true, section));
    dots->addStretch(1);
    section->contentLayout()->addLayout(dots);
    auto* badges = row(6);
    badges->addWidget(new PillBadge("ok", DS::statusOK(), PillBadgeStyle::soft, section));
    badges->addWidget(new PillBadge("ok", DS::statusOK(), PillBadgeStyle::solid, section));
    badges->addWidget(
        new PillBadge("Ambiguous", DS::statusWarning(), PillBadgeStyle::soft, section));
    badges->addWidget(new PillBadge("MOS", color::accent(), PillBadgeStyle::solid, section));
    badges->addStretch(1);
    section->contentLayout()->addLayout(badges);
    auto* counts = row(12);
    counts->addWidget(new CountBadge(0, color::accent(), section));
    counts->addWidget(new CountBadge(111, DS::statusOK(), section));
    counts->addWidget(new CountBadge(888, DS::statusWarning(), section));
    counts->addWidget(new CountBadge(-42, DS::statusError(), section));
    counts->addStretch(1);
    section->contentLayout()->addLayout(counts);
    section->addContent(new Divider(section));
    return section;
}

GlassSection* glassSection(QWidget* parent) {
    auto* section = new GlassSection("rectangle.stack.fill", "Glass and HUD", parent);
    auto* h = new QGridLayout;
    h->setSpacing(12);
    int cell = 0;
    auto add = [&](QWidget* w, const QString& label) {
        w->setFixedSize(120, 56);
        auto* l = new QVBoxLayout(w);
        l->addWidget(caption(label, w), 0, Qt::AlignCenter);
        h->addWidget(w, cell / 2, cell % 2);
        ++cell;
    };
    add(new GlassFrame(GlassFrame::Kind::regular, 14, 0.3, section), "glass 0.3");
    add(new GlassFrame(GlassFrame::Kind::compact, 8, 0.0, section), "compact 0");
    add(new GlassFrame(GlassFrame::Kind::edgeToEdge, 0, 0.5, section), "edge 0.5");
    add(new HudBackground(color::deepNavy(), 0.6, section), "HUD navy 0.6");
    h->setColumnStretch(2, 1);
    section->contentLayout()->addLayout(h);
    return section;
}

GlassSection* iconSection(QWidget* parent) {
    auto* section = new GlassSection("square.grid.2x2", "Symbols", parent);
    const char* symbols[] = {"folder.fill",
                             "xmark.circle.fill",
                             "checkmark.circle.fill",
                             "film",
                             "waveform",
                             "video.fill",
                             "speaker.wave.2.fill",
                             "lock.fill",
                             "exclamationmark.triangle.fill",
                             "info.circle",
                             "sidebar.leading",
                             "arrow.clockwise",
                             "plus.circle",
                             "chevron.down",
                             "play.fill",
                             "pause.fill",
                             "gearshape.2",
                             "bolt.fill",
                             "trash.fill",
                             "magnifyingglass",
                             "forward.fill",
                             "link.circle.fill",
                             "no.such.symbol"};
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    int i = 0;
    for (const char* s : symbols) {
        auto* label = new QLabel(section);
        label->setPixmap(symbolPixmap(s, 18, color::textSecondary(), section->devicePixelRatioF()));
        label->setToolTip(s);
        label->setAccessibleName(s);
        grid->addWidget(label, i / 6, i % 6);
        ++i;
    }
    section->contentLayout()->addLayout(grid);
    return section;
}

QWidget* panelsColumn(QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto* panel = new FloatingPanel(
        "Floating panel", "rectangle.stack", [] {}, [] {}, column);
    panel->setContent(text("Content under the header, stretched to the width.", TextStyle::caption,
                           panel, color::textSecondary()));
    panel->setMinimumHeight(110);
    v->addWidget(panel);
    auto* kit = new KitGlassSection("Kit glass section", "info.circle", column);
    kit->setContent(
        text("No expand or close buttons.", TextStyle::caption, kit, color::textSecondary()));
    kit->setMinimumHeight(90);
    v->addWidget(kit);
    return column;
}

// The sidebar of the gallery: window buttons (one group shown lit), a grabber and a tooltip.
QWidget* sidebar(QWidget* parent) {
    auto* side = new QWidget(parent);
    auto* v = new QVBoxLayout(side);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(12);
    auto* lights = row(12);
    lights->addWidget(new TrafficLights(side));
    auto* lit = new TrafficLights(side);
    lit->setHovering(true);
    lights->addWidget(lit);
    lights->addStretch(1);
    v->addLayout(lights);
    auto* grabber = new WindowGrabber(side);
    grabber->setFixedHeight(24);
    auto* gl = new QHBoxLayout(grabber);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->addWidget(caption("Window grabber: drag to move", grabber));
    v->addWidget(grabber);
    v->addWidget(text("KorvelSync", TextStyle::largeTitle, side));
    v->addWidget(text("Design kit gallery", TextStyle::caption, side));
    v->addWidget(new Divider(side));
    auto* hint = new KorvelButton("Hover for tooltip", false, side);
    Tooltip::install(hint, "A tooltip of the kit, shown after 350 ms", QString("⌘ T"));
    v->addWidget(hint, 0, Qt::AlignLeft);
    v->addSpacing(12);
    v->addWidget(caption("Tooltip bubbles (drawn in place):", side));
    // A bubble drawn in place, so that a still picture shows it.
    auto* bubble = new TooltipBubble("Hide Sidebar", std::nullopt, side);
    bubble->setFixedSize(bubble->sizeHint());
    v->addWidget(bubble, 0, Qt::AlignLeft);
    auto* bubble2 = new TooltipBubble(
        "A longer help text wraps onto further centred lines at 220 points", QString("⇧⌘E"), side);
    bubble2->setFixedSize(bubble2->sizeHint());
    v->addWidget(bubble2, 0, Qt::AlignLeft);
    v->addSpacing(24);
    // The three elevations, on raised cards.
    for (auto [name, elevation] :
         {std::pair{"card", Elevation::card}, std::pair{"panel", Elevation::panel},
          std::pair{"floating", Elevation::floating}}) {
        auto* card = new GlassFrame(GlassFrame::Kind::compact, CornerRadius::card, 0.2, side);
        card->setFixedHeight(44);
        auto* l = new QVBoxLayout(card);
        l->addWidget(caption(QString("elevation: ") + name, card), 0, Qt::AlignCenter);
        applyElevation(card, elevation);
        v->addWidget(card);
        v->addSpacing(14);
    }
    v->addStretch(1);
    return side;
}

}  // namespace

std::unique_ptr<QWidget> makeGalleryWindow() {
    SplitShell::Options options;
    options.baseColor = DS::tolvaneBase();
    options.sidebarCardColor = DS::tolvaneSurface();
    options.minSidebarWidth = 220;
    options.idealSidebarWidth = 280;
    options.maxSidebarWidth = 400;
    auto shell = std::make_unique<SplitShell>(options);
    shell->setWindowTitle("KorvelSync Design Kit");
    shell->setAccessibleName("Design kit gallery");
    shell->setSidebar(sidebar(shell.get()));

    auto* content = new QWidget;
    auto* columns = new QHBoxLayout(content);
    columns->setContentsMargins(8, 16, 16, 16);
    columns->setSpacing(12);
    auto column = [&](std::initializer_list<QWidget*> widgets, int stretch) {
        auto* v = new QVBoxLayout;
        v->setSpacing(12);
        for (QWidget* w : widgets) v->addWidget(w);
        v->addStretch(1);
        columns->addLayout(v, stretch);
    };
    column({colourSection(content), chipSection(content)}, 4);
    column({typeSection(content), buttonSection(content), glassSection(content)}, 4);
    column({panelsColumn(content), iconSection(content), statusSection(content)}, 4);
    shell->setContent(content);
    shell->resize(1440, 900);
    // A frameless window: the kit's window buttons, grabber and edges move and size it.
    configureFramelessWindow(shell.get(), QSize(1000, 700));
    return shell;
}

}  // namespace design_kit
