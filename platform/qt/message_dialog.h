#pragma once
// The one message dialog: templates "MESSAGEOK", "MESSAGEOKCANCEL" and
// "MESSAGEYESNO", exactly the given title, the text in the label "550"; the
// first button ends it with 1, the second with 0. Enter presses the first
// button, Escape the second (OK where it stands alone).

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/operator_messages.h"

class QWidget;

namespace velox {

class MessageDialog : public QDialog {
    Q_OBJECT
public:
    MessageDialog(QWidget* owner, MessageButtons buttons, const QString& title, const QString& text);

    // Shows the message modally over `owner` and returns 1 or 0.
    static int ask(QWidget* owner, MessageButtons buttons, const QString& title, const QString& text);

    static QString templateName(MessageButtons buttons);

protected:
    void reject() override;

private:
    MessageButtons buttons_;
};

// Lets the Qt-free core show its messages over a window. `show` from an
// operator's command is modal and returns the answer. Messages told (and a
// message with OK alone shown where nobody may wait: a reader thread, a
// handler of a reader's message) go into a queue that the user-interface
// thread works off once the running handler has returned: one message on
// screen at a time, active, answered by Enter, Escape or a touch, while the
// event loop and the readers' hand-overs go on. A message that is already on
// screen or waiting is not queued twice. What waits for the told messages
// (a procedure's question) runs once none is on screen or waiting.
class QtOperatorMessages final : public QObject, public OperatorMessages {
    Q_OBJECT
public:
    explicit QtOperatorMessages(QWidget* owner);
    ~QtOperatorMessages() override;

    int show(const std::string& title, const std::string& text, MessageButtons buttons) override;
    void tell(const std::string& title, const std::string& text, std::function<void()> answered = {}) override;
    void afterToldMessages(std::function<void()> then) override;

    // The told message on screen now; null when none.
    MessageDialog* shownMessage() const { return current_; }
    // Told messages not yet on screen.
    std::size_t waitingMessages() const { return waiting_.size(); }

private:
    struct Told {
        QString title;
        QString text;
        std::vector<std::function<void()>> answered;
    };
    void enqueue(Told told);
    void showNext();
    void onAnswered();
    void runAfterTold();

    QWidget* owner_;
    std::deque<Told> waiting_;
    Told currentTold_;
    QPointer<MessageDialog> current_;
    // Waiting for the told messages, oldest first; `runningAfterTold_` while
    // one of them runs (a question's own event loop must not start the next).
    std::deque<std::function<void()>> afterTold_;
    bool runningAfterTold_ = false;
    // Retries while the next message must wait (another dialog is modal, or a handler runs).
    QTimer retry_;
};

}  // namespace velox
