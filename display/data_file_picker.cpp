/*
 * Asks the operator for the path of a data file to save, through a modal non-native Qt save
 * dialog, and returns that path, or nothing when the dialog is cancelled.
 */
#include "display/data_file_picker.h"

#include <QFileDialog>
#include <QString>

namespace velox {

std::optional<std::filesystem::path> QtDataFilePicker::chooseSaveFile(const SaveFileRequest& request) {
    QFileDialog dialog(owner_, QString::fromStdString(request.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // An existing file comes back without a confirmation prompt, the same as a new name.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(QString::fromStdString(request.initialFolder.string()));
    if (!request.kind.filterText.empty()) {
        // The display text already names the pattern: "VLX61LX2 Files (*.RX2)".
        dialog.setNameFilter(QString::fromStdString(request.kind.filterText));
    }
    // Qt appends this extension to a typed name that has none.
    dialog.setDefaultSuffix(QString::fromStdString(request.kind.defaultExtension));
    dialog.selectFile(QString::fromStdString(request.proposedName));
    // Cancel, or an accept with no selection, yields nothing; otherwise only the first selected
    // file counts.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().first().toStdString());
}

}  // namespace velox
