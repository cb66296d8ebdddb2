// The developer tab (the experimental switches, the disk caches, the Smart Audio calibration),
// the models tab (built-in features and the downloadable models) and the keyboard tab's slot.
#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/app_services.h"
#include "settings/calibration_panel.h"
#include "key_names.h"
#include "core/controllers/import_controller.h"
#include "core/services/models/model_manager.h"
#include "core/services/models/model_storage.h"
#include "core/services/probe/probe_cache.h"
#include "core/services/smart_audio/stem_cache.h"
#include "core/utilities/app_storage_helper.h"
#include "design_kit/fonts.h"
#include "design_kit/glass_section.h"
#include "design_kit/icons.h"
#include "design_kit/status.h"
#include "design_kit/theme.h"
#include "settings/keyboard_settings_tab.h"
#include "settings/settings_form.h"
#include "settings/settings_tabs.h"

namespace korvel::app {

namespace dk = design_kit;
using settings::makeNote;
using settings::SettingsRow;

namespace {

// Bytes in decimal units, as a file manager counts them ("Zero KB", "12 KB", "1.2 MB").
QString fileSizeText(int64_t bytes) {
    if (bytes <= 0) return QStringLiteral("Zero KB");
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

}  // namespace

QWidget* makeDeveloperTab(AppServices& services) {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("DeveloperTab"));
    auto* form = new settings::SettingsForm(services.defaults(), tab);
    auto* page = new QVBoxLayout(tab);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(12);

    auto* developer = settings::makeSection(QStringLiteral("hammer"), QStringLiteral("Developer"));
    developer->addContent(new SettingsRow(QStringLiteral("Mode"),
                                          form->toggle("developerMode", QStringLiteral("Show experimental features"), false)));
    developer->addContent(makeNote(QStringLiteral("When ON, surfaces unfinished or experimental sections in this Settings "
                                                  "panel (Bandit v2 Stem Separation, the routing UI in the timeline, "
                                                  "volume-keyframe overlays). The Smart Audio Calibration below is always "
                                                  "available in this tab."),
                                   dk::DS::textDescription()));
    page->addWidget(developer);

    auto* experimental = settings::makeSection(QStringLiteral("waveform.path.ecg"), QStringLiteral("Experimental Export"));
    experimental->addContent(new SettingsRow(
        QStringLiteral("Volume keyframes"),
        form->toggle("export.experimentalVolumeKeyframes", QStringLiteral("Emit per-window volume-keyframe automation"),
                     false)));
    experimental->addContent(makeNote(QStringLiteral("FCP currently IGNORES these keyframes (deep-dive 2026-04-26) — leave "
                                                     "OFF. Enable only to verify/experiment if Apple fixes the FCP-side "
                                                     "bug. Master gain on the sync-clip stays the supported gain control."),
                                      dk::DS::textDescription()));
    form->showWhen(experimental, [form] { return form->boolValue("developerMode", false); });
    page->addWidget(experimental);

    auto* caches = settings::makeSection(QStringLiteral("internaldrive"), QStringLiteral("Caches"));
    QLabel* size = settings::makeText(fileSizeText(0), 12, dk::DS::textActive(), true);
    size->setObjectName(QStringLiteral("cacheSize"));
    auto* clear = new QPushButton(QStringLiteral("Clear Caches"));
    clear->setAccessibleName(QStringLiteral("Clear Caches"));
    caches->addContent(new SettingsRow(QStringLiteral("On disk"), settings::row({size, nullptr, clear})));
    caches->addContent(makeNote(QStringLiteral("Probe metadata, separated stems, voice-isolation renders and mixdown "
                                               "previews. All regenerable — clearing only costs recompute time, never "
                                               "your work or media."),
                                dk::DS::textDescription()));
    page->addWidget(caches);
    korvel::Executor& executor = services.executor();
    QPointer<QLabel> sizeLabel(size);
    korvel::deliver(executor, [] { return korvel::AppStorageHelper::cacheSizeBytes(); },
                    [sizeLabel](int64_t bytes) {
                        if (sizeLabel) sizeLabel->setText(fileSizeText(bytes));
                    });
    korvel::ImportController& controller = services.controller();
    korvel::ProbeCache& probes = services.probeCache();
    QObject::connect(clear, &QPushButton::clicked, clear, [clear, sizeLabel, &executor, &controller, &probes] {
        clear->setEnabled(false);
        clear->setText(QStringLiteral("Clearing…"));
        const std::shared_ptr<korvel::StemCache> stems = controller.stemCache();
        QPointer<QPushButton> button(clear);
        korvel::deliver(
            executor,
            [stems, &probes] {
                if (stems) stems->purgeAll();
                // The probe results held in memory go too: they would otherwise be written
                // back with the next scan's.
                probes.clear();
                korvel::AppStorageHelper::clearDiskCaches();
                return korvel::AppStorageHelper::cacheSizeBytes();
            },
            [button, sizeLabel](int64_t bytes) {
                if (sizeLabel) sizeLabel->setText(fileSizeText(bytes));
                if (!button) return;
                button->setText(QStringLiteral("Clear Caches"));
                button->setEnabled(true);
            });
    });

    auto* calibration = settings::makeSection(QStringLiteral("ruler"), QStringLiteral("Smart Audio Calibration"));
    calibration->addContent(new CalibrationPanel(executor, services.defaults()));
    page->addWidget(calibration);

    QLabel* footer = makeNote(QStringLiteral("This tab is hidden in the regular tab bar. Hold %1 (Option) anywhere in "
                                             "Settings to reveal it; closing Settings without Option re-hides it.")
                                  .arg(keysHere({korvel::Shortcut::ModifierSet::option})),
                              dk::DS::textInactive(), false);
    footer->setContentsMargins(0, 8, 0, 0);
    page->addWidget(footer);
    page->addStretch(1);
    return tab;
}

namespace {

// The status dot of a model: filled in the state's colour, an outline while not downloaded.
class ModelDot final : public QWidget {
  public:
    explicit ModelDot(const korvel::ModelStatus& status) : status_(status) { setFixedSize(8, 8); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        switch (status_.kind) {
            case korvel::ModelStatus::Case::notDownloaded:
                painter.setPen(QPen(dk::DS::textDescription(), 1));
                painter.drawEllipse(QRectF(0.5, 0.5, 7, 7));
                return;
            case korvel::ModelStatus::Case::ready: painter.setBrush(dk::DS::statusOK()); break;
            case korvel::ModelStatus::Case::downloading: painter.setBrush(dk::DS::accent()); break;
            case korvel::ModelStatus::Case::error: painter.setBrush(dk::DS::statusError()); break;
        }
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(rect());
    }

  private:
    korvel::ModelStatus status_;
};

QLabel* weighted(const QString& content, double size, dk::FontWeight weight, const QColor& color) {
    QLabel* label = settings::makeText(content, size, color);
    label->setFont(dk::korvelFont(size, weight));
    return label;
}

QWidget* modelActions(korvel::ModelManager& manager, const korvel::ModelInfo& model) {
    const QString name = QString::fromStdString(model.name);
    const std::string id = model.id;
    switch (model.status.kind) {
        case korvel::ModelStatus::Case::notDownloaded: {
            if (!model.isWired)
                return weighted(QStringLiteral("Not active yet"), 11, dk::FontWeight::medium, dk::DS::textDescription());
            auto* download = new QPushButton(QStringLiteral("Download"));
            download->setAccessibleName(QStringLiteral("Download ") + name);
            QObject::connect(download, &QPushButton::clicked, download, [&manager, id] { manager.downloadModel(id); });
            return download;
        }
        case korvel::ModelStatus::Case::downloading: {
            auto* bar = new QProgressBar;
            bar->setRange(0, 1000);
            bar->setValue(static_cast<int>(model.status.progress * 1000));
            bar->setTextVisible(false);
            bar->setFixedWidth(80);
            auto* cancel = new QPushButton;
            cancel->setFlat(true);
            cancel->setIcon(dk::symbolIcon(QStringLiteral("xmark.circle.fill"), dk::DS::textDescription(), 12));
            cancel->setAccessibleName(QStringLiteral("Cancel download"));
            QObject::connect(cancel, &QPushButton::clicked, cancel, [&manager, id] { manager.cancelDownload(id); });
            return settings::row({bar,
                                  settings::makeText(QStringLiteral("%1%").arg(static_cast<int>(model.status.progress * 100)),
                                                     12, dk::DS::textDescription(), true),
                                  cancel},
                                 6);
        }
        case korvel::ModelStatus::Case::ready: {
            auto* remove = new QPushButton;
            remove->setFlat(true);
            remove->setIcon(dk::symbolIcon(QStringLiteral("trash"), dk::DS::textDescription(), 10));
            remove->setAccessibleName(QStringLiteral("Delete ") + name);
            QObject::connect(remove, &QPushButton::clicked, remove, [&manager, id] { manager.deleteModel(id); });
            return settings::row({weighted(QStringLiteral("Ready"), 11, dk::FontWeight::medium, dk::DS::statusOK()), remove},
                                 6);
        }
        case korvel::ModelStatus::Case::error: {
            auto* retry = new QPushButton(QStringLiteral("Retry"));
            retry->setAccessibleName(QStringLiteral("Retry download"));
            QObject::connect(retry, &QPushButton::clicked, retry, [&manager, id] { manager.downloadModel(id); });
            return settings::row(
                {settings::makeText(QString::fromStdString(model.status.message), 11, dk::DS::statusError()), retry}, 6);
        }
    }
    return new QWidget;
}

// The downloadable models, drawn again from the manager's list after each of its changes.
class ModelList final : public QWidget {
  public:
    explicit ModelList(korvel::ModelManager& manager) : manager_(manager) {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(8);
        QPointer<ModelList> self(this);
        manager_.setObserver([self](const std::vector<korvel::ModelInfo>&) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self] {
                if (self) self->redraw();
            }, Qt::QueuedConnection);
        });
        redraw();
    }
    ~ModelList() override { manager_.setObserver({}); }

  private:
    void redraw() {
        while (QLayoutItem* item = layout_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const korvel::ModelInfo& model : manager_.models()) {
            QLabel* name = weighted(QString::fromStdString(model.name), 13, dk::FontWeight::medium, dk::DS::textActive());
            name->setFixedWidth(200);
            QLabel* description = makeNote(QString::fromStdString(model.description), dk::DS::textDescription(), false);
            description->setContentsMargins(16, 0, 0, 0);
            layout_->addWidget(settings::column(
                {settings::row({new ModelDot(model.status), name,
                                settings::makeText(QString::fromStdString(model.size), 11, dk::DS::textDescription()),
                                nullptr, modelActions(manager_, model)}),
                 description},
                4));
        }
        QLabel* usage = settings::makeText(QStringLiteral("Disk usage: %1 MB").arg(korvel::ModelStorage::totalSizeMB()), 11,
                                           dk::DS::textDescription());
        usage->setObjectName(QStringLiteral("modelsDiskUsage"));
        QWidget* usageLine = settings::row({nullptr, usage});
        usageLine->setContentsMargins(0, 4, 0, 0);
        layout_->addWidget(usageLine);
    }

    korvel::ModelManager& manager_;
    QVBoxLayout* layout_;
};

}  // namespace

QWidget* makeModelsTab(korvel::ModelManager& manager) {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("ModelsTab"));
    auto* page = new QVBoxLayout(tab);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(12);
    // What is on disk now: a model placed or removed by hand since the start shows as it is.
    manager.rebuildCatalog();

    auto* builtIn = settings::makeSection(QStringLiteral("checkmark.shield"), QStringLiteral("Built-in Features"));
    for (const korvel::BuiltInFeature& feature : korvel::ModelManager::builtInFeatureList()) {
        QLabel* name = weighted(QString::fromStdString(feature.name), 13, dk::FontWeight::medium, dk::DS::textActive());
        name->setFixedWidth(200);
        builtIn->addContent(settings::row(
            {new dk::StatusDot(dk::DS::statusOK(), 8), name,
             settings::makeText(QString::fromStdString(feature.description), 11, dk::DS::textDescription()), nullptr,
             weighted(QStringLiteral("Built-in"), 11, dk::FontWeight::medium, dk::DS::statusOK())}));
    }
    page->addWidget(builtIn);

    auto* models = settings::makeSection(QStringLiteral("cpu"), QStringLiteral("Downloadable ML Models"));
    models->addContent(makeNote(QStringLiteral("These optional models are reserved for upcoming features and aren't used "
                                               "by the app yet. Everything you need for syncing works out of the box "
                                               "with the built-in features above — you don't need to download anything "
                                               "here."),
                                dk::DS::textDescription(), false));
    models->addContent(new ModelList(manager));
    page->addWidget(models);
    page->addStretch(1);
    return tab;
}

QWidget* makeKeyboardTab(AppServices& services) {
    auto* tab = new KeyboardSettingsTab(services);
    tab->setObjectName(QStringLiteral("KeyboardTab"));
    return tab;
}

}  // namespace korvel::app
