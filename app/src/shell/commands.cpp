#include "shell/commands.h"

namespace korvel::app {

CommandCenter& CommandCenter::shared() {
    static CommandCenter center;
    return center;
}

void CommandCenter::post(const QString& name) { emit posted(name); }

}  // namespace korvel::app
