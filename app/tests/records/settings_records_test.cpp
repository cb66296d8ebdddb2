// Kept records of the settings page, opened from the application menu as a person opens it: each
// tab in turn, clicked in the tab bar, and the Developer tab that the Alt key reveals while the
// page shows.
#include <QAbstractButton>
#include <gtest/gtest.h>

#include "records/record_fixture.h"

namespace korvel::app::testing {
namespace {

using SettingsRecords = RecordFixture;

TEST_F(SettingsRecords, EveryTabOfTheSettingsPage) {
    ASSERT_TRUE(chooseFromMenuBar(window_.get(), QStringLiteral("KorvelSync"), QStringLiteral("Settings…")));
    settle();
    record(QStringLiteral("settings-output"));

    const struct {
        const char* tab;
        const char* name;
    } tabs[] = {{"Audio settings", "settings-audio"},
                {"Metadata settings", "settings-metadata"},
                {"Keyboard settings", "settings-keyboard"},
                {"Models settings", "settings-models"}};
    for (const auto& tab : tabs) {
        SCOPED_TRACE(tab.tab);
        QWidget* button = named<QAbstractButton>(window_.get(), QString::fromUtf8(tab.tab));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(click(button));
        settle();
        record(QString::fromUtf8(tab.name));
    }

    // Alt pressed while the page shows brings the Developer tab into the bar.
    pressKey(window_.get(), Qt::Key_Alt);
    settle();
    QWidget* developer = named<QAbstractButton>(window_.get(), QStringLiteral("Developer settings"));
    ASSERT_NE(developer, nullptr);
    ASSERT_TRUE(click(developer));
    settle();
    record(QStringLiteral("settings-developer"));
}

}  // namespace
}  // namespace korvel::app::testing
