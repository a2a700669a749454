#pragma once
// Answering the modal dialogs the program opens while a widget test drives
// it: a poll on the event loop acts on the next modal dialog of a class once
// it is open, then stops and deletes itself.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <type_traits>

#include "platform/qt/message_dialog.h"

namespace velox::test {

// Runs `act` on the next modal dialog of class T once it is open. The poll
// returned may be deleted by a test that expects no dialog after all.
template <class T = QWidget>
QTimer* whenModalOpens(std::type_identity_t<std::function<void(T*)>> act) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll->stop();
        poll->deleteLater();
        act(dialog);
    });
    poll->start();
    return poll;
}

// Clicks the button of `dialog` whose caption, without its "&", is `caption`.
inline void clickButton(QWidget* dialog, const QString& caption) {
    for (auto* button : dialog->findChildren<QPushButton*>()) {
        if (button->text().remove('&') == caption) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    QFAIL(qPrintable("no button " + caption));
}

// The title and text of the message dialog (the text is in label "550").
struct Message {
    QString title;
    QString text;
};
inline Message messageOf(MessageDialog* dialog) {
    return {dialog->windowTitle(), dialog->findChild<QLabel*>(QStringLiteral("550"))->text()};
}

// Answers the next message dialog with its button `answer` and records what it said in `seen`.
inline void answerNextMessage(Message& seen, const QString& answer) {
    whenModalOpens<MessageDialog>([&seen, answer](MessageDialog* dialog) {
        seen = messageOf(dialog);
        clickButton(dialog, answer);
    });
}

}  // namespace velox::test
