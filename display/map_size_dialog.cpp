/*
 * Builds the map size dialog from the current settings and runs it as a command.
 * `mapApplySizeDialog` first checks that the map is shown, then opens the dialog over its owner.
 * It hands the old settings, the entered ones and the map's state to `decideMapSize`, and warns,
 * informs or applies according to that decision before saving the configuration. The dialog only
 * collects two texts and a list index; `entered` turns them into settings.
 */
#include "display/map_size_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "display/logging_dialogs.h"
#include "display/map_view.h"
#include "platform/operator_messages.h"
#include "platform/sound_player.h"

namespace velox {

namespace {

// The objectName gives each caption a fixed id to find it by.
QLabel* label(QWidget* parent, const QString& text, const char* id) {
    auto* caption = new QLabel(text, parent);
    caption->setObjectName(QString::fromLatin1(id));
    return caption;
}

// Any unit code other than the two feet kinds is shown as meters.
QString unitName(int mapUnits) {
    if (mapUnits == UNITS_FEET) return QStringLiteral("feet");
    if (mapUnits == UNITS_US_SURVEY_FEET) return QStringLiteral("US feet");
    return QStringLiteral("meters");
}

}  // namespace

MapSizeDialog::MapSizeDialog(QWidget* owner, const MapSizeSettings& current, int gridType, int mapUnits)
    : QDialog(owner) {
    setObjectName(QStringLiteral("MAPSCALE"));
    setWindowTitle(QStringLiteral("Map Size"));
    mapSize_ = new QLineEdit(QString::number(current.mapSize), this);
    mapSize_->setObjectName(QStringLiteral("1210"));
    // The interval is shown with two decimals.
    interval_ = new QLineEdit(QString::asprintf("%.2f", current.gridInterval), this);
    interval_->setObjectName(QStringLiteral("1211"));
    cursorBand_ = new QComboBox(this);
    cursorBand_->setObjectName(QStringLiteral("1212"));
    for (const char* percent : {"10", "15", "20", "25", "30", "35", "40"})
        cursorBand_->addItem(QString::fromLatin1(percent));
    // A stored index outside the seven entries is pulled to the nearer end, e.g. 9 selects "40".
    cursorBand_->setCurrentIndex(std::clamp(current.cursorBandIndex, 0, cursorBand_->count() - 1));
    // A map size of 0 or less becomes 1 as it is typed.
    connect(mapSize_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited fires only for the operator's edits, so this setText does not trigger the
        // handler again; "0" or "-5" becomes "1" at once.
        if (mapSizeTextNotPositive(text.toStdString())) mapSize_->setText(QStringLiteral("1"));
    });

    auto* grid = new QGridLayout;
    grid->addWidget(label(this, QStringLiteral("Map Size (one side length):"), "1217"), 0, 0);
    grid->addWidget(mapSize_, 0, 1);
    grid->addWidget(label(this, unitName(mapUnits), "1214"), 0, 2);
    // Grid type 1 calls the lines guide lines; every other type calls them grid lines.
    const QString intervalCaption =
        gridType == 1 ? QStringLiteral("Guide Lines Interval:") : QStringLiteral("Grid Lines Interval:");
    grid->addWidget(label(this, intervalCaption, "1213"), 1, 0);
    grid->addWidget(interval_, 1, 1);
    grid->addWidget(label(this, unitName(mapUnits), "1215"), 1, 2);
    grid->addWidget(label(this, QStringLiteral("Cursor Band (along edges):"), "1218"), 2, 0);
    grid->addWidget(cursorBand_, 2, 1);
    grid->addWidget(label(this, QStringLiteral("% of Size"), "1219"), 2, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(
        label(this, QStringLiteral("Cursor Band - area along map edges where map starts to scroll"), "1216"));
    layout->addWidget(buttons);
    // Focus plus selection lets the first digit typed replace the whole size.
    mapSize_->setFocus();
    mapSize_->selectAll();
}

MapSizeSettings MapSizeDialog::entered() const {
    MapSizeSettings settings;
    settings.mapSize = mapSizeFromText(mapSize_->text().toStdString());
    // A text that is not a number becomes 0.0; judging it is left to `decideMapSize`.
    settings.gridInterval = numberFromText(interval_->text().toStdString()).value_or(0.0);
    // The list index is kept, not the percent: 0 stands for 10%.
    settings.cursorBandIndex = cursorBand_->currentIndex();
    return settings;
}

int mapApplySizeDialog(QWidget* owner, MapView& map, SurveyConfig& config, OperatorMessages& messages,
                       SoundPlayer& sounds) {
    // The dialog is not opened at all in this case.
    if (!map.mapShown()) {
        messages.show("INFORMATION", "Option avaiable only when map is visible", MessageButtons::Ok);
        return -1;
    }
    // The current values are captured so the decision can tell what changed.
    const MapSizeSettings before{config.mapSize, config.gridInterval, config.cursorBandIndex};
    MapSizeDialog dialog(owner, before, config.gridType, config.mapUnits);
    placeOverOwner(dialog, owner);
    // Cancel leaves the configuration untouched.
    if (dialog.exec() != QDialog::Accepted) return 0;
    const MapSizeDecision decision = decideMapSize(before, dialog.entered(), map.state());
    // A refusal also returns 1, like OK, although nothing is applied or saved.
    if (decision.verdict == MapSizeVerdict::Refused) {
        sounds.playSound(SOUND_RING, false);
        messages.show("WARNING", "Map Size too small\r\nPlease select Map Size option\r\nand increase the map size",
                      MessageButtons::Ok);
        return 1;
    }
    // The raised interval is already in the decision; the message only informs, and the values are
    // still applied.
    if (decision.intervalRaised)
        messages.show("INFORMATION", "Grid Interval must be >= 0.5 of map unit. Program assumed minimum value.",
                      MessageButtons::Ok);
    map.applyMapSize(decision);
    // Saving comes after `applyMapSize`, which writes the accepted values into this same config.
    saveSettings(map.context().variant, config);
    return 1;
}

}  // namespace velox
