#pragma once
// Acting on modal dialogs from a widget test: a modal dialog runs its own
// event loop, so the test schedules what to do before it opens one.

#include <QApplication>
#include <QTimer>
#include <functional>

// Runs `act` on the next modal dialog of class T once it is open; the poll
// stops itself after that (delete the returned poll to give up waiting).
template <class T>
QTimer* whenModalOpens(std::function<void(T*)> act) {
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
