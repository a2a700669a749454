#pragma once
// The display option dialogs on screen: "Map Display Options" with its live
// preview (1223) and the pictures beside the cross-hair and mark sizes, and
// "Setup Display Options" with a colour button per profile slot showing the
// slot's colour and thickness. Both are placed over the window that opens
// them.

#include <QWidget>
#include <memory>

#include "display/display_options.h"
#include "platform/qt/form_dialog.h"

namespace velox {

// Qt's colour dialog, non-native so that it looks and behaves the same everywhere.
class QtColourChooser final : public ColourChooser {
public:
    explicit QtColourChooser(QWidget* owner) : owner_(owner) {}
    std::optional<int32_t> chooseColour(std::optional<int32_t> preset, bool keepCustomColours) override;

private:
    QWidget* owner_;
};

// The owner-drawn map preview: grid or guide lines, the cross-hair and five
// short tracks of position marks, as the form shows them now.
class MapPreview : public QWidget {
    Q_OBJECT
public:
    MapPreview(QWidget* parent, const MapDisplayForm& form);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const MapDisplayForm& form_;
};

struct MapDisplayDialog {
    std::unique_ptr<MapDisplayForm> logic;
    std::unique_ptr<FormDialog> dialog;
    MapPreview* preview = nullptr;
};
// The dialog as `place` opens it, placed over `owner` and not yet shown.
MapDisplayDialog makeMapDisplayDialog(QWidget* owner, const Variant& variant, SurveyConfig& config,
                                      SurveyContext& context, const MapDisplayPlace& place, ColourChooser& chooser,
                                      OperatorMessages& messages);
// Modal: 1 after OK (the settings stored and saved, `outcome` says what
// changed), 0 after Cancel.
int runMapDisplayDialog(QWidget* owner, const Variant& variant, SurveyConfig& config, SurveyContext& context,
                        const MapDisplayPlace& place, ColourChooser& chooser, OperatorMessages& messages,
                        MapDisplayOutcome* outcome = nullptr);

struct ProfileDisplayDialog {
    std::unique_ptr<ProfileDisplayForm> logic;
    std::unique_ptr<FormDialog> dialog;
};
ProfileDisplayDialog makeProfileDisplayDialog(QWidget* owner, const Variant& variant, SurveyConfig& config,
                                              SurveyContext& context, ColourChooser& chooser,
                                              OperatorMessages& messages);
int runProfileDisplayDialog(QWidget* owner, const Variant& variant, SurveyConfig& config, SurveyContext& context,
                            ColourChooser& chooser, OperatorMessages& messages);

}  // namespace velox
