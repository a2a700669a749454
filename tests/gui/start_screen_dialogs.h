#pragma once
// A program's start screen in a fresh data root, and the operator's hands on
// the dialogs it opens: keys that open them, typing, taps and OK.

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/start_wnd.h"
#include "config/settings_file.h"
#include "modal_dialogs.h"
#include "platform/paths.h"
#include "platform/qt/form_dialog.h"

namespace velox::test {

// A program's start screen in a fresh data root.
struct Program {
    explicit Program(InstrumentType type, QSize screen = {1024, 768}, ProductLine line = ProductLine::Velox)
        : variant{type, line, {}} {
        qputenv("PROGRAMDATA", dataRoot.path().toUtf8());
        qputenv("HOME", dataRoot.path().toUtf8());
        window = std::make_unique<StartWnd>(variant, config, context, screen);
        window->show();
    }
    QByteArray settingsBytes() const {
        QFile file(QString::fromStdString(settingsFilePath(settingsStem(variant)).string()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    SurveyConfig stored() const {
        SurveyConfig c;
        SurveyContext x;
        loadSettings(variant, c, x);
        return c;
    }
    // The value the summary shows beside `label`.
    QString summary(const std::string& label) const {
        for (const SummaryRow& row : window->summaryRows()) {
            if (row.leftLabel == label) return QString::fromStdString(row.leftValue);
            if (row.rightLabel == label) return QString::fromStdString(row.rightValue);
        }
        return QStringLiteral("<no row %1>").arg(QString::fromStdString(label));
    }

    QTemporaryDir dataRoot;
    Variant variant;
    SurveyConfig config;
    SurveyContext context;
    std::unique_ptr<StartWnd> window;
};

// Presses `key` on the start screen and runs `act` on the dialog it opens; a
// dialog `act` leaves open is cancelled. Returns the template that opened.
inline QString withDialog(Program& p, Qt::Key key, const std::function<void(FormDialog*)>& act) {
    QString opened;
    QPointer<QTimer> poll = whenModalOpens<FormDialog>([&](FormDialog* dialog) {
        opened = dialog->objectName();
        act(dialog);
        if (dialog->isVisible()) dialog->reject();
    });
    QTest::keyClick(p.window.get(), key);
    delete poll.data();
    return opened;
}

template <class T>
T* control(QWidget* dialog, int id) {
    return dialog->findChild<T*>(QString::number(id));
}
inline QString labelOf(QWidget* dialog, int labelId) {
    const QLabel* label = control<QLabel>(dialog, labelId);
    return label ? label->text() : QStringLiteral("<no label %1>").arg(labelId);
}

inline void retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// A click on the box or circle of a check box or radio button.
inline void tap(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2)); }

inline void choose(QWidget* dialog, int id, int index) { control<QComboBox>(dialog, id)->setCurrentIndex(index); }

inline void pressOk(QDialog* dialog) { QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton); }

}  // namespace velox::test
