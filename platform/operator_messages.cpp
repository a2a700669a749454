/*
 * Answers a question asked where nobody may wait: logs its title and first 80 characters, asserts
 * in a debug build, and returns 0.
 */
#include "platform/operator_messages.h"

#include <cassert>
#include <cstdio>

namespace velox {

int refuseQuestion(const std::string& title, const std::string& text) {
    std::fprintf(stderr, "velox: question \"%s\" (\"%s\") refused: asked where nobody may wait for the answer\n",
                 title.c_str(), text.substr(0, 80).c_str());
    assert(!"a question asked on a reader thread or inside a reader's handler");
    return 0;
}

}  // namespace velox
