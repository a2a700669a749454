/*
 * Builds and runs the reading-scale and speed-bar-scale dialogs, each through a static run() that
 * builds the dialog on the stack, places it over its owner and executes it modally. The
 * reading-scale dialog picks one of three layouts by instrument. It keeps the limits in force when
 * it opened and the last valid limits typed, and rebuilds its preview colour scale on each valid
 * edit. On OK it stores the limits and saves the settings. Its done() override detaches the
 * preview on every way of closing. The speed dialog stores only a positive finite scale and its
 * units.
 */
#include "display/scale_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "display/color_bar_wnd.h"

namespace velox {

namespace {

// The text is trimmed first; empty, non-numeric, infinite or NaN text yields no value, so callers
// keep whatever limit they had.
std::optional<double> finiteNumberIn(const QLineEdit* edit) {
    bool ok = false;
    const double value = edit->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Dialogs without in-phase boxes pass null here, so their in-phase limits keep the fallback
// unchanged.
double numberOr(const QLineEdit* edit, double fallback) {
    if (!edit) return fallback;
    return finiteNumberIn(edit).value_or(fallback);
}

QDialogButtonBox* okCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // Connecting to QDialog::accept and reject calls them virtually, so OK and Cancel reach the
    // dialogs' own accept and reject overrides.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    return buttons;
}

// The EM31-MK2 and EM38-MK2 dialogs open 50 pixels right of centre.
int scaleDialogShift(InstrumentType type) {
    return type == InstrumentType::Em31Mk2 || type == InstrumentType::Em38Mk2 ? 50 : 0;
}

enum class ScaleTemplate { Readings, ConductivityInphase, ConductivityOnly };

// EM34-3 is tested before isConductivityMeter, so it takes the conductivity-only layout whatever
// that test returns for it.
ScaleTemplate scaleTemplateOf(InstrumentType type) {
    if (type == InstrumentType::Em34_3) return ScaleTemplate::ConductivityOnly;
    return isConductivityMeter(type) ? ScaleTemplate::ConductivityInphase : ScaleTemplate::Readings;
}

}  // namespace

// Example: owner at global (100, 50) sized 800x600, dialog 300x200, shift 50: x = 100 + 250 + 50 =
// 400, y = 50 + 400 / 7 = 107. adjustSize runs first so the dialog's width and height are those of
// its layout before it is shown; a dialog taller than its owner gets y at the owner's top.
void placeScaleDialog(QDialog& dialog, const QWidget* owner, int shiftRight) {
    if (!owner) return;
    dialog.adjustSize();
    const QRect area(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    const int x = area.x() + (area.width() - dialog.width()) / 2 + shiftRight;
    const int y = area.y() + std::max(0, area.height() - dialog.height()) / 7;
    dialog.move(x, y);
}

// --- Readings Scale

ReadingScaleDialog::ReadingScaleDialog(QWidget* owner, const Variant& variant, SurveyConfig& config,
                                       ColorBarWnd* preview)
    : QDialog(owner),
      variant_(variant),
      config_(config),
      preview_(preview),
      opened_(readingScaleLimitsOf(config)),
      typed_(opened_),
      previewScale_(variant.instrumentType, typed_, config.colourMapView) {
    // typed_ starts as opened_ and previewScale_ is built from typed_; both rely on the members
    // being declared in that order.
    const ScaleTemplate kind = scaleTemplateOf(variant.instrumentType);
    auto* layout = new QVBoxLayout(this);
    // The boxes show one decimal, and on OK their text is what gets stored, so an untouched limit
    // such as 12.345 comes back as 12.3.
    minimum_ = limitEdit(QStringLiteral("minimum"), config.readingScaleMin);
    maximum_ = limitEdit(QStringLiteral("maximum"), config.readingScaleMax);
    auto* limits = new QFormLayout;
    limits->addRow(QStringLiteral("Minimum:"), minimum_);
    limits->addRow(QStringLiteral("Maximum:"), maximum_);
    if (kind == ScaleTemplate::Readings) {
        setObjectName(QStringLiteral("READINGSCALE"));
        setWindowTitle(QStringLiteral("Readings Scale"));
        layout->addLayout(limits);
    } else {
        auto* conductivity = new QGroupBox(QStringLiteral("Conductivity [mS/m]"), this);
        conductivity->setLayout(limits);
        layout->addWidget(conductivity);
        if (kind == ScaleTemplate::ConductivityOnly) {
            setObjectName(QStringLiteral("READINGSCALE34"));
            setWindowTitle(QStringLiteral("Readings Scale"));
        } else {
            setObjectName(QStringLiteral("READINGSCALE31"));
            setWindowTitle(QStringLiteral("Conductivity/Inphase Readings Scales"));
            inphaseMinimum_ = limitEdit(QStringLiteral("inphaseMinimum"), config.inphaseScaleMin);
            inphaseMaximum_ = limitEdit(QStringLiteral("inphaseMaximum"), config.inphaseScaleMax);
            auto* inphaseLimits = new QFormLayout;
            inphaseLimits->addRow(QStringLiteral("Minimum:"), inphaseMinimum_);
            inphaseLimits->addRow(QStringLiteral("Maximum:"), inphaseMaximum_);
            auto* inphase = new QGroupBox(QStringLiteral("Inphase [ppt]"), this);
            inphase->setLayout(inphaseLimits);
            layout->addWidget(inphase);
        }
    }
    layout->addWidget(okCancel(this));

    // textEdited fires only on user edits; each lambda passes the limit to change, its partner,
    // and whether it is the lower limit.
    connect(minimum_, &QLineEdit::textEdited, this, [this] { previewTyped(minimum_, typed_.min, typed_.max, true); });
    connect(maximum_, &QLineEdit::textEdited, this, [this] { previewTyped(maximum_, typed_.max, typed_.min, false); });
    // The in-phase boxes exist only in the conductivity/in-phase layout.
    if (inphaseMinimum_) {
        connect(inphaseMinimum_, &QLineEdit::textEdited, this,
                [this] { previewTyped(inphaseMinimum_, typed_.inphaseMin, typed_.inphaseMax, true); });
        connect(inphaseMaximum_, &QLineEdit::textEdited, this,
                [this] { previewTyped(inphaseMaximum_, typed_.inphaseMax, typed_.inphaseMin, false); });
    }
    // The preview keeps a pointer to previewScale_; done() detaches it before the dialog and that
    // member go away.
    if (preview_) {
        preview_->showScale(&previewScale_);
        preview_->show();
    }
    minimum_->setFocus();
    minimum_->selectAll();
}

QLineEdit* ReadingScaleDialog::limitEdit(const QString& name, double value) {
    auto* edit = new QLineEdit(QString::number(value, 'f', 1), this);
    edit->setObjectName(name);
    return edit;
}

// A typed value that would meet or cross its partner is ignored: with max 500, typing 600 or 500
// as minimum leaves typed_.min as it was, while 499 is taken and previewed. NaN text fails
// finiteNumberIn. The scale is rebuilt from all of typed_.
void ReadingScaleDialog::previewTyped(QLineEdit* edit, double& limit, const double& other, bool isMinimum) {
    const std::optional<double> value = finiteNumberIn(edit);
    if (!value || (isMinimum ? !(*value < other) : !(*value > other))) return;
    limit = *value;
    previewScale_ = ColourScale(variant_.instrumentType, typed_, config_.colourMapView);
    if (preview_) preview_->update();
}

void ReadingScaleDialog::accept() {
    // Starting from typed_ means a box that does not parse stores the last valid value typed in
    // it.
    ReadingScaleLimits entered = typed_;
    entered.min = numberOr(minimum_, entered.min);
    entered.max = numberOr(maximum_, entered.max);
    entered.inphaseMin = numberOr(inphaseMinimum_, entered.inphaseMin);
    entered.inphaseMax = numberOr(inphaseMaximum_, entered.inphaseMax);
    // Parsed values may still cross: min 600 and max 500 become max 700 in acceptedLimits.
    const ReadingScaleLimits limits = acceptedLimits(entered);
    const InstrumentType type = variant_.instrumentType;
    storeReadingScaleLimits(limits, config_);
    // The map-rebuild decision compares against the limits at opening, not the last preview.
    outcome_ = {true, scaleChangeNeedsMapRebuild(type, config_.colourMapView, opened_, limits)};
    saveSettings(variant_, config_);
    QDialog::accept();
}

void ReadingScaleDialog::reject() {
    // A cleared outcome means not accepted; the config keeps its limits.
    outcome_ = {};
    QDialog::reject();
}

// done() runs for OK, Cancel and closing by Escape or the window frame alike, so the preview is
// always hidden and detached here.
void ReadingScaleDialog::done(int result) {
    if (preview_) {
        preview_->hide();
        preview_->showScale(nullptr);
    }
    QDialog::done(result);
}

ReadingScaleOutcome ReadingScaleDialog::run(QWidget* owner, const Variant& variant, SurveyConfig& config,
                                            ColorBarWnd* preview) {
    ReadingScaleDialog dialog(owner, variant, config, preview);
    placeScaleDialog(dialog, owner, scaleDialogShift(variant.instrumentType));
    dialog.exec();
    return dialog.outcome();
}

// --- Set New Speed Bar Scale

SpeedScaleDialog::SpeedScaleDialog(QWidget* owner, const Variant& variant, SurveyConfig& config)
    : QDialog(owner), variant_(variant), config_(config) {
    setObjectName(QStringLiteral("SPEEDSCALE"));
    setWindowTitle(QStringLiteral("Set New Speed Bar Scale"));
    const QString scale = QString::number(config.speedScaleMax, 'f', 2);
    auto* current = new QLineEdit(scale, this);
    current->setObjectName(QStringLiteral("currentScale"));
    current->setReadOnly(true);
    current->setFocusPolicy(Qt::NoFocus);
    newScale_ = new QLineEdit(scale, this);
    newScale_->setObjectName(QStringLiteral("newScale"));
    units_ = new QComboBox(this);
    units_->setObjectName(QStringLiteral("speedUnits"));
    units_->addItems({QStringLiteral("m/s"), QStringLiteral("ft/s"), QStringLiteral("km/h"), QStringLiteral("mph")});
    // An out-of-range stored unit index falls back to the first entry, m/s.
    units_->setCurrentIndex(config.speedUnits >= 0 && config.speedUnits < units_->count() ? config.speedUnits : 0);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Current Speed Bar Scale:"), current);
    form->addRow(QStringLiteral("New Speed Bar Scale:"), newScale_);
    form->addRow(QStringLiteral("Speed Bar Units:"), units_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
    // C cancels from anywhere but the number box, which takes it as typing.
    auto* cancelKey = new QShortcut(QKeySequence(Qt::Key_C), this);
    connect(cancelKey, &QShortcut::activated, this, &QDialog::reject);
    newScale_->setFocus();
    newScale_->selectAll();
}

void SpeedScaleDialog::accept() {
    // The bar's pixels per unit divide by the scale: only a positive one is taken.
    const std::optional<double> scale = finiteNumberIn(newScale_);
    // NaN and zero both fail the test; the dialog stays open with the text selected for retyping.
    if (!scale || !(*scale > 0.0)) {
        newScale_->setFocus();
        newScale_->selectAll();
        return;
    }
    config_.speedScaleMax = *scale;
    config_.speedUnits = units_->currentIndex();
    saveSettings(variant_, config_);
    QDialog::accept();
}

int SpeedScaleDialog::run(QWidget* owner, const Variant& variant, SurveyConfig& config) {
    SpeedScaleDialog dialog(owner, variant, config);
    placeScaleDialog(dialog, owner, scaleDialogShift(variant.instrumentType));
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace velox
