/*
 * Draws the pictures of the display option dialogs and assembles those dialogs on Qt. Each make
 * function first creates the platform-free form logic, then builds a FormDialog over it, adds
 * pictures to its controls and places it over the owner. A change listener repaints the map
 * preview, or redraws every profile colour button, after each change the dialog reports. The run
 * functions show the made dialog modally and return 1 for OK. The colour chooser keeps custom
 * colours in one static array that every call in the process shares.
 */
#include "display/display_option_dialogs.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <array>

#include "display/map_geometry.h"
#include "display/palette.h"
#include "platform/qt/dialog_placement.h"

namespace velox {

namespace {

// Colour of the preview's grid and parallel lines.
const QColor kGridGrey(0xC0, 0xC0, 0xC0);
// Serves as both the minimum size and the size hint, and the size policy is fixed, so layouts
// never stretch the preview.
constexpr QSize kPreviewSize(210, 200);
// The cross-hair's place in the preview.
constexpr QPoint kPreviewCrossHair(145, 90);
// Icon size of the size radios; a mark or cross-hair is centred at (20, 10).
constexpr QSize kMarkPicture(40, 20);
constexpr QSize kColourButtonPicture(120, 20);

// The sunken white face of the owner-drawn controls: a 3-pixel shadow border and a one-pixel 3-D edge.
void paintFace(QPainter& painter, const QRect& area, const QPalette& colours) {
    painter.fillRect(area, Qt::white);
    painter.setPen(QPen(colours.color(QPalette::Shadow), 3));
    painter.setBrush(Qt::NoBrush);
    // The 3-pixel shadow pen is centred on a rectangle inset by one pixel, so it covers the outer
    // three pixels; the light edge drawn next lies over the outermost ring.
    painter.drawRect(area.adjusted(1, 1, -2, -2));
    painter.setPen(colours.color(QPalette::Light));
    painter.drawRect(area.adjusted(0, 0, -1, -1));
}

void paintCrossHair(QPainter& painter, QPoint at, int cursorSize, const QColor& colour) {
    // Each arm reaches `arm` pixels from the centre, so each stroke is 2 * arm + 1 pixels long.
    const int arm = crossHairArm(cursorSize);
    painter.setPen(QPen(colour, 1));
    painter.drawLine(at.x() - arm, at.y(), at.x() + arm, at.y());
    painter.drawLine(at.x(), at.y() - arm, at.x(), at.y() + arm);
}

void square(QPainter& painter, QPoint centre, int side, const QColor& colour) {
    // side / 2 truncates: a side of 2 covers the centre pixel and the one before it, and a side of
    // 4 runs from two before to one after.
    painter.fillRect(QRect(centre.x() - side / 2, centre.y() - side / 2, side, side), colour);
}

// A position mark of `positionSize` on the bar centred at `at`: dots, crosses and squares at the bar's first
// end for sizes 0-3, the bar with squares at both ends for 4 and 5.
void paintMark(QPainter& painter, QPoint at, int positionSize, const QColor& colour) {
    // The bar runs 14 by 3 units, 1.39 pixels each, across the track.
    const QPoint first(at.x() - 19, at.y() + 4);
    // Because y grows downward, the first end lies left and below and the second lies right and
    // above, so the bar measures 38 by 8 pixels and rises to the right.
    const QPoint second(at.x() + 19, at.y() - 4);
    const auto cross = [&](int reach) {
        painter.setPen(QPen(colour, 1));
        painter.drawLine(first.x() - reach, first.y(), first.x() + reach, first.y());
        painter.drawLine(first.x(), first.y() - reach, first.x(), first.y() + reach);
    };
    // Sizes outside 0..5 draw as the nearest valid size, so the default case only ever handles
    // size 5.
    switch (std::clamp(positionSize, 0, 5)) {
        case 0: square(painter, first, 2, colour); break;
        case 1:
            cross(2);
            square(painter, first, 2, colour);
            break;
        case 2: square(painter, first, 4, colour); break;
        case 3:
            cross(3);
            square(painter, first, 4, colour);
            break;
        case 4:
            painter.setPen(QPen(colour, 1));
            painter.drawLine(first, second);
            square(painter, first, 2, colour);
            square(painter, second, 2, colour);
            break;
        default:
            painter.setPen(QPen(colour, 2));
            painter.drawLine(first, second);
            square(painter, first, 4, colour);
            square(painter, second, 4, colour);
            break;
    }
}

QPixmap markPicture(bool crossHair, int size) {
    QPixmap picture(kMarkPicture);
    // Filled white so that only the black mark shows.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    const QPoint centre(kMarkPicture.width() / 2, kMarkPicture.height() / 2);
    // Sizes 4 and 5 centre the bar at (20, 10), which puts its ends at (1, 14) and (39, 6), inside
    // the 40 by 20 picture.
    if (crossHair) paintCrossHair(painter, centre, size, Qt::black);
    // A dot or cross lies at the bar's first end: that end is the picture's centre.
    else paintMark(painter, size < 4 ? centre + QPoint(19, -4) : centre, size, Qt::black);
    return picture;
}

// The colour button of a profile slot: its colour and thickness as a line across a white face.
QPixmap colourButtonPicture(Colour colour, int width, const QPalette& colours) {
    QPixmap picture(kColourButtonPicture);
    // The pixmap is not filled here because paintFace paints the whole area white first.
    QPainter painter(&picture);
    const QRect area(QPoint(0, 0), kColourButtonPicture);
    paintFace(painter, area, colours);
    // A flat cap ends the line exactly at its end points, whatever its width.
    painter.setPen(QPen(qColourOf(colour), width, Qt::SolidLine, Qt::FlatCap));
    // The line runs along row 10 from x = 3 to x = 114 of the 120-pixel picture, inside the shadow
    // border.
    painter.drawLine(area.left() + 3, area.top() + 10, area.right() - 5, area.top() + 10);
    return picture;
}

}  // namespace

std::optional<int32_t> QtColourChooser::chooseColour(std::optional<int32_t> preset, bool keepCustomColours) {
    // The custom colours the operator keeps for the run.
    static std::array<QColor, 16> kept = [] {
        std::array<QColor, 16> white;
        white.fill(Qt::white);
        return white;
    }();
    // Only slots that both Qt and the kept array have are touched; the array holds 16.
    const int count = std::min(QColorDialog::customCount(), static_cast<int>(kept.size()));
    for (int i = 0; i < count; ++i)
        QColorDialog::setCustomColor(i, keepCustomColours ? kept[static_cast<size_t>(i)] : QColor(Qt::white));
    const QColor chosen = QColorDialog::getColor(preset ? qColourOf(*preset) : QColor(Qt::white), owner_, QString(),
                                                 QColorDialog::DontUseNativeDialog);
    // The slots are read back after Cancel as well, so custom colours defined in a cancelled
    // dialog are also kept.
    if (keepCustomColours)
        for (int i = 0; i < count; ++i) kept[static_cast<size_t>(i)] = QColorDialog::customColor(i);
    // An invalid colour is what getColor returns on Cancel.
    if (!chosen.isValid()) return std::nullopt;
    // Packs red into the low byte, then green, then blue: pure blue (0, 0, 255) becomes 0xFF0000.
    return chosen.red() | chosen.green() << 8 | chosen.blue() << 16;
}

// --- map preview

MapPreview::MapPreview(QWidget* parent, const MapDisplayForm& form) : QWidget(parent), form_(form) {
    // The object name carries the control id MAP_PREVIEW as decimal text.
    setObjectName(QString::number(MAP_PREVIEW));
    // Focus arrives by Tab only; the focus frame drawn at the end of paintEvent marks it.
    setFocusPolicy(Qt::TabFocus);
    setMinimumSize(kPreviewSize);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize MapPreview::sizeHint() const { return kPreviewSize; }

void MapPreview::paintEvent(QPaintEvent*) {
    // The settings are read from the form on every paint, so unsaved edits show at once.
    const MapPreviewSettings shown = form_.preview();
    QPainter painter(this);
    paintFace(painter, rect(), palette());
    // Lines and marks are clipped inside the 3-pixel border so they never paint over the frame.
    painter.setClipRect(rect().adjusted(3, 3, -3, -3));
    painter.setPen(QPen(kGridGrey, 1));
    // The line geometry is computed for the widget's current size in pixels.
    for (const PreviewLine& line : mapPreviewLines(shown.gridType, shown.linesAngle, width(), height()))
        painter.drawLine(line.x1, line.y1, line.x2, line.y2);
    paintCrossHair(painter, kPreviewCrossHair, shown.cursorSize, qColourOf(shown.cursorColour));
    for (const PreviewPoint& point : mapPreviewTracks(shown.positionSize, height()))
        paintMark(painter, QPoint(point.x, point.y), shown.positionSize, qColourOf(shown.positionColour));
    if (hasFocus()) {
        painter.setClipping(false);
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame traces the same inset rectangle as the clip, just inside the border.
        focus.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

// --- dialogs

MapDisplayDialog makeMapDisplayDialog(QWidget* owner, const Variant& variant, SurveyConfig& config,
                                      SurveyContext& context, const MapDisplayPlace& place, ColourChooser& chooser,
                                      OperatorMessages& messages) {
    MapDisplayDialog made;
    // The logic is made first because the dialog is built over it. Members are destroyed in
    // reverse order, so the dialog is destroyed before the logic it refers to.
    made.logic = std::make_unique<MapDisplayForm>(variant, config, context, place, chooser, messages);
    made.dialog = std::make_unique<FormDialog>(owner, *made.logic, messages);
    // Each size index gets its picture on two radios, the cross-hair one and the position one; an
    // id whose control is not a button is skipped.
    for (int i = 0; i < MARK_SIZE_COUNT; ++i) {
        for (const bool crossHair : {true, false}) {
            const int id = (crossHair ? MAP_CURSOR_SIZE_FIRST : MAP_POSITION_SIZE_FIRST) + i;
            if (auto* radio = qobject_cast<QAbstractButton*>(made.dialog->control(id))) {
                radio->setIcon(markPicture(crossHair, i));
                radio->setIconSize(kMarkPicture);
            }
        }
    }
    // Made without a parent and handed to the dialog next; it reads the same form logic that the
    // dialog edits.
    made.preview = new MapPreview(nullptr, *made.logic);
    // On a narrow form the preview stands beside the grid group; otherwise it is added as a
    // picture with the argument 1.
    if (made.logic->form().narrow)
        made.dialog->addPictureBeside(made.preview, MAP_GRID_GROUP);
    else
        made.dialog->addPicture(made.preview, 1);
    // The lambda holds a copy of the preview pointer and repaints that widget after every reported
    // change.
    made.dialog->setChangeListener([preview = made.preview] { preview->update(); });
    placeOverOwner(*made.dialog, owner);
    return made;
}

int runMapDisplayDialog(QWidget* owner, const Variant& variant, SurveyConfig& config, SurveyContext& context,
                        const MapDisplayPlace& place, ColourChooser& chooser, OperatorMessages& messages,
                        MapDisplayOutcome* outcome) {
    const MapDisplayDialog made = makeMapDisplayDialog(owner, variant, config, context, place, chooser, messages);
    // Cancel returns 0 and leaves `outcome` untouched.
    if (made.dialog->exec() != QDialog::Accepted) return 0;
    // `outcome` is filled only after OK, and only when a pointer was given.
    if (outcome) *outcome = made.logic->outcome();
    return 1;
}

ProfileDisplayDialog makeProfileDisplayDialog(QWidget* owner, const Variant& variant, SurveyConfig& config,
                                              SurveyContext& context, ColourChooser& chooser,
                                              OperatorMessages& messages) {
    ProfileDisplayDialog made;
    made.logic = std::make_unique<ProfileDisplayForm>(variant, config, context, chooser);
    made.dialog = std::make_unique<FormDialog>(owner, *made.logic, messages);
    // These raw pointers stay valid when `made` is moved out, because moving a unique_ptr moves
    // only the pointer and not the object.
    FormDialog* dialog = made.dialog.get();
    const ProfileDisplayForm* logic = made.logic.get();
    const auto showSlots = [dialog, logic] {
        for (int k = 0; k < logic->slotCount(); ++k) {
            auto* button = qobject_cast<QAbstractButton*>(dialog->control(PROFILE_COLOUR_FIRST + k));
            // A slot whose control is not a button is skipped.
            if (!button) continue;
            button->setIcon(colourButtonPicture(logic->slotColour(k), logic->slotWidth(k), dialog->palette()));
            button->setIconSize(kColourButtonPicture);
        }
    };
    // Drawn once before the dialog shows and again after every change, so a new colour or
    // thickness appears on its button.
    showSlots();
    made.dialog->setChangeListener(showSlots);
    placeOverOwner(*made.dialog, owner);
    return made;
}

int runProfileDisplayDialog(QWidget* owner, const Variant& variant, SurveyConfig& config, SurveyContext& context,
                            ColourChooser& chooser, OperatorMessages& messages) {
    const ProfileDisplayDialog made = makeProfileDisplayDialog(owner, variant, config, context, chooser, messages);
    // Returns 1 after OK and 0 after Cancel.
    return made.dialog->exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace velox
