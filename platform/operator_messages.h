#pragma once
// How the core tells the operator something: the message dialog with its
// exact title and text. The user interface installs the real one; tests
// record what would have been shown.
//
// Two ways: `show` asks and waits for the answer, and belongs to the
// operator's own commands on the user-interface thread; `tell` waits for
// nothing and may be called from anywhere, a reader thread or a handler of a
// reader's message included, where nobody may wait for the operator.

#include <functional>
#include <string>

namespace velox {

enum class MessageButtons { Ok, OkCancel, YesNo };

class OperatorMessages {
public:
    virtual ~OperatorMessages() = default;
    // Shows the message modally; returns 1 for the first button (OK, Yes)
    // and 0 for the second (Cancel, No). Texts are UTF-8; lines are joined
    // by "\r\n" as in the stored texts. Where nobody may wait (a reader
    // thread, a handler of a reader's message) a question is refused with 0,
    // never answered for the operator, and a message with OK alone is told.
    virtual int show(const std::string& title, const std::string& text, MessageButtons buttons) = 0;
    // Shows a message with OK alone without waiting for it: the user
    // interface shows it after the running handler has returned, one message
    // at a time. `answered` runs on the user-interface thread once the
    // operator has answered it.
    virtual void tell(const std::string& title, const std::string& text, std::function<void()> answered = {}) {
        show(title, text, MessageButtons::Ok);
        if (answered) answered();
    }
    // Runs `then` on the user-interface thread once no message told is on
    // screen or waiting, so that a question asked there comes after the
    // messages already told instead of opening over them. Here, where a
    // message told has been shown before `tell` returns, at once.
    virtual void afterToldMessages(std::function<void()> then) { then(); }
};

// The answer to a question asked where nobody may wait for the operator: a
// fault of the caller. Says so on the standard error output, stops a debug
// build, and answers 0 (No, Cancel) rather than decide for the operator.
int refuseQuestion(const std::string& title, const std::string& text);

}  // namespace velox
