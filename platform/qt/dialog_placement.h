#pragma once
// Where dialogs open. The setup and option dialogs move themselves over the
// window that opens them; the others are centred on the screen. Both stay
// on the owner's screen.

class QDialog;
class QWidget;

namespace velox {

// Centred across the owner, its top a tenth of the free height below the owner's top.
void placeOverOwner(QDialog& dialog, const QWidget* owner);
// Centred on the owner's screen.
void centreOnScreen(QDialog& dialog, const QWidget* owner);

}  // namespace velox
