#include "platform/qt/message_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "platform/handover.h"

namespace velox {

namespace {

constexpr int kRetryMs = 100;

struct ButtonTexts {
    const char* first;
    const char* second;  // nullptr: one button only
    const char* firstId;
    const char* secondId;
};

// The identifiers are those of the platform's standard buttons (OK 1,
// Cancel 2, Yes 6, No 7).
ButtonTexts buttonTexts(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok: return {"OK", nullptr, "1", nullptr};
        case MessageButtons::OkCancel: return {"OK", "Cancel", "1", "2"};
        case MessageButtons::YesNo: return {"Yes", "No", "6", "7"};
    }
    return {"OK", nullptr, "1", nullptr};
}

bool onUserInterfaceThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

QString MessageDialog::templateName(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok: return QStringLiteral("MESSAGEOK");
        case MessageButtons::OkCancel: return QStringLiteral("MESSAGEOKCANCEL");
        case MessageButtons::YesNo: return QStringLiteral("MESSAGEYESNO");
    }
    return QStringLiteral("MESSAGEOK");
}

MessageDialog::MessageDialog(QWidget* owner, MessageButtons buttons, const QString& title, const QString& text)
    : QDialog(owner), buttons_(buttons) {
    setObjectName(templateName(buttons));
    setWindowTitle(title);
    setModal(true);

    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("550"));
    // Stored texts join lines with CR LF.
    label->setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMinimumWidth(320);

    const ButtonTexts texts = buttonTexts(buttons);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* first = new QPushButton(QString::fromLatin1(texts.first), this);
    first->setObjectName(QString::fromLatin1(texts.firstId));
    first->setDefault(true);
    connect(first, &QPushButton::clicked, this, [this] { done(1); });
    row->addWidget(first);
    if (texts.second) {
        auto* second = new QPushButton(QString::fromLatin1(texts.second), this);
        second->setObjectName(QString::fromLatin1(texts.secondId));
        connect(second, &QPushButton::clicked, this, [this] { done(0); });
        row->addWidget(second);
    }
    row->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addSpacing(8);
    layout->addLayout(row);
    setFixedSize(sizeHint());
    first->setFocus();
}

// Escape and the window's close box answer as the second button would; a
// message with only OK has one answer.
void MessageDialog::reject() { done(buttons_ == MessageButtons::Ok ? 1 : 0); }

int MessageDialog::ask(QWidget* owner, MessageButtons buttons, const QString& title, const QString& text) {
    MessageDialog dialog(owner, buttons, title, text);
    return dialog.exec();
}

// ---- QtOperatorMessages

QtOperatorMessages::QtOperatorMessages(QWidget* owner) : owner_(owner) {
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, &QtOperatorMessages::showNext);
}

QtOperatorMessages::~QtOperatorMessages() {
    if (current_) delete current_.data();
}

int QtOperatorMessages::show(const std::string& title, const std::string& text, MessageButtons buttons) {
    if (onUserInterfaceThread() && !HandOverChannel::handlerRunning())
        return MessageDialog::ask(owner_, buttons, QString::fromStdString(title), QString::fromStdString(text));
    if (buttons != MessageButtons::Ok) return refuseQuestion(title, text);
    tell(title, text);
    return 1;
}

void QtOperatorMessages::tell(const std::string& title, const std::string& text, std::function<void()> answered) {
    Told told{QString::fromStdString(title), QString::fromStdString(text), {}};
    if (answered) told.answered.push_back(std::move(answered));
    // Always through the event loop: from a reader thread, and from a handler
    // (which must return before anything is shown).
    QMetaObject::invokeMethod(this, [this, told = std::move(told)]() mutable { enqueue(std::move(told)); },
                              Qt::QueuedConnection);
}

void QtOperatorMessages::afterToldMessages(std::function<void()> then) {
    // Through the event loop as tell() goes: a message told before this call
    // is queued before it is looked at.
    QMetaObject::invokeMethod(
        this,
        [this, then = std::move(then)]() mutable {
            afterTold_.push_back(std::move(then));
            showNext();
        },
        Qt::QueuedConnection);
}

void QtOperatorMessages::enqueue(Told told) {
    const auto same = [&told](const Told& other) { return other.title == told.title && other.text == told.text; };
    Told* existing = current_ && same(currentTold_) ? &currentTold_ : nullptr;
    for (Told& waiting : waiting_)
        if (!existing && same(waiting)) existing = &waiting;
    if (existing) {
        for (auto& answered : told.answered) existing->answered.push_back(std::move(answered));
        return;
    }
    waiting_.push_back(std::move(told));
    showNext();
}

void QtOperatorMessages::showNext() {
    if (current_) return;
    if (waiting_.empty()) {
        runAfterTold();
        return;
    }
    // Another dialog is up (a question the operator is answering), or a
    // handler is running under a dialog of its own: wait for it.
    if (QApplication::activeModalWidget() || HandOverChannel::handlerRunning()) {
        retry_.start();
        return;
    }
    currentTold_ = std::move(waiting_.front());
    waiting_.pop_front();
    auto* dialog = new MessageDialog(owner_, MessageButtons::Ok, currentTold_.title, currentTold_.text);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, &QtOperatorMessages::onAnswered);
    current_ = dialog;
    // Not exec(): the event loop goes on as it was while the operator reads.
    dialog->open();
    dialog->activateWindow();
}

// One at a time, never inside a handler. A question asked here is modal: a
// message told meanwhile waits for its answer (showNext sees the question
// as the active modal widget), and what still waits here waits for that
// message in turn.
void QtOperatorMessages::runAfterTold() {
    if (runningAfterTold_ || afterTold_.empty()) return;
    if (HandOverChannel::handlerRunning()) {
        retry_.start();
        return;
    }
    runningAfterTold_ = true;
    while (!afterTold_.empty() && !current_ && waiting_.empty()) {
        const std::function<void()> then = std::move(afterTold_.front());
        afterTold_.pop_front();
        if (then) then();
    }
    runningAfterTold_ = false;
    if (!waiting_.empty()) showNext();
}

void QtOperatorMessages::onAnswered() {
    const std::vector<std::function<void()>> answered = std::move(currentTold_.answered);
    currentTold_ = {};
    current_ = nullptr;
    for (const auto& then : answered)
        if (then) then();
    // The next one after this dialog has gone.
    QMetaObject::invokeMethod(this, &QtOperatorMessages::showNext, Qt::QueuedConnection);
}

}  // namespace velox
